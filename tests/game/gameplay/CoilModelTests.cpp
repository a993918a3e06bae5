// The coil model: geometry conventions, the coil built from a template, derived values, dev switches.
#include "engine/core/AssetDatabase.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/gameplay/Curves.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"
#include "game/managers/MConfig.h"
#include "game/managers/configs/DevConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>

using namespace Twirlo;
using namespace Twirlo::Geometry;
using Twirlo::Components::CTwirlo;

namespace {

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

} // namespace

TEST(CoilGeometry, RotationsAnglesAndTheAdvanceDirection)
{
    // Positive angles turn counterclockwise when x points right and y up: a quarter turn takes
    // right to up, and up to left.
    ExpectNear(RotZ(90, Right), Up);
    ExpectNear(RotZ(90, Up), Left);
    struct AngleCase
    {
        glm::vec3 A, B;
        float Expected;
    };
    // The sign follows the turn from the first vector to the second, so swapping them flips 90 to
    // -90. A half turn has no shorter side and reads +180 both ways. A zero vector has no
    // direction and gives 0, not NaN.
    for (const AngleCase& c :
         {AngleCase{Right, Up, 90}, AngleCase{Up, Right, -90}, AngleCase{Right, Left, 180},
          AngleCase{Left, Right, 180}, AngleCase{glm::vec3(0), Up, 0}, AngleCase{Up, Up, 0}})
        EXPECT_NEAR(SignedAngle(c.A, c.B), c.Expected, 1e-4f);
    // The parameter is clamped to the range 0 to 1: 1.5 gives the end value, not 135, and -1 gives
    // the start value, not -90.
    EXPECT_EQ(Lerp(0, 90, 1.5f), 90.0f);
    EXPECT_EQ(Lerp(0, 90, -1), 0.0f);
    // A vector this short counts as having no direction and becomes zero instead of being scaled
    // up to unit length.
    ExpectNear(Normalise(glm::vec3(0.000001f, 0, 0)), glm::vec3(0));
    // The advance direction is the control direction turned a quarter counterclockwise. As the
    // lead end's control direction swings from down through right to up, the motion therefore
    // swings from right through up to left.
    ExpectNear(AdvanceDirection(Down), Right);
    ExpectNear(AdvanceDirection(Left), Down);
    ExpectNear(AdvanceDirection(Up), Left);
}

namespace {

/// A coil template with five active and ten inactive links, MConfig with the shipped configs.
class CoilModel : public ::testing::Test
{
protected:
    // Builds a temporary project that holds copies of the shipped assets, so a test can overwrite
    // a config without touching the real one. The process id in the folder name keeps test
    // processes that run at the same time apart.
    CoilModel()
    {
        _root = std::filesystem::temp_directory_path() / ("twirlo-coil-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would otherwise mix its files into
        // this project.
        std::filesystem::remove_all(_root);
        const auto recursive = std::filesystem::copy_options::recursive;
        std::filesystem::create_directories(_root);
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/templates", _root / "templates",
                              recursive); // levels of the config
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/configs", _root / "configs", recursive);
        std::filesystem::copy(TWIRLO_ASSETS_DIR "/materials", _root / "materials", recursive);
        // Fifteen links, of which the first five are active. The comma goes before each link but
        // the first, to keep the JSON valid.
        std::string links;
        for (int i = 0; i < 15; ++i)
            links += std::string(i ? "," : "") + R"({"name": "link)" + std::to_string(i) +
                     R"(", "active": )" + (i < 5 ? "true" : "false") +
                     R"(, "behaviours": [{"type": "CTwirloLink"}]})";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a test loads the template.
        std::ofstream(_root / "templates/Coil.json") << R"({"name": "Coil", "position": [0, 1, 0],
            "behaviours": [{"type": "CTwirlo", "fields": {"PerLinkHeight": 0.2, "LinksPerBurstSecond": 4,
                "End1": {"ref": "end1"}, "End2": {"ref": "end2"}, "LinksParent": {"ref": "links"}}}],
            "children": [
                {"name": "End1", "id": "end1", "position": [0, 1, 0]},
                {"name": "End2", "id": "end2"},
                {"name": "Links", "id": "links", "children": [)" +
                                                            links + R"(]}]})";
        // The manager has a template of its own and is not placed here, so a test can also run
        // with no configuration at all.
        std::ofstream(_root / "templates/Managers.json")
            << R"({"name": "Managers", "behaviours": [{"type": "MConfig",
            "fields": {"_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                       "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset": "configs/Curves.json"}}}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        App = std::make_unique<Engine::Application>(def);
    }
    ~CoilModel() override
    {
        // The application goes first because the folder deleted next is its assets root.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    // The switch is set on the loaded config before the manager is placed, so the manager already
    // finds the chosen value when it resolves its configs. This relies on the manager's asset
    // reference leading to the same config object.
    void PlaceConfig(bool freeBurst)
    {
        App->Assets().LoadConfig<Configs::DevConfig>("configs/Dev.json")->FreeBurst = freeBurst;
        App->Assets().Template("templates/Managers.json").Instantiate(App->GetWorld());
    }

    // Each call places another coil in the world, so a test calls this once and keeps the
    // reference.
    CTwirlo& Coil()
    {
        return *App->Assets()
                    .Template("templates/Coil.json")
                    .Instantiate(App->GetWorld())
                    .GetBehaviour<CTwirlo>();
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    std::filesystem::path _root;
};

} // namespace

// The template lists 15 links with 5 active, which leaves 10 spares. The height is 5 active links
// times 0.2 per link, so 1.0. With free bursts off, the template's rate of 4 links per burst
// second stays as it is.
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

// Lead and following are roles that the Reversed flag gives to End1 and End2. Flipping the flag
// exchanges what the accessors return, for the ends and for the first and last link alike, while
// the transforms stay where they are.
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
    // Setters go through the roles too: with the coil reversed, the lead end is End2.
    coil.SetLeadEndPos({3, 0, 0});
    ExpectNear(coil.End2->GetTransform().Position(), {3, 0, 0});
}

TEST_F(CoilModel, FreeBurstMakesBurstsCostNothingOnceTheConfigurationIsResolved)
{
    PlaceConfig(true);
    CTwirlo& coil = Coil();
    // The rate of 4 comes from the template and is replaced by 0 only once the configuration is
    // resolved, which takes a frame.
    App->RunFrames(1);
    EXPECT_FLOAT_EQ(coil.LinksPerBurstSecond, 0.0f);
}

TEST_F(CoilModel, CurvePresetsComeFromTheProjectsConfigAndReportWhatIsMissing)
{
    // Replaces the copied config before it is loaded, leaving a single preset: a straight line
    // from (0, 0) to (1, 1), so evaluating it at 0.25 must give 0.25.
    std::ofstream(_root / "configs/Curves.json")
        << R"({"type": "CurvesConfig", "fields": {"CurvePresets": {"Preset1": [[0, 0], [1, 1]]}}})";
    // No manager has been placed yet, so the lookup returns nothing and logs why. That failure
    // must not be remembered, or the lookup after PlaceConfig would fail as well.
    EXPECT_FALSE(Curves::GetPreset(CurveType::Preset1));
    EXPECT_TRUE(
        Logs.Contains("[Curves]: Couldn't initialize values! No instance of CurvesConfig found in project."));
    PlaceConfig(false);
    const auto preset = Curves::GetPreset(CurveType::Preset1);
    ASSERT_TRUE(preset) << "the next call tries again";
    EXPECT_NEAR(preset->Evaluate(0.25f), 0.25f, 1e-6f);
    EXPECT_FALSE(Curves::GetPreset(CurveType::Preset2));
    EXPECT_TRUE(Logs.Contains("[Curves]: Preset Preset2 is not stated in config."));
}

// --- link placement ---------------------------------------------------------------------------------------

namespace {
using Twirlo::Systems::ESTwirloLinksPosAndRot;

// The signed tilt of a transform from the vertical, in degrees: 0 is upright, positive leans
// counterclockwise.
float AngleOf(const Engine::Transform& t)
{
    return SignedAngle(Up, t.Up());
}
} // namespace

TEST_F(CoilModel, AnUprightCoilStandsItsLinksUprightBetweenTheEnds)
{
    CTwirlo& coil = Coil();
    coil.SetFollowingEndPos({0, 0, 0});
    coil.SetLeadEndPos({0, coil.Height(), 0});
    // Each control direction points at the other end, which puts all four control points of the
    // curve on one vertical line. The links can then differ only in height and must not tilt.
    coil.LeadEndCPDir = Down;
    coil.FollowingEndCPDir = Up;
    ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
    std::vector<float> ys;
    for (auto* link : coil.ActiveLinks)
    {
        EXPECT_NEAR(link->Pos().x, 0.0f, 1e-6f);
        EXPECT_NEAR(AngleOf(link->GetTransform()), 0.0f, 1e-3f);
        ys.push_back(link->Pos().y);
    }
    EXPECT_NEAR(ys.front(), 0.0f, 1e-6f) << "index 0 at the following end";
    EXPECT_NEAR(ys.back(), coil.Height(), 1e-6f);
    EXPECT_LT(ys[2] - ys[1], ys[1] - ys[0]) << "closer in the middle than near the ends";

    // Index 0 belongs to End2 whichever end leads. After the flip the setters address the other
    // transforms, so both positions are written again to leave End2 at the bottom. The first link
    // lies on the curve's end point, where the control directions, left unchanged, have no
    // influence.
    coil.Reversed = true; // End2 now leads: swap the ends' roles without moving them
    coil.SetLeadEndPos({0, 0, 0});
    coil.SetFollowingEndPos({0, coil.Height(), 0});
    ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
    EXPECT_NEAR(coil.ActiveLinks.front()->Pos().y, 0.0f, 1e-6f) << "index 0 stays at End2, now the lead end";
}

TEST_F(CoilModel, ControlDistanceAndFocusFollowTheStretchOfTheCoil)
{
    CTwirlo& coil = Coil();
    auto& focus = App->GetWorld().CreateObject("focus");
    // The fixture's template has no camera focus, so the test supplies a plain object for the
    // system to move.
    coil.CameraFocus = focus.GetHandle();
    const float h = coil.Height(); // 1.0
    coil.LeadEndCPDir = Down;
    coil.FollowingEndCPDir = Up;

    struct Case
    {
        glm::vec3 F, L;
        bool Landed;
        float FocusX;
    };
    // The coil height is 1. In flight the focus trails the lead end by 0 at a horizontal stretch
    // of 0.5, by 0.5 at 1.5 and by 1 at 3. Landed, it trails by 0.5 at a stretch of 0.5, which
    // here is the following end's x, and again by 1 at 3. One coil height is the largest lag in
    // either state.
    const Case cases[] = {
        {{0, 0, 0}, {0.5f, 1, 2}, false, 0.5f},        // compact: with the lead end
        {{0, 0, 0}, {1.5f, 0, 2}, false, 1.5f - 0.5f}, // stretched: up to one height behind
        {{0, 0, 0}, {3.0f, 0, 2}, false, 3.0f - h},
        {{0, 0, 0}, {0.5f, 0, 2}, true, 0.0f}, // landed: between the ends
        {{0, 0, 0}, {3.0f, 0, 2}, true, 3.0f - h},
    };
    for (const Case& c : cases)
    {
        coil.SetFollowingEndPos(c.F);
        coil.SetLeadEndPos(c.L);
        coil.LeadFinishedStep = c.Landed;
        ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
        const glm::vec3 p = focus.GetTransform().Position();
        EXPECT_NEAR(p.x, c.FocusX, 1e-5f);
        EXPECT_NEAR(p.y, (c.F.y + c.L.y) / 2, 1e-6f);
        EXPECT_EQ(p.z, 2.0f) << "the focus takes the lead end's depth";
        for (auto* link : coil.ActiveLinks)
            EXPECT_EQ(link->Pos().z, 0.0f) << "links stay in the plane z = 0";
    }

    // A long coil uses 2H as its control distance: the second link sits where that curve puts it.
    coil.SetFollowingEndPos({0, 0, 0});
    // The control points become (0, 2) and (10, -2), as the following end's direction is up and
    // the lead end's is down. Link 1 of five sits at parameter 1/4, which gives x = 1.40625 +
    // 0.15625 = 1.5625 and y = 0.84375 - 0.28125 = 0.5625.
    coil.SetLeadEndPos({10, 0, 0});
    ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
    const glm::vec2 expected =
        ESTwirloLinksPosAndRot::GetCubicBezierPoint(0.25f, {0, 0}, {0, 2 * h}, {10, -2 * h}, {10, 0});
    EXPECT_NEAR(coil.ActiveLinks[1]->Pos().x, expected.x, 1e-5f);
    EXPECT_NEAR(coil.ActiveLinks[1]->Pos().y, expected.y, 1e-5f);
}

TEST_F(CoilModel, ThePlacementSystemLaysTheCoilOutEveryFrame)
{
    CTwirlo& coil = Coil();
    App->GetWorld().CreateObject("systems").AddBehaviour<ESTwirloLinksPosAndRot>();
    App->RunFrames(2); // the coil's entity reaches the system in a late tick
    coil.SetLeadEndPos({0, 1, 0});
    coil.SetFollowingEndPos({0, 0, 0});
    App->RunFrames(1);
    EXPECT_NEAR(coil.ActiveLinks.back()->Pos().y, 1.0f, 1e-6f);
    // A second move shows that the layout is repeated each frame and not done just once when the
    // coil reaches the system.
    coil.SetLeadEndPos({0, 2, 0});
    App->RunFrames(1);
    EXPECT_NEAR(coil.ActiveLinks.back()->Pos().y, 2.0f, 1e-6f);
}
