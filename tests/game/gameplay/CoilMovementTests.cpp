// The coil walking, bursting and recovering on real physics, on small fixture levels and the virtual clock.
#include "engine/core/AssetDatabase.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/reactive/Ticks.h"
#include "framework/modules/input/MInput.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Twirlo;
using namespace Twirlo::Geometry;
using Twirlo::Components::CTwirlo;

namespace {

struct Event
{
    double Time;
    std::string Name;
    std::size_t Sample; ///< index of the frame's sample taken last before the event
};

struct Sample
{
    glm::vec3 Lead, Following, LeadDir;
    bool Reversed, Landed;
};

/// A temp project with the game's layers and configs, a scene with the input manager, the pool and the
/// configuration manager, and a coil whose tuning each test chooses. Ground and obstacles are boxes placed
/// by the test. Tuning unless a test says otherwise: 5 links of 0.2 (coil height 1), XVelocity 2,
/// YVelocity 9, no link lost on collision.
class CoilMovement : public ::testing::Test
{
protected:
    CoilMovement()
    {
        _root = std::filesystem::temp_directory_path() / ("twirlo-move-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        const auto recursive = std::filesystem::copy_options::recursive;
        std::filesystem::create_directories(_root / "scenes");
        for (const char* dir : {"configs", "materials", "templates"})
            std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / dir, _root / dir, recursive);
        std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / "project.json",
                              _root / "project.json");
        std::ofstream(_root / "scenes/Test.json") << R"({"objects": [
            {"name": "Surface", "id": "surface", "behaviours": [{"type": "Engine::PointerSurface"}]},
            {"name": "Pool", "behaviours": [{"type": "Engine::ObjectPool"}]},
            {"name": "Managers", "behaviours": [
                {"type": "Twirlo::AppManagers::MConfig", "fields": {
                    "_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                    "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset": "configs/Curves.json"}}},
                {"type": "Vantor::Modules::Input::MInput", "fields": {"_inputImage": {"ref": "surface"}}}]}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        App->LoadSceneNow("Test");
    }
    ~CoilMovement() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }

    /// A box of ground (or of another layer) from `min` to `max`, 2 deep.
    void Box(glm::vec2 min, glm::vec2 max, const char* layer = "Ground")
    {
        Engine::SceneObject& o = App->GetWorld().CreateObject(layer);
        o.SetLayer(Engine::LayerMask::NameToLayer(layer));
        o.GetTransform().SetPosition(glm::vec3((min + max) / 2.0f, 0));
        o.AddBehaviour<Engine::BoxCollider>().Size = glm::vec3(max - min, 2);
    }

    /// The coil standing at `start`, with `active` links, `spare` hidden ones and extra tuning fields.
    CTwirlo& PlaceCoil(glm::vec3 start, const std::string& tuning = "", int active = 5, int spare = 10)
    {
        std::string links;
        for (int i = 0; i < active + spare; ++i)
            links += std::string(i ? "," : "") + R"({"name": "link)" + std::to_string(i) +
                     R"(", "active": )" + (i < active ? "true" : "false") +
                     R"(, "behaviours": [{"type": "CTwirloLink"}]})";
        std::ofstream(_root / "templates/TestCoil.json")
            << R"({"name": "Coil", "layer": "TwirloLinks", "behaviours": [{"type": "CTwirlo", "fields": {
                "XVelocity": 2, "YVelocity": 9, "PerLinkHeight": 0.2, "MaxDistanceBetweenLinks": 0.3,
                "LinksLostOnCollision": 0, "BurstVelocity": 6, "MinBurstAngle": 30, "MaxBurstAngle": 160,
                "AfterBurstAngleVelocity": 360, "LinksPerBurstSecond": 5)"
            << (tuning.empty() ? "" : ", " + tuning) << R"(,
                "End1": {"ref": "end1"}, "End2": {"ref": "end2"}, "CameraFocus": {"ref": "focus"},
                "LinksParent": {"ref": "links"}}}],
            "children": [{"name": "End1", "id": "end1"}, {"name": "End2", "id": "end2"},
                         {"name": "Focus", "id": "focus"}, {"name": "Links", "id": "links", "children": [)"
            << links << "]}]}";
        Engine::SceneObject& o = App->Assets()
                                     .Template("templates/TestCoil.json")
                                     .Instantiate(App->GetWorld(), start, glm::quat(1, 0, 0, 0));
        Coil = o.GetBehaviour<CTwirlo>();
        App->RunFrames(2); // the entity publishes itself and the coil systems take it on
        Record();
        return *Coil;
    }

    void Record()
    {
        auto on = [this](const Engine::EventChannel<>& c, const char* name) {
            c.Subscribe([this, name] {
                 Events.push_back({Engine::Time::Now(), name, Samples.size() - 1});
             }).AddTo(Bag);
        };
        on(Coil->StepStarted, "step");
        on(Coil->BurstStarted, "burst");
        on(Coil->BurstEnded, "burst-end");
        on(Coil->RecoveryStarted, "recovery");
        on(Coil->Explode, "explode");
        on(Coil->RemoveConsumableLink, "remove");
        on(Twirlo::Events::LoseConditionReached, "lose");
        Engine::Ticks::EveryFrame()
            .Subscribe([this] {
                Samples.push_back({Coil->LeadEndPos(), Coil->FollowingEndPos(), Coil->LeadEndCPDir,
                                   Coil->Reversed, Coil->LeadFinishedStep});
            })
            .AddTo(Bag);
    }

    void StartRound() { Twirlo::Events::RoundStarted.Fire(); }
    void Seconds(double s) { App->RunFrames(static_cast<int>(s * 60 + 0.5)); }
    void Press() { Surface()->Press({540, 960}); }
    void Release() { Surface()->Release({540, 960}); }
    Engine::PointerSurface* Surface()
    {
        return App->GetWorld().FindObjectsOfType<Engine::PointerSurface>().front();
    }
    void GiveLinks(int n)
    {
        for (int i = 0; i < n; ++i)
            Coil->AddConsumableLinkToFront.Fire(LinkColor::Green);
    }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Event& e : Events)
            n += e.Name == name;
        return n;
    }
    std::vector<double> TimesOf(const std::string& name) const
    {
        std::vector<double> times;
        for (const Event& e : Events)
            if (e.Name == name)
                times.push_back(e.Time);
        return times;
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    CTwirlo* Coil = nullptr;
    std::vector<Event> Events;
    std::vector<Sample> Samples;
    Engine::SubscriptionBag Bag;

private:
    std::filesystem::path _root;
};

constexpr float Eps = 1e-4f;

} // namespace

TEST_F(CoilMovement, StandsUprightAndStillUntilTheRoundStarts)
{
    Box({-5, -1}, {20, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    Seconds(1);
    EXPECT_NEAR(glm::distance(coil.FollowingEndPos(), glm::vec3(0)), 0, Eps);
    EXPECT_NEAR(glm::distance(coil.LeadEndPos(), glm::vec3(0, coil.Height(), 0)), 0, Eps);
    EXPECT_EQ(coil.LeadEndCPDir, Down);
    EXPECT_EQ(coil.FollowingEndCPDir, Up);
    EXPECT_EQ(Count("step"), 0);
}

TEST_F(CoilMovement, OnFlatGroundEachStepWalksMoreThanOneCoilHeight)
{
    Box({-5, -1}, {40, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    EXPECT_EQ(Count("step"), 1);

    // Lifting: one coil height forward at constant height, following end still (the coil is short).
    Seconds(0.25);
    EXPECT_NEAR(coil.LeadEndPos().y, 1.0f, Eps);
    EXPECT_GT(coil.LeadEndPos().x, 0.4f);
    EXPECT_NEAR(glm::distance(coil.FollowingEndPos(), glm::vec3(0)), 0, Eps);

    ASSERT_TRUE(App->RunUntil([&] { return Count("step") == 2; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_TRUE(coil.Reversed) << "the ends swapped";
    // The new lead end stands one coil height above the landed one, which is now the following end.
    const glm::vec3 landed = coil.FollowingEndPos();
    EXPECT_NEAR(landed.y, 0.0f, 0.2f);
    EXPECT_GT(landed.x, coil.Height());
    EXPECT_NEAR(glm::distance(coil.LeadEndPos(), landed + glm::vec3(0, coil.Height(), 0)), 0, 0.1f);

    // The lead end's control direction pointed straight up when it landed.
    for (std::size_t i = 1; i < Samples.size(); ++i)
        if (Samples[i].Landed && !Samples[i - 1].Landed)
        {
            EXPECT_NEAR(SignedAngle(Up, Samples[i - 1].LeadDir), 0, 5.0f)
                << "up to one fall step above the ground";
            break;
        }

    Seconds(6);
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_GT(Count("step"), 4);
    EXPECT_GT(std::min(coil.LeadEndPos().x, coil.FollowingEndPos().x), 4.0f);
}

TEST_F(CoilMovement, ADeepFallTurnsTheControlDirectionStraightUpAndKeepsItThere)
{
    Box({-5, -1}, {1.5f, 0});
    Box({1.5f, -4}, {20, -3}); // a tread three coil heights lower
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return coil.LeadFinishedStep; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_NEAR(coil.LeadEndPos().y, -3.0f, 0.3f);
    int straightUp = 0;
    for (const Sample& s : Samples)
    {
        if (s.Landed)
            break;
        if (s.Lead.y < -0.2f)
        {
            EXPECT_NEAR(SignedAngle(Up, s.LeadDir), 0, 1e-3f);
            ++straightUp;
        }
    }
    EXPECT_GT(straightUp, 5);
}

TEST_F(CoilMovement, GroundJustAheadInTheFallFixesTheLandingXAndTheLeadEndDropsStraight)
{
    Box({-5, -1}, {20, 0});
    Box({2.2f, 0}, {3, 0.5f}); // a low block the lead end would fall against
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return coil.LeadFinishedStep; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
    // Find the jump back: from then on x stays fixed until the landing.
    std::size_t jump = 0;
    for (std::size_t i = 1; i < Samples.size(); ++i)
        if (Samples[i].Lead.x < Samples[i - 1].Lead.x - 0.05f)
        {
            jump = i;
            break;
        }
    ASSERT_GT(jump, 0u) << "the lead end jumped back";
    for (std::size_t i = jump; i < Samples.size() && !Samples[i].Landed; ++i)
        EXPECT_FLOAT_EQ(Samples[i].Lead.x, Samples[jump].Lead.x);
    EXPECT_LT(Samples[jump].Lead.x, 2.2f - 0.5f) << "well in front of the block";
    EXPECT_NEAR(coil.LeadEndPos().y, 0.0f, 0.2f) << "landed on the floor";
}

TEST_F(CoilMovement, WrongStrikesInARowRestartTheCoilHigherEachTime)
{
    Box({-5, -1}, {20, 0});
    Box({0.7f, 0}, {3, 2.5f}); // a wall in the lifting path, 2.5 coil heights tall
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("recovery") == 1 && Count("step") == 2; }, 5));
    EXPECT_EQ(coil.ExtraHeightMultiplier, 1);
    EXPECT_NEAR(coil.LeadEndPos().y - coil.FollowingEndPos().y, 2 * coil.Height(), 0.05f);
    EXPECT_FALSE(coil.Reversed) << "the same end leads again";
    ASSERT_TRUE(App->RunUntil([&] { return Count("recovery") == 2 && Count("step") == 3; }, 5));
    EXPECT_EQ(coil.ExtraHeightMultiplier, 2);
    EXPECT_NEAR(coil.LeadEndPos().y - coil.FollowingEndPos().y, 3 * coil.Height(), 0.05f);
    // At three heights the lead end clears the wall and lands on it: the multiplier resets.
    ASSERT_TRUE(App->RunUntil([&] { return coil.LeadFinishedStep; }, 5));
    EXPECT_EQ(Count("recovery"), 2);
    EXPECT_EQ(coil.ExtraHeightMultiplier, 0);
    EXPECT_NEAR(coil.LeadEndPos().y, 2.5f, 0.2f);
    EXPECT_EQ(Count("explode"), 0) << "no links lost on collision: it never explodes";
}

TEST_F(CoilMovement, HoldingWithoutConsumableLinksNeverBursts)
{
    Box({-5, -1}, {40, 0});
    PlaceCoil({0, 0, 0});
    Press();
    StartRound();
    Seconds(3);
    EXPECT_EQ(Count("burst"), 0);
    EXPECT_GT(Count("step"), 1);
}

TEST_F(CoilMovement, AHeldPressBurstsOnTheFirstFrameInsideTheAngleWindow)
{
    Box({-5, -1}, {40, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    GiveLinks(3);
    App->RunFrames(1);
    ASSERT_EQ(coil.ConsumableLinks.size(), 3u);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst") == 1; }, 3));
    // The trigger runs in the frame tick after this frame's sample: the sample shows what it saw.
    auto angleOf = [](const Sample& s) { return SignedAngle(s.Lead - s.Following, Up); };
    const std::size_t at = Events.back().Sample;
    EXPECT_GT(angleOf(Samples[at]), coil.MinBurstAngle);
    EXPECT_LE(angleOf(Samples[at - 1]), coil.MinBurstAngle);
}

TEST_F(CoilMovement, BurstingSpendsOneLinkAtOnceAndThenOneEveryFifthOfASecond)
{
    Box({-5, -1}, {60, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("BurstVelocity": 3, "MaxBurstAngle": 179)", 5, 10);
    GiveLinks(5);
    App->RunFrames(1);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst-end") == 1; }, 5));
    const std::vector<double> removals = TimesOf("remove");
    const double start = TimesOf("burst").front();
    ASSERT_GE(removals.size(), 2u);
    EXPECT_NEAR(removals[0], start, 1e-9);
    for (std::size_t i = 1; i < removals.size(); ++i)
        EXPECT_NEAR(removals[i] - removals[i - 1], 0.2, 1e-6) << i;
    EXPECT_EQ(coil.ConsumableLinks.size(), 5u - removals.size());
}

TEST_F(CoilMovement, ReleasingEndsTheBurstAndTheLeadEndFallsOnAtWalkingSpeed)
{
    Box({-5, -1}, {60, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("MaxBurstAngle": 179, "BurstVelocity": 3)");
    GiveLinks(8);
    App->RunFrames(1);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst") == 1; }, 3));
    Seconds(0.1);
    Release();
    App->RunFrames(1);
    EXPECT_EQ(Count("burst-end"), 1);
    const std::size_t at = Samples.size();
    Seconds(0.1);
    ASSERT_FALSE(coil.LeadFinishedStep);
    for (std::size_t i = at + 1; i < Samples.size(); ++i) // the release itself advanced the fall once
    {
        EXPECT_NEAR(Samples[i].Lead.x - Samples[i - 1].Lead.x, coil.XVelocity / 60, 1e-4f);
        EXPECT_LT(Samples[i].Lead.y, Samples[i - 1].Lead.y + 1e-6f) << "falling";
    }
}

TEST_F(CoilMovement, SpendingTheLastLinkEndsTheBurstAndTheCoilStepsOnWithoutExploding)
{
    Box({-5, -1}, {60, 0});
    CTwirlo& coil =
        PlaceCoil({0, 0, 0}, R"("MaxBurstAngle": 179, "BurstVelocity": 2, "LinksLostOnCollision": 3)");
    GiveLinks(2);
    App->RunFrames(1);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst-end") == 1; }, 3));
    EXPECT_TRUE(coil.ConsumableLinks.empty());
    Release();
    const int steps = Count("step");
    Seconds(3);
    EXPECT_GT(Count("step"), steps);
    EXPECT_EQ(Count("explode"), 0);
}

namespace {

/// An obstacle in the lifting path of a coil that loses three links per collision.
class ObstacleCollision : public CoilMovement, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(ObstacleCollision, CostsItsLinksOrExplodesTheCoilWhenItCannotPay)
{
    const int consumable = GetParam();
    const bool explodes = consumable < 3;
    Box({-5, -1}, {40, 0});
    Box({0.5f, 0.8f}, {0.7f, 1.4f}, "Obstacle");
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("LinksLostOnCollision": 3)");
    GiveLinks(consumable);
    App->RunFrames(1);
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("recovery") + Count("explode") > 0; }, 2));
    EXPECT_EQ(Count("explode"), explodes ? 1 : 0);
    EXPECT_EQ(Count("remove"), explodes ? 0 : 3);
    EXPECT_EQ(coil.ConsumableLinks.size(), explodes ? static_cast<std::size_t>(consumable) : 0u);
    if (!explodes)
        return;
    const double exploded = Engine::Time::Now();
    const glm::vec3 lead = coil.LeadEndPos();
    Seconds(1.5);
    EXPECT_EQ(coil.LeadEndPos(), lead) << "an exploded coil stays still";
    ASSERT_EQ(Count("lose"), 1);
    EXPECT_NEAR(TimesOf("lose").front() - exploded, 1.0, 1.0 / 60 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ExactlyEnoughOrOneTooFew, ObstacleCollision, ::testing::Values(3, 2));
