// Two applications made one after the other in one process play the real MainScene identically: the
// second starts from exactly the state the first one did, with nothing of the first run left over.
#include "engine/core/EngineContext.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PointerInput.h"
#include "engine/reactive/Ticks.h"
#include "engine/ui/PointerEvents.h"
#include "game/app/AppCore.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/components/CTwirloLink.h"
#include "tests/game/ui/ScreensFixture.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

using namespace ScreensTest;

namespace {

/// What a player could observe of a run, and what the engine counted while it ran.
struct RoundTrace
{
    std::uint64_t Frames = 0;
    std::uint64_t PhysicsSteps = 0;
    double Time = 0;
    double RealTime = 0;
    std::uint64_t RandomDraws = 0;
    std::uint64_t Vibrations = 0;
    int RoundsStarted = 0;
    std::vector<glm::vec3> CoilPositions; ///< every 20 frames: each coil's two ends, then each link
    std::vector<std::string> LogLines;
    bool operator==(const RoundTrace&) const = default;
};

class SuccessiveApplications : public ScreensBase
{
protected:
    /// Boots MainScene, plays a round with the finger held for a second, lifted, and held again, and
    /// returns the trace; the application is destroyed on return.
    RoundTrace PlayOnce()
    {
        RoundTrace trace;
        const std::size_t firstLog = Logs.Entries.size();
        Start();
        int started = 0;
        Engine::SubscriptionBag bag;
        Twirlo::Events::RoundStarted.Subscribe([&started] { ++started; }).AddTo(bag);
        LaunchRound();
        const glm::vec2 centre(540, 960);
        for (int frame = 0; frame < 240; ++frame)
        {
            if (frame == 0 || frame == 120)
                Surface().Press(centre);
            if (frame == 60 || frame == 200)
                Surface().Release(centre);
            Frames(1);
            if (frame % 20 == 0)
                RecordCoils(trace);
        }
        trace.Frames = Engine::Time::FrameCount();
        trace.PhysicsSteps = Engine::Time::PhysicsStepCount();
        trace.Time = Engine::Time::Now();
        trace.RealTime = Engine::Time::RealTimeSinceStartup();
        trace.RandomDraws = Engine::Random::DrawCount();
        trace.Vibrations = Engine::Haptics::RequestCount();
        trace.RoundsStarted = started;
        bag.Clear();
        App.reset();
        for (std::size_t i = firstLog; i < Logs.Entries.size(); ++i)
            trace.LogLines.push_back(Logs.Entries[i].Text);
        return trace;
    }

    /// The game's full-screen input surface, which the player holds to move the coil.
    Engine::PointerSurface& Surface() const
    {
        return *App->GetWorld().FindObjectsOfType<Engine::PointerSurface>().front();
    }

    void RecordCoils(RoundTrace& trace) const
    {
        for (auto* coil : App->GetWorld().FindObjectsOfType<Twirlo::Components::CTwirlo>(true))
        {
            trace.CoilPositions.push_back(coil->LeadEndPos());
            trace.CoilPositions.push_back(coil->FollowingEndPos());
        }
        for (const auto* link : App->GetWorld().FindObjectsOfType<Twirlo::Components::CTwirloLink>(true))
            trace.CoilPositions.push_back(link->GetTransform().Position());
    }
};

} // namespace

TEST_F(SuccessiveApplications, PlayTheMainSceneIdenticallyAndLeaveNothingBehind)
{
    const RoundTrace first = PlayOnce();
    ASSERT_FALSE(Engine::Application::HasCurrent());
    EXPECT_EQ(&Engine::EngineContext::Current(), &Engine::EngineContext::Standalone());

    const RoundTrace second = PlayOnce();
    ASSERT_EQ(first.RoundsStarted, 1) << "the round was played";
    ASSERT_FALSE(first.CoilPositions.empty()) << "a coil was on the level";
    EXPECT_NE(first.CoilPositions.front(), first.CoilPositions[first.CoilPositions.size() / 2])
        << "the held finger moved the coil";
    EXPECT_EQ(second.Frames, first.Frames);
    EXPECT_EQ(second.PhysicsSteps, first.PhysicsSteps);
    EXPECT_EQ(second.Time, first.Time);
    EXPECT_EQ(second.RealTime, first.RealTime);
    EXPECT_EQ(second.RandomDraws, first.RandomDraws);
    EXPECT_EQ(second.Vibrations, first.Vibrations);
    EXPECT_EQ(second.RoundsStarted, first.RoundsStarted);
    EXPECT_EQ(second.CoilPositions, first.CoilPositions);
    EXPECT_EQ(second.LogLines, first.LogLines);
    EXPECT_TRUE(second == first);
}

TEST_F(SuccessiveApplications, ASecondApplicationStartsFromTheDeclaredState)
{
    Start();
    LaunchRound();
    Engine::EventSystem::PointerDown(1, {540, 700}, Engine::PointerKind::Touch); // never lifted
    Engine::PointerInput::Push(
        {Engine::PointerPhase::Press, {540, 700}, Engine::PointerInput::FirstTouchPointerId});
    Frames(10);
    ASSERT_TRUE(Twirlo::AppCore::AppCore::AppInitialized.Value());
    App.reset();

    Engine::Application fresh;
    EXPECT_FALSE(Twirlo::AppCore::AppCore::AppInitialized.Value());
    EXPECT_EQ(Twirlo::Events::RoundStarted.SubscriberCount(), 0u);
    EXPECT_EQ(Twirlo::Events::RoundFinished.SubscriberCount(), 0u);
    EXPECT_EQ(Engine::Ticks::EveryFrame().SubscriberCount(), 0u);
    EXPECT_EQ(Engine::EventSystem::PointerCount(), 0);
    EXPECT_FALSE(Engine::EventSystem::IsPointerDown(1));
    EXPECT_TRUE(Engine::PointerInput::Pending().empty());
    EXPECT_EQ(Engine::Time::FrameCount(), 0u);
}
