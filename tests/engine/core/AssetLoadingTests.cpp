// Data loading: config assets, field codecs, templates, scenes and project settings, with their errors.
#include "engine/async/Scheduler.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace AssetTest {

enum class Tint
{
    Red,
    Green,
    Blue
};

// Deliberately has no ENGINE_REGISTER_ENUM, unlike Tint. JSON can therefore set it by integer
// only: 1 reads as B, while the name "A" is an error.
enum class Plain : std::uint8_t
{
    A,
    B
};

// Holds one field for each kind of value the codecs read. The initial values are part of the
// tests: a field absent from the JSON must keep what is written here, as Speed keeps 2.5 in the
// codec test.
class TuningConfig : public Engine::ConfigAsset
{
public:
    float Speed = 2.5f;
    int Lives = 3;
    // The narrow type gives the range check something to refuse: 300 does not fit [0, 255].
    std::uint8_t Small = 0;
    double Precise = 0;
    bool Flag = false;
    std::string Title = "untitled";
    glm::vec2 Size{0};
    glm::vec3 Offset{0};
    glm::vec4 Colour{1};
    // The glm constructor takes w first, so this is the identity rotation.
    glm::quat Turn{1, 0, 0, 0};
    Tint TintValue = Tint::Red;
    Plain PlainValue = Plain::A;
    std::vector<int> Counts;
    std::vector<glm::vec3> Points;
    // Points to the class's own type, which lets the tests build chains and cycles of configs. The
    // pointer does not own its target: the database hands the same object to everyone who names
    // that file.
    const TuningConfig* Next = nullptr;
    Engine::ObjectTemplate Spawn;
    // A config lies outside any scene, so null is the one value its JSON may give here. A {"ref":
    // ...} is refused.
    Engine::Handle<Engine::SceneObject> Anchor;
};

// Registered with TuningConfig as its base, so a file of this type may be named wherever a
// TuningConfig is expected.
class SpecialTuning : public TuningConfig
{
public:
    int Extra = 0;
};

// Shares only the ConfigAsset base with TuningConfig, so it serves as the wrong type, both for a
// config field and for a typed load.
class OtherConfig : public Engine::ConfigAsset
{
public:
    int Value = 0;
};

/// What a Probe saw when its creation reaction ran.
struct Seen
{
    std::string Object;
    float Height = 0;
    std::string Target;       // name of the referenced scene object, or "-"
    float PartnerHeight = -1; // Height of the referenced probe, or -1
    bool HasConfig = false;
};

// Filled by Probe::OnCreate in the order the reactions run, so an index here is a position in that
// order. It outlives a single test, which is why the fixture clears it.
std::vector<Seen> g_seen;
bool g_fragileFails = false;

// The behaviour most templates here carry. It has both kinds of scene reference, to an object and
// to a behaviour on an object, as well as a config and a template.
class Probe : public Engine::Behaviour
{
public:
    float Height = 1;
    int Count = 0;
    std::string Label;
    Engine::Handle<Engine::SceneObject> Target;
    Engine::Handle<Probe> Partner;
    const TuningConfig* Config = nullptr;
    // Holds a template without building it, so a template file may name itself here. Naming itself
    // under "children" is a cycle error instead.
    Engine::ObjectTemplate Next;

protected:
    // Reads through Target and Partner rather than only testing them. The recorded values thus
    // show whether the other objects had their names, fields and overrides by the time this
    // reaction ran.
    void OnCreate() override
    {
        g_seen.push_back({GetSceneObject().Name(), Height, Target ? Target->Name() : "-",
                          Partner ? Partner->Height : -1.0f, Config != nullptr});
    }
};

// Has neither fields nor a reaction. It stands for an object that has some behaviour but no Probe,
// and it leaves no entry in g_seen.
class Marker : public Engine::Behaviour
{
};

/// Fails to construct while g_fragileFails is set: a failure only the build itself can meet.
class Fragile : public Engine::Behaviour
{
public:
    Fragile()
    {
        if (g_fragileFails)
            throw std::runtime_error("fragile behaviour could not be made");
    }
};

} // namespace AssetTest

// A value may be given as an integer or as the enumerator. Error messages list the names with
// their numbers in this order: Red (0), Green (1), Blue (2).
ENGINE_REGISTER_ENUM(AssetTest::Tint, {{"Red", 0}, {"Green", 1}, {"Blue", AssetTest::Tint::Blue}})

ENGINE_REGISTER_TYPE(AssetTest::TuningConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(Speed) ENGINE_FIELD(Lives) ENGINE_FIELD(Small) ENGINE_FIELD(Precise)
                         ENGINE_FIELD(Flag) ENGINE_FIELD(Title) ENGINE_FIELD(Size) ENGINE_FIELD(Offset)
                             ENGINE_FIELD(Colour) ENGINE_FIELD(Turn)
                                 .Field("Tint", &AssetTest::TuningConfig::TintValue)
                                 .Field("Plain", &AssetTest::TuningConfig::PlainValue) ENGINE_FIELD(Counts)
                                     ENGINE_FIELD(Points) ENGINE_FIELD(Next) ENGINE_FIELD(Spawn)
                                         ENGINE_FIELD(Anchor))
ENGINE_REGISTER_TYPE(AssetTest::SpecialTuning, AssetTest::TuningConfig, ENGINE_FIELD(Extra))
ENGINE_REGISTER_TYPE(AssetTest::OtherConfig, Engine::ConfigAsset, ENGINE_FIELD(Value))
ENGINE_REGISTER_TYPE(AssetTest::Probe, Engine::Behaviour,
                     ENGINE_FIELD(Height) ENGINE_FIELD(Count) ENGINE_FIELD(Label) ENGINE_FIELD(Target)
                         ENGINE_FIELD(Partner) ENGINE_FIELD(Config) ENGINE_FIELD(Next))
ENGINE_REGISTER_TYPE(AssetTest::Marker, Engine::Behaviour)
ENGINE_REGISTER_TYPE(AssetTest::Fragile, Engine::Behaviour)

using namespace Engine;
using namespace AssetTest;

namespace {

using Files = std::map<std::string, std::string>;

/// Files every test starts with.
const Files BaseFiles = {
    {"project.json", R"({"scenes": ["Level"], "layers": {"Default": 0, "UI": 5, "Ground": 8}})"},
    {"configs/Tuning.json", R"({"type": "AssetTest::TuningConfig", "fields": {"Speed": 4}})"},
    {"configs/Other.json", R"({"type": "OtherConfig", "fields": {"Value": 1}})"},
    {"templates/Step.json", R"({
        "name": "Step", "id": "step", "layer": "Ground",
        "behaviours": [{"type": "Probe", "fields": {"Label": "step", "Target": {"ref": "edge"}}}],
        "children": [{"name": "Edge", "id": "edge", "position": [0, 0.5, 0], "behaviours": [{"type": "Marker"}]}]
    })"},
};

// Gives each test its own assets folder holding BaseFiles, and an empty world. The tests create
// their own AssetDatabase, since many of them first write more files or need one that has loaded
// nothing yet.
class AssetLoading : public ::testing::Test
{
protected:
    AssetLoading()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run at the same time out of each
        // other's folders. A folder left by an earlier process with the same id is removed before
        // the files are written.
        Root = std::filesystem::temp_directory_path() /
               ("twirlo-assets-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Root);
        WriteAll(BaseFiles);
        g_seen.clear();
        g_fragileFails = false;
    }
    ~AssetLoading() override { std::filesystem::remove_all(Root); }

    // Replaces the file if it exists. The parent folders are made first because an ofstream does
    // not create them, and binary mode keeps line ends as given, so the line and column in a
    // syntax error are the same on every platform.
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((Root / path).parent_path());
        std::ofstream(Root / path, std::ios::binary) << text;
    }
    // Files already on disk under other paths stay. A second call therefore lays its files over
    // those of the first, which is how a case swaps in its own project.json.
    void WriteAll(const Files& files)
    {
        for (const auto& [path, text] : files)
            Write(path, text);
    }

    std::filesystem::path Root;
    Engine::World World;
};

// Compares with a tolerance because positions and directions that went through a rotation or a
// parent's transform carry rounding errors.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Looks at direct children only and returns the first match. When there is none the test is marked
// failed and the parent is returned, so the caller still holds a valid reference and its later
// checks can run.
SceneObject& ChildNamed(SceneObject& parent, const std::string& name)
{
    for (Transform* c : parent.GetTransform().Children())
        if (c->Owner().Name() == name)
            return c->Owner();
    ADD_FAILURE() << parent.Name() << " has no child " << name;
    return parent;
}

} // namespace

// --- errors ---------------------------------------------------------------------------------------------

TEST_F(AssetLoading, ErrorsNameTheFileTheJsonPathAndTheProblem)
{
    // Selects the loading call for a case. Path is then a template file, a scene's name without
    // folder or extension, or a config file.
    enum class Kind
    {
        Template,
        Scene,
        Config
    };
    struct Case
    {
        const char* Name;
        // Written over BaseFiles, so a case lists only what differs from them.
        Files Written;
        Kind Load;
        std::string Path; // what is loaded
        // Differs from Path when the fault lies in a file reached on the way: a bad layer is
        // reported in project.json, and a cycle in the file whose reference closes it.
        std::string File; // where the error is reported
        // A JSON Pointer, empty when the error concerns the file as a whole. A slash within a key
        // is written ~1, so the key "step/nope" appears as step~1nope, and an empty key leaves two
        // slashes in a row.
        std::string JsonPath;
        std::string Message; // a part of the message
    };
    const std::string t = "templates/T.json";
    // Positions in syntax errors count from 1: in the first case the third line is `  "id": }`,
    // whose brace is the ninth character. Names in the JSON may omit the namespace, but messages
    // give the full one, as with Probe and AssetTest::Probe.
    const std::vector<Case> cases = {
        {"syntax error",
         {{t, "{\n  \"name\": \"T\",\n  \"id\": }\n"}},
         Kind::Template,
         t,
         t,
         "",
         "invalid JSON at line 3, column 9: syntax error"},
        {"missing file",
         {},
         Kind::Template,
         "templates/Nowhere.json",
         "templates/Nowhere.json",
         "",
         "file not found"},
        {"unknown type",
         {{t, R"({"behaviours": [{"type": "Nope"}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/type",
         "unknown behaviour type 'Nope'"},
        {"config type as behaviour",
         {{t, R"({"behaviours": [{"type": "OtherConfig"}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/type",
         "'AssetTest::OtherConfig' is not a behaviour type"},
        {"unknown field",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Heigth": 1}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Heigth",
         "unknown field 'Heigth' of AssetTest::Probe; fields: Height, Count, Label, Target, Partner, Config, "
         "Next"},
        {"unknown node key",
         {{t, R"({"children": [{"posiiton": [0, 0, 0]}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/posiiton",
         "unknown key 'posiiton' in an object"},
        {"wrong value kind",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Height": "tall"}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Height",
         "expected a number, got the string \"tall\""},
        {"vec3 of wrong length",
         {{t, R"({"children": [{"position": [1, 2]}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/position",
         "expected an array of 3 numbers, got 2 elements"},
        {"vec3 element not a number",
         {{t, R"({"position": [1, "x", 3]})"}},
         Kind::Template,
         t,
         t,
         "/position/1",
         "expected a number, got the string \"x\""},
        {"rotation of wrong length",
         {{t, R"({"rotation": [0, 90]})"}},
         Kind::Template,
         t,
         t,
         "/rotation",
         "expected Euler angles [x, y, z] in degrees, got 2 elements"},
        {"unknown layer",
         {{t, R"({"layer": "Sky"})"}},
         Kind::Template,
         t,
         t,
         "/layer",
         "unknown layer 'Sky'; layers: Default (0), UI (5), Ground (8)"},
        {"layer out of range",
         {{t, R"({"layer": 32})"}},
         Kind::Template,
         t,
         t,
         "/layer",
         "layer 32 is out of range [0, 31]"},
        {"bad project layer",
         {{"project.json", R"({"layers": {"Sky": 40}})"}, {t, R"({"layer": "Sky"})"}},
         Kind::Template,
         t,
         "project.json",
         "/layers/Sky",
         "layer 40 is out of range [0, 31]"},
        {"ignored layer pair naming an unknown layer",
         {{"project.json", R"({"layers": {"Default": 0}, "ignoredLayerPairs": [["Default", "Sky"]]})"},
          {t, R"({"layer": "Default"})"}},
         Kind::Template,
         t,
         "project.json",
         "/ignoredLayerPairs/0/1",
         "no layer is named 'Sky'"},
        {"ignored layer pair of three",
         {{"project.json", R"({"ignoredLayerPairs": [["Default", "UI", "UI"]]})"}, {t, R"({"layer": "UI"})"}},
         Kind::Template,
         t,
         "project.json",
         "/ignoredLayerPairs/0",
         "expected a pair of layer names, got an array of 3 elements"},
        {"duplicate id",
         {{t, R"({"children": [{"id": "a"}, {"id": "a"}]})"}},
         Kind::Template,
         t,
         t,
         "/children/1/id",
         "id 'a' is used twice"},
        {"reference to an unknown id",
         {{t,
           R"({"id": "root", "behaviours": [{"type": "Probe", "fields": {"Target": {"ref": "ghost"}}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Target",
         "no object with id 'ghost' (ids in " + t + ": root)"},
        {"reference to an object lacking the behaviour",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Partner": {"ref": "bare"}}}],
                  "children": [{"id": "bare", "behaviours": [{"type": "Marker"}]}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Partner",
         "'bare' has no behaviour of type AssetTest::Probe; its behaviours: AssetTest::Marker"},
        {"reference through a plain object",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Target": {"ref": "bare/x"}}}],
                  "children": [{"id": "bare"}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Target",
         "'bare' is not a nested template"},
        {"reference written as a string",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Target": "bare"}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Target",
         "expected a reference {\"ref\": \"<id>\"} or null"},
        {"asset path escaping the root",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Config": "../outside.json"}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Config",
         "path '../outside.json' leaves the assets root"},
        {"absolute template path",
         {{t, R"({"children": [{"template": "/etc/Step.json"}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/template",
         "absolute path '/etc/Step.json' is not allowed"},
        {"missing referenced config",
         {{t,
           R"({"behaviours": [{"type": "Probe", "fields": {"Config": {"asset": "configs/None.json"}}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Config/asset",
         "config file 'configs/None.json' not found"},
        {"config of the wrong type",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Config": "configs/Other.json"}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Config",
         "configs/Other.json is of type AssetTest::OtherConfig, expected AssetTest::TuningConfig or a "
         "subclass"},
        {"missing template in a field",
         {{t, R"({"behaviours": [{"type": "Probe", "fields": {"Next": "templates/None.json"}}]})"}},
         Kind::Template,
         t,
         t,
         "/behaviours/0/fields/Next",
         "template file 'templates/None.json' not found"},
        {"template cycle",
         {{"templates/A.json", R"({"children": [{"template": "templates/B.json"}]})"},
          {"templates/B.json", R"({"children": [{"children": [{"template": "templates/A.json"}]}]})"}},
         Kind::Template,
         "templates/A.json",
         "templates/B.json",
         "/children/0/children/0/template",
         "template cycle: templates/A.json -> templates/B.json -> templates/A.json"},
        {"template containing itself",
         {{t, R"({"children": [{"template": "templates/T.json"}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/template",
         "template cycle: templates/T.json -> templates/T.json"},
        {"override of an unknown inner id",
         {{t,
           R"({"children": [{"template": "templates/Step.json", "overrides": {"step/nope": {"active": false}}}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/overrides/step~1nope",
         "'step' is not a nested template, so 'nope' cannot be found inside it"},
        {"override of a behaviour the object lacks",
         {{t, R"({"children": [{"template": "templates/Step.json",
                                "overrides": {"edge": {"fields": {"Probe": {"Height": 2}}}}}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/overrides/edge/fields/Probe",
         "the object has no behaviour of type AssetTest::Probe; its behaviours: AssetTest::Marker"},
        {"bad override value",
         {{t, R"({"children": [{"template": "templates/Step.json",
                                "overrides": {"": {"fields": {"Probe": {"Count": 1.5}}}}}]})"}},
         Kind::Template,
         t,
         t,
         "/children/0/overrides//fields/Probe/Count",
         "expected an integer, got 1.5"},
        {"scene naming another scene",
         {{"scenes/Level.json", R"({"name": "Other", "objects": []})"}},
         Kind::Scene,
         "Level",
         "scenes/Level.json",
         "/name",
         "the scene file names its scene 'Other', expected 'Level'"},
        {"unknown config type",
         {{"configs/X.json", R"({"type": "Nope"})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/type",
         "unknown config type 'Nope'"},
        {"unknown config field",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Sped": 1}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Sped",
         "unknown field 'Sped'"},
        {"integer out of range",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Small": 300}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Small",
         "300 is out of range [0, 255]"},
        {"unknown enum name",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Tint": "Purple"}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Tint",
         "unknown AssetTest::Tint value 'Purple'; values: Red (0), Green (1), Blue (2)"},
        {"enum integer naming no value",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Tint": 7}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Tint",
         "7 is not a value of AssetTest::Tint"},
        {"enum name without registered names",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Plain": "A"}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Plain",
         "AssetTest::Plain has no registered value names"},
        {"bad colour",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Colour": "#12345G"}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Colour",
         "'#12345G' is not a colour"},
        {"bad element of a list",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Points": [[0, 0, 0], [1, 1]]}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Points/1",
         "expected an array of 3 numbers"},
        {"scene reference in a config",
         {{"configs/X.json", R"({"type": "TuningConfig", "fields": {"Anchor": {"ref": "a"}}})"}},
         Kind::Config,
         "configs/X.json",
         "configs/X.json",
         "/fields/Anchor",
         "references to scene objects are only allowed in templates and scenes"},
        {"config cycle",
         {{"configs/A.json", R"({"type": "TuningConfig", "fields": {"Next": "configs/B.json"}})"},
          {"configs/B.json", R"({"type": "TuningConfig", "fields": {"Next": "configs/A.json"}})"}},
         Kind::Config,
         "configs/A.json",
         "configs/B.json",
         "/fields/Next",
         "config reference cycle: configs/A.json -> configs/B.json -> configs/A.json"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Many cases write the same path, such as configs/X.json, and some replace project.json.
        // Starting from an empty folder keeps the files of one case from deciding the next.
        std::filesystem::remove_all(Root);
        WriteAll(BaseFiles);
        WriteAll(c.Written);
        // A database keeps what it has loaded, so each case needs a new one to see its own files.
        AssetDatabase assets(Root);
        try
        {
            switch (c.Load)
            {
            case Kind::Template:
                // Nothing is instantiated: asking for the template must already bring out errors
                // in its references, overrides and nested files.
                assets.Template(c.Path);
                break;
            case Kind::Scene:
                SceneLoader::Load(World, assets, c.Path);
                break;
            case Kind::Config:
                assets.LoadConfig(c.Path);
                break;
            }
            // Records the failure without leaving the loop, so the remaining cases still run. An
            // exception of another type is not caught below and ends the whole test.
            ADD_FAILURE() << "loading succeeded";
        } catch (const AssetError& e)
        {
            EXPECT_EQ(e.File(), c.File);
            EXPECT_EQ(e.JsonPath(), c.JsonPath);
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
            // The full text is file, JSON path and message, joined by ": ". With an empty path its
            // part is dropped together with its separator, giving "templates/Nowhere.json: "
            // before the message.
            const std::string where = c.JsonPath.empty() ? c.File + ": " : c.File + ": " + c.JsonPath + ": ";
            EXPECT_EQ(std::string(e.what()), where + e.Message());
        }
    }
    // The world is shared by all cases, so one check at the end shows that none of them, the
    // failing scene included, left an object behind.
    EXPECT_TRUE(World.Objects().empty());
}

/// `levels` nodes, each the only child of the one before: {"name": "N", "children": [{...}]}.
std::string NestedChildren(int levels)
{
    // Needs at least one level, as the cut below removes the end of the last opening. For 2
    // levels, two openings are written, the last loses its list, and one "]}" closes the outer
    // node: {"name": "N", "children": [{"name": "N"}]}. It is built in loops, so the depth costs
    // this helper no stack.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += R"({"name": "N", "children": [)";
    text.resize(text.size() - std::string_view(R"(, "children": [)").size()); // the innermost has no children
    text += "}";
    // Starts at 1 because the innermost node, already closed above, has no list to end.
    for (int i = 1; i < levels; ++i)
        text += "]}";
    return text;
}

std::string Repeat(std::string_view part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Files nested far deeper than any real asset used to overflow the stack of the planner; numbers beyond a
// double escaped as the parser's own exception. Both are now errors at the value, like any other.
TEST_F(AssetLoading, DeeplyNestedDataAndHugeNumbersAreErrorsAtTheirValueNotACrash)
{
    struct Case
    {
        const char* Name;
        std::string Path;
        std::string Text;
        std::string JsonPath;
        std::string Message;
    };
    const std::string tooDeep = "nested deeper than 256 levels of arrays and objects";
    // Each path points at the first value on level 257. In the template the root is level 1 and
    // each /children/0 adds an array and an object: 1 + 2 * 128. In the scene /objects/0 is
    // already level 3, so 127 steps suffice: 3 + 2 * 127. In the config Counts is level 3 and each
    // /0 adds one: 3 + 254. The last two cases use 1e999 because a double ends near 1.8e308.
    const std::vector<Case> cases = {
        {"template of 12000 nested children", "templates/Deep.json", NestedChildren(12000),
         Repeat("/children/0", 128), tooDeep},
        {"scene of 20000 levels", "scenes/Deep.json",
         R"({"name": "Deep", "objects": [)" + NestedChildren(20000) + "]}",
         "/objects/0" + Repeat("/children/0", 127), tooDeep},
        {"config field of nested arrays", "configs/Deep.json",
         R"({"type": "TuningConfig", "fields": {"Counts": )" + Repeat("[", 20000) + Repeat("]", 20000) + "}}",
         "/fields/Counts" + Repeat("/0", 254), tooDeep},
        {"number beyond a double", "configs/Huge.json",
         R"({"type": "TuningConfig", "fields": {"Speed": 1e999}})", "/fields/Speed",
         "the number 1e999 is out of range"},
        {"number beyond a double in a list", "configs/Huge.json",
         R"({"type": "TuningConfig", "fields": {"Counts": [1, -1e999]}})", "/fields/Counts/1",
         "the number -1e999 is out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The folder is not emptied between these cases. Both Huge.json cases use one path, and
        // the later text replaces the earlier; the new database below makes sure it is read.
        Write(c.Path, c.Text);
        AssetDatabase assets(Root);
        try
        {
            // The folder in the path decides which loader runs. A scene is asked for by name, so
            // the one scene case must be the file scenes/Deep.json.
            if (c.Path.starts_with("templates/"))
                assets.Template(c.Path);
            else if (c.Path.starts_with("scenes/"))
                SceneLoader::Load(World, assets, "Deep");
            else
                assets.LoadConfig(c.Path);
            ADD_FAILURE() << "loading succeeded";
        } catch (const AssetError& e)
        {
            EXPECT_EQ(e.File(), c.Path);
            EXPECT_EQ(e.JsonPath(), c.JsonPath);
            // Compares the whole message, not a part as in the test above, so the wording of the
            // depth and range errors is fixed here.
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_TRUE(World.Objects().empty());
}

// Each file of such a chain is a level of recursion of the loader, like a level of nesting within a file.
TEST_F(AssetLoading, ChainsOfThousandsOfNestedTemplatesOrConfigsAreErrorsNotACrash)
{
    // Far more than the bound, so a loader that followed the chain to its end would recurse
    // thousands of files deep.
    const int files = 10000;
    for (int i = 0; i < files; ++i)
    {
        const std::string next = std::to_string(i + 1);
        // Each file names the next, and only the last names none, so the chain has no cycle and
        // its length is the only thing to refuse. Templates link through a nested child, configs
        // through the Next field.
        Write("templates/C" + std::to_string(i) + ".json",
              i + 1 < files ? R"({"children": [{"template": "templates/C)" + next + R"(.json"}]})" : "{}");
        Write("configs/C" + std::to_string(i) + ".json",
              i + 1 < files
                  ? R"({"type": "TuningConfig", "fields": {"Next": "configs/C)" + next + R"(.json"}})"
                  : R"({"type": "TuningConfig"})");
    }
    // With the bound of 64 stated in the message, C0 to C63 are the 64 files allowed. C63 holds
    // the reference to C64, one too many, so the error is reported in C63 and its message ends at
    // C64.
    const int last = static_cast<int>(AssetDatabase::MaxReferenceChain) - 1; // the file naming one too many
    for (const std::string kind : {"templates", "configs"})
    {
        SCOPED_TRACE(kind);
        // Templates and configs are tried with separate databases, so neither run starts from what
        // the other has loaded.
        AssetDatabase assets(Root);
        try
        {
            if (kind == "templates")
                assets.Template("templates/C0.json");
            else
                assets.LoadConfig("configs/C0.json");
            ADD_FAILURE() << "loading succeeded";
        } catch (const AssetError& e)
        {
            EXPECT_EQ(e.File(), kind + "/C" + std::to_string(last) + ".json");
            EXPECT_EQ(e.JsonPath(), kind == "templates" ? "/children/0/template" : "/fields/Next");
            EXPECT_EQ(e.Message(), kind + " nest more than 64 files deep, from " + kind + "/C0.json to " +
                                       kind + "/C" + std::to_string(last + 1) + ".json");
        }
    }
    // A chain within the bound loads.
    Write("templates/C20.json", "{}");
    // Rewriting C20 without children ends the chain there: C0 to C20 are 21 files, well within 64.
    // The new database reads the changed file, and building the instance shows that the whole
    // chain is usable.
    AssetDatabase assets(Root);
    EXPECT_NO_THROW(assets.Template("templates/C0.json").Instantiate(World));
}

TEST_F(AssetLoading, TemplatesNestedAsDeepAsTheBoundAllowsStillBuild)
{
    Write("templates/Deep.json", NestedChildren(128)); // 255 levels of arrays and objects
    AssetDatabase assets(Root);
    // Goes through planning as well as building, so the deepest file that can be read must also
    // get through both.
    SceneObject& root = assets.Template("templates/Deep.json").Instantiate(World);
    // Counts the root as 1 and follows the first child down. Each node has at most one child, so
    // this passes through all of them and reaches 128 only if none was lost.
    int depth = 1;
    for (Transform* t = &root.GetTransform(); !t->Children().empty(); t = t->Children().front())
        ++depth;
    EXPECT_EQ(depth, 128);
}

TEST_F(AssetLoading, AssetPathsStayInsideTheRoot)
{
    AssetDatabase assets(Root);
    // Dots are resolved within the path, and going up is allowed as long as the result stays under
    // the root: templates/../configs steps out of one folder and into another.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"configs/./Tuning.json", "configs/Tuning.json"},
        {"templates/../configs/Tuning.json", "configs/Tuning.json"},
        {"project.json", "project.json"},
    };
    for (const auto& [given, normal] : good)
        EXPECT_EQ(assets.NormalizePath(given), normal);

    // In configs/../../Tuning.json the first ".." cancels configs and the second would climb above
    // the root. A path ending in a slash names a folder, so it is refused as well.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"../Tuning.json", "leaves the assets root"},
        {"configs/../../Tuning.json", "leaves the assets root"},
        {"/etc/passwd", "absolute path"},
        {"", "cannot be empty"},
        {"configs/", "does not name a file"},
    };
    for (const auto& [given, message] : bad)
    {
        SCOPED_TRACE(given);
        try
        {
            // Goes through the reading call instead of NormalizePath, which shows that reading a
            // file applies the same rules.
            assets.ReadJson(given);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e)
        {
            // The error repeats the path as it was given, not a normalised form, so it can be
            // found in the data that contains it.
            EXPECT_EQ(e.File(), given);
            EXPECT_NE(e.Message().find(message), std::string::npos) << e.Message();
        }
    }
}

// --- config assets and codecs ---------------------------------------------------------------------------

TEST_F(AssetLoading, ConfigFieldsReadEveryCodecAndAbsentFieldsKeepDefaults)
{
    // Covers the different ways to write a value. Small is 2.0, a whole number and so accepted for
    // an integer, whereas 1.5 is refused elsewhere. Plain is set by number and Tint by name. Next
    // and Spawn use the object form {"asset": ...} or {"template": ...}; Special.json names its
    // Next with a bare string.
    Write("configs/Full.json", R"({"type": "AssetTest::TuningConfig", "fields": {
        "Lives": -2, "Small": 2.0, "Precise": 0.125, "Flag": true, "Title": "coil",
        "Size": [1, 2], "Offset": [1, 2, 3], "Colour": "#FF000080", "Turn": [0, 90, 0],
        "Tint": "Blue", "Plain": 1, "Counts": [1, 2, 3], "Points": [[0, 0, 1], [0, 1, 0]],
        "Next": {"asset": "configs/Special.json"}, "Spawn": {"template": "templates/Step.json"}, "Anchor": null}})");
    Write("configs/Special.json",
          R"({"type": "SpecialTuning", "fields": {"Extra": 9, "Colour": [0, 0.5, 1, 1],
        "Turn": {"x": 0, "y": 0, "z": 0, "w": 2}, "Next": "configs/Tuning.json"}})");
    AssetDatabase assets(Root);

    TuningConfig* full = assets.LoadConfig<TuningConfig>("configs/Full.json");
    EXPECT_EQ(full->Speed, 2.5f); // absent: the constructor's value
    EXPECT_EQ(full->Lives, -2);
    EXPECT_EQ(full->Small, 2);
    EXPECT_EQ(full->Precise, 0.125);
    EXPECT_TRUE(full->Flag);
    EXPECT_EQ(full->Title, "coil");
    EXPECT_EQ(full->Size, glm::vec2(1, 2));
    EXPECT_EQ(full->Offset, glm::vec3(1, 2, 3));
    // The hex form is two digits for each channel with alpha last: 80 is 128, hence 128 / 255.
    // Special.json gives its colour as four plain numbers instead.
    EXPECT_EQ(full->Colour, glm::vec4(1, 0, 0, 128.0f / 255.0f));
    // The engine's own Euler conversion is the yardstick, so the test fixes that a JSON rotation
    // means the same as SetLocalEulerAngles. For unit quaternions a dot product of 1 means the
    // same rotation, with rounding allowed for.
    Transform& reference = World.CreateObject("reference").GetTransform();
    reference.SetLocalEulerAngles({0, 90, 0});
    EXPECT_NEAR(glm::dot(full->Turn, reference.LocalRotation()), 1.0f, 1e-6f);
    EXPECT_EQ(full->TintValue, Tint::Blue);
    EXPECT_EQ(full->PlainValue, Plain::B);
    EXPECT_EQ(full->Counts, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(full->Points.size(), 2u);
    EXPECT_EQ(full->Points[1], glm::vec3(0, 1, 0));
    EXPECT_EQ(full->Spawn.Path(), "templates/Step.json");
    // A template field remembers the database that loaded it as well as the path, and that
    // database is where its file is looked up.
    EXPECT_EQ(full->Spawn.Assets(), &assets);
    EXPECT_FALSE(full->Anchor);

    // A subclass satisfies a pointer to its base; configs load once and are shared.
    const auto* special = dynamic_cast<const SpecialTuning*>(full->Next);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->Extra, 9);
    EXPECT_EQ(special->Colour, glm::vec4(0, 0.5f, 1, 1));
    // The JSON gives w as 2. Divided by the length 2 it becomes 1, the identity; an unnormalised
    // quaternion would distort what it turns.
    EXPECT_EQ(special->Turn, glm::quat(1, 0, 0, 0)); // normalised
    // Compares addresses: a config reached through a reference and the same file loaded by path
    // must be one object.
    EXPECT_EQ(special->Next, assets.LoadConfig("configs/Tuning.json"));
    EXPECT_EQ(assets.LoadConfig<TuningConfig>("configs/Full.json"), full);
    EXPECT_EQ(special->AssetPath(), "configs/Special.json");
    // The name is the file's own, without folder and extension. Nothing in the JSON sets it.
    EXPECT_EQ(special->Name(), "Special");

    try
    {
        // The file is already loaded at this point, so the requested type has to be checked for a
        // config that comes from the cache too.
        assets.LoadConfig<OtherConfig>("configs/Full.json");
        ADD_FAILURE() << "accepted a TuningConfig as an OtherConfig";
    } catch (const AssetError& e)
    {
        EXPECT_EQ(e.File(), "configs/Full.json");
        EXPECT_NE(e.Message().find("expected AssetTest::OtherConfig"), std::string::npos) << e.Message();
    }
}

// --- templates ------------------------------------------------------------------------------------------

TEST_F(AssetLoading, TemplateWithNestedTemplatesOverridesAndForwardReferencesBuildsBeforeReactions)
{
    // An "id" on a nested template names it in this file, so "top" is the second Step and
    // "top/edge" the object with id edge inside it. In "overrides" the key "" means the nested
    // root itself. Coil refers to "top" before that child appears, so references can only be
    // resolved once the whole file is known.
    Write("templates/Coil.json", R"({
        "name": "Coil", "id": "coil", "scale": 2,
        "behaviours": [{"type": "AssetTest::Probe", "fields": {
            "Height": 3.5, "Count": 4, "Partner": {"ref": "top"}, "Target": {"ref": "top/edge"},
            "Config": {"asset": "configs/Tuning.json"}, "Next": "templates/Coil.json"}}],
        "children": [
            {"template": "templates/Step.json", "id": "low", "position": [0, 1, 0]},
            {"template": "templates/Step.json", "id": "top", "name": "TopStep", "position": [0, 2, 0],
             "rotation": [0, 90, 0],
             "overrides": {
                 "": {"fields": {"Probe": {"Height": 7, "Partner": {"ref": "coil"}}}},
                 "edge": {"active": false, "name": "HiddenEdge", "position": [1, 0, 0]}}},
            {"name": "Tail", "active": false, "behaviours": [{"type": "Probe", "enabled": false}]}
        ]})");
    AssetDatabase assets(Root);
    const ObjectTemplate coilTemplate = assets.Template("templates/Coil.json");
    ASSERT_TRUE(coilTemplate.IsValid());

    SceneObject& coil = coilTemplate.Instantiate(World);
    // Coil, two Steps with an Edge each, and Tail: 1 + 2 * 2 + 1. Inactive objects are created and
    // counted as well.
    ASSERT_EQ(World.Objects().size(), 6u);
    EXPECT_EQ(coil.GetTransform().LocalScale(), glm::vec3(2));
    ASSERT_EQ(coil.GetTransform().ChildCount(), 3u);
    SceneObject& low = ChildNamed(coil, "Step");
    SceneObject& top = ChildNamed(coil, "TopStep");
    SceneObject& tail = ChildNamed(coil, "Tail");
    SceneObject& lowEdge = ChildNamed(low, "Edge");
    SceneObject& topEdge = ChildNamed(top, "HiddenEdge");

    // Step.json gives the layer by name; project.json in BaseFiles maps "Ground" to 8.
    EXPECT_EQ(low.Layer(), 8);
    ExpectNear(low.GetTransform().LocalPosition(), {0, 1, 0});
    ExpectNear(top.GetTransform().Forward(), {1, 0, 0}); // 90 degrees about Y
    // The override replaces the position (0, 0.5, 0) from Step.json rather than adding to it. It
    // applies to this instance only: the Edge under the other Step stays active and keeps its
    // name.
    ExpectNear(topEdge.GetTransform().LocalPosition(), {1, 0, 0});
    EXPECT_FALSE(topEdge.ActiveSelf());
    EXPECT_TRUE(lowEdge.ActiveSelf());
    EXPECT_NE(lowEdge.GetBehaviour<Marker>(), nullptr);
    EXPECT_FALSE(tail.ActiveSelf());
    EXPECT_FALSE(tail.GetBehaviour<Probe>()->Enabled());

    auto* coilProbe = coil.GetBehaviour<Probe>();
    auto* lowProbe = low.GetBehaviour<Probe>();
    auto* topProbe = top.GetBehaviour<Probe>();
    EXPECT_EQ(coilProbe->Count, 4);
    // The reference names an object, but the field is a handle to a Probe, so it resolves to the
    // Probe on that object.
    EXPECT_EQ(coilProbe->Partner.Get(), topProbe); // forward reference
    EXPECT_EQ(coilProbe->Target.Get(), &topEdge);  // into a nested template
    EXPECT_EQ(coilProbe->Config, assets.LoadConfig<TuningConfig>("configs/Tuning.json"));
    EXPECT_EQ(coilProbe->Config->Speed, 4.0f);
    EXPECT_EQ(coilProbe->Next, coilTemplate); // a template may name itself
    EXPECT_EQ(lowProbe->Height, 1.0f);        // the default, not overridden
    EXPECT_EQ(lowProbe->Label, "step");
    EXPECT_EQ(lowProbe->Target.Get(), &lowEdge); // each instance resolves its own ids
    EXPECT_EQ(topProbe->Target.Get(), &topEdge);
    EXPECT_EQ(topProbe->Height, 7.0f);
    EXPECT_EQ(topProbe->Partner.Get(), coilProbe); // override references resolve in the outer file

    // Creation reactions ran parent first, once every field, override and reference was in place; the
    // inactive Tail got none.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].Object, "Coil");
    EXPECT_EQ(g_seen[0].Height, 3.5f);
    EXPECT_EQ(g_seen[0].Target, "HiddenEdge");
    // This 7 comes from the override on TopStep. Coil's reaction runs before TopStep's and still
    // sees it, so overrides are applied ahead of the first reaction.
    EXPECT_EQ(g_seen[0].PartnerHeight, 7.0f);
    EXPECT_TRUE(g_seen[0].HasConfig);
    EXPECT_EQ(g_seen[1].Object, "Step");
    EXPECT_EQ(g_seen[1].Target, "Edge");
    EXPECT_EQ(g_seen[2].Object, "TopStep");
    EXPECT_EQ(g_seen[2].PartnerHeight, 3.5f);
}

TEST_F(AssetLoading, InstancesComeFromTheCachedPlanAndTakeAPose)
{
    AssetDatabase assets(Root);
    // Planning happens here, while the files exist. The folder is removed below, so the second
    // instance can come only from what the database kept.
    const ObjectTemplate step = assets.Template("templates/Step.json");
    SceneObject& first = step.Instantiate(World);
    std::filesystem::remove_all(Root); // later instances need no file reading

    SceneObject& parent = World.CreateObject("Parent");
    // Moves the parent off the origin so that world and local positions differ; with the parent at
    // zero the test could not tell them apart.
    parent.GetTransform().SetPosition({10, 0, 0});
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    SceneObject& second = step.Instantiate(World, {1, 2, 3}, turn, &parent);

    EXPECT_EQ(second.Parent(), &parent);
    // The pose is given in world space even when there is a parent: x is 1, not 10 + 1.
    ExpectNear(second.GetTransform().Position(), {1, 2, 3});
    ExpectNear(second.GetTransform().Forward(), {1, 0, 0});
    // The reference inside the template must lead to the instance's own Edge. The next line
    // confirms it through that Edge's parent.
    EXPECT_NE(second.GetBehaviour<Probe>()->Target.Get(), first.GetBehaviour<Probe>()->Target.Get());
    EXPECT_EQ(second.GetBehaviour<Probe>()->Target->Parent(), &second);
    // A default-made template names no file. Building it is a mistake in the calling code, not in
    // the data, so the exception is a logic_error and not an AssetError.
    EXPECT_THROW(ObjectTemplate().Instantiate(World), std::logic_error);
}

TEST_F(AssetLoading, FailedInstantiationLeavesTheWorldAsItWas)
{
    // The bad reference sits in the last child, behind objects that are fine. Building while
    // reading would already have made those, and the count below would show them.
    Write("templates/Broken.json", R"({"name": "Broken", "behaviours": [{"type": "Probe"}],
        "children": [{"template": "templates/Step.json"}, {"name": "Last", "behaviours": [
            {"type": "Probe", "fields": {"Partner": {"ref": "missing"}}}]}]})");
    // The data here is valid, so planning succeeds and only the constructor of Fragile can fail.
    // Weak comes last, so Root, Step and Edge precede it in the file.
    Write("templates/Fragile.json", R"({"name": "Root", "behaviours": [{"type": "Probe"}],
        "children": [{"template": "templates/Step.json"}, {"name": "Weak", "behaviours": [{"type": "Fragile"}]}]})");
    AssetDatabase assets(Root);
    World.CreateObject("Existing");
    const std::size_t before = World.Objects().size();

    // Bad data: found while planning, before any object exists.
    EXPECT_THROW(ObjectTemplate(assets, "templates/Broken.json").Instantiate(World), AssetError);
    EXPECT_EQ(World.Objects().size(), before);

    // A failure while building: the objects already made are freed before any reaction runs.
    const ObjectTemplate fragile = assets.Template("templates/Fragile.json");
    // Set only after the template was obtained, so that the exception can come from Instantiate
    // alone.
    g_fragileFails = true;
    EXPECT_THROW(fragile.Instantiate(World), std::runtime_error);
    EXPECT_EQ(World.Objects().size(), before);
    // Root and Step each carry a Probe, which would have recorded itself had reactions run object
    // by object during the build.
    EXPECT_TRUE(g_seen.empty());

    // The world still builds normally afterwards.
    g_fragileFails = false;
    fragile.Instantiate(World);
    // Root, Step, Edge and Weak. Two of them, Root and Step, have a Probe, hence two entries in
    // g_seen. The same template object is used again, so the failed build did not spoil its plan.
    EXPECT_EQ(World.Objects().size(), before + 4);
    EXPECT_EQ(g_seen.size(), 2u);
}

// --- scenes and project settings ------------------------------------------------------------------------

TEST_F(AssetLoading, SceneRootsReferencingEachOtherLoadInOneBuild)
{
    // A and B name each other, so building the roots one after the other could not resolve both
    // references. Ids hold for the whole scene file, and "step/edge" reaches into a nested
    // template as it does in template files.
    Write("scenes/Level.json", R"({"name": "Level", "objects": [
        {"name": "A", "id": "a", "behaviours": [{"type": "Probe", "fields": {"Height": 1, "Partner": {"ref": "b"}}}]},
        {"name": "B", "id": "b", "layer": 8, "children": [{"template": "templates/Step.json", "id": "step"}],
         "behaviours": [{"type": "Probe", "fields": {"Height": 2, "Partner": {"ref": "a"}, "Target": {"ref": "step/edge"}}}]}
    ]})");
    AssetDatabase assets(Root);
    // Load puts its objects into the active scene, so the scene is made active first; the scene
    // checks below depend on it.
    World.ReplaceActiveScene("Level");

    // Returns the objects at the top of the file in file order. Step and Edge are reached through
    // B.
    const std::vector<SceneObject*> roots = SceneLoader::Load(World, assets, "Level");
    ASSERT_EQ(roots.size(), 2u);
    SceneObject& a = *roots[0];
    SceneObject& b = *roots[1];
    EXPECT_EQ(a.Name(), "A");
    EXPECT_EQ(&a.GetScene(), &World.ActiveScene());
    EXPECT_EQ(&ChildNamed(b, "Step").GetScene(), &World.ActiveScene());
    EXPECT_EQ(b.Layer(), 8);
    EXPECT_EQ(a.GetBehaviour<Probe>()->Partner.Get(), b.GetBehaviour<Probe>());
    EXPECT_EQ(b.GetBehaviour<Probe>()->Partner.Get(), a.GetBehaviour<Probe>());
    EXPECT_EQ(b.GetBehaviour<Probe>()->Target.Get(), &ChildNamed(ChildNamed(b, "Step"), "Edge"));

    // A, B and the Step under B have a Probe; Edge has only a Marker and records nothing.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].Object, "A");
    EXPECT_EQ(g_seen[0].PartnerHeight, 2.0f); // B's fields were set before A's creation reaction
    EXPECT_EQ(g_seen[1].Object, "B");
    EXPECT_EQ(g_seen[1].Target, "Edge");
}

TEST_F(AssetLoading, ProjectSettingsComeFromProjectJsonOrDefaults)
{
    AssetDatabase assets(Root);
    const ProjectSettings& settings = assets.Settings();
    // The first entry of the "scenes" list in project.json.
    EXPECT_EQ(settings.FirstScene(), "Level");
    EXPECT_TRUE(settings.HasScene("Level"));
    EXPECT_FALSE(settings.HasScene("Boot"));
    EXPECT_EQ(settings.LayerByName("Ground"), 8);
    EXPECT_EQ(settings.LayerName(8), "Ground");
    // A number without a name gives an empty string, while an unknown name gives nullopt. The
    // lookup by name cannot use 0 for "none", because 0 is the layer Default.
    EXPECT_EQ(settings.LayerName(9), "");
    EXPECT_EQ(settings.LayerByName("Obstacle"), std::nullopt);
    EXPECT_TRUE(settings.LayersMeet(8, 8)) << "without ignoredLayerPairs every pair of layers meets";

    // The folder does not exist. A missing project.json is not an error: it leaves no first scene
    // and the two built-in layers, Default at 0 and UI at 5.
    AssetDatabase empty(Root / "nothing-here");
    EXPECT_EQ(empty.Settings().FirstScene(), std::nullopt);
    EXPECT_EQ(empty.Settings().LayerByName("Default"), 0);
    EXPECT_EQ(empty.Settings().LayerByName("UI"), 5);
    EXPECT_EQ(empty.Settings().LayerNames(), (std::vector<std::string>{"Default", "UI"}));
}

TEST_F(AssetLoading, TheGamesOwnScenesLoad)
{
    AssetDatabase assets(TWIRLO_ASSETS_DIR);
    const ProjectSettings& settings = assets.Settings();
    // Stops the test when the project lists no scene, since the loop below would then check
    // nothing and pass.
    ASSERT_TRUE(settings.FirstScene().has_value());
    for (const std::string& scene : settings.Scenes())
    {
        SCOPED_TRACE(scene);
        // The scenes load one after another into the same world, each replacing the one before as
        // the active scene.
        World.ReplaceActiveScene(scene);
        EXPECT_FALSE(SceneLoader::Load(World, assets, scene).empty());
    }
    // The scenes start asynchronous flows (the loading screen, the UI manager); without an application to
    // end them at its shut-down, the test does.
    Scheduler::AbandonAll();
}
