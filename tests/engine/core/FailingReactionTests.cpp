// A behaviour whose reaction or tick throws: each throw is logged once with the behaviour as context, and
// the whole lifecycle and every frame run exactly as they would have had it returned normally.
#include "engine/core/Behaviour.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/Ticks.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;
using Calls = std::vector<std::string>;

namespace {

// Runs a whole application life twice, once with no throw and once with one reaction of behaviour
// "t" throwing, and expects the same call record from both. Live builds the application, drives
// three frames and shuts it down, while the behaviours, the frame hooks and a tick subscriber all
// append to this one list, so its order is the order of calls across them. Live empties the list
// at the start and moves it into the returned Life at the end, so runs can follow one another. A
// separate test makes a first-scene hook throw during a scene load.
Calls g_calls;

/// Records each reaction as "<tag>:<reaction>" and, after recording it, throws in the one named `throwIn`.
class Reacting : public Behaviour
{
public:
    Reacting(std::string tag, std::string throwIn) : Tag(std::move(tag)), ThrowIn(std::move(throwIn)) {}
    std::string Tag;
    std::string ThrowIn;

protected:
    // Recording comes before the throw, so a failing call leaves the same entry as a normal one
    // and two runs can be compared directly. An empty ThrowIn matches no reaction and never
    // throws.
    void Note(const char* reaction)
    {
        g_calls.push_back(Tag + ":" + reaction);
        if (ThrowIn == reaction)
            throw std::runtime_error(Tag + " failed in " + reaction);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsTick() override { Note("physics"); }
    void OnTick() override { Note("tick"); }
    void OnLateTick() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationQuit() override { Note("quit"); }
};

struct ReactionCase
{
    const char* Reaction;   ///< as Reacting records it
    const char* EngineName; ///< as the log names it
};

// The first string of each row must equal what Reacting passes to Note: it is handed to Live as
// the reaction to throw in and used again to count the throws.
const ReactionCase ReactionCases[] = {
    {"create", "OnCreate"},       {"enable", "OnEnable"},   {"first", "OnFirstFrame"},
    {"physics", "OnPhysicsTick"}, {"tick", "OnTick"},       {"late", "OnLateTick"},
    {"disable", "OnDisable"},     {"destroy", "OnDestroy"}, {"quit", "OnApplicationQuit"},
};

struct LoggedError
{
    std::string Text;
    const Object* Context; ///< what the entry's context resolved to when it was logged
};

struct Life
{
    Calls Record;
    std::vector<LoggedError> Errors;
    // For comparing addresses only: the behaviour is destroyed with the application before Live
    // returns. Its type name is copied for the same reason.
    const Object* Thrower = nullptr;
    std::string ThrowerType;
};

/// The application's whole life with behaviours "a", "t" and "b" on object "o" (only "t" may throw) and
/// "d" on an object destroyed in the second frame; what happened, in order.
Life Live(const std::string& throwIn)
{
    g_calls.clear();
    Life run;
    EngineTest::LogRecorder quiet;
    // Registered before the application exists and removed after it is gone, so errors from
    // creation and shutdown are collected too. It holds a reference to the local run and must not
    // outlive this call.
    const int listener = Log::AddListener([&run](const LogEntry& e) {
        if (e.Level == LogLevel::Error)
            run.Errors.push_back({std::string(e.Text), e.Context.Get()});
    });
    {
        ApplicationDef def;
        def.AssetsRoot = "no-assets-for-this-test";
        Application app(def);
        app.Hooks().SimulatePhysics = [](float) { g_calls.push_back("simulate"); };
        app.Hooks().Render = [] { g_calls.push_back("render"); };
        SubscriptionBag bag;
        // The bag is declared after the application, so it is destroyed first and shutdown begins
        // without this subscriber.
        Ticks::EveryFrame().Subscribe([] { g_calls.push_back("every-frame"); }).AddTo(bag);

        World& world = app.GetWorld();
        SceneObject& o = world.CreateObject("o");
        o.AddBehaviour<Reacting>("a", "");
        // Placed between "a" and "b", so a throw that cut a pass short would show as missing "b"
        // entries.
        Reacting& t = o.AddBehaviour<Reacting>("t", throwIn);
        o.AddBehaviour<Reacting>("b", "");
        SceneObject& doomed = world.CreateObject("doomed");
        doomed.AddBehaviour<Reacting>("d", "");
        run.Thrower = &t;
        run.ThrowerType = t.TypeName();

        g_calls.push_back("frame 1");
        app.RunFrames(1);
        // Taken before Destroy, because the plain reference must not be used once the object is
        // gone. Destruction is deferred: "d" still ticks in frame 2 and gets its disable and
        // destroy after that frame's render.
        const Handle<SceneObject> doomedHandle = doomed.GetHandle();
        world.Destroy(doomed);
        g_calls.push_back("frame 2");
        app.RunFrames(1);
        g_calls.push_back(doomedHandle == nullptr ? "doomed is gone" : "doomed is still there");
        t.SetEnabled(false);
        t.SetEnabled(true);
        g_calls.push_back("frame 3");
        app.RunFrames(1);
        // Marks the end of the driven frames; the quit, disable and destroy entries after it come
        // from the application's destructor at the closing brace.
        g_calls.push_back("shut-down");
    }
    Log::RemoveListener(listener);
    run.Record = std::exchange(g_calls, {});
    return run;
}

using FailingReaction = ::testing::TestWithParam<ReactionCase>;

} // namespace

// Pins the normal record literally. The parameterised test only compares two runs with each other,
// so a step missing from both would go unnoticed there.
TEST(FailingReactionScenario, CoversEveryReactionAndEveryStepOfTheFrame)
{
    const Life normal = Live("");
    // clang-format off
    EXPECT_EQ(normal.Record, (Calls{
        "a:create", "a:enable", "t:create", "t:enable", "b:create", "b:enable", "d:create", "d:enable",
        "frame 1",
        "simulate",
        "a:first", "t:first", "b:first", "d:first",
        "a:tick", "t:tick", "b:tick", "d:tick", "every-frame",
        "a:late", "t:late", "b:late", "d:late",
        "render",
        "frame 2",
        "a:physics", "t:physics", "b:physics", "d:physics", "simulate",
        "a:tick", "t:tick", "b:tick", "d:tick", "every-frame",
        "a:late", "t:late", "b:late", "d:late",
        "render",
        "d:disable", "d:destroy",
        "doomed is gone",
        "t:disable", "t:enable",
        "frame 3", // re-enabled, "t" ticks after the others
        "a:physics", "b:physics", "t:physics", "simulate",
        "a:tick", "b:tick", "t:tick", "every-frame",
        "a:late", "b:late", "t:late",
        "render",
        "shut-down",
        "a:quit", "t:quit", "b:quit",
        "a:disable", "t:disable", "b:disable",
        "a:destroy", "t:destroy", "b:destroy"}));
    // clang-format on
    EXPECT_TRUE(normal.Errors.empty());
}

TEST_P(FailingReaction, IsLoggedOncePerThrowAndEverythingElseRunsAsIfItHadReturned)
{
    const ReactionCase& c = GetParam();
    const Life normal = Live("");
    const Life failing = Live(c.Reaction);

    EXPECT_EQ(failing.Record, normal.Record)
        << "the other behaviours, the tick subscribers, the physics step, rendering and deferred "
           "destruction all still run, and the failing behaviour's lifecycle goes on";
    // The count depends on the reaction: "tick" runs in three frames and gives 3, "physics" is
    // absent from frame 1 and gives 2, and "enable" gives 2, at creation and on re-enabling.
    const auto throws = static_cast<std::size_t>(
        std::count(failing.Record.begin(), failing.Record.end(), std::string("t:") + c.Reaction));
    // Without this, a reaction that never ran would pass with no throws and no errors.
    ASSERT_GE(throws, 1u);
    ASSERT_EQ(failing.Errors.size(), throws) << "one entry per throw";
    const std::string expected = std::string("Unhandled exception in ") + c.EngineName + " of " +
                                 failing.ThrowerType + " on 'o': t failed in " + c.Reaction;
    for (const auto& e : failing.Errors)
    {
        EXPECT_EQ(e.Text, expected);
        EXPECT_EQ(e.Context, failing.Thrower) << "the behaviour is the entry's context";
    }
}

// GoogleTest needs these names unique and alphanumeric, which the engine names are.
INSTANTIATE_TEST_SUITE_P(EveryReaction, FailingReaction, ::testing::ValuesIn(ReactionCases),
                         [](const auto& c) { return std::string(c.param.EngineName); });

TEST(FailingFirstSceneHook, IsLoggedAndTheSceneStillLoadsAndAnnouncesItself)
{
    const auto root =
        std::filesystem::temp_directory_path() / ("twirlo-failing-hook-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the application reads them.
    std::ofstream(root / "project.json") << R"({"scenes": ["Level"]})";
    std::ofstream(root / "scenes/Level.json") << R"({"name": "Level", "objects": []})";

    // Hooks stay registered for the process: this one throws on its first run only.
    auto armed = std::make_shared<bool>(true);
    // The hook shares ownership of the flag, which therefore outlives this test. The exchange
    // clears it before throwing, so later runs do nothing.
    Application::AddFirstSceneLoadedHook([armed] {
        if (std::exchange(*armed, false))
            throw std::runtime_error("hook failed");
    });
    Calls got;
    {
        EngineTest::LogRecorder logs;
        ApplicationDef def;
        def.AssetsRoot = root;
        Application app(def);
        Subscription loaded =
            app.SceneLoaded().Subscribe([&got](const std::string& name) { got.push_back(name); });
        app.LoadSceneNow("Level");
        EXPECT_EQ(app.ActiveSceneName(), "Level");
        EXPECT_EQ(got, (Calls{"Level"})) << "the load is announced after the failing hook";
        EXPECT_EQ(logs.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(logs.Contains("Unhandled exception in a first-scene-loaded hook: hook failed"));
    }
    // The checks above are EXPECTs, so a failed one still reaches this cleanup.
    std::filesystem::remove_all(root);
}
