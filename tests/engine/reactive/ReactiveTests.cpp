// Channels, observable values, bags and operators, including what handlers may do while a firing runs.
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/SubscriptionSwitch.h"
#include "engine/reactive/Ticks.h"
#include "engine/reactive/Timers.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"

using namespace Engine;

// Checks the order and timing of deliveries by having small handlers append to local vectors or
// counters and comparing these with the exact expected sequence. The channel, bag and switch tests
// need no engine and act at once, while the timer tests use a fixture whose Frames call moves time
// forward, 60 frames to the second. Many cases change the subscription list from inside a running
// callback, where the order of calls decides the result. Handlers capture locals by reference, so
// those locals are declared before the subscriptions that use them.
TEST(EventChannel, DeliversInSubscriptionOrderAndNotAfterDispose)
{
    EventChannel<int> channel;
    std::vector<std::string> got;
    auto a = channel.Subscribe([&](int v) { got.push_back("a" + std::to_string(v)); });
    auto b = channel.Subscribe([&](int v) { got.push_back("b" + std::to_string(v)); });
    channel.Fire(1);
    a.Dispose();
    channel.Fire(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b2"}));
    EventChannel<> empty;
    empty.Fire(); // no subscribers: nothing happens
}

TEST(EventChannel, HandlersMayDisposeThemselvesOthersOrSubscribeDuringAFiring)
{
    EventChannel<> channel;
    std::vector<std::string> got;
    // Declared ahead of the handlers because the first one captures all three by reference and
    // uses them only when the channel fires, after self and other have been assigned.
    Subscription self, other, late;
    self = channel.Subscribe([&] {
        got.push_back("self");
        // The handler goes on using its captures after this call, so the channel has to keep the
        // callable alive until it returns.
        self.Dispose();
        other.Dispose();
        late = channel.Subscribe([&] { got.push_back("late"); });
    });
    other = channel.Subscribe([&] { got.push_back("other"); });
    channel.Fire();
    EXPECT_EQ(got, (std::vector<std::string>{"self"}))
        << "a disposed handler gets nothing, even later in the same firing";
    // self and other are gone, so only late runs, and nothing subscribes a further newcomer.
    channel.Fire();
    EXPECT_EQ(got, (std::vector<std::string>{"self", "late"})) << "a newcomer joins from the next firing";
}

TEST(EventChannel, NestedFiringRunsInsideTheHandler)
{
    EventChannel<int> channel;
    std::vector<int> got;
    // Fire(1) records 1, then the nested Fire(2) runs both handlers to the end (2, 12) before the
    // outer firing reaches the second one (11). The test for 1 stops the recursion.
    auto s = channel.Subscribe([&](int v) {
        got.push_back(v);
        if (v == 1)
            channel.Fire(2);
    });
    auto t = channel.Subscribe([&](int v) { got.push_back(10 + v); });
    channel.Fire(1);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 12, 11}));
}

TEST(EventChannel, ASubscriptionOutlivingItsChannelIsHarmless)
{
    // Declared outside the inner block so that the handle is still there after the channel is
    // destroyed.
    Subscription s;
    {
        EventChannel<> channel;
        s = channel.Subscribe([] {});
    }
    s.Dispose();
    EXPECT_FALSE(s.IsActive());
}

TEST(SubscriptionBag, AHandlerMayClearItsOwnBagAndTheBagStaysUsable)
{
    EventChannel<> channel;
    SubscriptionBag bag;
    int calls = 0;
    channel
        .Subscribe([&] {
            ++calls;
            bag.Clear(); // disposes this handler and the next one
        })
        .AddTo(bag);
    channel.Subscribe([&] { ++calls; }).AddTo(bag);
    channel.Fire();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bag.IsEmpty());
    // Only this handler is left on the channel, so the second firing raises calls from 1 to 2.
    channel.Subscribe([&] { ++calls; }).AddTo(bag);
    channel.Fire();
    EXPECT_EQ(calls, 2);
}

TEST(SubscriptionBag, ClearingWhileClearingDisposesEverythingOnce)
{
    SubscriptionBag bag;
    std::vector<int> disposed;
    bag.Add(Subscription::FromCallback([&] {
        disposed.push_back(1);
        // The bag is already being cleared here. This nested call must neither run the current
        // callback again nor make the second one run twice.
        bag.Clear();
        bag.Add(Subscription::FromCallback([&] { disposed.push_back(3); }));
    }));
    bag.Add(Subscription::FromCallback([&] { disposed.push_back(2); }));
    bag.Clear();
    EXPECT_EQ(disposed, (std::vector<int>{1, 2})) << "members added during a clear wait for the next one";
    bag.Clear();
    EXPECT_EQ(disposed, (std::vector<int>{1, 2, 3}));
}

TEST(SubscriptionSwitch, IsOnWhileItsNewestArmingLivesAndReArmingAllocatesNothing)
{
    SubscriptionSwitch armed;
    EXPECT_FALSE(armed.IsOn());
    SubscriptionBag bag;
    // Makes room up front, so that adding the single arming in the counted loop below needs no
    // allocation. This relies on Clear keeping the room.
    bag.Reserve(1);
    armed.Arm().AddTo(bag);
    EXPECT_TRUE(armed.IsOn());
    bag.Clear();
    EXPECT_FALSE(armed.IsOn()) << "clearing the bag disposes the arming";

    Subscription stale = armed.Arm();
    Subscription newest = armed.Arm();
    stale.Dispose();
    EXPECT_TRUE(armed.IsOn()) << "an older arming no longer owns the switch";
    // Turns the switch off while newest still exists; that handle then has no hold on the arming
    // made next.
    armed.TurnOff();
    EXPECT_FALSE(armed.IsOn());
    Subscription again = armed.Arm();
    newest.Dispose();
    EXPECT_TRUE(armed.IsOn()) << "disposing an arming made before the newest one changes nothing";
    again.Dispose();
    EXPECT_FALSE(armed.IsOn());

    // Read after the setup above, so the difference covers just the 100 rounds of arming and
    // clearing.
    const std::uint64_t before = EngineTest::AllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        armed.Arm().AddTo(bag);
        bag.Clear();
    }
    EXPECT_EQ(EngineTest::AllocationCount() - before, 0u);
    EXPECT_FALSE(armed.IsOn());
}

TEST(SubscriptionSwitch, ItsDisarmingCallbackRunsOnceForEachDisposedNewestArming)
{
    int disarmed = 0;
    SubscriptionSwitch pointerTaken([&] { ++disarmed; });
    Subscription first = pointerTaken.Arm();
    // A second handle on the same arming, not a new arming: whichever is disposed first runs the
    // callback, and the other finds nothing left to do.
    Subscription shared = first.Share();
    first.Dispose();
    shared.Dispose();
    EXPECT_EQ(disarmed, 1) << "a second handle of the same arming does nothing";
    Subscription old = pointerTaken.Arm();
    Subscription newest = pointerTaken.Arm();
    old.Dispose();
    EXPECT_EQ(disarmed, 1) << "an older arming does not own the switch";
    pointerTaken.TurnOff();
    EXPECT_EQ(disarmed, 1) << "turning off is not a disarming";
    // Arms and disposes through a temporary handle. This arming is the newest, so the callback
    // runs and the count goes from 1 to 2.
    pointerTaken.Arm().Dispose();
    EXPECT_EQ(disarmed, 2);
}

TEST(ObservableValue, NotifiesNewSubscribersAtOnceAndNobodyOnAnEqualValue)
{
    ObservableValue<int> value(5);
    std::vector<int> got;
    // Records 5 at once. Of the three assignments that follow only the first 6 differs from the
    // value held, so it alone adds an entry.
    auto s = value.Subscribe([&](int v) { got.push_back(v); });
    value = 5;
    value = 6;
    value.SetValue(6);
    EXPECT_EQ(got, (std::vector<int>{5, 6}));

    // The view follows its source instead of holding a snapshot: it reads 7 after the change, and
    // its subscriber gets 6 on subscribing and then 7.
    ReadOnlyObservableValue<int> view = value.AsReadOnly();
    std::vector<int> viewed;
    auto v = view.Subscribe([&](int x) { viewed.push_back(x); });
    value = 7;
    EXPECT_EQ(view.Value(), 7);
    EXPECT_EQ(viewed, (std::vector<int>{6, 7}));
}

TEST(ObservableValue, SkipOneOmitsTheCurrentValueAndFirstEndsAfterOne)
{
    ObservableValue<float> value(1.0f);
    std::vector<float> skipped, first;
    auto a = value.AsStream().Skip(1).Subscribe([&](float f) { skipped.push_back(f); });
    // The current value 1 is already the first one, so this subscription ends inside Subscribe,
    // before b is assigned.
    auto b = value.AsStream().First().Subscribe([&](float f) { first.push_back(f); });
    value = 2.0f;
    value = 3.0f;
    EXPECT_EQ(skipped, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(first, (std::vector<float>{1.0f}));
    EXPECT_EQ(value.SubscriberCount(), 1u) << "the first-only subscription ended itself";
}

TEST(Stream, WhereSelectAndMerge)
{
    EventChannel<int> a, b;
    std::vector<int> got;
    // From a, 1 is dropped as odd and 2 passes; from b, 3 becomes 300. The single handle s covers
    // both sources, so disposing it brings both subscriber counts to 0.
    auto s = Stream<int>::Merge({a.AsStream().Where([](int v) { return v % 2 == 0; }),
                                 b.AsStream().Select([](int v) { return v * 100; })})
                 .Subscribe([&](int v) { got.push_back(v); });
    a.Fire(1);
    a.Fire(2);
    b.Fire(3);
    s.Dispose();
    a.Fire(4);
    EXPECT_EQ(got, (std::vector<int>{2, 300}));
    EXPECT_EQ(a.SubscriberCount(), 0u);
    EXPECT_EQ(b.SubscriberCount(), 0u);
}

namespace {
class TimersTest : public EngineTest::EngineTestBase
{
};
} // namespace

TEST_F(TimersTest, ATimerDueAtZeroFiresAtOnceThenEveryPeriodOfGameTime)
{
    std::vector<std::int64_t> ticks;
    auto s = Timers::Timer(0, 0.1).Subscribe([&](std::int64_t i) { ticks.push_back(i); });
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{0}));
    Frames(5);
    EXPECT_EQ(ticks.size(), 1u);
    Frames(1); // 6 frames = 0.1 s
    EXPECT_EQ(ticks.size(), 2u);
    // Game time stands still at scale 0, so 60 frames bring no tick.
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(ticks.size(), 2u);
    // Time must run again before the disposal check, or the silence that follows could come from
    // the stopped clock.
    Time::SetTimeScale(1);
    s.Dispose();
    Frames(60);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(TimersTest, OneShotTimerAndIntervalOnTheRealClock)
{
    int oneShot = 0;
    std::vector<std::int64_t> interval;
    auto a = Timers::Timer(0.25, TimeKind::Real).Subscribe([&] { ++oneShot; });
    auto b = Timers::Interval(0.5, TimeKind::Real).Subscribe([&](std::int64_t i) { interval.push_back(i); });
    // Stops game time only. The real clock still advances one second over 60 frames: the one-shot
    // fires at 0.25 s, and the interval, which waits a full period first, ticks at 0.5 s and 1.0
    // s.
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(interval, (std::vector<std::int64_t>{0, 1}));
}

TEST_F(TimersTest, DelayedDeliveryKeepsOrderAndSpacing)
{
    std::vector<std::uint64_t> deliveredAt;
    // 0.5 s is 30 frames, so the ticks of frames 1, 2 and 3 arrive in frames 31, 32 and 33.
    auto s = Ticks::EveryFrame().AsStream().Delay(0.5).Subscribe(
        [&] { deliveredAt.push_back(Time::FrameCount()); });
    Frames(30);
    EXPECT_TRUE(deliveredAt.empty());
    Frames(3);
    EXPECT_EQ(deliveredAt, (std::vector<std::uint64_t>{31, 32, 33}))
        << "the frame-1 tick arrives 30 frames later";
    // The ticks of frames 4 to 33 are still waiting here. Disposing must drop them, since the next
    // 40 frames would otherwise deliver them all.
    s.Dispose();
    Frames(40);
    EXPECT_EQ(deliveredAt.size(), 3u);
}

TEST_F(TimersTest, KeepDropsASubscriptionWhoseFirstDeliveryClearedTheBag)
{
    // A timer due at 0 ticks inside Subscribe; when that tick ends what the bag holds, the timer must end
    // with it instead of joining the cleared bag and ticking on.
    for (const bool clearsOnFirstTick : {true, false})
    {
        SCOPED_TRACE(clearsOnFirstTick ? "first tick clears the bag" : "first tick leaves it");
        SubscriptionBag bag;
        int ticks = 0;
        // Keep takes a function that subscribes, not a finished subscription, so the bag can
        // notice that it was cleared while that function ran.
        const bool kept = bag.Keep([&] {
            return Timers::Timer(0, 0.1).Subscribe([&] {
                ++ticks;
                if (clearsOnFirstTick)
                    bag.Clear();
            });
        });
        EXPECT_EQ(kept, !clearsOnFirstTick);
        EXPECT_EQ(bag.Count(), clearsOnFirstTick ? 0u : 1u);
        // 12 frames are 0.2 s: a timer that was kept ticks at 0, 0.1 and 0.2 s, three times in
        // all.
        Frames(12);
        EXPECT_EQ(ticks, clearsOnFirstTick ? 1 : 3);
    }
}

TEST_F(TimersTest, ATimerPassHandlerRunsOncePerFrameAfterTheFrameTicksUntilDisposed)
{
    std::vector<char> order; // 'f': a per-frame tick, 'p': the timer pass
    auto frame = Ticks::EveryFrame().Subscribe([&] { order.push_back('f'); });
    // Takes the handler directly and returns its subscription, with no stream in between.
    auto pass = Timers::EveryTimerPass([&] { order.push_back('p'); });
    EXPECT_TRUE(order.empty()) << "nothing runs inside Subscribe";
    Frames(2);
    EXPECT_EQ(order, (std::vector<char>{'f', 'p', 'f', 'p'}));
    // Ends the timer pass handler alone; the per-frame one goes on and adds the last 'f'.
    pass.Dispose();
    Frames(1);
    EXPECT_EQ(order, (std::vector<char>{'f', 'p', 'f', 'p', 'f'}));
}
