// Coroutines and their callbacks that throw: an error nobody awaits is logged once, with the coroutine's
// object as context, and everything else runs on; an error somebody awaits reaches them and is not logged.
#include "engine/async/AsyncTask.h"
#include "engine/async/Awaitables.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Behaviour.h"
#include "tests/support/EngineTestSupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;
using Trace = std::vector<std::string>;

namespace {

// Runs routines and tasks that throw at a chosen point and checks both the order in which
// everything advanced and the error entries in the log. Walker's routines write to this shared
// trace, which the fixture clears before each test. A table pairs each way of starting a routine
// with its expected trace and log text, while a second routine runs alongside so that a failure
// halting the others would show. The later tests do the same for callbacks that throw: conditions
// of waits and callbacks of cancellation.
Trace g_trace;

/// A behaviour whose member routines are bound to it (the log names it as their context).
class Walker : public Behaviour
{
public:
    /// Notes each advance; throws at advance `failAt`.
    FrameRoutine Walk(std::string name, int failAt)
    {
        // There is no end condition: the routine runs until it throws or is stopped. A `failAt` of
        // -1 never matches, so such a routine never fails.
        for (int i = 0;; ++i)
        {
            // Noted before the throw, so the failing advance shows in the trace too: with `failAt`
            // 1 it reads r0, r1.
            g_trace.push_back(name + std::to_string(i));
            if (i == failAt)
                throw std::runtime_error(name + " failed");
            co_await NextFrame();
        }
    }

    /// Waits for Walk(name, failAt) to end, catching its error or not.
    FrameRoutine Await(std::string name, int failAt, bool catches)
    {
        try
        {
            // Walk makes its first advance inside this expression. With `failAt` 0 the error is
            // therefore caught here before the call that started Await returns.
            co_await Walk(name, failAt);
        } catch (const std::exception& e)
        {
            // Rethrowing leaves this routine with an error nobody awaits, and the test expects one
            // log entry for the pair, not one for each.
            if (!catches)
                throw;
            g_trace.push_back(std::string("caught ") + e.what());
        }
    }

    AsyncTask<> FailLater()
    {
        co_await NextFrame();
        throw std::runtime_error("task failed");
    }
};

class FailingCoroutine : public EngineTest::EngineTestBase
{
protected:
    FailingCoroutine()
    {
        g_trace.clear();
        Owner = &World().CreateObject("o").AddBehaviour<Walker>();
    }

    // The pointers refer to elements of Logs.Entries, so call this again after anything more may
    // have been logged.
    std::vector<const EngineTest::LogRecorder::Entry*> Errors() const
    {
        std::vector<const EngineTest::LogRecorder::Entry*> out;
        for (const auto& e : Logs.Entries)
            if (e.Level == LogLevel::Error)
                out.push_back(&e);
        return out;
    }
    // Builds the middle of the expected log text. It asks the behaviour for its type name, so only
    // the object's name 'o' is tied to the constructor above.
    std::string About() const { return " of " + Owner->TypeName() + " on 'o': "; }

    Walker* Owner = nullptr;
    SubscriptionBag Bag;
};

struct RoutineCase
{
    const char* Name;
    // Gets the fixture's bag so that a case can choose between keeping its routine there and
    // detaching it.
    std::function<void(Walker&, SubscriptionBag&)> Start;
    Trace Expected;       ///< after three frames
    const char* Reported; ///< the one error entry's text after "Unhandled exception in a frame routine",
                          ///< or nullptr when nothing may be logged
};

// The case's routine starts before "other", so its entry comes first in each frame while it lives.
// "other" writes other0 when started and one entry in each of the three frames, so every row ends
// with other3, wherever "r" fails.
const RoutineCase RoutineCases[] = {
    {"ThrowsInItsFirstAdvance",
     [](Walker& w, SubscriptionBag& bag) { w.Walk("r", 0).AddTo(bag); },
     {"r0", "other0", "other1", "other2", "other3"},
     "r failed"},
    {"ThrowsAfterAWait",
     [](Walker& w, SubscriptionBag& bag) { w.Walk("r", 1).AddTo(bag); },
     {"r0", "other0", "r1", "other1", "other2", "other3"},
     "r failed"},
    {"DetachedThrowsAfterAWait",
     [](Walker& w, SubscriptionBag&) { w.Walk("r", 1).Detach(); },
     {"r0", "other0", "r1", "other1", "other2", "other3"},
     "r failed"},
    {"AwaitedByARoutineThatCatches",
     [](Walker& w, SubscriptionBag& bag) { w.Await("r", 1, true).AddTo(bag); },
     {"r0", "other0", "r1", "caught r failed", "other1", "other2", "other3"},
     nullptr},
    {"ThrowsInItsFirstAdvanceAwaitedAtOnceByARoutineThatCatches",
     [](Walker& w, SubscriptionBag& bag) { w.Await("r", 0, true).AddTo(bag); },
     {"r0", "caught r failed", "other0", "other1", "other2", "other3"},
     nullptr},
    {"AwaitedByARoutineThatLetsItThrough",
     [](Walker& w, SubscriptionBag& bag) { w.Await("r", 1, false).AddTo(bag); },
     {"r0", "other0", "r1", "other1", "other2", "other3"},
     "r failed"},
};

class FailingRoutine : public FailingCoroutine, public ::testing::WithParamInterface<RoutineCase>
{
};

} // namespace

TEST_P(FailingRoutine, IsLoggedOnceWithItsBehaviourUnlessAnAwaiterTakesTheError)
{
    const RoutineCase& c = GetParam();
    c.Start(*Owner, Bag);
    Owner->Walk("other", -1).AddTo(Bag);
    Frames(3);
    EXPECT_EQ(g_trace, c.Expected) << "the other routine advances on every frame";

    const auto errors = Errors();
    if (!c.Reported)
    {
        EXPECT_TRUE(errors.empty());
        return;
    }
    ASSERT_EQ(errors.size(), 1u) << "logged by the end of the frame it failed in";
    EXPECT_EQ(errors[0]->Text, "Unhandled exception in a frame routine" + About() + c.Reported);
    // The entry must point to the behaviour itself, not just carry its name in the text.
    EXPECT_EQ(errors[0]->Context.Get(), Owner);
    // The failed routine may still have its entry in the bag; clearing it must not report the
    // error again.
    Bag.Clear();
    EXPECT_EQ(Errors().size(), 1u) << "stopping it later reports nothing more";
}

INSTANTIATE_TEST_SUITE_P(Routines, FailingRoutine, ::testing::ValuesIn(RoutineCases),
                         [](const auto& c) { return std::string(c.param.Name); });

TEST_F(FailingCoroutine, AForgottenTaskOfABehaviourNamesItWhenItsErrorIsLogged)
{
    // Nothing awaits this task, so its error ends in the log. FailLater is a member of the
    // behaviour, which is how the entry gets its context.
    Owner->FailLater().Forget();
    Frames(2);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->Text, "Unhandled exception in an asynchronous task" + About() + "task failed");
    EXPECT_EQ(errors[0]->Context.Get(), Owner);
}

// ---------------------------------------------------------------------------------------------------------
// Callbacks of waits

namespace {

// Turns either outcome into a string, so a test can tell a condition that was met from one that
// threw.
AsyncTask<std::string> WaitOn(std::function<bool()> condition)
{
    try
    {
        co_await WaitUntil(std::move(condition));
        co_return "met";
    } catch (const std::exception& e)
    {
        co_return std::string("caught ") + e.what();
    }
}

// Not a member of a behaviour, so the expected log text for its error names no object.
AsyncTask<> WaitUncaught(std::function<bool()> condition)
{
    co_await WaitUntil(std::move(condition));
}

/// False on its first check, then throws.
std::function<bool()> ThrowsOnSecondCheck()
{
    // The count lives in the closure, so each function made here starts from zero.
    return [checks = 0]() mutable {
        if (++checks > 1)
            throw std::runtime_error("condition failed");
        return false;
    };
}

AsyncTask<bool> WaitCanceled(CancellationToken token)
{
    try
    {
        co_await Delay(100.0, token);
    } catch (const OperationCanceled&)
    {
        co_return true;
    }
    co_return false;
}

} // namespace

TEST_F(FailingCoroutine, AConditionThatThrowsEndsItsWaitWithTheErrorAndTheOtherWaitsGoOn)
{
    auto failing = WaitOn(ThrowsOnSecondCheck());
    bool ready = false;
    auto other = WaitOn([&ready] { return ready; });
    // Set while both waits are parked, so the failing condition and the one that is met are
    // handled in the same frame.
    ready = true;
    // One frame is enough for the second check, since the first was made when the wait began.
    Frames(1);
    ASSERT_TRUE(failing.IsCompleted());
    EXPECT_EQ(failing.Result(), "caught condition failed") << "thrown from the co_await";
    ASSERT_TRUE(other.IsCompleted()) << "waits in the same pass still resume";
    EXPECT_EQ(other.Result(), "met");
    EXPECT_TRUE(Errors().empty());

    WaitUncaught(ThrowsOnSecondCheck()).Forget();
    Frames(2);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->Text, "Unhandled exception in an asynchronous task: condition failed");
}

TEST_F(FailingCoroutine, ACancellationCallbackThatThrowsIsLoggedAndCancellationGoesOn)
{
    CancellationSource source;
    Trace got;
    Subscription a = source.Token().Register([&got] { got.push_back("a"); });
    Subscription thrower = source.Token().Register([&got] {
        got.push_back("throws");
        throw std::runtime_error("boom");
    });
    // Registered last, after the callback that throws. If that error escaped from Cancel(), this
    // wait would stay parked.
    auto waiting = WaitCanceled(source.Token());
    source.Cancel();
    EXPECT_EQ(got, (Trace{"a", "throws"}));
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_TRUE(waiting.Result()) << "the wait registered after the failing callback is still canceled";

    // The token is already canceled, so Register runs the callback itself; its error is logged and
    // does not come out of this call.
    Subscription late = source.Token().Register([] { throw std::runtime_error("late boom"); });
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]->Text, "Unhandled exception in a cancellation callback: boom");
    EXPECT_EQ(errors[1]->Text, "Unhandled exception in a cancellation callback: late boom")
        << "a callback run at once, on a token already canceled";
}
