/*
 * Runs operations in two ways, through the static Operations calls that look them up by class and
 * directly on the behaviours, and checks what happens to their results, errors and arguments. Most
 * of the small operation classes append to the shared list g_runs, so a test can compare which
 * bodies ran and in what order. A body starts as soon as it is called and runs up to its first
 * wait, so entries can be checked before a frame has passed. Tests that look operations up
 * successfully call PlaceOperations first.
 */
#include "engine/async/Awaitables.h"
#include "framework/core/operations/Operations.h"
#include "tests/support/EngineTestSupport.h"

#include <memory>
#include <stdexcept>
#include <string>

using namespace Engine;
using namespace Vantor::Core::OperationsCore;

namespace OperationsTests {

// Outlives a single test, so the fixture constructor empties it; entries left by an earlier test
// would break the exact comparisons.
std::vector<std::string> g_runs;

class Preload : public OperationBase<>
{
public:
    AsyncTask<> Run() override
    {
        g_runs.push_back("preload");
        // Splits the run in two: "preload" is recorded before the caller gets its task,
        // "preload-done" only once the delay has passed.
        co_await Engine::Delay(0.5);
        g_runs.push_back("preload-done");
    }
};
// Derives from another placed operation, so a lookup that accepted subclasses could confuse the
// two; the different entries show which one ran.
class SpecialPreload : public Preload
{
public:
    AsyncTask<> Run() override
    {
        g_runs.push_back("special");
        co_return;
    }
};
class Fails : public OperationBase<>
{
public:
    AsyncTask<> Run() override
    {
        // Waiting a frame first means the throw comes after the caller already holds the task, so
        // the error has to travel through the task.
        co_await Engine::NextFrame();
        throw std::runtime_error("operation failed");
    }
};
class Typed : public OperationBase<int>
{
public:
    using OperationBase<int>::Run;
    // An override hides the other Run overloads of the base; the using-declaration keeps them
    // callable, which the call with std::any below depends on.
    AsyncTask<> Run(int args) override
    {
        g_runs.push_back("typed " + std::to_string(args));
        co_return;
    }
};
class NeverPlaced : public OperationBase<>
{
};

struct LevelArgs
{
    virtual ~LevelArgs() = default;
    // Shows which dynamic type arrived: "bonus" through a pointer to a BonusLevelArgs, "level" if
    // the object had been sliced to its base.
    virtual std::string Describe() const { return "level"; }
    int Level = 1;
};
struct BonusLevelArgs : LevelArgs
{
    std::string Describe() const override { return "bonus"; }
};
/// Typed on a base class, by value, by pointer and by shared pointer.
class ByValue : public OperationBase<LevelArgs>
{
public:
    using OperationBase<LevelArgs>::Run;
    // Passing by value slices a derived argument, so this records Level, which the base part
    // carries, and not Describe.
    AsyncTask<> Run(LevelArgs args) override
    {
        g_runs.push_back("value " + std::to_string(args.Level));
        co_return;
    }
};
class ByPointer : public OperationBase<const LevelArgs*>
{
public:
    using OperationBase<const LevelArgs*>::Run;
    // The pointer is not owned; it is read before the first suspension, while the caller's object
    // still exists.
    AsyncTask<> Run(const LevelArgs* args) override
    {
        g_runs.push_back("pointer " + args->Describe());
        co_return;
    }
};
class ByShared : public OperationBase<std::shared_ptr<LevelArgs>>
{
public:
    using OperationBase<std::shared_ptr<LevelArgs>>::Run;
    AsyncTask<> Run(std::shared_ptr<LevelArgs> args) override
    {
        g_runs.push_back("shared " + args->Describe());
        co_return;
    }
};

} // namespace OperationsTests

using namespace OperationsTests;

namespace {
class OperationsTest : public EngineTest::EngineTestBase
{
protected:
    OperationsTest() { g_runs.clear(); }
    void PlaceOperations()
    {
        auto& o = World().CreateObject("operations");
        World().BeginBuild();
        o.AddBehaviour<Preload>();
        o.AddBehaviour<SpecialPreload>();
        o.AddBehaviour<Fails>();
        o.AddBehaviour<Typed>();
        o.AddBehaviour<Operations>();
        World().EndBuild({&o});
    }
};

// The test body is not a coroutine and cannot await, so this wrapper awaits for it and turns the
// exception into a string result.
AsyncTask<std::string> RunCatching()
{
    try
    {
        co_await Operations::Run<Fails>();
        co_return "no error";
    } catch (const std::exception& e)
    {
        co_return e.what();
    }
}
} // namespace

TEST_F(OperationsTest, RunsByClassAndCompletesWhenTheOperationDoes)
{
    PlaceOperations();
    auto task = Operations::Run<Preload>();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"preload"}));
    App->RunUntil([&] { return task.IsCompleted(); }, 5.0);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"preload", "preload-done"}));
    auto special = Operations::Run<SpecialPreload>();
    // No frames are run here: the body never suspends, so its task is already finished on return.
    EXPECT_TRUE(special.IsCompleted()) << "a subclass is registered under its own class";
    EXPECT_EQ(g_runs.back(), "special");
}

TEST_F(OperationsTest, AnUnregisteredClassLogsAndCompletes)
{
    // PlaceOperations is not called, so nothing is registered; the caller still gets a finished
    // task and would not wait forever.
    auto before = Operations::Run<NeverPlaced>();
    EXPECT_TRUE(before.IsCompleted());
    EXPECT_TRUE(Logs.Contains("[Operations]: OperationsTests::NeverPlaced operation is not registered"));
}

TEST_F(OperationsTest, ErrorsReachTheAwaiter)
{
    PlaceOperations();
    auto task = RunCatching();
    Frames(2);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "operation failed");
}

TEST_F(OperationsTest, ATypedOperationTakesAnArgumentOfADerivedType)
{
    BonusLevelArgs bonus;
    bonus.Level = 4;
    SceneObject& ops = World().CreateObject("ops");
    auto& byValue = ops.AddBehaviour<ByValue>();
    auto& byPointer = ops.AddBehaviour<ByPointer>();
    auto& byShared = ops.AddBehaviour<ByShared>();
    auto a = byValue.Run(bonus);
    auto b = byPointer.Run(&bonus);
    auto c = byShared.Run(std::make_shared<BonusLevelArgs>());
    auto d = byPointer.Run(static_cast<const LevelArgs*>(&bonus)); // the exact type, as before
    EXPECT_EQ(g_runs,
              (std::vector<std::string>{"value 4", "pointer bonus", "shared bonus", "pointer bonus"}));
    EXPECT_TRUE(a.IsCompleted() && b.IsCompleted() && c.IsCompleted() && d.IsCompleted());
    // The log stays free of this text only if no call had its argument rejected for being of a
    // derived type.
    EXPECT_FALSE(Logs.Contains("incorrect arguments"));
}

TEST_F(OperationsTest, ATypedOperationNeedsItsArgument)
{
    PlaceOperations();
    auto* typed = static_cast<Typed*>(Operations::Find(typeid(Typed)));
    ASSERT_NE(typed, nullptr);
    // The any holds exactly an int, the argument type of Typed, so it is unpacked and the body
    // records "typed 7".
    auto direct = typed->Run(std::any(7));
    EXPECT_EQ(g_runs, (std::vector<std::string>{"typed 7"}));
    auto byClass = Operations::Run<Typed>();
    EXPECT_TRUE(byClass.IsCompleted());
    EXPECT_TRUE(
        Logs.Contains("[Operations]: operation OperationsTests::Typed called with incorrect arguments"));
    // Still the single entry from the direct call: the run without an argument completed without
    // entering the body.
    EXPECT_EQ(g_runs.size(), 1u);
}
