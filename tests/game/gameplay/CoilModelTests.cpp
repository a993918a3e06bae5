// The coil model: geometry conventions, the coil built from a template, derived values, dev switches.
#include "tests/support/EngineTestSupport.h"

#include "engine/core/AssetDatabase.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/gameplay/Curves.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/managers/MConfig.h"
#include "game/managers/configs/DevConfig.h"

#include <filesystem>
#include <fstream>

using namespace Twirlo;
using namespace Twirlo::Geometry;
using Twirlo::Components::CTwirlo;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

} // namespace

TEST(CoilGeometry, RotationsAnglesAndTheAdvanceDirection)
{
    ExpectNear(RotZ(90, Right), Up);
    ExpectNear(RotZ(90, Up), Left);
    struct AngleCase
    {
        glm::vec3 A, B;
        float Expected;
    };
    for (const AngleCase& c : {AngleCase{Right, Up, 90}, AngleCase{Up, Right, -90}, AngleCase{Right, Left, 180},
                               AngleCase{Left, Right, 180}, AngleCase{glm::vec3(0), Up, 0}, AngleCase{Up, Up, 0}})
        EXPECT_NEAR(SignedAngle(c.A, c.B), c.Expected, 1e-4f);
    EXPECT_EQ(Lerp(0, 90, 1.5f), 90.0f);
    EXPECT_EQ(Lerp(0, 90, -1), 0.0f);
    ExpectNear(Normalise(glm::vec3(0.000001f, 0, 0)), glm::vec3(0));
    ExpectNear(AdvanceDirection(Down), Right);
    ExpectNear(AdvanceDirection(Left), Down);
    ExpectNear(AdvanceDirection(Up), Left);
}

namespace {

/// A coil template with five active and ten inactive links, MConfig with the shipped configs.
class CoilModel : public ::testing::Test
{
protected:
    CoilModel()
    {
        Curves::Reset();
        _root = std::filesystem::temp_directory_path() / ("twirlo-coil-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root / "templates");
        const auto recursive = std::filesystem::copy_options::recursive;
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/configs", _root / "configs", recursive);
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/materials", _root / "materials", recursive);
        std::string links;
        for (int i = 0; i < 15; ++i)
            links += std::string(i ? "," : "") + R"({"name": "link)" + std::to_string(i) + R"(", "active": )" +
                     (i < 5 ? "true" : "false") + R"(, "behaviours": [{"type": "CTwirloLink"}]})";
        std::ofstream(_root / "templates/Coil.json") << R"({"name": "Coil", "position": [0, 1, 0],
            "behaviours": [{"type": "CTwirlo", "fields": {"PerLinkHeight": 0.2, "LinksPerBurstSecond": 4,
                "End1": {"ref": "end1"}, "End2": {"ref": "end2"}, "LinksParent": {"ref": "links"}}}],
            "children": [
                {"name": "End1", "id": "end1", "position": [0, 1, 0]},
                {"name": "End2", "id": "end2"},
                {"name": "Links", "id": "links", "children": [)" + links + R"(]}]})";
        std::ofstream(_root / "templates/Managers.json") << R"({"name": "Managers", "behaviours": [{"type": "MConfig",
            "fields": {"_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                       "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset": "configs/Curves.json"}}}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        App = std::make_unique<Engine::Application>(def);
    }
    ~CoilModel() override
    {
        App.reset();
        Curves::Reset();
        std::filesystem::remove_all(_root);
    }

    void PlaceConfig(bool freeBurst)
    {
        App->Assets().LoadConfig<Configs::DevConfig>("configs/Dev.json")->FreeBurst = freeBurst;
        App->Assets().Template("templates/Managers.json").Instantiate(App->GetWorld());
    }

    CTwirlo& Coil()
    {
        return *App->Assets().Template("templates/Coil.json").Instantiate(App->GetWorld()).GetBehaviour<CTwirlo>();
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    std::filesystem::path _root;
};

} // namespace

TEST_F(CoilModel, ACoilStartsWithItsActiveLinksAndSparesAndNoConsumables)
{
    PlaceConfig(false);
    CTwirlo& coil = Coil();
    EXPECT_EQ(coil.ActiveLinks.size(), 5u);
    EXPECT_EQ(coil.InactiveLinks.size(), 10u);
    EXPECT_TRUE(coil.ConsumableLinks.empty());
    EXPECT_FLOAT_EQ(coil.Height(), 1.0f);
    EXPECT_EQ(coil.ActiveLinks.front()->GetSceneObject().Name(), "link0") << "scene-hierarchy order";
    EXPECT_EQ(coil.InactiveLinks.front()->MainTwirloComponent, &coil);
    EXPECT_FLOAT_EQ(coil.LinksPerBurstSecond, 4.0f);
}

TEST_F(CoilModel, ReversingSwapsTheEndsAndTheLeadLinkWithoutMovingAnything)
{
    CTwirlo& coil = Coil();
    const glm::vec3 lead = coil.LeadEndPos();
    const glm::vec3 following = coil.FollowingEndPos();
    auto* leadLink = coil.LeadLink();
    auto* lastLink = coil.LastLink();
    coil.Reversed = true;
    ExpectNear(coil.LeadEndPos(), following);
    ExpectNear(coil.FollowingEndPos(), lead);
    EXPECT_EQ(coil.LeadLink(), lastLink);
    EXPECT_EQ(coil.LastLink(), leadLink);
    coil.SetLeadEndPos({3, 0, 0});
    ExpectNear(coil.End2->GetTransform().Position(), {3, 0, 0});
}

TEST_F(CoilModel, FreeBurstMakesBurstsCostNothingOnceTheConfigurationIsResolved)
{
    PlaceConfig(true);
    CTwirlo& coil = Coil();
    App->RunFrames(1);
    EXPECT_FLOAT_EQ(coil.LinksPerBurstSecond, 0.0f);
}

TEST_F(CoilModel, CurvePresetsComeFromTheProjectsConfigAndReportWhatIsMissing)
{
    std::ofstream(_root / "configs/Curves.json")
        << R"({"type": "CurvesConfig", "fields": {"CurvePresets": {"Preset1": [[0, 0], [1, 1]]}}})";
    EXPECT_FALSE(Curves::GetPreset(CurveType::Preset1));
    EXPECT_TRUE(Logs.Contains("[Curves]: Couldn't initialize values! No instance of CurvesConfig found in project."));
    PlaceConfig(false);
    const auto preset = Curves::GetPreset(CurveType::Preset1);
    ASSERT_TRUE(preset) << "the next call tries again";
    EXPECT_NEAR(preset->Evaluate(0.25f), 0.25f, 1e-6f);
    EXPECT_FALSE(Curves::GetPreset(CurveType::Preset2));
    EXPECT_TRUE(Logs.Contains("[Curves]: Preset Preset2 is not stated in config."));
}
