// The manager registry: catalogue, asynchronous start-up, resolution with time-outs, abort and re-enabling.
#include "engine/async/Awaitables.h"
#include "framework/core/managers/Manager.h"
#include "tests/support/EngineTestSupport.h"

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
        AbortRegistration();
        co_return;
    }
};

/// Hides two engine reactions with methods of other shapes: reported at construction.
class MHides : public Manager<MHides>
{
public:
    void OnEnable(int) {}
    void OnDestroy(bool) {}
};

} // namespace RegistryTests

using namespace RegistryTests;

namespace {

class ManagerRegistry : public EngineTest::EngineTestBase
{
protected:
    template <class T>
    T& Place()
    {
        return World().CreateObject("managers").AddBehaviour<T>();
    }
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
    EXPECT_EQ(Managers::Resolve<MQuick>(), &quick);
    ASSERT_EQ(ManagersContainer::Instance()->CatalogedManagerTypes().size(), 1u);
}

TEST_F(ManagerRegistry, AnAbortedManagerTimesOutEveryWaiterAfterThirtySeconds)
{
    Place<MGivesUp>();
    auto first = Await<MGivesUp>();
    auto second = Await<MGivesUp>();
    App->RunUntil([&] { return first.IsCompleted(); }, 60.0);
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 30.0, 0.05);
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
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 30.0, 0.05) << "30 s for the one that never registers";
}

TEST_F(ManagerRegistry, DisablingAndReEnablingReinitialisesAndRegistersAgain)
{
    auto& slow = Place<MSlow>();
    Frames(61);
    int bagDisposed = 0;
    slow.LifetimeDisposables.Add(Subscription::FromCallback([&] { ++bagDisposed; }));

    slow.SetEnabled(false);
    EXPECT_EQ(Managers::Resolve<MSlow>(), nullptr);
    EXPECT_EQ(bagDisposed, 1);
    EXPECT_EQ(slow.Disabled, 1);

    auto waiting = Await<MSlow>(); // waits for the re-registration, not the stale one
    Frames(5);
    EXPECT_FALSE(waiting.IsCompleted());
    slow.SetEnabled(true);
    Frames(60);
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), &slow);
}

TEST_F(ManagerRegistry, DuplicatesAreRefusedFromCatalogueAndRegistry)
{
    auto& first = Place<MQuick>();
    Place<MQuick>();
    EXPECT_TRUE(Logs.Contains("[ManagersContainer]: Couldn't add RegistryTests::MQuick manager to catalog "
                              "Another instance of this manager is already added."));
    EXPECT_TRUE(
        Logs.Contains("[ManagersContainer]: Couldn't register manager RegistryTests::MQuick -> managers! "
                      "Another instance of this manager is already registered."));
    EXPECT_EQ(Managers::Resolve<MQuick>(), &first);
}

TEST_F(ManagerRegistry, ForceRegistrationTwiceSaysAlreadyRegistered)
{
    auto& slow = Place<MSlow>();
    slow.ForceRegistration();
    EXPECT_EQ(Managers::Resolve<MSlow>(), &slow);
    slow.ForceRegistration();
    EXPECT_TRUE(Logs.Contains("[Manager]: Manager RegistryTests::MSlow is already registered."));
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
    EXPECT_EQ(Logs.Count(LogLevel::Error), 2u);
    EXPECT_NE(Managers::Resolve<MHides>(), nullptr) << "the check only reports";
}
