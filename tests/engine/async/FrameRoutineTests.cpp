// The routine timing rule and how routines stop.
#include "engine/async/Awaitables.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Time.h"
#include "engine/reactive/Ticks.h"
#include "tests/support/EngineTestSupport.h"

using namespace Engine;

namespace {

// Starts routines, advances frames by hand and compares the exact order in which routines and tick
// handlers write to this shared trace. A routine makes its first advance inside the starting call
// and later ones as its waits end. It runs on while something holds it, such as a local or a bag,
// or, once detached, while its owner lives. Take() returns the trace and empties it, so each
// comparison covers only what happened since the last one. The scheduler's pending count shows
// whether stopped routines left waits behind.
std::vector<std::string> g_trace;

// Makes one advance more than `steps`: with 2 it writes r0 when started, r1 after one step and
// r-end after the next. The name is taken by value because the frame outlives the caller's
// temporary string.
FrameRoutine CountSteps(std::string name, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        g_trace.push_back(name + std::to_string(i));
        co_await NextPhysicsStep();
    }
    g_trace.push_back(name + "-end");
}

FrameRoutine Chain()
{
    // The awaited routine is held by this frame, so stopping Chain stops it as well.
    co_await CountSteps("a", 2);
    co_await CountSteps("b", 1);
}

class FrameRoutineTest : public EngineTest::EngineTestBase
{
protected:
    FrameRoutineTest() { g_trace.clear(); }
    std::vector<std::string> Take() { return std::exchange(g_trace, {}); }
};

using Trace = std::vector<std::string>;

} // namespace

TEST_F(FrameRoutineTest, FirstAdvanceRunsInsideTheStartingCall)
{
    SubscriptionBag bag;
    CountSteps("r", 3).AddTo(bag);
    EXPECT_EQ(Take(), (Trace{"r0"}));
}

TEST_F(FrameRoutineTest, LaterAdvancesRunOncePerPhysicsStepAfterTheTickHandlers)
{
    SubscriptionBag bag;
    Ticks::EveryPhysicsStep().Subscribe([] { g_trace.push_back("tick"); }).AddTo(bag);
    CountSteps("r", 2).AddTo(bag);
    // Drops the "r0" written at the start, so that the checks below see only what the frames add.
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick", "r1"}));
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick", "r-end"}));
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick"}));
}

TEST_F(FrameRoutineTest, RoutineStartedInsideAStepTickWaitsForTheNextStep)
{
    SubscriptionBag bag;
    // Outlives the handler call. A bag local to the handler would stop the routine as soon as the
    // handler returned.
    SubscriptionBag routines;
    bool started = false;
    Ticks::EveryPhysicsStep()
        .Subscribe([&] {
            g_trace.push_back("tick");
            if (!started)
            {
                started = true;
                // Writes r0 inside the tick. The wait it then begins must not be served by the
                // step that is still running.
                CountSteps("r", 2).AddTo(routines);
            }
        })
        .AddTo(bag);
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick", "r0"})) << "one advance per step, never two in the starting step";
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick", "r1"}));
}

TEST_F(FrameRoutineTest, AChainStartsTheNextRoutineInTheAdvanceInWhichThePreviousEnded)
{
    SubscriptionBag bag;
    Chain().AddTo(bag);
    EXPECT_EQ(Take(), (Trace{"a0"}));
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"a1"}));
    Frames(1);
    // The end of "a" resumes Chain, which starts "b" at once, so both entries fall in one frame
    // without an idle step between them.
    EXPECT_EQ(Take(), (Trace{"a-end", "b0"}));
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"b-end"}));
}

TEST_F(FrameRoutineTest, ClearingTheBagStopsTheWholeChainWithoutRunningAnythingFurther)
{
    SubscriptionBag bag;
    Chain().AddTo(bag);
    Frames(1);
    Take();
    bag.Clear();
    Frames(5);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Scheduler::PendingCount(), 0u) << "the stopped frames removed their waits";
}

TEST_F(FrameRoutineTest, AChainKeptInTwoBagsStopsAsAWholeWhenEitherIsCleared)
{
    // Both orders are tried because one bag holds the original subscription and the other a share
    // of it.
    for (const bool clearFirst : {true, false})
    {
        SubscriptionBag first, second;
        Subscription chain = Chain().ToSubscription();
        // The share is taken before the original is moved away on the next line; the other way
        // round it would come from a moved-from subscription.
        second.Add(chain.Share());
        first.Add(std::move(chain));
        Frames(1);
        Take();
        (clearFirst ? first : second).Clear(); // the other bag still holds the chain's frame
        Frames(5);
        EXPECT_TRUE(Take().empty()) << "the awaited routine stopped with its chain";
        EXPECT_EQ(Scheduler::PendingCount(), 0u);
    }
}

namespace {
SubscriptionBag* g_ownBag = nullptr;

FrameRoutine ClearsItsOwnBag()
{
    co_await NextPhysicsStep();
    g_trace.push_back("clearing");
    g_ownBag->Clear(); // this routine's own bag: it stops at its next wait
    g_trace.push_back("after-clear");
    co_await NextFrame();
    // Reached only if the routine outlived the wait above.
    g_trace.push_back("never");
}
} // namespace

TEST_F(FrameRoutineTest, ARoutineThatClearsItsOwnBagStopsAtItsNextWaitAndStopsTheOthers)
{
    SubscriptionBag bag;
    g_ownBag = &bag;
    // Started first, so in the first frame it still writes x1 before the other routine clears the
    // bag; x2 never comes.
    CountSteps("x", 5).AddTo(bag);
    ClearsItsOwnBag().AddTo(bag);
    Frames(4);
    EXPECT_EQ(Take(), (Trace{"x0", "x1", "clearing", "after-clear"}));
    EXPECT_EQ(Scheduler::PendingCount(), 0u);

    ClearsItsOwnBag().AddTo(bag); // the bag stays usable
    Frames(2);
    EXPECT_EQ(Take(), (Trace{"clearing", "after-clear"}));
}

namespace {
FrameRoutine EveryFrame(int* count)
{
    for (;;)
    {
        ++*count;
        co_await NextFrame();
    }
}
} // namespace

TEST_F(FrameRoutineTest, TimeScaleZeroPausesStepRoutinesButNotFrameRoutines)
{
    SubscriptionBag bag;
    int frames = 0;
    EveryFrame(&frames).AddTo(bag);
    CountSteps("s", 10).AddTo(bag);
    Take();
    Time::SetTimeScale(0);
    Frames(5);
    EXPECT_TRUE(Take().empty());
    // One advance in the starting call and one in each of the five frames.
    EXPECT_EQ(frames, 6);
    Time::SetTimeScale(1);
    Frames(1);
    // s1 follows s0 directly: the frames at scale 0 left no steps to catch up on.
    EXPECT_EQ(Take(), (Trace{"s1"}));
}

namespace {
class Owner : public Behaviour
{
public:
    int Advances = 0;
    FrameRoutine Run()
    {
        for (;;)
        {
            ++Advances; // touches `this`: must never run once the owner is gone
            co_await NextPhysicsStep();
        }
    }
};
} // namespace

TEST_F(FrameRoutineTest, ADetachedMemberRoutineEndsWithItsOwner)
{
    auto& o = World().CreateObject("o");
    // After Detach no bag or variable holds the routine, so only the owner's destruction can end
    // its endless loop.
    o.AddBehaviour<Owner>().Run().Detach();
    Frames(2);
    World().Destroy(o);
    Frames(3); // under the sanitizer build, a resumption here would be a use after free
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(FrameRoutineTest, DroppingTheRoutineObjectStopsIt)
{
    {
        // The only holder is this local, so the routine stops at the closing brace after its first
        // advance.
        FrameRoutine r = CountSteps("d", 5);
        EXPECT_TRUE(r.IsRunning());
    }
    Frames(3);
    EXPECT_EQ(Take(), (Trace{"d0"}));
}

TEST_F(FrameRoutineTest, PhysicsStepCompletedFiresOncePerStepAfterTheStepsRoutines)
{
    SubscriptionBag bag;
    Ticks::EveryPhysicsStep().Subscribe([] { g_trace.push_back("tick"); }).AddTo(bag);
    Ticks::PhysicsStepCompleted().Subscribe([] { g_trace.push_back("done"); }).AddTo(bag);
    CountSteps("r", 2).AddTo(bag);
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Trace{"tick", "r1", "done"}));
    // A frame of 2/60 s holds two steps. The routine ends in the first, so the second has only its
    // tick and its completion.
    App->RunFrames(1, 2.0f / 60.0f); // two steps owed: one completion each
    EXPECT_EQ(Take(), (Trace{"tick", "r-end", "done", "tick", "done"}));
    Time::SetTimeScale(0);
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "no step, no completion";
    Time::SetTimeScale(1);
}
