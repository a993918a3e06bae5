/*
 * Checks how a singleton behaviour is found or created, how it outlives scene loads, what happens
 * once it is destroyed, and how the logging bases build their message prefixes. Counter counts its
 * creations in a static field that the fixture resets, so a test can tell a reused instance from a
 * new one. Destruction is followed by a frame before the results are checked, and recorded log
 * entries serve as evidence for warnings, texts and contexts.
 */
#include "framework/base/MBWithLog.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"
#include "framework/core/utilities/Singleton.h"
#include "tests/support/EngineTestSupport.h"

using namespace Engine;

namespace Vantor::Core::ManagersCore {
// Stands in for the manager registry: a singleton that logs through the class-prefix base.
class LoggingRegistry : public Utilities::Singleton<LoggingRegistry>
{
};
// Lives in a nested namespace so that the expected prefix "[PrefixProbe]" proves the qualification
// is dropped.
class PrefixProbe : public Utilities::MBWithLog
{
};
} // namespace Vantor::Core::ManagersCore

namespace SingletonTests {
class Counter : public Vantor::Utilities::Singleton<Counter>
{
public:
    // Static, so it keeps its value between tests unless the fixture sets it back to zero.
    static inline int Created = 0;
    void OnCreate() override { ++Created; }
};
} // namespace SingletonTests
using SingletonTests::Counter;

namespace {

class ESProbe : public Vantor::Utilities::MBSystemWithLog
{
};

class SingletonTest : public EngineTest::EngineTestBase
{
protected:
    SingletonTest() { Counter::Created = 0; }
};

} // namespace

TEST_F(SingletonTest, FirstInstanceCreatesOnePersistentObjectNamedAfterTheClass)
{
    Counter* a = Counter::Instance();
    Counter* b = Counter::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counter::Created, 1);
    EXPECT_EQ(a->GetSceneObject().Name(), "Counter");
    World().ReplaceActiveScene("Other");
    EXPECT_EQ(Counter::Instance(), a) << "it survives a scene load";
}

TEST_F(SingletonTest, AnInstancePlacedInTheSceneIsFoundAndNotMadePersistent)
{
    // Placed before the first Instance call, so the search finds it; an object count of 1 confirms
    // that no second holder was created.
    auto& placed = World().CreateObject("placed").AddBehaviour<Counter>();
    EXPECT_EQ(Counter::Instance(), &placed);
    EXPECT_EQ(World().Objects().size(), 1u);
    EXPECT_FALSE(placed.GetSceneObject().GetScene().IsPersistent());
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedEveryCallWarnsAndReturnsNull)
{
    Counter* c = Counter::Instance();
    World().Destroy(c->GetSceneObject());
    Frames(1);
    EXPECT_EQ(Counter::Instance(), nullptr);
    EXPECT_EQ(Counter::Instance(), nullptr);
    // Two calls give two warnings, so the message is repeated and not limited to the first call.
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(
        Logs.Contains("[Singleton] Instance 'SingletonTests::Counter' already destroyed. Returning null."));
    EXPECT_EQ(Counter::Created, 1) << "no replacement is made";
}

TEST_F(SingletonTest, ANewApplicationRunStartsAfresh)
{
    World().Destroy(Counter::Instance()->GetSceneObject());
    Frames(1);
    // The old application has to go first: make_unique alone would build the new one while the old
    // one was still alive, since the assignment releases the old one last. The new run must not
    // remember that the earlier instance was destroyed.
    App.reset();
    App = std::make_unique<Application>(MakeDef());
    EXPECT_NE(Counter::Instance(), nullptr);
}

TEST_F(SingletonTest, DontDestroyOnSceneLoadKeepsItsObject)
{
    auto& o = World().CreateObject("kept");
    o.AddBehaviour<Vantor::Utilities::DontDestroyOnSceneLoad>();
    World().ReplaceActiveScene("Next");
    // An assertion that stops the test, because front() on an empty list would be undefined.
    ASSERT_EQ(World().Objects().size(), 1u);
    EXPECT_EQ(World().Objects().front(), &o);
}

TEST_F(SingletonTest, LogPrefixesUseTheSimpleClassNameAndTheEntityName)
{
    auto& registry = *Vantor::Core::ManagersCore::LoggingRegistry::Instance();
    (void)registry;
    auto& probe = World().CreateObject("probe").AddBehaviour<Vantor::Core::ManagersCore::PrefixProbe>();
    EXPECT_EQ(probe.GetPrefix(), "<b>[PrefixProbe]:</b> ");
    probe.Log("hello");
    probe.LogError(nullptr);
    probe.LogWarning(42);
    // Guards the indexing below, and also shows that creating the registry singleton above logged
    // nothing.
    ASSERT_EQ(Logs.Entries.size(), 3u);
    EXPECT_EQ(Logs.Entries[0].Text, "<b>[PrefixProbe]:</b> hello");
    EXPECT_EQ(Logs.Entries[0].Context.Get(), &probe.GetSceneObject());
    EXPECT_EQ(Logs.Entries[1].Text, "<b>[PrefixProbe]:</b> ") << "a null message gives the bare prefix";
    EXPECT_EQ(Logs.Entries[1].Level, LogLevel::Error);
    EXPECT_EQ(Logs.Entries[2].Text, "<b>[PrefixProbe]:</b> 42");

    auto& system = World().CreateObject("systems").AddBehaviour<ESProbe>();
    auto& coil = World().CreateObject("Coil").AddBehaviour<Vantor::Core::ManagersCore::PrefixProbe>();
    // The system logs on behalf of a component: the prefix joins the system's class with the name
    // of the component's object, and the context is that object, not the system's.
    system.ELog("step", coil);
    EXPECT_EQ(Logs.Entries.back().Text, "<b>[ESProbe, Coil]:</b> step");
    EXPECT_EQ(Logs.Entries.back().Context.Get(), &coil.GetSceneObject());
}
