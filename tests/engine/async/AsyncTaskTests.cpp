// AsyncTask: eager start, results and errors, delays on both clocks, cancellation and owners that die.
#include "engine/async/AsyncTask.h"
#include "engine/async/Awaitables.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "tests/support/EngineTestSupport.h"

#include <stdexcept>

using namespace Engine;

namespace {

// Each test starts small coroutines, which run at once up to their first wait, and then moves time
// on by hand to see when they resume. The coroutines report through a trace, a flag or their
// result, so a wait that is still parked can be told from one that resumed or was canceled. A task
// is either kept, and asked for Result() once IsCompleted() holds, or let go with Forget().
// Several tests also check the log or the scheduler's pending count, to show that nothing was
// reported or left behind.
class AsyncTaskTest : public EngineTest::EngineTestBase
{
};

AsyncTask<int> Answer(std::vector<std::string>* trace)
{
    trace->push_back("started");
    co_await NextFrame();
    trace->push_back("resumed");
    co_return 42;
}

AsyncTask<int> Doubled(std::vector<std::string>* trace)
{
    // Answer runs to its own wait inside this expression, so "started" is in the trace before
    // Doubled suspends. Its 42 arrives here a frame later and becomes 84.
    const int v = co_await Answer(trace);
    co_return v * 2;
}

AsyncTask<> Fails()
{
    co_await NextFrame();
    // Thrown after the wait, so the error arises in a later frame and not in the call that created
    // the task.
    throw std::runtime_error("boom");
}

AsyncTask<std::string> Catches()
{
    try
    {
        co_await Fails();
    } catch (const std::exception& e)
    {
        co_return std::string("caught ") + e.what();
    }
    // Reached only if Fails() ends without throwing, which the test would see as "nothing".
    co_return "nothing";
}

AsyncTask<> WaitFor(double seconds, TimeKind kind, bool* done)
{
    co_await Delay(seconds, kind);
    *done = true;
}

AsyncTask<bool> WaitCancelable(CancellationToken token)
{
    try
    {
        // The delay is far longer than any test here runs, so an early end can only come from the
        // token.
        co_await Delay(1000.0, TimeKind::Scaled, token);
        co_return false;
    } catch (const OperationCanceled&)
    {
        co_return true;
    }
}

} // namespace

TEST_F(AsyncTaskTest, StartsEagerlyAndDeliversItsResultToTheAwaiter)
{
    std::vector<std::string> trace;
    auto task = Doubled(&trace);
    EXPECT_EQ(trace, (std::vector<std::string>{"started"}));
    EXPECT_FALSE(task.IsCompleted());
    // One frame is enough for both coroutines: Answer resumes, and its end resumes Doubled within
    // the same frame.
    Frames(1);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 84);
}

TEST_F(AsyncTaskTest, ErrorsReachTheAwaiter)
{
    auto task = Catches();
    Frames(2);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "caught boom");
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(AsyncTaskTest, AnUnobservedErrorIsLoggedAsUnhandledAndIsNotFatal)
{
    Fails().Forget();
    Frames(2);
    EXPECT_TRUE(Logs.Contains("Unhandled exception in an asynchronous task: boom"));
    Frames(1); // the loop carries on
}

TEST_F(AsyncTaskTest, ScaledDelaysStopWithTimeScaleZeroWhileRealDelaysRunOn)
{
    bool scaledDone = false;
    bool realDone = false;
    WaitFor(0.5, TimeKind::Scaled, &scaledDone).Forget();
    WaitFor(0.5, TimeKind::Real, &realDone).Forget();
    // The scale drops to 0 before any frame has passed, so the scaled wait still has its full half
    // second to go. The 60 frames that follow are one second of real time, enough for the other
    // wait.
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_TRUE(realDone);
    EXPECT_FALSE(scaledDone);
    Time::SetTimeScale(1);
    // 29 frames are about 0.483 s of game time, just short of 0.5; the frames spent at scale 0
    // added nothing.
    Frames(29);
    EXPECT_FALSE(scaledDone) << "half a second of game time is 30 frames";
    Frames(1);
    EXPECT_TRUE(scaledDone);
}

TEST_F(AsyncTaskTest, AZeroDelayResumesOnALaterFrame)
{
    bool done = false;
    WaitFor(0.0000001, TimeKind::Scaled, &done).Forget();
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(AsyncTaskTest, ACancellationSourceWithATimeOutCancelsTheWaitExactlyThen)
{
    auto source = CancellationSource::WithTimeout(2.0, TimeKind::Real);
    auto task = WaitCancelable(source.Token());
    App->RunUntil([&] { return task.IsCompleted(); }, 10.0);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());
    // Time moves in whole frames, so the end may miss 2.0 by up to one frame of 1/60 s, plus
    // rounding.
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 2.0, 1.0 / 60 + 1e-6);
    // The canceled 1000 second delay must not stay behind in the scheduler.
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(AsyncTaskTest, CancelingDirectlyResumesTheWaiterInsideTheCall)
{
    CancellationSource source;
    auto task = WaitCancelable(source.Token());
    source.Cancel();
    // No frame runs between Cancel() and this check, so the coroutine has caught the cancellation
    // and returned inside that call.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());
    auto late = WaitCancelable(source.Token()); // already cancelled: does not wait at all
    EXPECT_TRUE(late.IsCompleted());
}

namespace {
AsyncTask<int> FirstOf(const EventChannel<int>& channel)
{
    co_return co_await FirstValue(channel);
}
AsyncTask<bool> WhenTrue(const ObservableValue<bool>& value)
{
    // The filter drops false values, so a current value of false leaves the wait parked until the
    // first true.
    co_return co_await FirstValue(value.AsStream().Where([](bool b) { return b; }));
}
} // namespace

TEST_F(AsyncTaskTest, FirstValueOfAChannelAndOfAnObservableValue)
{
    EventChannel<int> channel;
    auto task = FirstOf(channel);
    channel.Fire(7);
    channel.Fire(8);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 7);
    EXPECT_EQ(channel.SubscriberCount(), 0u);

    ObservableValue<bool> ready(true);
    auto atOnce = WhenTrue(ready);
    EXPECT_TRUE(atOnce.IsCompleted()) << "an observable value delivers its current value at once";

    ObservableValue<bool> later(false);
    auto waits = WhenTrue(later);
    EXPECT_FALSE(waits.IsCompleted());
    later = true;
    EXPECT_TRUE(waits.IsCompleted());
}

TEST_F(AsyncTaskTest, AWaitOnAChannelThatIsDestroyedEndsWithCancellationInsteadOfHanging)
{
    auto channel = std::make_unique<EventChannel<int>>();
    auto inner = FirstOf(*channel);
    // The task is a parameter and not a capture: the coroutine frame keeps its parameters, while
    // the lambda object is gone at the end of this statement.
    auto outer = [](AsyncTask<int> t) -> AsyncTask<std::string> {
        try
        {
            co_await t;
            co_return "value";
        } catch (const OperationCanceled&)
        {
            co_return "canceled";
        }
    }(std::move(inner));
    // FirstOf does not catch the cancellation, so it passes through the inner task to the outer
    // one, which does.
    channel.reset();
    Frames(1);
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), "canceled");
}

namespace {
class Waiter : public Behaviour
{
public:
    int* Resumed = nullptr;
    AsyncTask<> WaitThenTouch()
    {
        co_await Delay(1.0);
        ++*Resumed; // reads a member: must not run after destruction
    }
};

AsyncTask<std::string> AwaitOther(AsyncTask<> other)
{
    try
    {
        co_await other;
        co_return "completed";
    } catch (const OperationCanceled&)
    {
        co_return "canceled";
    }
}
} // namespace

TEST_F(AsyncTaskTest, ATaskOfADestroyedBehaviourIsNeverResumedAndItsAwaiterSeesCancellation)
{
    int resumed = 0;
    auto& o = World().CreateObject("o");
    auto& w = o.AddBehaviour<Waiter>();
    w.Resumed = &resumed;
    auto outer = AwaitOther(w.WaitThenTouch());
    // Ten frames are about 0.17 s, so the one second wait is still parked when the object is
    // destroyed. The 120 frames after that go well past the moment it would have resumed.
    Frames(10);
    World().Destroy(o);
    Frames(120);
    EXPECT_EQ(resumed, 0);
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), "canceled");
}

TEST_F(AsyncTaskTest, WaitUntilResumesOnTheFirstFrameTheConditionHolds)
{
    int counter = 0;
    bool done = false;
    auto task = [](int* c, bool* d) -> AsyncTask<> {
        co_await WaitUntil([c] { return *c >= 3; });
        *d = true;
    }(&counter, &done);
    Frames(2);
    EXPECT_FALSE(done);
    // Changed between frames, so the next frame's check is the first that can see it.
    counter = 3;
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(AsyncTaskTest, ShuttingDownAbandonsParkedWaitsWithoutResumingThem)
{
    int resumed = 0;
    auto& w = World().CreateObject("o").AddBehaviour<Waiter>();
    w.Resumed = &resumed;
    w.WaitThenTouch().Forget();
    // The application goes while the delay is parked. The counter is a local of the test, so it
    // can still be read after the behaviour is gone.
    App.reset();
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}
