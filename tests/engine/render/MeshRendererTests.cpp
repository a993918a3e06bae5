// MeshRenderer's data side: meshes and shared materials from data, bad dimensions rejected with the field
// named, and the list of renderers a frame draws.
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <unistd.h>

using namespace Engine;

namespace {

// Takes MeshRenderer down the path its data takes: a test writes a JSON template into a temporary
// asset folder, instantiates it in the application's world, and inspects either the renderer or
// the AssetError that comes out. The fixture owns the folder and the application, and writes the
// shared materials and the clip before the application starts. Templates are written later, as
// each test asks for them. The list of visible renderers is static, so it is read without going
// through the application, even after that is gone.
class MeshRendererTests : public ::testing::Test
{
protected:
    // The test's name and the process id keep folders apart when tests run in parallel. Clearing
    // first removes what an earlier process with the same id left behind.
    MeshRendererTests()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-mesh-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        Write("materials/Red.json",
              R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#FF0000"}}})");
        Write("materials/Blue.json",
              R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#0000FF"}}})");
        // A valid config of the wrong type, there to be named where a Material is expected.
        Write("configs/Clip.json", R"({"type": "Engine::AudioClip", "fields": {"File": "a.ogg"}})");
        ApplicationDef def;
        def.AssetsRoot = _root;
        App = std::make_unique<Application>(def);
    }
    ~MeshRendererTests() override
    {
        // The application goes first, while the folder it was given as its assets root still
        // exists. After a test that has already reset it, this does nothing.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a template or config is read from it.
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path) << text;
    }
    /// A template of one object with a MeshRenderer whose fields are `fields`.
    ObjectTemplate RendererTemplate(const std::string& name, const std::string& fields)
    {
        // Relative to the assets root, for writing and loading alike. Using a name twice in one
        // test overwrites the first template's file.
        const std::string path = "templates/" + name + ".json";
        Write(path, R"({"name": ")" + name +
                        R"(", "behaviours": [{"type": "Engine::MeshRenderer", "fields": )" + fields + "}]}");
        return ObjectTemplate(App->Assets(), path);
    }
    // The template is gone when this returns, but the behaviour belongs to the object in the
    // world, so the reference holds until that object or the application is destroyed.
    MeshRenderer& Renderer(const std::string& name, const std::string& fields)
    {
        return *RendererTemplate(name, fields).Instantiate(App->GetWorld()).GetBehaviour<MeshRenderer>();
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Application> App;
    std::filesystem::path _root;
};

} // namespace

TEST_F(MeshRendererTests, DataGivesTheMeshAndASharedMaterial)
{
    MeshRenderer& ring = Renderer("Ring", R"({"Mesh": {"Shape": "Torus", "Radius": 0.3, "TubeRadius": 0.05},
                                              "Material": {"asset": "materials/Red.json"}})");
    EXPECT_EQ(ring.Mesh().Shape, MeshShape::Torus);
    EXPECT_FLOAT_EQ(ring.Mesh().Radius, 0.3f);
    EXPECT_FLOAT_EQ(ring.Mesh().TubeRadius, 0.05f);
    EXPECT_FLOAT_EQ(ring.Mesh().Height, MeshDescription{}.Height) << "absent keys keep their defaults";

    const Material* red = App->Assets().LoadConfig<Material>("materials/Red.json");
    // The plain string is the short form of the {"asset": ...} reference used for the ring; both
    // must lead to the same object.
    MeshRenderer& other = Renderer("Other", R"({"Material": "materials/Red.json"})");
    EXPECT_EQ(ring.GetMaterial(), red);
    EXPECT_EQ(other.GetMaterial(), red) << "one material object per path";
    EXPECT_EQ(other.Mesh(), MeshDescription{}) << "a unit box by default";

    ring.SetMaterial(App->Assets().LoadConfig<Material>("materials/Blue.json"));
    // "#0000FF" names no alpha and reads as opaque: (0, 0, 1, 1).
    EXPECT_EQ(ring.GetMaterial()->GetColor("_Color"), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(other.GetMaterial(), red) << "swapping one renderer's material leaves the others";
    ring.SetMaterial(nullptr);
    EXPECT_EQ(ring.GetMaterial(), nullptr);
}

TEST_F(MeshRendererTests, DimensionsAShapeCannotUseAreErrorsNamingTheField)
{
    struct Case
    {
        const char* Fields;
        // Compared as a part of the error's text, so a case may give just the telling words.
        const char* Message; // empty: accepted
    };
    const Case cases[] = {
        {R"({"Mesh": {"Shape": "Torus", "Radius": 0.3, "TubeRadius": -1}})",
         "a Torus needs TubeRadius above zero, got -1"},
        {R"({"Mesh": {"Shape": "Box", "Size": [1, 0, 1]}})", "a Box needs Size.y above zero, got 0"},
        {R"({"Mesh": {"Shape": "Cylinder", "Height": 0}})", "a Cylinder needs Height above zero, got 0"},
        {R"({"Mesh": {"Shape": "Sphere", "Radius": -0.5}})", "a Sphere needs Radius above zero, got -0.5"},
        {R"({"Mesh": {"Shape": "Quad", "Size": [2, 1, 0]}})", ""}, // a quad has no depth
        {R"({"Mesh": {"Shape": "Sphere", "Height": -3}})", ""},    // a sphere has no height
        {R"({"Mesh": {"Shape": "Cone"}})", "unknown Engine::MeshShape value 'Cone'"},
        {R"({"Mesh": {"Shape": "Box", "Depth": 2}})", "Depth"},
        {R"({"Material": {"asset": "configs/Clip.json"}})", "expected Engine::Material"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Fields);
        // Built outside the try block: loading the template must succeed even for bad fields,
        // since the error is expected from Instantiate.
        const ObjectTemplate t = RendererTemplate("Case" + std::to_string(n++), c.Fields);
        if (!*c.Message)
        {
            EXPECT_NO_THROW(t.Instantiate(App->GetWorld()));
            continue;
        }
        try
        {
            t.Instantiate(App->GetWorld());
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e)
        {
            EXPECT_EQ(e.File(), t.Path());
            // Index 0 because RendererTemplate writes a single behaviour; the rest of the path
            // differs by case.
            EXPECT_TRUE(e.JsonPath().starts_with("/behaviours/0/fields/")) << e.JsonPath();
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST_F(MeshRendererTests, SetMeshRejectsWhatDataWouldAndKeepsTheOldMesh)
{
    MeshRenderer& r = Renderer("R", R"({"Mesh": {"Shape": "Sphere", "Radius": 2}})");
    MeshDescription bad;
    bad.Shape = MeshShape::Cylinder;
    // NaN is neither above nor below zero, so a check that only looks for values at or below zero
    // would let it through.
    bad.Radius = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(r.SetMesh(bad), std::invalid_argument);
    EXPECT_EQ(r.Mesh().Shape, MeshShape::Sphere);
    // Only the radius changes, which shows that NaN alone caused the rejection.
    bad.Radius = 1;
    r.SetMesh(bad);
    EXPECT_EQ(r.Mesh(), bad);
}

TEST_F(MeshRendererTests, VisibleListsRenderersEnabledOnActiveObjectsInEnablingOrder)
{
    MeshRenderer& a = Renderer("A", "{}");
    MeshRenderer& b = Renderer("B", "{}");
    MeshRenderer& c = Renderer("C", "{}");
    using List = std::vector<MeshRenderer*>;
    EXPECT_EQ(MeshRenderer::Visible(), (List{&a, &b, &c}));

    // Two ways off the list: a through its object, b through its own flag. Reactivating a puts it
    // at the end, not back in its old place: {a, b, c}, then {c}, then {c, a}.
    a.GetSceneObject().SetActive(false);
    b.SetEnabled(false);
    EXPECT_EQ(MeshRenderer::Visible(), (List{&c}));
    a.GetSceneObject().SetActive(true);
    EXPECT_EQ(MeshRenderer::Visible(), (List{&c, &a}));

    App->GetWorld().Destroy(c.GetSceneObject());
    // The list is checked only after a full frame, so the test does not require the object to
    // leave it within Destroy itself.
    App->RunFrames(1);
    EXPECT_EQ(MeshRenderer::Visible(), (List{&a}));
    App.reset();
    EXPECT_TRUE(MeshRenderer::Visible().empty()) << "nothing outlives its application";
}
