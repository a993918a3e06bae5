// Application: the main loop, its clocks, and scene loading by name.
//
// One frame, in this order:
//   1. Platform events (window, keyboard, pointer), through the PollEvents hook.
//   2. Physics steps: while the scaled time owed covers a fixed step (at most MaxPhysicsStepsPerFrame):
//      behaviours' physics ticks, then Ticks::EveryPhysicsStep() subscribers, then the simulation and its
//      trigger events (SimulatePhysics hook), then coroutines waiting for the step, then
//      Ticks::PhysicsStepCompleted() subscribers (the step's movement is done). Time scale 0 runs none.
//   3. First-frame reactions of new behaviours; behaviours' per-frame ticks, then Ticks::EveryFrame();
//      then coroutines waiting for the frame, expired delays and met conditions; then timers.
//   4. Late ticks of behaviours, then Ticks::EveryLateTick().
//   5. Render hook (absent on the null backends).
//   6. Deferred destruction, then a requested scene load (the old scene's objects are destroyed, the new
//      scene's objects are created and enabled; their first frame is the next frame).
// The terminal gets a frame's information lines in one write at its end (Log::ConsoleHold).
// While Time::IsPaused() (the window is minimised or out of focus) frames still run, with a scaled delta of 0
// and no physics step. A behaviour's tick or reaction, a subscriber, a timer or a coroutine that throws is
// logged with its object as context and the frame carries on through every step above.
//
// The application owns the player's key-value store (Store()): player.db in DataDir, or memory when DataDir
// is empty or unusable (engine/platform/KeyValueStoreFactory.h). It is flushed when the application ends,
// after every behaviour has been disabled and destroyed.
//
// The application owns the engine context (engine/core/EngineContext.h): made fresh and current when the
// application is constructed, destroyed after the world when it ends, so a second application starts
// from exactly the state the first one did. Main thread only.
//
// Tests drive the loop on the virtual clock: RunFrames(n) and RunUntil(condition, timeout) advance real and
// game time by exact frame deltas, so every timing is exact and fast.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/EngineContext.h"
#include "engine/core/World.h"
#include "engine/platform/AnalyticsSettings.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/reactive/EventChannel.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

class AnalyticsClient;
class AssetDatabase;
class AssetError;
class PhysicsWorld;

/// How an application is set up.
struct ApplicationDef
{
    std::filesystem::path AssetsRoot = "assets"; ///< folder of scenes, templates and configs
    std::filesystem::path DataDir;               ///< folder of the player's saved data; empty: kept in memory
    bool VirtualClock = true;                    ///< frames advance by VirtualFrameDelta, with no waiting
    float VirtualFrameDelta = 1.0f / 60.0f;
    std::uint64_t Seed = 0x7157A1B0ull; ///< seed of Random
    int MaxPhysicsStepsPerFrame = 8;    ///< owed steps beyond this are dropped
    AnalyticsSettings Analytics;        ///< where analytics events go (none by default)
    /// Bad game data met while running ends the run with exit code 2 instead of being logged
    /// (engine/core/DataErrors.h); the executable reports DataError(). Off: logged, and the run goes on.
    bool StopOnDataError = false;
};

/// The services a platform plugs into the loop; each may be left empty (the null backends do).
struct FrameHooks
{
    std::function<void()> PollEvents;
    std::function<void(float)> SimulatePhysics; ///< advance the physics world by one fixed step
    std::function<void()> Render;
};

class Application
{
public:
    explicit Application(ApplicationDef def = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The running application; throws std::logic_error when none exists.
    static Application& Current();
    static bool HasCurrent() noexcept;
    /// This application's engine context (current while the application is).
    EngineContext& Context() noexcept { return *_context; }

    World& GetWorld() noexcept { return *_world; }
    AssetDatabase& Assets() noexcept { return *_assets; }
    const ApplicationDef& Def() const noexcept { return _def; }
    FrameHooks& Hooks() noexcept { return _hooks; }
    KeyValueStore& Store() noexcept { return *_store; } ///< the player's saved data
    /// The physics world, made on first use; it installs itself as the SimulatePhysics hook.
    PhysicsWorld& GetPhysics();
    /// The analytics client, made on first use with Def().Analytics: its queue is analytics.db in DataDir
    /// (memory when DataDir is empty or the file unusable), its worker's notices are logged each frame.
    AnalyticsClient& Analytics();

    // --- running ---
    void RunFrame(float unscaledDelta);     ///< one frame that advances real time by `unscaledDelta`
    void RunFrames(int count);              ///< `count` frames of VirtualFrameDelta
    void RunFrames(int count, float delta); ///< `count` frames of `delta`
    /// Runs frames of VirtualFrameDelta until `condition` holds (checked after each frame) or `timeout`
    /// seconds of real time have passed; returns whether the condition held.
    bool RunUntil(const std::function<bool()>& condition, double timeout);
    /// Runs until Quit() or, if given, `maxFrames` frames; paces to the target frame rate on the real clock.
    int Run(std::optional<std::uint64_t> maxFrames = std::nullopt);
    void Quit(int exitCode = 0);
    bool IsQuitRequested() const noexcept { return _quitRequested; }
    int ExitCode() const noexcept { return _exitCode; }
    /// The bad game data the run stopped for (with StopOnDataError); nullptr when there was none.
    const AssetError* DataError() const noexcept;

    // --- scenes ---
    /// Replaces the active scene now; throws AssetError when the scene file is missing or malformed.
    void LoadSceneNow(const std::string& name);
    /// Replaces the active scene at the end of this frame; a failure is logged and keeps the old scene.
    void LoadScene(std::string name);
    /// LoadScene, completing once the scene has loaded (or failing with the load's error).
    AsyncTask<> LoadSceneAsync(std::string name);
    /// Runs `hook` once per application run, right after its first scene has loaded (after the creation and
    /// enabling reactions of that scene's objects, before their first frame). Modules register at start-up.
    static void AddFirstSceneLoadedHook(std::function<void()> hook);

    /// Fired with the scene name after each successful load.
    const EventChannel<std::string>& SceneLoaded() const noexcept { return _sceneLoaded; }
    const std::string& ActiveSceneName() const;

private:
    struct LoadResult
    {
        std::string Name;
        std::string Error; // empty on success
        std::exception_ptr Failure;
        bool operator==(const LoadResult&) const = default;
    };

    void RunPhysicsSteps();
    void RestorePreviousContext() noexcept;
    void ProcessSceneLoad();
    /// True once the run is to end: Quit() was called, or bad game data stops it (Quit(2) then).
    bool ShouldStop();

    ApplicationDef _def;
    std::unique_ptr<EngineContext> _context; // first: everything below may use it
    EngineContext* _previousContext = nullptr;
    FrameHooks _hooks;
    std::unique_ptr<KeyValueStore> _store; // before the world: outlives every behaviour
    std::unique_ptr<AssetDatabase> _assets;
    std::unique_ptr<PhysicsWorld> _physics;      // before the world: outlives every collider
    std::unique_ptr<AnalyticsClient> _analytics; // before the world: outlives every reporter
    std::unique_ptr<World> _world;
    EventChannel<std::string> _sceneLoaded;
    EventChannel<LoadResult> _sceneLoadFinished;
    std::optional<std::string> _pendingScene;
    bool _firstSceneLoaded = false;
    double _accumulator = 0;
    bool _quitRequested = false;
    int _exitCode = 0;
    Application* _previous = nullptr;
};

/// Scene loading from anywhere, through the current application.
class SceneManager
{
public:
    static void LoadScene(std::string name) { Application::Current().LoadScene(std::move(name)); }
    static AsyncTask<> LoadSceneAsync(std::string name)
    {
        return Application::Current().LoadSceneAsync(std::move(name));
    }
    static const std::string& ActiveSceneName() { return Application::Current().ActiveSceneName(); }
};

} // namespace Engine
