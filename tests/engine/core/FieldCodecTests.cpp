// Field codecs for maps, registered value structs and integer pairs; animation curves; shared materials.
#include "engine/core/AnimationCurve.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/TypeRegistration.h"
#include "engine/render/Material.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace CodecTest {

// Registered with names below, so a map key of this type can be written as a name ("Tail") or as
// its integer (2).
enum class Slot
{
    Head,
    Body,
    Tail
};

// Has no ENGINE_REGISTER_ENUM line, so its map keys are read as integers: "1" gives B, while "A"
// is refused because the type has no value names.
enum class Bare
{
    A,
    B
};

// A value struct registered without a base (void). The initialisers matter to the tests: a new map
// value or list element starts from Volume 1 and Pitch 3 before its JSON fields are applied.
struct Tone
{
    float Volume = 1;
    int Pitch = 3;
    // Stays null unless the JSON gives a reference. Once read, it is the same pointer the database
    // returns for that path, so it is shared between users.
    const Engine::Material* Look = nullptr;
};

// Has no registration, so a JSON value for a field of this type fails to load. A config that
// merely has such a field still loads as long as the JSON leaves it out.
struct Unregistered
{
    int X = 0;
};

// Holds one field for each shape the codecs handle. A new field must also be added to the
// ENGINE_REGISTER_TYPE list below before JSON can set it.
class MapsConfig : public Engine::ConfigAsset
{
public:
    std::map<Slot, int> BySlot;
    std::map<Bare, int> ByBare;
    std::map<std::string, glm::vec4> Named;
    std::map<Slot, Tone> Tones;
    // Differs from Tone's own defaults (1 and 3) so that a test can tell whether an absent field
    // kept the owner's value or was reset to the struct's.
    Tone Single{0.5f, 7, nullptr};
    std::vector<Tone> ToneList;
    glm::ivec2 Cell{0};
    Engine::AnimationCurve Curve;
    Unregistered Bad;
};

} // namespace CodecTest

// The integers must match the enumerators' values: they serve as alternative keys, and error
// messages print them beside the names, as in "Head (0)".
ENGINE_REGISTER_ENUM(CodecTest::Slot, {{"Head", 0}, {"Body", 1}, {"Tail", 2}})
ENGINE_REGISTER_TYPE(CodecTest::Tone, void, ENGINE_FIELD(Volume) ENGINE_FIELD(Pitch) ENGINE_FIELD(Look))
ENGINE_REGISTER_TYPE(CodecTest::MapsConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(BySlot) ENGINE_FIELD(ByBare) ENGINE_FIELD(Named) ENGINE_FIELD(Tones)
                         ENGINE_FIELD(Single) ENGINE_FIELD(ToneList) ENGINE_FIELD(Cell) ENGINE_FIELD(Curve)
                             ENGINE_FIELD(Bad))

using namespace Engine;
using namespace CodecTest;

namespace {

// Gives each test a directory of asset files on disk and a database that reads from it, so the
// codecs are exercised through real loading.
class FieldCodecs : public ::testing::Test
{
protected:
    FieldCodecs()
    {
        // Test name plus process id keeps tests that run at the same time in separate directories.
        // The remove_all below clears anything left under the same name.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Root = std::filesystem::temp_directory_path() /
               ("twirlo-codecs-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Root);
        Write(
            "materials/Red.json",
            R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#FF0000", "_EmissionColor": [0, 0, 0, 1]}}})");
    }
    ~FieldCodecs() override { std::filesystem::remove_all(Root); }

    void Write(const std::string& path, const std::string& text)
    {
        // An output stream does not create missing directories, so they are made first. The
        // temporary stream closes at the end of its statement, so the file is complete before
        // anything loads it.
        std::filesystem::create_directories((Root / path).parent_path());
        std::ofstream(Root / path, std::ios::binary) << text;
    }
    /// A MapsConfig from `fields`, the JSON text of its "fields" object, in a database of its own.
    const MapsConfig& Load(const std::string& fields)
    {
        // Every call overwrites the same path, so a new database is needed to read the new text.
        // The previous database is destroyed here: use a returned reference only until the next
        // Load. A malformed config leaves through an AssetError.
        Write("configs/Maps.json", R"({"type": "CodecTest::MapsConfig", "fields": )" + fields + "}");
        Assets = std::make_unique<AssetDatabase>(Root);
        return *Assets->LoadConfig<MapsConfig>("configs/Maps.json");
    }

    std::filesystem::path Root;
    std::unique_ptr<AssetDatabase> Assets;
};

} // namespace

TEST_F(FieldCodecs, MapsReadFromKeyedObjectsAndFromKeyValueLists)
{
    // Three spellings of one map: keys by name, keys by integer in a string, and a list of
    // Key/Value entries that mixes a name with a bare integer. All must give Head 1 and Tail 3.
    const std::map<Slot, int> slots{{Slot::Head, 1}, {Slot::Tail, 3}};
    for (const char* form : {R"({"Head": 1, "Tail": 3})", R"({"0": 1, "2": 3})",
                             R"([{"Key": "Head", "Value": 1}, {"Key": 2, "Value": 3}])"})
    {
        const auto& c = Load(std::string(R"({"BySlot": )") + form + "}");
        EXPECT_EQ(c.BySlot, slots) << form;
    }
    // A hex colour without alpha gets alpha 1, so "#00FF00" becomes (0, 1, 0, 1). An array gives
    // all four channels itself.
    const auto& c = Load(R"({"ByBare": {"1": 5}, "Named": {"_Color": "#00FF00", "_Tint": [1, 0, 0, 0.5]}})");
    EXPECT_EQ(c.ByBare, (std::map<Bare, int>{{Bare::B, 5}})) << "enums without names are keyed by integer";
    EXPECT_EQ(c.Named,
              (std::map<std::string, glm::vec4>{{"_Color", {0, 1, 0, 1}}, {"_Tint", {1, 0, 0, 0.5f}}}));
}

TEST_F(FieldCodecs, ValueStructsReadTheirFieldsAndKeepTheRest)
{
    // Each value leaves something out: Single has no Volume, Body has no Pitch, and the first list
    // element is empty. The second element's explicit 0 must not be mistaken for an absent field.
    const auto& c = Load(R"({
        "Single": {"Pitch": 9},
        "Tones": {"Body": {"Volume": 0.25, "Look": {"asset": "materials/Red.json"}}},
        "ToneList": [{}, {"Volume": 0}],
        "Cell": [-2, 9]})");
    EXPECT_EQ(c.Single.Pitch, 9);
    EXPECT_FLOAT_EQ(c.Single.Volume, 0.5f) << "an absent field keeps the value the owner gave it";
    ASSERT_EQ(c.Tones.size(), 1u);
    const Tone& body = c.Tones.at(Slot::Body);
    EXPECT_FLOAT_EQ(body.Volume, 0.25f);
    EXPECT_EQ(body.Pitch, 3) << "a new map value starts from the struct's defaults";
    ASSERT_NE(body.Look, nullptr);
    // Compares pointers, not contents: a second load from the same database must return the very
    // object the field refers to.
    EXPECT_EQ(body.Look, Assets->LoadConfig<Material>("materials/Red.json"));
    ASSERT_EQ(c.ToneList.size(), 2u);
    EXPECT_FLOAT_EQ(c.ToneList[0].Volume, 1.0f);
    EXPECT_FLOAT_EQ(c.ToneList[1].Volume, 0.0f);
    EXPECT_EQ(c.Cell, glm::ivec2(-2, 9));
}

TEST_F(FieldCodecs, BadValuesNameTheFileThePathAndTheProblem)
{
    // File and path are compared in full, but Message only has to occur somewhere in the error
    // text, so wording around it may change.
    struct Case
    {
        const char* Fields;
        const char* Path;
        const char* Message; // a part of the message
    };
    // Duplicates are found after keys are decoded, so "Head" and 0 collide. In the object form the
    // error lands on "Head" and calls "0" the first, although the text gives them the other way
    // round; this fits members visited in sorted key order. In the list form the entries count in
    // list order.
    const Case cases[] = {
        {R"({"BySlot": [{"Key": "Head", "Value": 1}, {"Key": 0, "Value": 2}]})", "/fields/BySlot/1/Key",
         "duplicate key Head (first given at /fields/BySlot/0/Key)"},
        {R"({"BySlot": {"Head": 1, "0": 2}})", "/fields/BySlot/Head",
         "duplicate key Head (first given at /fields/BySlot/0)"},
        {R"({"BySlot": {"Neck": 1}})", "/fields/BySlot/Neck",
         "unknown CodecTest::Slot value 'Neck'; values: Head (0)"},
        {R"({"BySlot": {"Head": "one"}})", "/fields/BySlot/Head", "expected an integer"},
        {R"({"BySlot": [{"Key": "Head"}]})", "/fields/BySlot/0", "lacks its \"Value\""},
        {R"({"BySlot": [{"Key": "Head", "Value": 1, "Note": 2}]})", "/fields/BySlot/0/Note",
         "unknown key 'Note'"},
        {R"({"BySlot": 3})", "/fields/BySlot", "expected an object of entries by key or a list"},
        {R"({"ByBare": {"A": 1}})", "/fields/ByBare/A", "has no registered value names"},
        {R"({"Single": {"Loud": true}})", "/fields/Single/Loud",
         "unknown field 'Loud' of CodecTest::Tone; fields: Volume, Pitch, Look"},
        {R"({"Tones": {"Tail": {"Pitch": 1.5}}})", "/fields/Tones/Tail/Pitch", "expected an integer"},
        {R"({"Tones": {"Tail": {"Look": "materials/None.json"}}})", "/fields/Tones/Tail/Look",
         "config file 'materials/None.json' not found"},
        {R"({"Single": [1]})", "/fields/Single", "expected an object of CodecTest::Tone fields"},
        {R"({"Bad": {"X": 1}})", "/fields/Bad", "CodecTest::Unregistered is not a registered value type"},
        {R"({"Cell": [1]})", "/fields/Cell", "expected an array of 2 whole numbers, got 1 element"},
        {R"({"Cell": [1, 2.5]})", "/fields/Cell/1", "expected an integer"},
        {R"({"Curve": [[0, 0], [0, 1]]})", "/fields/Curve/1",
         "a second key at time 0 (the first is at /fields/Curve/0)"},
        {R"({"Curve": [[0]]})", "/fields/Curve/0", "got 1 element"},
        {R"({"Curve": [{"time": 0}]})", "/fields/Curve/0", "lacks its \"value\""},
        {R"({"Curve": [{"time": 0, "value": 1, "speed": 2}]})", "/fields/Curve/0/speed",
         "unknown curve key member"},
        {R"({"Curve": [[0, "a"]]})", "/fields/Curve/0/1", "expected a number"},
    };
    for (const Case& c : cases)
    {
        // Reaching ADD_FAILURE means the bad value was accepted. Only AssetError is caught, so any
        // other exception type fails the test as well.
        try
        {
            Load(c.Fields);
            ADD_FAILURE() << "loaded: " << c.Fields;
        } catch (const AssetError& e)
        {
            EXPECT_EQ(e.File(), "configs/Maps.json") << c.Fields;
            EXPECT_EQ(e.JsonPath(), c.Path) << c.Fields << "\n" << e.what();
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Fields << "\n" << e.what();
        }
    }
}

TEST(AnimationCurves, EvaluateIsHermiteBetweenKeysAndClampedOutside)
{
    // A key is time, value, in tangent, out tangent. With slope 2 at the start and 0 at the end,
    // the value at 0.5 is 0.5 + 0.125 * 2 = 0.75. The constructor has to sort the keys for this to
    // hold.
    const auto easeOut = AnimationCurve({{1, 1, 0, 0}, {0, 0, 2, 2}}); // given out of order
    ASSERT_EQ(easeOut.Keys().front().Time, 0.0f);
    // FromPoints takes optional tangents. Zeros are kept and give a smoothstep; empty ones are
    // worked out from the neighbouring points, here (3 - 1) / (4 - 0) = 0.5 for the line.
    const auto smooth = AnimationCurve::FromPoints({{0, 0, 0.0f, 0.0f}, {2, 4, 0.0f, 0.0f}});
    const auto line = AnimationCurve::FromPoints({{0, 1, {}, {}}, {4, 3, {}, {}}});
    // Leaves a key on its out tangent, reaches the next on its in tangent.
    const auto lopsided = AnimationCurve({{0, 0, 9, 0}, {1, 1, 2, 9}});
    // The unused outer tangents are 9, so reading the wrong side of a key shifts the result
    // visibly. At 0.5, h11 is 0.125 - 0.25 = -0.125, which gives 0.5 - 0.25 = 0.25.
    struct Case
    {
        const AnimationCurve* Curve;
        float Time;
        float Expected;
    };
    const Case cases[] = {
        {&easeOut, 0.5f, 0.75f}, // 1 - (1 - s)^2
        {&easeOut, 0.25f, 0.4375f},
        {&easeOut, -3.0f, 0.0f}, // before the first key
        {&easeOut, 7.0f, 1.0f},  // after the last
        {&smooth, 1.0f, 2.0f},   // smoothstep scaled to [0, 2] x [0, 4]
        {&smooth, 0.5f, 4.0f * 0.15625f},
        {&line, 1.0f, 1.5f}, // absent tangents on two keys: the straight line
        {&line, 3.0f, 2.5f},
        {&lopsided, 0.5f, 0.25f}, // 0.5 + h11(0.5) * 2
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.Curve->Evaluate(c.Time), c.Expected, 1e-5f) << "t = " << c.Time;

    // An empty curve evaluates to 0, and a single key gives its value at any time, whatever its
    // tangents.
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
    EXPECT_EQ(AnimationCurve({{2, 7, 1, 1}}).Evaluate(-1.0f), 7.0f);
    EXPECT_EQ(easeOut.Evaluate(std::nanf("")), 0.0f) << "NaN lands on the first key";

    // Interior auto tangents follow the neighbours: the points of a parabola at -1, 0, 1 give slope 0 at 0.
    const auto bowl = AnimationCurve::FromPoints({{-1, 1, {}, {}}, {0, 0, {}, {}}, {1, 1, {}, {}}});
    // The middle slope runs between the two neighbours: (1 - 1) / (1 - (-1)) = 0. An end key has
    // one neighbour, so its slope is (0 - 1) / (0 - (-1)) = -1.
    EXPECT_EQ(bowl.Keys()[1].InTangent, 0.0f);
    EXPECT_EQ(bowl.Keys()[1].OutTangent, 0.0f);
    EXPECT_EQ(bowl.Keys()[0].OutTangent, -1.0f);
}

TEST(AnimationCurves, KeysStaySortedAndUniqueInTime)
{
    // The arguments are start time, start value, end time, end value. Equal times, as in the last
    // check of this test, are refused.
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 10);
    curve.AddKey({0.5f, 2, 0, 0});
    ASSERT_EQ(curve.Keys().size(), 3u);
    EXPECT_EQ(curve.Keys()[1].Time, 0.5f);
    // A second key at a taken time is refused and does not replace the first. NaN is refused too,
    // as it has no place in a sorted list.
    EXPECT_THROW(curve.AddKey({0.5f, 9, 0, 0}), std::invalid_argument);
    EXPECT_THROW(curve.AddKey({std::nanf(""), 9, 0, 0}), std::invalid_argument);
    EXPECT_THROW(AnimationCurve({{1, 0, 0, 0}, {1, 2, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(AnimationCurve::Linear(1, 0, 1, 2), std::invalid_argument);
}

TEST_F(FieldCodecs, AMaterialIsSharedByEveryReferenceToItsPath)
{
    // Uses both reference forms, the plain path string and the object with "asset"; they must
    // resolve to one material.
    const auto& c = Load(
        R"({"Single": {"Look": "materials/Red.json"}, "Tones": {"Head": {"Look": {"asset": "materials/Red.json"}}}})");
    ASSERT_EQ(c.Single.Look, c.Tones.at(Slot::Head).Look);
    auto* red = Assets->LoadConfig<Material>("materials/Red.json");
    // Red.json names no shader, so this is the material's default.
    EXPECT_EQ(red->Shader, "Lit");
    EXPECT_TRUE(red->HasColor("_EmissionColor"));
    EXPECT_FALSE(red->HasColor("_Missing"));
    EXPECT_EQ(red->GetColor("_Color"), glm::vec4(1, 0, 0, 1));

    // Changes the colour through the database's pointer, while the config sees the same object
    // through its const one.
    red->SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(c.Tones.at(Slot::Head).Look->GetColor("_Color"), glm::vec4(0, 0, 1, 1))
        << "one recolour for all users";
    red->SetColor("_Color", {0, 0, 1, 1});
    red->SetColor("_Rim", {1, 1, 1, 1});
    // Red to blue counts once, blue to blue does not, and the new "_Rim" counts once. The total of
    // 2 also shows that colours read from the file are not counted.
    EXPECT_EQ(red->Revision(), 2u) << "setting the same colour again is no change";
    try
    {
        red->GetColor("_Missing");
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "material materials/Red.json has no colour '_Missing'");
    }
}

TEST(Materials, DrawnColoursAreTheMaterialsOwnElseWhiteWithoutAGlow)
{
    // A material with no colours set falls back by name: white for the main colour, opaque black
    // for emission and for a name it does not know, such as "_Rim".
    Material plain;
    EXPECT_EQ(plain.DrawnColor(Material::MainColorName), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(plain.DrawnColor(Material::EmissionColorName), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(plain.DrawnColor("_Rim"), glm::vec4(0, 0, 0, 1));
    plain.SetColor("_Color", {0.2f, 0.4f, 0.6f, 0.5f});
    plain.SetColor("_EmissionColor", {0.1f, 0, 0, 1});
    EXPECT_EQ(plain.DrawnColor(Material::MainColorName), glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(plain.DrawnColor(Material::EmissionColorName), glm::vec4(0.1f, 0, 0, 1));
}
