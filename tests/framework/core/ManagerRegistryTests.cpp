// The manager registry: catalogue, asynchronous start-up, resolution with time-outs, abort and re-enabling.
#include "engine/async/Awaitables.h"
#include "framework/core/managers/Manager.h"
#include "tests/support/EngineTestSupport.h"

#include <optional>
#include <string>

using namespace Engine;
using namespace Vantor::Core::ManagersCore;

namespace RegistryTests {

/// Finishes its start-up after `Delay` seconds of game time.
class MSlow : public Manager<MSlow>
{
public:
    double StartupDelay = 1.0;
    int Disabled = 0;

protected:
    // The delay is read when the start-up runs, so a new StartupDelay affects a later enabling,
    // not a wait already under way.
    AsyncTask<> ManagerInitialization() override { co_await Engine::Delay(StartupDelay); }
    void OnManagerDisable() override { ++Disabled; }
};

class MQuick : public Manager<MQuick>
{
};

class MGivesUp : public Manager<MGivesUp>
{
protected:
    AsyncTask<> ManagerInitialization() override
    {
        LogError("Initialization failed!");
        // Finishing the initialization normally leads to registration, so the abort has to come
        // before the coroutine ends.
        AbortRegistration();
        // With nothing to await, this statement is what makes the function a coroutine.
        co_return;
    }
};

/// Registers under its base class while catalogued under its own: a quick and a slow pair.
class MQuickBase : public Manager<MQuickBase>
{
};
class MQuickDerived final : public MQuickBase
{
};
class MSlowBase : public Manager<MSlowBase>
{
protected:
    AsyncTask<> ManagerInitialization() override { co_await Engine::Delay(1.0); }
};
class MSlowDerived final : public MSlowBase
{
};

/// Hides two engine reactions with methods of other shapes: reported at construction.
class MHides : public Manager<MHides>
{
public:
    // The different parameter lists make these new methods rather than overrides, so the compiler
    // accepts them and the check at construction has to find them by name.
    void OnEnable(int) {}
    void OnDestroy(bool) {}
};

} // namespace RegistryTests

using namespace RegistryTests;

namespace {

class ManagerRegistry : public EngineTest::EngineTestBase
{
protected:
    // Each call makes a new object, so placing the same class twice gives two separate instances,
    // both on objects named "managers".
    template <class T>
    T& Place()
    {
        return World().CreateObject("managers").AddBehaviour<T>();
    }
    // Wraps the resolution in a task that the test can hold and poll between frames. The result is
    // null when the wait times out.
    template <class T>
    static AsyncTask<T*> Await()
    {
        co_return co_await Managers::ResolveAsync<T>();
    }
};

} // namespace

TEST_F(ManagerRegistry, ResolvableOnlyOnceStartUpHasFinished)
{
    auto& slow = Place<MSlow>();
    EXPECT_EQ(Managers::Resolve<MSlow>(), nullptr);
    auto waiting = Await<MSlow>();
    // Start-up takes 1 s, or 60 frames. After 59 the waiter must still be pending, and the next
    // frame completes it.
    Frames(59);
    EXPECT_FALSE(waiting.IsCompleted());
    Frames(1);
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), &slow);
    EXPECT_EQ(Managers::Resolve<MSlow>(), &slow);
    auto late = Await<MSlow>();
    EXPECT_TRUE(late.IsCompleted()) << "a registered manager resolves at once";
}

TEST_F(ManagerRegistry, AQuickManagerRegistersInsideItsEnabling)
{
    auto& quick = Place<MQuick>();
    // MQuick keeps the default initialization, which does not suspend, so no frame has to pass
    // before it resolves.
    EXPECT_EQ(Managers::Resolve<MQuick>(), &quick);
    ASSERT_EQ(ManagersContainer::Instance()->CatalogedManagerTypes().size(), 1u);
}

TEST_F(ManagerRegistry, AnAbortedManagerTimesOutEveryWaiterAfterThirtySeconds)
{
    Place<MGivesUp>();
    auto first = Await<MGivesUp>();
    auto second = Await<MGivesUp>();
    // The limit of 60 s lies well past the 30 s time-out, so a waiter that never finishes fails
    // the checks below instead of running on.
    App->RunUntil([&] { return first.IsCompleted(); }, 60.0);
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 30.0, 0.05);
    // Both waits began before any frame ran, so they time out together.
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(first.Result(), nullptr);
    EXPECT_EQ(second.Result(), nullptr);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 3u) << "the manager's own error and one time-out per waiter";
    EXPECT_TRUE(
        Logs.Contains("[ManagersContainer]: Awaiting for RegistryTests::MGivesUp Manager timed out!"));
}

TEST_F(ManagerRegistry, AllManagersRegistrationWaitsForEachInCatalogueOrder)
{
    Place<MGivesUp>();
    Place<MSlow>();
    auto all = Managers::AllManagersRegistration();
    App->RunUntil([&] { return all.IsCompleted(); }, 100.0);
    EXPECT_TRUE(all.IsCompleted());
    // MSlow registers after 1 s, during the wait for MGivesUp, so its own turn adds nothing: the
    // total is 30 s, not 31.
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 30.0, 0.05) << "30 s for the one that never registers";
}

TEST_F(ManagerRegistry, DisablingAndReEnablingReinitialisesAndRegistersAgain)
{
    auto& slow = Place<MSlow>();
    // One frame more than the 60 of the start-up, so the manager is registered before it is
    // disabled.
    Frames(61);
    int bagDisposed = 0;
    slow.LifetimeDisposables.Add(Subscription::FromCallback([&] { ++bagDisposed; }));

    // Disabling takes effect within this call: the manager is unregistered, its lifetime bag
    // disposed and its disable hook run, with no frame in between.
    slow.SetEnabled(false);
    EXPECT_EQ(Managers::Resolve<MSlow>(), nullptr);
    EXPECT_EQ(bagDisposed, 1);
    EXPECT_EQ(slow.Disabled, 1);

    auto waiting = Await<MSlow>(); // waits for the re-registration, not the stale one
    Frames(5);
    EXPECT_FALSE(waiting.IsCompleted());
    slow.SetEnabled(true);
    // Re-enabling starts the whole delay afresh, so the waiter needs another 60 frames.
    Frames(60);
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), &slow);
}

namespace {

/// A start-up of one second (60 frames) interrupted by a disabling and, maybe, a re-enabling.
struct StartUpInterruption
{
    // Also used as the test name's suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    // Frames are counted from the placing of the manager, whose start-up would end at frame 60 if
    // left alone.
    int DisableAtFrame;
    int ReEnableAtFrame;        // -1: stays disabled
    int FirstResolvableAtFrame; // -1: never
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it, failures would print the parameter as raw bytes.
void PrintTo(const StartUpInterruption& c, std::ostream* os)
{
    *os << c.Name;
}

class InterruptedStartUp : public ManagerRegistry, public ::testing::WithParamInterface<StartUpInterruption>
{
};

} // namespace

TEST_P(InterruptedStartUp, OnlyTheStartUpOfTheCurrentEnablingRegisters)
{
    const StartUpInterruption& c = GetParam();
    auto& slow = Place<MSlow>();
    // Left empty for the case that never registers, as there is no result to wait for.
    std::optional<AsyncTask<MSlow*>> waiting;
    if (c.FirstResolvableAtFrame >= 0)
        waiting = Await<MSlow>();
    int firstResolvable = -1;
    for (int frame = 0; frame <= 200; ++frame)
    {
        // Disabling comes before enabling, so a case with the same frame for both does the two in
        // one pass with no time between them.
        if (frame == c.DisableAtFrame)
            slow.SetEnabled(false);
        if (frame == c.ReEnableAtFrame)
            slow.SetEnabled(true);
        // Checked before the frame advances, so the recorded number is the count of frames that
        // have already run.
        const bool resolvable = Managers::Resolve<MSlow>() == &slow;
        if (firstResolvable < 0 && resolvable)
            firstResolvable = frame;
        // Once registered, the manager must remain so for the rest of the loop, which would expose
        // an abandoned start-up disturbing the current one.
        if (firstResolvable >= 0)
        {
            EXPECT_TRUE(resolvable) << "unregistered again at frame " << frame;
        }
        Frames(1);
    }
    EXPECT_EQ(firstResolvable, c.FirstResolvableAtFrame);
    EXPECT_EQ(slow.Disabled, 1);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u) << "no duplicate of the same instance";
    if (waiting)
    {
        ASSERT_TRUE(waiting->IsCompleted());
        EXPECT_EQ(waiting->Result(), &slow);
    }
}

// Each re-enabled case expects registration 60 frames after the re-enabling: 30 + 60 = 90, 40 + 60
// = 100 and 70 + 60 = 130. If the first start-up still counted, the third case would resolve at
// frame 60.
INSTANTIATE_TEST_SUITE_P(
    ManagerRegistry, InterruptedStartUp,
    ::testing::Values(StartUpInterruption{"StaysDisabled", 30, -1, -1},
                      StartUpInterruption{"ReEnabledInTheSameFrame", 30, 30, 90},
                      StartUpInterruption{"ReEnabledBeforeTheFirstStartUpEnds", 30, 40, 100},
                      StartUpInterruption{"ReEnabledAfterTheFirstStartUpEnded", 30, 70, 130}),
    [](const ::testing::TestParamInfo<StartUpInterruption>& c) { return std::string(c.param.Name); });

TEST_F(ManagerRegistry, AManagerDestroyedDuringItsStartUpIsForgotten)
{
    auto& slow = Place<MSlow>();
    // Half of the 60-frame start-up, so the object is destroyed while the coroutine is still
    // waiting.
    Frames(30);
    World().Destroy(slow.GetSceneObject());
    Frames(60); // past the end its start-up would have had: the engine abandons it with its owner
    EXPECT_EQ(Managers::Resolve<MSlow>(), nullptr);
    EXPECT_TRUE(ManagersContainer::Instance()->CatalogedManagerTypes().empty());
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(ManagerRegistry, ACataloguedSubclassIsFoundByItsRunTimeClass)
{
    auto& derived = Place<MQuickDerived>();
    Place<MQuick>(); // a later registration: the subclass is no longer the newest one
    auto all = Managers::AllManagersRegistration();
    // The instance registers as MQuickBase, yet asking for either class must give the same object.
    auto byRunTimeClass = Await<MQuickDerived>();
    auto byBaseClass = Await<MQuickBase>();
    Frames(1);
    EXPECT_TRUE(all.IsCompleted()) << "no 30-second wait for a manager that is registered";
    ASSERT_TRUE(byRunTimeClass.IsCompleted());
    ASSERT_TRUE(byBaseClass.IsCompleted());
    EXPECT_EQ(byRunTimeClass.Result(), &derived);
    EXPECT_EQ(byBaseClass.Result(), &derived);
    EXPECT_EQ(Managers::Resolve<MQuickDerived>(), &derived);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(ManagerRegistry, WaitsForASubclassEndWhenItsStartUpEnds)
{
    auto& derived = Place<MSlowDerived>();
    auto all = Managers::AllManagersRegistration();
    auto byRunTimeClass = Await<MSlowDerived>();
    // The same boundary as for a directly registered manager: pending at 59 frames, complete at
    // 60, for the subclass and for the wait on all managers.
    Frames(59);
    EXPECT_FALSE(byRunTimeClass.IsCompleted());
    Frames(1);
    EXPECT_TRUE(all.IsCompleted());
    ASSERT_TRUE(byRunTimeClass.IsCompleted());
    EXPECT_EQ(byRunTimeClass.Result(), &derived);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(ManagerRegistry, DuplicatesAreRefusedFromCatalogueAndRegistry)
{
    auto& first = Place<MQuick>();
    // The second instance is turned away twice, once by the catalogue and once by the registry,
    // and each refusal logs its own message. The first instance stays the one resolved.
    Place<MQuick>();
    EXPECT_TRUE(Logs.Contains("[ManagersContainer]: Couldn't add RegistryTests::MQuick manager to catalog "
                              "Another instance of this manager is already added."));
    // The name after the arrow is that of the object made by Place.
    EXPECT_TRUE(
        Logs.Contains("[ManagersContainer]: Couldn't register manager RegistryTests::MQuick -> managers! "
                      "Another instance of this manager is already registered."));
    EXPECT_EQ(Managers::Resolve<MQuick>(), &first);
}

TEST_F(ManagerRegistry, ForceRegistrationTwiceSaysAlreadyRegistered)
{
    auto& slow = Place<MSlow>();
    // Registers at once, without waiting for the start-up, which goes on running in the
    // background.
    slow.ForceRegistration();
    EXPECT_EQ(Managers::Resolve<MSlow>(), &slow);
    slow.ForceRegistration();
    EXPECT_TRUE(Logs.Contains("[Manager]: Manager RegistryTests::MSlow is already registered."));
    // Runs past frame 60, where the start-up ends and finds the manager already registered.
    Frames(61);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u) << "the end of start-up does not register a second time";
}

TEST_F(ManagerRegistry, MethodsHidingReactionsAreReportedAtConstruction)
{
    Place<MHides>();
    EXPECT_TRUE(Logs.Contains(
        "[Manager]: Prohibited method declared! Manager = RegistryTests::MHides; methodName = OnEnable"));
    EXPECT_TRUE(Logs.Contains(
        "[Manager]: Prohibited method declared! Manager = RegistryTests::MHides; methodName = OnDestroy"));
    // One error for each hiding method, and none for anything else.
    EXPECT_EQ(Logs.Count(LogLevel::Error), 2u);
    EXPECT_NE(Managers::Resolve<MHides>(), nullptr) << "the check only reports";
}
