// Handlers that throw: each throw is logged once, the rest of the delivery goes on, and the source keeps
// accepting and calling subscribers, whatever the failing handler did to the list before it threw.
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/Ticks.h"
#include "engine/reactive/Timers.h"
#include "tests/support/EngineTestSupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;
using Calls = std::vector<std::string>;

namespace {

// Runs handlers that throw and compares two records: the calls collected in Got and the error
// entries in the log. One table pairs each kind of source with a way to subscribe and a way to
// trigger a delivery; the other lists what a failing handler does to its channel before throwing,
// with the expected calls and error count. Recording handlers write to Got before they throw, so a
// failed call still shows. The remaining tests cover deliveries made inside Subscribe, disposal
// callbacks and a thrown value that is not a std::exception.
class FailingHandlers : public EngineTest::EngineTestBase
{
public:
    // Public forwarder to the inherited Frames, for the lambdas in SourceCases, which are not
    // members of the fixture.
    void RunFrames(int n) { Frames(n); }

    /// How many error entries contain `text`.
    std::size_t ErrorsWith(const std::string& text) const
    {
        std::size_t n = 0;
        // Matching is by substring, so text around the message does not matter, and an entry
        // counts once however often it contains the text.
        for (const auto& e : Logs.Entries)
            n += e.Level == LogLevel::Error && e.Text.find(text) != std::string::npos;
        return n;
    }

    EventChannel<int> Channel;
    ObservableValue<int> Value{0};
    Calls Got;
};

// ---------------------------------------------------------------------------------------------------------
// Every kind of source

struct SourceCase
{
    const char* Name;
    const char* Role; ///< how the log names the failing handler
    // The handler takes no argument, so one test body can serve sources of different value types.
    std::function<Subscription(FailingHandlers&, std::function<void()>)> Subscribe;
    std::function<void(FailingHandlers&)> Deliver; ///< one delivery to every subscriber
};

const SourceCase SourceCases[] = {
    {"EventChannel", "an event handler",
     [](FailingHandlers& t, std::function<void()> h) { return t.Channel.Subscribe(std::move(h)); },
     [](FailingHandlers& t) { t.Channel.Fire(1); }},
    {"OperatorChain", "an event handler",
     [](FailingHandlers& t, std::function<void()> h) {
         // Deliver fires 1, which passes the filter and becomes 2, so every delivery gets through
         // the chain to the handler.
         return t.Channel.AsStream()
             .Where([](int v) { return v > 0; })
             .Select([](int v) { return v * 2; })
             .Subscribe(std::move(h));
     },
     [](FailingHandlers& t) { t.Channel.Fire(1); }},
    {"ObservableValue", "an observable value's handler",
     [](FailingHandlers& t, std::function<void()> h) {
         // Skip(1) drops the current value handed over on subscribing; without it the handlers
         // would run, and one would throw, before Deliver. Deliver then adds 1, because an equal
         // value would notify nobody.
         return t.Value.AsStream().Skip(1).Subscribe(std::move(h));
     },
     [](FailingHandlers& t) { t.Value = t.Value.Value() + 1; }},
    {"EveryFrame", "an event handler",
     [](FailingHandlers&, std::function<void()> h) { return Ticks::EveryFrame().Subscribe(std::move(h)); },
     [](FailingHandlers& t) { t.RunFrames(1); }},
    {"EveryPhysicsStep", "an event handler",
     [](FailingHandlers&, std::function<void()> h) {
         return Ticks::EveryPhysicsStep().Subscribe(std::move(h));
     },
     [](FailingHandlers& t) { t.RunFrames(1); }},
    {"EveryLateTick", "an event handler",
     [](FailingHandlers&, std::function<void()> h) { return Ticks::EveryLateTick().Subscribe(std::move(h)); },
     [](FailingHandlers& t) { t.RunFrames(1); }},
    // Due a quarter second after subscribing, then every second: one firing in each run of 60 frames.
    {"RepeatingTimer", "a timer handler",
     [](FailingHandlers&, std::function<void()> h) {
         // 60 frames are one second. The first three handlers fire at 0.25 s, in the first run;
         // their next tick at 1.25 s falls in the second run, together with the first tick of the
         // handler subscribed at 1.0 s.
         return Timers::Timer(0.25, 1.0).Subscribe(std::move(h));
     },
     [](FailingHandlers& t) { t.RunFrames(60); }},
    {"DelayedStream", "a timer handler",
     [](FailingHandlers& t, std::function<void()> h) {
         return t.Channel.AsStream().Delay(0.1).Subscribe(std::move(h));
     },
     [](FailingHandlers& t) {
         t.Channel.Fire(1);
         // The delay of 0.1 s is 6 frames, so 10 frames are enough for the value to arrive within
         // the same Deliver.
         t.RunFrames(10);
     }},
};

// Adds the table row to the fixture, leaving FailingHandlers itself free of a parameter for the
// TEST_F tests.
class EverySource : public FailingHandlers, public ::testing::WithParamInterface<SourceCase>
{
};

} // namespace

TEST_P(EverySource, AThrowingHandlerIsLoggedOnceAndTheOthersAndNewcomersStillRun)
{
    const SourceCase& c = GetParam();
    // Makes a handler that records one name. It captures the pointer, not a copy of the text,
    // which is fine for the string literals passed here.
    auto record = [this](const char* name) { return [this, name] { Got.push_back(name); }; };
    Subscription a = c.Subscribe(*this, record("a"));
    Subscription thrower = c.Subscribe(*this, [this] {
        Got.push_back("throws");
        throw std::runtime_error("boom");
    });
    // Subscribed after the thrower, so its entry in Got proves that the delivery went on past the
    // exception.
    Subscription b = c.Subscribe(*this, record("b"));

    c.Deliver(*this);
    EXPECT_EQ(Got, (Calls{"a", "throws", "b"}));
    const std::string expected = std::string("Unhandled exception in ") + c.Role + ": boom";
    EXPECT_EQ(ErrorsWith(expected), 1u) << "expected: " << expected;

    Subscription late = c.Subscribe(*this, record("late"));
    Got.clear();
    c.Deliver(*this);
    EXPECT_EQ(Got, (Calls{"a", "throws", "b", "late"})) << "the source still takes and calls subscribers";
    // The log is not cleared between deliveries, so the count is the total of both.
    EXPECT_EQ(ErrorsWith(expected), 2u) << "once per throw";
    // The total over all error texts is also 2, so no throw was reported a second time in other
    // words.
    EXPECT_EQ(Logs.Count(LogLevel::Error), 2u);
}

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sources, EverySource, ::testing::ValuesIn(SourceCases),
                         [](const auto& c) { return std::string(c.param.Name); });

// ---------------------------------------------------------------------------------------------------------
// What the failing handler did to the channel before it threw

namespace {

// Breaks a cycle: ThrowerCase mentions the fixture in a function signature, and the fixture needs
// the complete ThrowerCase as its parameter type.
class ThrowingHandler;

struct ThrowerCase
{
    const char* Name;
    /// Runs inside the failing handler, before it throws, in the first firing only.
    std::function<void(ThrowingHandler&)> Before;
    Calls First;
    Calls Second; ///< after "z" subscribed between the firings
    // Total over both firings, nested ones included.
    std::size_t Errors;
};

class ThrowingHandler : public FailingHandlers, public ::testing::WithParamInterface<ThrowerCase>
{
public:
    // Subscribes a handler that records its name first and then runs the optional extra step, so a
    // throwing extra still leaves its name in Got. The caller decides who holds the returned
    // subscription.
    Subscription Keep(const char* name, std::function<void()> extra = {})
    {
        return Channel.Subscribe([this, name, extra] {
            Got.push_back(name);
            if (extra)
                extra();
        });
    }

    SubscriptionBag Bag;
    Subscription Self;  ///< a second handle on the failing handler's subscription
    Subscription After; ///< a second handle on the subscription after it
    bool Acted = false;
};

// Handlers run in the order a, t, c. In FiresTheChannelAgain, a and t run, t fires again before
// throwing, the nested firing runs a, t, c, and the outer one ends with c: a, t, a, t, c, c. That
// is two throws, and the second firing adds a third. A handler that disposes itself still throws
// in that call, which gives one error and no t later. Clearing the bag stops c in the same firing,
// while a has already run.
const ThrowerCase ThrowerCases[] = {
    {"DoesNothingElse", nullptr, {"a", "t", "c"}, {"a", "t", "c", "z"}, 2},
    {"DisposesItself", [](ThrowingHandler& t) { t.Self.Dispose(); }, {"a", "t", "c"}, {"a", "c", "z"}, 1},
    {"DisposesTheNextHandler", [](ThrowingHandler& t) { t.After.Dispose(); }, {"a", "t"}, {"a", "t", "z"}, 2},
    {"SubscribesANewcomer",
     [](ThrowingHandler& t) { t.Keep("n").AddTo(t.Bag); },
     {"a", "t", "c"},
     {"a", "t", "c", "n", "z"},
     2},
    {"FiresTheChannelAgain",
     [](ThrowingHandler& t) { t.Channel.Fire(2); },
     {"a", "t", "a", "t", "c", "c"},
     {"a", "t", "c", "z"},
     3},
    {"ClearsTheBagOfEveryHandler", [](ThrowingHandler& t) { t.Bag.Clear(); }, {"a", "t"}, {"z"}, 1},
};

} // namespace

TEST_P(ThrowingHandler, TheFiringGoesOnAndTheChannelStaysUsable)
{
    const ThrowerCase& c = GetParam();
    Keep("a").AddTo(Bag);
    Subscription t = Keep("t", [this, &c] {
        // exchange sets Acted before Before runs, so a nested firing finds it true and goes
        // straight to the throw instead of firing again without end.
        if (c.Before && !std::exchange(Acted, true))
            c.Before(*this);
        throw std::runtime_error("boom");
    });
    // The second handle must be taken before t is moved into the bag.
    Self = t.Share();
    std::move(t).AddTo(Bag);
    Subscription next = Keep("c");
    After = next.Share();
    std::move(next).AddTo(Bag);

    Channel.Fire(1);
    EXPECT_EQ(Got, c.First);
    // Joins the same bag, which one of the cases has cleared by now, so this also shows that a
    // cleared bag takes new members.
    Keep("z").AddTo(Bag);
    Got.clear();
    Channel.Fire(1);
    EXPECT_EQ(Got, c.Second);
    EXPECT_EQ(ErrorsWith("Unhandled exception in an event handler: boom"), c.Errors);
    EXPECT_EQ(Logs.Count(LogLevel::Error), c.Errors);
}

INSTANTIATE_TEST_SUITE_P(Reentrancy, ThrowingHandler, ::testing::ValuesIn(ThrowerCases),
                         [](const auto& c) { return std::string(c.param.Name); });

// ---------------------------------------------------------------------------------------------------------
// Outside a firing

TEST_F(FailingHandlers, AHandlerThrowingOnTheCurrentValueIsLoggedAndStaysSubscribed)
{
    Value = 4;
    // The handler runs with 4 inside Subscribe. The exception must not escape from there, or s
    // would never receive its subscription.
    Subscription s = Value.Subscribe([this](int v) {
        Got.push_back(std::to_string(v));
        if (v == 4)
            throw std::runtime_error("boom");
    });
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(ErrorsWith("Unhandled exception in an observable value's handler: boom"), 1u);
    Value = 5;
    EXPECT_EQ(Got, (Calls{"4", "5"}));
}

TEST_F(FailingHandlers, ATimerDueAtOnceThatThrowsIsLoggedAndKeepsItsSchedule)
{
    // Tick 0 is due at once and throws inside Subscribe; tick 1 follows after 0.5 s, which is 30
    // frames, and throws too, hence two errors.
    Subscription s = Timers::Timer(0, 0.5).Subscribe([this](std::int64_t i) {
        Got.push_back(std::to_string(i));
        throw std::runtime_error("boom");
    });
    Frames(30);
    EXPECT_EQ(Got, (Calls{"0", "1"}));
    EXPECT_EQ(ErrorsWith("Unhandled exception in a timer handler: boom"), 2u);
}

TEST_F(FailingHandlers, ADisposalCallbackThatThrowsIsLoggedAndTheBagDisposesTheRest)
{
    SubscriptionBag bag;
    bag.Add(Subscription::FromCallback([this] {
        Got.push_back("first");
        throw std::runtime_error("boom");
    }));
    // Added after the throwing callback, so it runs only if the clear goes on past the exception.
    bag.Add(Subscription::FromCallback([this] { Got.push_back("second"); }));
    bag.Clear();
    EXPECT_EQ(Got, (Calls{"first", "second"}));
    EXPECT_EQ(ErrorsWith("Unhandled exception in a disposal callback: boom"), 1u);
}

TEST_F(FailingHandlers, AnExceptionOfUnknownTypeIsNamedAsSuch)
{
    // An int carries no what() text, so the expected entry ends after the handler's role with no
    // message.
    Subscription s = Channel.Subscribe([] { throw 42; });
    Channel.Fire(1);
    EXPECT_EQ(ErrorsWith("Unhandled exception of unknown type in an event handler."), 1u);
}
