// The finish run and the pickups, on fixture levels with the real coil systems and physics.
#include "engine/ui/Text.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/gameplay/components/CFinish.h"
#include "game/gameplay/components/CPickUps.h"
#include "game/gameplay/geometry/CoilGeometry.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "tests/game/gameplay/CoilLevelFixture.h"

using namespace Twirlo;
using Twirlo::Components::CFinish;
using Twirlo::Components::CFinishStep;
using Twirlo::Components::CTwirlo;

namespace {

// Each test places its ground, its finish or pickup and its coil before StartRound, then runs
// simulated time until the reward, an event count or an object handle changes. The level is
// complete before the round begins, so no test depends on something appearing in mid-run.
class FinishAndPickups : public CoilTest::CoilLevel
{
protected:
    AppManagers::MGame& Game()
    {
        return *Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MGame>();
    }

    /// A finish of `steps` treads with their tops at `top` from x = `from`, each 1.6 wide; `offPath` steps
    /// come first and lie far away, so the coil reaches step offPath + 1 first. Step `inactive` (1-based, 0
    /// for none) is switched off. Each step has two labels.
    Engine::SceneObject& Finish(float from, int steps, int offPath = 0, int inactive = 0, float top = 0)
    {
        // The steps are joined into one JSON array. Each id carries the step's index (rest0, a0,
        // b0), so every step's references find its own children and not a neighbour's.
        std::string children;
        for (int i = 0; i < steps; ++i)
        {
            // x is the centre of a tread, so its near edge lies 0.8 before it. Finish(2.3f, 3, 2)
            // gives 100, 103 and 2.3: the third tread spans 1.5 to 3.1 and the first two are out
            // of reach.
            const float x = i < offPath ? 100.0f + 3.0f * static_cast<float>(i)
                                        : from + 1.6f * static_cast<float>(i - offPath);
            const std::string n = std::to_string(i);
            // The tread box is 0.4 high and centred on the step, so placing the step 0.2 below
            // `top` puts the walking surface exactly at `top`. The rest point is 0.2 above the
            // step's origin and so lies on that surface.
            children += std::string(i ? "," : "") + R"({"name": "Step)" + n + R"(", "position": [)" +
                        std::to_string(x) + ", " + std::to_string(top - 0.2f) + R"(, 0], "active": )" +
                        (i + 1 == inactive ? "false" : "true") +
                        R"(, "behaviours": [{"type": "Twirlo::Components::CFinishStep", "fields": {
                    "FinishTwirloPosT": {"ref": "rest)" +
                        n + R"("}, "MultiplierText1": {"ref": "a)" + n + R"("},
                    "MultiplierText2": {"ref": "b)" +
                        n + R"("}}}],
                "children": [
                    {"name": "Tread", "layer": "FinishStep", "behaviours": [{"type": "Engine::BoxCollider",
                        "fields": {"Size": [1.6, 0.4, 2]}}]},
                    {"name": "Rest", "id": "rest)" +
                        n + R"(", "position": [0.3, 0.2, 0]},
                    {"name": "LabelA", "id": "a)" +
                        n + R"(", "behaviours": [{"type": "Engine::Text"}]},
                    {"name": "LabelB", "id": "b)" +
                        n + R"(", "behaviours": [{"type": "Engine::Text"}]}]})";
        }
        WriteTemplate(
            "templates/TestFinish.json",
            R"({"name": "Finish", "behaviours": [{"type": "Twirlo::Components::CFinish"}], "children": [)" +
                children + "]}");
        // The finish stands at the origin, so the step positions written above are also world
        // positions.
        return Place("templates/TestFinish.json", glm::vec3(0));
    }

    // Returns the steps in child order, switched-off ones included, so index i is the step that
    // Finish counts as i + 1. A child without a CFinishStep would put a null in the list; Finish
    // gives one to each child.
    static std::vector<CFinishStep*> StepsOf(Engine::SceneObject& finish)
    {
        std::vector<CFinishStep*> steps;
        for (const Engine::Transform* child : finish.GetTransform().Children())
            steps.push_back(child->Owner().GetBehaviour<CFinishStep>());
        return steps;
    }
};

std::string LabelOf(const Engine::Handle<Engine::Text>& text)
{
    return text ? text->GetText() : "<none>";
}

} // namespace

// The switched-off third step takes no number, so the fourth step becomes 3 and not 4. No frame is
// run first: the numbers must be there as soon as the finish is placed.
TEST_F(FinishAndPickups, TheFinishNumbersItsActiveStepsInHierarchyOrder)
{
    Engine::SceneObject& finish = Finish(3, 6, 0, 3);
    const auto steps = StepsOf(finish);
    const std::vector<int> expected{1, 2, 1, 3, 4, 5}; // step 3 is switched off and keeps its default
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(steps[i]->Multiplier, expected[i]) << i;
        if (i == 2)
            continue;
        EXPECT_EQ(LabelOf(steps[i]->MultiplierText1), "x" + std::to_string(expected[i]));
        EXPECT_EQ(LabelOf(steps[i]->MultiplierText2), "x" + std::to_string(expected[i]));
    }
    EXPECT_EQ(LabelOf(steps[2]->MultiplierText1), "");
}

TEST_F(FinishAndPickups, TouchingAStepMultipliesTheCoinsAndTheWinComesOnceTheCoilStandsOnIt)
{
    Box({-5, -1}, {1.5f, 0});
    // The ground ends at 1.5, where this tread begins, so the coil walks onto it without a gap.
    Engine::SceneObject& finish = Finish(2.3f, 3, 2); // the coil reaches the third step, x3
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    // 14 times 3 is 42. A second entry would make it 126, which the last check of this test would
    // catch.
    Game().AdditionalRoundReward = 14;
    CFinishStep& third = *StepsOf(finish)[2];
    ASSERT_EQ(third.Multiplier, 3);

    ASSERT_TRUE(App->RunUntil([&] { return Game().AdditionalRoundReward.Value() != 14; }, 5));
    EXPECT_EQ(Game().AdditionalRoundReward.Value(), 42);
    EXPECT_EQ(Count("win"), 0) << "not at the moment of touching";
    const double touched = Engine::Time::Now();

    ASSERT_TRUE(App->RunUntil([&] { return Count("win") == 1; }, 5));
    const glm::vec3 rest = third.FinishTwirloPosT->GetTransform().Position();
    EXPECT_NEAR(glm::distance(coil.LeadEndPos(), rest), 0, 1e-5f) << "the lead end rests on the step";
    // The following end must be one coil height straight above the rest point: the coil stands
    // upright on the step when the win comes.
    EXPECT_NEAR(glm::distance(coil.FollowingEndPos(), rest + glm::vec3(0, coil.Height(), 0)), 0, 1e-5f);
    EXPECT_GT(Engine::Time::Now(), touched + 0.1);

    // Positions are compared exactly after another second, so even a tiny drift of a coil that
    // should be still fails.
    const auto positions = std::make_pair(coil.LeadEndPos(), coil.FollowingEndPos());
    Seconds(1);
    EXPECT_EQ(coil.LeadEndPos(), positions.first) << "after arriving nothing moves";
    EXPECT_EQ(coil.FollowingEndPos(), positions.second);
    EXPECT_EQ(Count("win"), 1);
    EXPECT_EQ(Game().AdditionalRoundReward.Value(), 42) << "entered once";
}

TEST_F(FinishAndPickups, ABurstIntoTheFinishStopsAtOnceAndGlidesToTheRestPointInATenthOfASecond)
{
    Box({-5, -1}, {1.5f, 0});
    // The first tread's near edge is at 2.0, half a unit past the end of the ground, and its top
    // is at -1.
    Engine::SceneObject& finish = Finish(2.8f, 5, 0, 0, -1.0f); // a run one coil height lower
    // The window opens once the falling lead end is below the following end: the burst points down.
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("MinBurstAngle": 95, "MaxBurstAngle": 179, "BurstVelocity": 8)");
    GiveLinks(10);
    App->RunFrames(1);
    Press();
    StartRound();
    // With a reward of 1 the product is the multiplier itself, which tells the test where the
    // burst landed. Step 1 would leave the value at 1 and the wait below would time out, so the
    // burst has to reach step 2 or further.
    Game().AdditionalRoundReward = 1;
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst") == 1; }, 3));
    ASSERT_TRUE(App->RunUntil([&] { return Game().AdditionalRoundReward.Value() != 1; }, 3));
    const double touched = Engine::Time::Now();
    EXPECT_EQ(Count("burst-end"), 0) << "the finish stops the burst, which does not fall on";
    const int multiplier = Game().AdditionalRoundReward.Value();
    // No step is switched off here, so multiplier n belongs to index n - 1.
    const CFinishStep* step = StepsOf(finish)[static_cast<std::size_t>(multiplier - 1)];

    ASSERT_TRUE(App->RunUntil([&] { return coil.LeadFinishedStep; }, 1));
    // The limit is the 0.1 s glide plus two frames of 1/60 s, about 0.133 s; 1e-9 absorbs rounding
    // in the clock.
    EXPECT_LE(Engine::Time::Now() - touched, 0.1 + 2.0 / 60 + 1e-9);
    EXPECT_NEAR(glm::distance(coil.LeadEndPos(), step->FinishTwirloPosT->GetTransform().Position()), 0,
                1e-5f);
    // The press is held through the landing and let go only now, so the stop cannot come from the
    // release.
    Release();
    ASSERT_TRUE(App->RunUntil([&] { return Count("win") == 1; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
}

TEST_F(FinishAndPickups, ACoinIsCollectedOnceForItsAmount)
{
    Box({-5, -1}, {40, 0});
    Engine::SceneObject& coin = Place("templates/level/Coin.json", {0.6f, 0.9f, 0});
    // The handle turns empty when the coin is destroyed; the plain reference would dangle, so only
    // the handle is used from here on.
    Engine::Handle<Engine::SceneObject> coinHandle = coin.GetHandle();
    PlaceCoil({0, 0, 0});
    StartRound();
    // Starting from 0, the reward afterwards is the coin's own amount.
    Game().AdditionalRoundReward = 0;
    ASSERT_TRUE(App->RunUntil([&] { return !coinHandle; }, 3)) << "collected and destroyed";
    EXPECT_EQ(Game().AdditionalRoundReward.Value(), 1);
    // Two more seconds give a second collection time to show up.
    Seconds(2);
    EXPECT_EQ(Game().AdditionalRoundReward.Value(), 1);
}

TEST_F(FinishAndPickups, ABundleHandsOutItsColoursInTurnAtTheLeadEnd)
{
    Box({-5, -1}, {40, 0});
    WriteTemplate("templates/TestBundle.json", R"({"name": "Bundle", "behaviours": [
        {"type": "Engine::SphereCollider", "fields": {"Radius": 0.3, "IsTrigger": true}},
        {"type": "Twirlo::Components::CPickUpLinks", "fields": {"LinksAmount": 5, "Colors": ["Green", "Blue"]}}]})");
    Engine::Handle<Engine::SceneObject> bundle =
        Place("templates/TestBundle.json", {0.6f, 0.9f, 0}).GetHandle();
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return !bundle; }, 3));
    ASSERT_EQ(coil.ConsumableLinks.size(), 5u);
    // Five links from two colours: the list starts over after Blue, so the fifth link is Green
    // again.
    const std::vector<LinkColor> expected{LinkColor::Green, LinkColor::Blue, LinkColor::Green,
                                          LinkColor::Blue, LinkColor::Green};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(coil.ConsumableLinks[i]->CurrentColor, expected[i]) << i;
    EXPECT_EQ(coil.LeadLink(), coil.ConsumableLinks.back()) << "the last one added leads";
}

// An amount of zero with no colours stated must still use the bundle up: it goes away on contact
// and the coil gains nothing.
TEST_F(FinishAndPickups, AnEmptyBundleIsRemovedWithoutAddingLinks)
{
    Box({-5, -1}, {40, 0});
    WriteTemplate("templates/TestBundle.json", R"({"name": "Bundle", "behaviours": [
        {"type": "Engine::SphereCollider", "fields": {"Radius": 0.3, "IsTrigger": true}},
        {"type": "Twirlo::Components::CPickUpLinks", "fields": {"LinksAmount": 0}}]})");
    Engine::Handle<Engine::SceneObject> bundle =
        Place("templates/TestBundle.json", {0.6f, 0.9f, 0}).GetHandle();
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return !bundle; }, 3));
    EXPECT_TRUE(coil.ConsumableLinks.empty());
}
