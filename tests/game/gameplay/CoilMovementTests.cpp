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
#include "tests/game/gameplay/CoilLevelFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Twirlo;
using namespace Twirlo::Geometry;
using Twirlo::Components::CTwirlo;

namespace {

using CoilMovement = CoilTest::CoilLevel;
using CoilTest::Sample;

// Tolerance for positions that should be exact apart from floating-point rounding.
constexpr float Eps = 1e-4f;

} // namespace

// The ground's top is at y = 0 and the coil is 5 links of 0.2, so it stands with its following end
// at the origin and its lead end at y = 1. A full second without a round start must change neither
// end.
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
    // No frame has run since the round started, so the first step has to begin inside the event
    // itself.
    EXPECT_EQ(Count("step"), 1);

    // Lifting: one coil height forward at constant height, following end still (the coil is short).
    Seconds(0.25);
    // At 2 units per second a quarter of a second covers 0.5. The bound of 0.4 leaves room for a
    // first frame that does not move yet.
    EXPECT_NEAR(coil.LeadEndPos().y, 1.0f, Eps);
    EXPECT_GT(coil.LeadEndPos().x, 0.4f);
    EXPECT_NEAR(glm::distance(coil.FollowingEndPos(), glm::vec3(0)), 0, Eps);

    ASSERT_TRUE(App->RunUntil([&] { return Count("step") == 2; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_TRUE(coil.Reversed) << "the ends swapped";
    // The new lead end stands one coil height above the landed one, which is now the following end.
    const glm::vec3 landed = coil.FollowingEndPos();
    // The end comes down in discrete fall steps, so it may rest slightly off the surface; the
    // tolerance allows for that.
    EXPECT_NEAR(landed.y, 0.0f, 0.2f);
    EXPECT_GT(landed.x, coil.Height());
    EXPECT_NEAR(glm::distance(coil.LeadEndPos(), landed + glm::vec3(0, coil.Height(), 0)), 0, 0.1f);

    // The lead end's control direction pointed straight up when it landed.
    for (std::size_t i = 1; i < Samples.size(); ++i)
        if (Samples[i].Landed && !Samples[i - 1].Landed)
        {
            // Looks at the last sample before the first landing, because the landing frame may
            // already hold a changed direction.
            EXPECT_NEAR(SignedAngle(Up, Samples[i - 1].LeadDir), 0, 5.0f)
                << "up to one fall step above the ground";
            break;
        }

    Seconds(6);
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_GT(Count("step"), 4);
    // The smaller x belongs to whichever end trails, so the whole coil has to be past x = 4.
    EXPECT_GT(std::min(coil.LeadEndPos().x, coil.FollowingEndPos().x), 4.0f);
}

// The near ground ends at x = 1.5 and the next surface lies at y = -3, so the lead end drops well
// below the level it started from and has time to finish its turn before it lands.
TEST_F(CoilMovement, ADeepFallTurnsTheControlDirectionStraightUpAndKeepsItThere)
{
    Box({-5, -1}, {1.5f, 0});
    Box({1.5f, -4}, {20, -3}); // a tread three coil heights lower
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return coil.LeadFinishedStep; }, 5));
    EXPECT_EQ(Count("recovery"), 0);
    EXPECT_NEAR(coil.LeadEndPos().y, -3.0f, 0.3f);
    // Counts the samples checked. Without the final comparison the test would also pass if the
    // lead end never fell below -0.2.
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
    // Walking moves the lead end forward by 2/60, about 0.033 a frame, so a step of more than 0.05
    // backwards can only be the correction of the landing position.
    for (std::size_t i = 1; i < Samples.size(); ++i)
        if (Samples[i].Lead.x < Samples[i - 1].Lead.x - 0.05f)
        {
            jump = i;
            break;
        }
    ASSERT_GT(jump, 0u) << "the lead end jumped back";
    // From the jump to the landing x must keep the corrected value; only the height may change.
    for (std::size_t i = jump; i < Samples.size() && !Samples[i].Landed; ++i)
        EXPECT_FLOAT_EQ(Samples[i].Lead.x, Samples[jump].Lead.x);
    EXPECT_LT(Samples[jump].Lead.x, 2.2f - 0.5f) << "well in front of the block";
    EXPECT_NEAR(coil.LeadEndPos().y, 0.0f, 0.2f) << "landed on the floor";
}

// The wall's top is at 2.5 and the coil is 1 high. The first try, at height 1, and the second, at
// 2, strike its face; the third, at 3, passes over it. The multiplier counts the strikes in a row,
// and the lead end restarts at one plus the multiplier coil heights above the following end.
TEST_F(CoilMovement, WrongStrikesInARowRestartTheCoilHigherEachTime)
{
    Box({-5, -1}, {20, 0});
    Box({0.7f, 0}, {3, 2.5f}); // a wall in the lifting path, 2.5 coil heights tall
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    // Waits for the new step as well as the recovery, since the raised lead end is measured at the
    // start of that step. The tolerance of 0.05 is wider than one frame of walking.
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
    // The press comes before the round starts and is held throughout, so the missing links are the
    // only thing that can prevent a burst.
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
    // The links are given through events; one frame lets them arrive before they are counted.
    App->RunFrames(1);
    ASSERT_EQ(coil.ConsumableLinks.size(), 3u);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst") == 1; }, 3));
    // The trigger runs in the frame tick after this frame's sample: the sample shows what it saw.
    auto angleOf = [](const Sample& s) { return SignedAngle(s.Lead - s.Following, Up); };
    // The index kept with an event names the latest sample at that moment, so it holds for any
    // event of the burst's frame. The angle runs from the coil's axis to the vertical and grows as
    // the lead end moves forward: at height 1 it passes the fixture's minimum of 30 degrees at
    // about x = 0.58. The sample before must still be at or under the minimum.
    const std::size_t at = Events.back().Sample;
    EXPECT_GT(angleOf(Samples[at]), coil.MinBurstAngle);
    EXPECT_LE(angleOf(Samples[at - 1]), coil.MinBurstAngle);
}

TEST_F(CoilMovement, BurstingSpendsOneLinkAtOnceAndThenOneEveryFifthOfASecond)
{
    Box({-5, -1}, {60, 0});
    // A slow burst and a window open up to 179 degrees make the burst last long enough to spend
    // more than one link.
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("BurstVelocity": 3, "MaxBurstAngle": 179)", 5, 10);
    GiveLinks(5);
    App->RunFrames(1);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst-end") == 1; }, 5));
    const std::vector<double> removals = TimesOf("remove");
    const double start = TimesOf("burst").front();
    ASSERT_GE(removals.size(), 2u);
    // The first link is paid at the moment the burst starts. The fixture's rate of 5 links per
    // second then spaces the others 1/5 = 0.2 seconds apart.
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
    // The index the next sample will get, which makes it the first one taken after the release.
    const std::size_t at = Samples.size();
    Seconds(0.1);
    ASSERT_FALSE(coil.LeadFinishedStep);
    for (std::size_t i = at + 1; i < Samples.size(); ++i) // the release itself advanced the fall once
    {
        // Falling goes on at the walking speed of 2, about 0.033 a frame, where the burst velocity
        // of 3 would give 0.05.
        EXPECT_NEAR(Samples[i].Lead.x - Samples[i - 1].Lead.x, coil.XVelocity / 60, 1e-4f);
        EXPECT_LT(Samples[i].Lead.y, Samples[i - 1].Lead.y + 1e-6f) << "falling";
    }
}

TEST_F(CoilMovement, SpendingTheLastLinkEndsTheBurstAndTheCoilStepsOnWithoutExploding)
{
    // A collision costs 3 links here, more than the coil ever holds, so ending the burst or
    // landing afterwards would explode it if either were charged as a collision.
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
    // The count is taken after the burst ended, so the increase below proves that the coil went on
    // walking with no consumable links left.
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
    // Has to match the 3 links per collision set in the tuning below. Exactly 3 is still enough to
    // pay.
    const bool explodes = consumable < 3;
    Box({-5, -1}, {40, 0});
    // The lead end lifts at y = 1, inside the obstacle's span of 0.8 to 1.4, and meets its near
    // side at x = 0.5 during the first step.
    Box({0.5f, 0.8f}, {0.7f, 1.4f}, "Obstacle");
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("LinksLostOnCollision": 3)");
    GiveLinks(consumable);
    App->RunFrames(1);
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("recovery") + Count("explode") > 0; }, 2));
    EXPECT_EQ(Count("explode"), explodes ? 1 : 0);
    // Payment is all or nothing: with 3 links all three go and none is left, while with 2 none is
    // taken and both remain.
    EXPECT_EQ(Count("remove"), explodes ? 0 : 3);
    EXPECT_EQ(coil.ConsumableLinks.size(), explodes ? static_cast<std::size_t>(consumable) : 0u);
    if (!explodes)
        return;
    const double exploded = Engine::Time::Now();
    const glm::vec3 lead = coil.LeadEndPos();
    // Runs past the one-second delay between the explosion and the loss, so the loss event falls
    // inside this stretch.
    Seconds(1.5);
    EXPECT_EQ(coil.LeadEndPos(), lead) << "an exploded coil stays still";
    ASSERT_EQ(Count("lose"), 1);
    // The loss can only be noticed on a frame, so it may come up to one frame, 1/60 second, away
    // from the full second.
    EXPECT_NEAR(TimesOf("lose").front() - exploded, 1.0, 1.0 / 60 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ExactlyEnoughOrOneTooFew, ObstacleCollision, ::testing::Values(3, 2));

TEST_F(CoilMovement, AtAHighFrameRateTheLinksMoveOnEveryFrameAlongTheStepsPath)
{
    Box({-5, -1}, {40, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    StartRound();
    // Brings the coil into its lifting phase, about 0.2 seconds into the step, before the
    // measurement starts.
    App->RunFrames(30, 1.0f / 144.0f);
    std::vector<float> xs;
    for (int i = 0; i < 48; ++i) // a third of a second at 144 Hz: 20 physics steps
    {
        App->RunFrames(1, 1.0f / 144.0f);
        xs.push_back(coil.LeadLink()->Pos().x);
    }
    for (std::size_t i = 1; i < xs.size(); ++i)
    {
        // There are 2.4 frames to each physics step, so a link that moved only with physics would
        // stand still on some frames.
        EXPECT_GT(xs[i], xs[i - 1]) << "frame " << i << ": the lifting lead link moved";
        // The bound is twice the even share of a frame, about 0.028. A whole physics step taken at
        // once would be 2/60, about 0.033, and fail.
        EXPECT_LT(xs[i] - xs[i - 1], 2.0f * coil.XVelocity / 144.0f) << "frame " << i << ": no jumps";
    }
}

TEST_F(CoilMovement, ABurstOnItsOnlyLinkEndsOnceAndTheLeadEndFallsOnAtWalkingSpeed)
{
    Box({-5, -1}, {60, 0});
    CTwirlo& coil = PlaceCoil({0, 0, 0}, R"("MaxBurstAngle": 179, "BurstVelocity": 3)");
    // The single link is spent as the burst starts, so the burst runs out of links with the press
    // still down. That must end it once and leave nothing that could end it again.
    GiveLinks(1);
    App->RunFrames(1);
    Press();
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("burst-end") == 1; }, 3));
    // Index of the next sample. The comparison starts one later, so both samples of every pair
    // were taken after the burst had ended.
    const std::size_t ended = Samples.size();
    Seconds(1); // the press stays down: with no link left nothing bursts again
    EXPECT_EQ(Count("burst"), 1);
    EXPECT_EQ(Count("burst-end"), 1) << "the spending timer's first tick ended it, and nothing after that";
    EXPECT_EQ(Count("remove"), 1);
    std::size_t falling = 0;
    // Stops at the landing, where the walking speed no longer applies, and counts the compared
    // frames so that the check below can rule out an empty loop.
    for (std::size_t i = ended + 1; i < Samples.size() && !Samples[i].Landed; ++i, ++falling)
        EXPECT_NEAR(Samples[i].Lead.x - Samples[i - 1].Lead.x, coil.XVelocity / 60, 1e-4f) << "step " << i;
    EXPECT_GT(falling, 5u) << "it fell for a while before landing";
}

TEST_F(CoilMovement, APressHeldThroughALandingBurstsAgainOnlyOnceTheNextStepLifts)
{
    // Stairs down: the lead end falls below the following end, where the window lets a burst start aimed
    // at the next tread, which it strikes at once.
    for (int i = 0; i < 12; ++i)
        Box({-5 + 2.0f * i, -1.0f - i}, {1 + 2.0f * i, -0.0f - i});
    // Each tread reaches 2 further and lies 1 lower than the one before. An angle above 90 degrees
    // means the lead end is below the following end, so a minimum of 100 allows bursts only on the
    // way down to the next tread.
    PlaceCoil({0, 0, 0}, R"("MinBurstAngle": 100, "MaxBurstAngle": 179, "BurstVelocity": 3)");
    GiveLinks(8);
    App->RunFrames(1);
    Press();
    StartRound();
    Seconds(10);
    ASSERT_GE(Count("burst"), 2);
    EXPECT_LE(Count("burst"), Count("step")) << "at most one burst in each step while the press is held";
    for (const CoilTest::Event& e : Events)
        if (e.Name == "burst")
        {
            // Looks at the sample after the one the burst saw: a burst begun on the ground would
            // still show the lead end as landed there.
            EXPECT_FALSE(Samples[e.Sample + 1].Landed)
                << "a burst at " << e.Time << " s started from the ground";
        }
}

TEST_F(CoilMovement, FallingPastTheLevelsFloorLosesTheRoundOnceWithinASecond)
{
    Box({-5, -1}, {1.5f, 0}); // the floor of this level is at y = -1; beyond x = 1.5 there is nothing
    CTwirlo& coil = PlaceCoil({0, 0, 0});
    // Counts the coil's own event apart from the recorded ones, so the test can tell that both the
    // fall and the loss are reported exactly once.
    int fell = 0;
    coil.FellOffLevel.Subscribe([&fell] { ++fell; }).AddTo(Bag);
    // A negative time means not yet. The first frame with the lead end below the floor stores its
    // time, and later frames leave that value alone.
    double belowFloor = -1;
    Engine::Ticks::EveryFrame()
        .Subscribe([&] {
            if (belowFloor < 0 && coil.LeadEndPos().y < -1)
                belowFloor = Engine::Time::Now();
        })
        .AddTo(Bag);
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("lose") > 0; }, 10)) << "a coil that missed the level loses";
    ASSERT_GE(belowFloor, 0);
    EXPECT_LT(TimesOf("lose").front() - belowFloor, 1.0);
    // The loss comes only after the lead end has dropped the coil's margin below the floor at y =
    // -1, so merely dipping under the floor does not lose the round. The 0.05 is tolerance.
    EXPECT_LT(coil.LeadEndPos().y, -1 - coil.FallLossMargin + 0.05f);
    const glm::vec3 lead = coil.LeadEndPos();
    // Two more seconds give a repeated loss, a late explosion or further falling the time to show
    // up.
    Seconds(2);
    EXPECT_EQ(Count("lose"), 1);
    EXPECT_EQ(fell, 1);
    EXPECT_EQ(Count("explode"), 0);
    EXPECT_EQ(coil.LeadEndPos(), lead) << "the coil stops where it fell";
}
