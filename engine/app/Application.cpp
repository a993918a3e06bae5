#include "engine/app/Application.h"

#include "engine/async/Awaitables.h"
#include "engine/async/Scheduler.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/DataErrors.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/KeyValueStoreFactory.h"
#include "engine/reactive/Ticks.h"
#include "engine/reactive/Timers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace Engine {
namespace {
Application* g_current = nullptr;

std::vector<std::function<void()>>& FirstSceneLoadedHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

namespace {

/// analytics.db in `dataDir`; memory, with an error saying why, when that cannot be. With no endpoint the
/// events have nowhere to go, so they are not written to disk, where they would crowd out the player's data.
std::unique_ptr<AnalyticsQueue> OpenAnalyticsQueue(const std::filesystem::path& dataDir,
                                                   const AnalyticsSettings& settings)
{
    if (dataDir.empty() || settings.Endpoint.empty())
        return std::make_unique<MemoryAnalyticsQueue>();
    const auto open = BackendRegistry::Installed().OpenAnalyticsQueue;
    if (!open)
    {
        Log::Error("[Analytics]: " +
                   BackendRegistry::Missing("analytics queue", "engine_sqlite", "Engine::Sqlite::Install()") +
                   "; events are kept in memory");
        return std::make_unique<MemoryAnalyticsQueue>();
    }
    try
    {
        return open(dataDir / "analytics.db");
    } catch (const std::exception& e)
    {
        Log::Error(std::string("[Analytics]: ") + e.what() + "; events are kept in memory");
        return std::make_unique<MemoryAnalyticsQueue>();
    }
}

} // namespace

void Application::AddFirstSceneLoadedHook(std::function<void()> hook)
{
    FirstSceneLoadedHooks().push_back(std::move(hook));
}

Application::Application(ApplicationDef def)
    : _def(std::move(def)), _context(std::make_unique<EngineContext>()),
      _previousContext(EngineContext::MakeCurrent(_context.get()))
{
    try
    {
        Random::Seed(_def.Seed);
        DataErrors::SetStopOnDataError(_def.StopOnDataError);
        _store = OpenPlayerStore(_def.DataDir);
        _assets = std::make_unique<AssetDatabase>(_def.AssetsRoot);
        _world = std::make_unique<World>();
    } catch (...)
    {
        RestorePreviousContext(); // no destructor runs for an application that was never made
        throw;
    }
    _previous = g_current;
    g_current = this;
}

Application::~Application()
{
    // Quit reactions and destruction first, while coroutines may still be resumed by what they await;
    // then every parked wait is abandoned so no frame outlives the loop that would have resumed it.
    _world->Quit();
    detail::PromiseBase::SetShuttingDown(true);
    Scheduler::AbandonAll();
    _world.reset();
    _physics.reset();
    if (_analytics)
        _analytics->PublishNotices();
    _analytics.reset(); // stores what was reported, abandons an upload under way
    _store->Flush();
    _store.reset();
    _assets.reset();
    detail::PromiseBase::FlushDeferredStops();
    detail::PromiseBase::ReportFailedRoutines();
    detail::PromiseBase::SetShuttingDown(false);
    if (g_current == this)
        g_current = _previous;
    // Last: what the members above released may still have reached into the context.
    _context.reset();
    RestorePreviousContext();
}

AnalyticsClient& Application::Analytics()
{
    if (!_analytics)
        _analytics = std::make_unique<AnalyticsClient>(
            _def.Analytics, OpenAnalyticsQueue(_def.DataDir, _def.Analytics), WebRequest::MakeTransport());
    return *_analytics;
}

void Application::RestorePreviousContext() noexcept
{
    EngineContext::MakeCurrent(_previousContext == &EngineContext::Standalone() ? nullptr : _previousContext);
}

Application& Application::Current()
{
    if (!g_current)
        throw std::logic_error("Application::Current() called while no Application exists");
    return *g_current;
}

bool Application::HasCurrent() noexcept
{
    return g_current != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The loop

void Application::RunFrame(float unscaledDelta)
{
    const Log::ConsoleHold console; // the frame's information lines go to the terminal in one write
    auto& t = detail::TimeState::Get();
    ++t.Frames;
    t.Real += std::max(unscaledDelta, 0.0f);
    t.UnscaledDelta = std::clamp(unscaledDelta, 0.0f, t.MaxDelta);
    t.Delta = t.Paused ? 0.0f : t.UnscaledDelta * t.Scale; // Time::IsPaused: the platform holds the clock
    t.Now += t.Delta;

    if (_hooks.PollEvents)
        _hooks.PollEvents();

    RunPhysicsSteps();

    _world->RunFirstFrames();
    _world->TickFrame();
    Ticks::EveryFrame().Fire();
    Scheduler::RunFrameWaiters();
    detail::TimerPass().Fire(Unit{});

    _world->TickLate();
    Ticks::EveryLateTick().Fire();

    if (_hooks.Render)
        _hooks.Render();

    _world->FlushDestroyed();
    ProcessSceneLoad();
    detail::PromiseBase::FlushDeferredStops();
    detail::PromiseBase::ReportFailedRoutines();
    if (_analytics)
        _analytics->PublishNotices();
}

void Application::RunPhysicsSteps()
{
    auto& t = detail::TimeState::Get();
    _accumulator += t.Delta;
    const double step = t.FixedDelta;
    int steps = 0;
    // A small tolerance keeps float deltas that add up to a whole step from losing it to rounding.
    while (_accumulator + 1e-9 >= step && steps < _def.MaxPhysicsStepsPerFrame)
    {
        _accumulator -= step;
        ++steps;
        ++t.Steps;
        t.FixedNow += step;
        t.InStep = true;
        _world->TickPhysics();
        Ticks::EveryPhysicsStep().Fire();
        if (_hooks.SimulatePhysics)
            _hooks.SimulatePhysics(t.FixedDelta);
        Scheduler::RunPhysicsStepWaiters();
        Ticks::PhysicsStepCompleted().Fire();
        t.InStep = false;
    }
    if (steps == _def.MaxPhysicsStepsPerFrame && _accumulator >= step)
        _accumulator = std::fmod(_accumulator, step); // too far behind: drop what cannot be caught up
    _accumulator = std::max(_accumulator, 0.0);
}

void Application::RunFrames(int count)
{
    RunFrames(count, _def.VirtualFrameDelta);
}

void Application::RunFrames(int count, float delta)
{
    for (int i = 0; i < count && !ShouldStop(); ++i)
        RunFrame(delta);
}

bool Application::RunUntil(const std::function<bool()>& condition, double timeout)
{
    const double end = Time::RealTimeSinceStartup() + timeout;
    while (!condition())
    {
        if (Time::RealTimeSinceStartup() >= end - 1e-9 || ShouldStop())
            return condition();
        RunFrame(_def.VirtualFrameDelta);
    }
    return true;
}

int Application::Run(std::optional<std::uint64_t> maxFrames)
{
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::uint64_t frames = 0;
    while (!ShouldStop() && (!maxFrames || frames < *maxFrames))
    {
        const auto frameStart = Clock::now();
        float delta = _def.VirtualFrameDelta;
        if (!_def.VirtualClock)
            delta = std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        RunFrame(delta);
        ++frames;
        const int fps = Time::TargetFrameRate();
        if (!_def.VirtualClock && fps > 0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(1.0 / fps)));
    }
    return _exitCode;
}

void Application::Quit(int exitCode)
{
    _quitRequested = true;
    _exitCode = DataError() ? 2 : exitCode; // a run that stopped for bad data never ends as a success
}

bool Application::ShouldStop()
{
    if (!_quitRequested && DataError())
        Quit(2);
    return _quitRequested;
}

const AssetError* Application::DataError() const noexcept
{
    EngineContext* const previous = EngineContext::MakeCurrent(_context.get());
    const AssetError* error = DataErrors::First();
    EngineContext::MakeCurrent(previous);
    return error;
}

// ---------------------------------------------------------------------------------------------------------
// Scenes

void Application::LoadSceneNow(const std::string& name)
{
    _assets->ScenePlan(SceneLoader::ScenePath(name)); // throws before anything of the current scene is lost
    _world->ReplaceActiveScene(name);
    SceneLoader::Load(*_world, *_assets, name);
    if (!std::exchange(_firstSceneLoaded, true))
        for (const auto& hook : FirstSceneLoadedHooks())
            try
            {
                hook();
            } catch (...)
            {
                Log::Exception(std::current_exception(), "a first-scene-loaded hook");
            }
    _sceneLoaded.Fire(name);
}

void Application::LoadScene(std::string name)
{
    _pendingScene = std::move(name);
}

void Application::ProcessSceneLoad()
{
    if (!_pendingScene)
        return;
    const std::string name = std::move(*_pendingScene);
    _pendingScene.reset();
    try
    {
        LoadSceneNow(name);
        _sceneLoadFinished.Fire(LoadResult{name, {}, {}});
    } catch (const std::exception& e)
    {
        const auto* dataError = dynamic_cast<const AssetError*>(&e);
        if (!dataError || !DataErrors::Stop(*dataError))
            Log::Error(std::string("Couldn't load scene '") + name + "': " + e.what());
        _sceneLoadFinished.Fire(LoadResult{name, e.what(), std::current_exception()});
    }
}

AsyncTask<> Application::LoadSceneAsync(std::string name)
{
    LoadScene(name);
    // The stream is a local, not a temporary of the co_await expression: GCC 12 frees a capturing lambda
    // that is such a temporary twice once the wait completes (from inside the firing that ends it).
    const Stream<LoadResult> finished =
        _sceneLoadFinished.AsStream().Where([name](const LoadResult& r) { return r.Name == name; });
    const LoadResult result = co_await FirstValue(finished);
    if (result.Failure)
        std::rethrow_exception(result.Failure); // an AssetError stays one: the awaiting code may stop on it
}

PhysicsWorld& Application::GetPhysics()
{
    if (!_physics)
        _physics = CreatePhysicsWorld(_hooks);
    return *_physics;
}

const std::string& Application::ActiveSceneName() const
{
    return _world->ActiveScene().Name();
}

} // namespace Engine
