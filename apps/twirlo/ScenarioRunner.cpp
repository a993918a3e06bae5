/*
 * Plays one scripted round of the game on a virtual clock and reports it as an optional trace and
 * a summary line. RunScenario reads the script, calls PlayScenario and turns exceptions into exit
 * codes. A ScenarioRun boots the scene, waits for the managers, places the level and waits again
 * until the entity systems handle its coil. Only then does it subscribe its recorder and start the
 * round. From there a loop feeds in due input, checks for a reason to stop and runs one frame,
 * while event callbacks count, write the trace and set the flags that the loop reads between
 * frames.
 */
#include "apps/twirlo/ScenarioRunner.h"

#include "apps/twirlo/ScenarioScript.h"
#include "apps/twirlo/Trace.h"
#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/Ticks.h"
#include "engine/ui/PointerEvents.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/OnEntitySystem.h"
#include "framework/ecs/SystemsContainer.h"
#include "framework/modules/input/MInput.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/LevelData.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/DevConfig.h"
#include "game/managers/configs/LevelsConfig.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Twirlo::Scenarios {
namespace {

using Components::CTwirlo;
using Vantor::Core::ManagersCore::Managers;

constexpr const char* kScene = "MainScene";
/// Seconds of game time the managers and the coil systems get to start.
constexpr double kStartUpTimeout = 5.0;
/// Scripted times are met at a frame boundary within this many seconds (far below one step, far above the
/// rounding of the clock).
constexpr double kTimeTolerance = 1e-4;
/// Real seconds (of the virtual clock) a run may exceed its duration by while game time stands still (time
/// scale 0) before it gives up: a pause nothing lifts would otherwise never end.
constexpr double kStallAllowance = 60.0;

// Copies plain values out of the coil, so the last sample can still be reported after the coil has
// been destroyed.
CoilSample SampleOf(const CTwirlo& coil)
{
    CoilSample s;
    s.LeadEndPos = coil.LeadEndPos();
    s.FollowingEndPos = coil.FollowingEndPos();
    s.LeadEndCPDir = coil.LeadEndCPDir;
    s.FollowingEndCPDir = coil.FollowingEndCPDir;
    s.Reversed = coil.Reversed;
    s.LeadFinishedStep = coil.LeadFinishedStep;
    s.ActiveLinks = coil.ActiveLinks.size();
    s.ConsumableLinks = coil.ConsumableLinks.size();
    s.InactiveLinks = coil.InactiveLinks.size();
    s.Height = coil.Height();
    return s;
}

/// Whether `event` is what the stop condition waits for.
bool Meets(StopCondition condition, TraceEvent event)
{
    // RoundEnd accepts either result. None matches no event, so such a script runs until its
    // duration is over or another reason in StopReason applies.
    switch (condition)
    {
    case StopCondition::Explosion:
        return event == TraceEvent::Explosion;
    case StopCondition::Lose:
        return event == TraceEvent::Lose;
    case StopCondition::Win:
        return event == TraceEvent::Win;
    case StopCondition::Recovery:
        return event == TraceEvent::Recovery;
    case StopCondition::BurstEnd:
        return event == TraceEvent::BurstEnded;
    case StopCondition::RoundEnd:
        return event == TraceEvent::Win || event == TraceEvent::Lose;
    case StopCondition::None:
        break;
    }
    return false;
}

// A colour without a registered name is written as its number, so the trace line still tells which
// value it was.
std::string ColorName(LinkColor color)
{
    const std::string_view name = Engine::EnumNames<LinkColor>::NameOf(color);
    return name.empty() ? std::to_string(static_cast<int>(color)) : std::string(name);
}

// Serves a single round: Execute is called once, and the counters are not reset. It keeps
// references to the settings and the script, which must outlive it. Its callbacks capture `this`,
// which is why it cannot be copied.
class ScenarioRun
{
public:
    ScenarioRun(const ScenarioSettings& settings, const ScenarioScript& script);
    ~ScenarioRun();
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    /// Boots and plays the round; throws ScriptError, AssetError, TraceFileError, ScenarioFailure.
    ScenarioOutcome Execute();

private:
    // Runs frames until the manager of type M can be resolved, and returns it. Throws
    // ScenarioFailure if that takes longer than the start-up timeout.
    template <class M>
    M& StartedManager();
    Engine::ObjectTemplate ChosenLevel(const Configs::LevelsConfig& levels);
    CTwirlo& PlaceLevel(const Engine::ObjectTemplate& level, const Configs::LevelsConfig& levels);
    void AwaitCoilTakenOn();
    std::string WhatTheCoilWaitsFor() const;
    void OpenTrace();
    void StartRecording(CTwirlo& coil);
    void StartRound();
    void Play();
    void ApplyDueInputs();
    std::optional<std::string_view> StopReason() const;
    void FinishTrace();
    ScenarioOutcome Outcome() const;

    /// Throws the bad game data the run stopped for, if it did (the run is over then).
    void ThrowIfStoppedForData() const;
    void Record(TraceEvent event, std::string_view color = {});
    void OnStepCompleted();
    double RoundTime() const { return Engine::Time::Now() - _roundStartTime; }
    std::uint64_t RoundStep() const { return Engine::Time::PhysicsStepCount() - _roundStartStep; }

    const ScenarioSettings& _settings;
    const ScenarioScript& _script;
    // The script's own seed wins over the one in the settings.
    std::uint64_t _seed;
    int _logListener = 0;
    std::uint64_t _logErrors = 0;
    std::uint64_t _logWarnings = 0;

    std::unique_ptr<Engine::Application> _app; // before everything that subscribes into it
    Engine::Handle<Engine::PointerSurface> _surface;
    Engine::Handle<CTwirlo> _coil;
    Engine::Handle<Engine::SceneObject> _levelRoot;
    std::string _levelPath;
    TraceWriter _trace;
    Engine::SubscriptionBag _recording; // cleared before the application goes

    double _roundStartTime = 0;
    double _roundStartRealTime = 0;
    std::uint64_t _roundStartStep = 0;
    std::uint64_t _steps = 0;
    // Index of the first input not yet applied. The script's inputs must be in order of time,
    // since an early entry behind a later one would have to wait for it.
    std::size_t _nextInput = 0;
    std::array<std::uint64_t, TraceEventCount> _eventCounts{};
    CoilSample _lastSample;
    // Starts below every real position so that the first step's sample replaces it.
    float _furthestLeadX = -std::numeric_limits<float>::infinity();
    bool _conditionMet = false;
    bool _coilGone = false;
    // Only a view, so the text behind it must last until Outcome copies it.
    std::string_view _reason;
};

ScenarioRun::ScenarioRun(const ScenarioSettings& settings, const ScenarioScript& script)
    : _settings(settings), _script(script), _seed(script.Seed.value_or(settings.Seed))
{
    // Added before the application exists, so that messages logged while it boots are counted too.
    // Each comparison adds 0 or 1.
    _logListener = Engine::Log::AddListener([this](const Engine::LogEntry& e) {
        _logErrors += e.Level == Engine::LogLevel::Error;
        _logWarnings += e.Level == Engine::LogLevel::Warning;
    });
}

ScenarioRun::~ScenarioRun()
{
    // The order matters: the subscriptions go while the application they reach into is still
    // alive, then the hook gets its turn, then the application is destroyed. The listener captures
    // `this` and must be removed before the members go. This also runs when Execute throws, even
    // if the application was never created, so the hook cannot count on BeforeBoot having run.
    _recording.Clear();
    if (_settings.BeforeShutdown)
        _settings.BeforeShutdown();
    _app.reset();
    Engine::Log::RemoveListener(_logListener);
}

ScenarioOutcome ScenarioRun::Execute()
{
    Engine::ApplicationDef def;
    def.AssetsRoot = _settings.AssetsDir;
    def.DataDir = _settings.DataDir;
    def.Seed = _seed;
    def.VirtualClock = true; // in a window too: the round is the same, frame for frame, as a headless one
    def.StopOnDataError = true; // the round cannot be played without the game's data
    _app = std::make_unique<Engine::Application>(def);
    _app->Hooks().PollEvents = Engine::RoutePointerInput; // the autoplayer's presses, as a window's would be
    if (_settings.BeforeBoot)
        _settings.BeforeBoot(*_app);
    _app->LoadSceneNow(kScene);

    // The configuration comes first because the tutorial switch has to be set before the level is
    // placed.
    AppManagers::MConfig& config = StartedManager<AppManagers::MConfig>();
    if (!_script.Tutorial && config.Dev())
        config.Dev()->SkipTutorial = true; // the config lives in memory: the run changes no file
    const Configs::LevelsConfig& levels = *config.Levels();
    if (_script.Returning)
        StartedManager<AppManagers::MData>().TutorialCompleted = true; // before the level arms any lesson
    _surface = StartedManager<Vantor::Modules::Input::MInput>()._inputImage;
    CTwirlo& coil = PlaceLevel(ChosenLevel(levels), levels);
    // Set before the wait below, which looks the coil up through this handle.
    _coil = &coil;
    AwaitCoilTakenOn();

    // Runs once the systems have taken on the coil but before anything is recorded. It is skipped
    // if the level's root has been destroyed in the meantime.
    if (_settings.BeforeRound)
        if (Engine::SceneObject* root = _levelRoot.Get())
            _settings.BeforeRound(*root);
    // Opened only now, so a run that fails during start-up does not touch the trace file.
    // Recording begins before the round does, so events caused by the start itself are caught.
    OpenTrace();
    StartRecording(*_coil);
    if (_script.Autoplay)
        _app->GetWorld().CreateObject("AutoPlayer").AddBehaviour<App::AutoPlayer>();
    StartRound();
    Play();
    // Things may have changed since the last physics step, or no step may have run at all, so a
    // living coil is sampled again. If it is gone, the sample from its last step stands.
    _lastSample = _coil ? SampleOf(*_coil) : _lastSample;
    // With the subscriptions gone, no event can reach the trace while it is being closed.
    _recording.Clear();
    FinishTrace();
    return Outcome();
}

// --- start-up ----------------------------------------------------------------------------------------------

template <class M>
M& ScenarioRun::StartedManager()
{
    M* manager = nullptr;
    _app->RunUntil([&manager] { return (manager = Managers::Resolve<M>()) != nullptr; }, kStartUpTimeout);
    // Checked before the null test: bad data also ends the wait early, and would otherwise be
    // reported as a manager that did not start.
    ThrowIfStoppedForData();
    if (!manager)
        throw ScenarioFailure(std::string(kScene) + " has no " +
                              Engine::TypeRegistry::SimpleNameOf(typeid(M)) + " that started within " +
                              std::to_string(static_cast<int>(kStartUpTimeout)) + " s of game time");
    return *manager;
}

Engine::ObjectTemplate ScenarioRun::ChosenLevel(const Configs::LevelsConfig& levels)
{
    if (const int* number = std::get_if<int>(&_script.Level))
    {
        // Scripts count levels from 1: of 20 levels, number 20 reads index 19 and number 21 is
        // refused. The number must already be at least 1 when it gets here.
        if (static_cast<std::size_t>(*number) > levels.Levels.size())
            throw ScriptError("/level", "there is no level " + std::to_string(*number) + ": " +
                                            levels.AssetPath() + " lists " +
                                            std::to_string(levels.Levels.size()) + " levels");
        return levels.Levels[static_cast<std::size_t>(*number) - 1];
    }
    const std::string& path = std::get<std::string>(_script.Level);
    Engine::AssetDatabase& assets = _app->Assets();
    bool exists = false;
    // A path the asset database rejects is a mistake in the script, so the error is turned into
    // one that points at the script's "/level" entry.
    try
    {
        exists = assets.Exists(path);
    } catch (const Engine::AssetError& e)
    {
        throw ScriptError("/level", e.Message());
    }
    if (!exists)
        throw ScriptError("/level", "there is no level template \"" + path + "\" in the assets folder");
    return assets.Template(path); // a broken template is bad game data, reported as such
}

CTwirlo& ScenarioRun::PlaceLevel(const Engine::ObjectTemplate& level, const Configs::LevelsConfig& levels)
{
    _levelPath = level.Path();
    // glm::quat takes w first, so this is the identity: the level is placed without any rotation.
    Engine::SceneObject& root =
        level.Instantiate(_app->GetWorld(), levels.LevelSpawnPosition, glm::quat(1, 0, 0, 0));
    _levelRoot = &root;
    const auto* data = root.GetBehaviour<DataContainers::LevelData>();
    CTwirlo* coil = data ? data->Player.Get() : nullptr;
    if (!coil)
        throw ScriptError("/level", _levelPath + " is not a level: its root has no LevelData naming a coil");
    // Published as the world manager publishes a level it loads: pickups hand their links to this coil.
    if (auto* world = Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MWorld>())
    {
        world->CurrentLevel = Engine::Handle<DataContainers::LevelData>(data);
        world->Player = Engine::Handle<CTwirlo>(coil);
    }
    return *coil;
}

/// Empty once the coil is an entity that every enabled system suited to it handles; else what is missing.
std::string ScenarioRun::WhatTheCoilWaitsFor() const
{
    const CTwirlo* coil = _coil.Get();
    if (!coil)
        return "the coil, which is gone";
    Vantor::Core::ECS::Entity* entity = coil->Entity();
    // Being registered is not enough: the coil's own component must be among the enabled ones, as
    // systems are matched against the entity next.
    if (!entity || !entity->IsRegistered() || !entity->EnabledComponents().contains(typeid(CTwirlo)))
        return "its registration as an entity";
    std::string missing;
    // Without a systems container there is nothing to wait for, and the empty result counts as
    // ready.
    const auto* systems = Vantor::Core::ECS::SystemsContainer::Instance();
    if (!systems)
        return missing;
    for (Vantor::Core::ECS::BaseSystem* system : systems->Catalog())
    {
        const auto* entitySystem = dynamic_cast<const Vantor::Core::ECS::OnEntitySystem*>(system);
        // Disabled systems and those the entity does not suit are passed over; waiting for one of
        // them could use up the whole timeout.
        if (!entitySystem || !entitySystem->IsActiveAndEnabled() || !entitySystem->IsEntitySuited(*entity))
            continue;
        const auto& handled = entitySystem->AffectedEntities();
        // Names are joined with commas, so two systems that lag behind read as "A, B" in the error
        // message.
        if (std::find(handled.begin(), handled.end(), entity) == handled.end())
            missing +=
                (missing.empty() ? "" : ", ") + Engine::TypeRegistry::SimpleNameOf(typeid(*entitySystem));
    }
    return missing;
}

void ScenarioRun::AwaitCoilTakenOn()
{
    // The same function serves as the test and as the explanation, so the message below names
    // exactly what was still missing.
    const bool takenOn = _app->RunUntil([this] { return WhatTheCoilWaitsFor().empty(); }, kStartUpTimeout);
    ThrowIfStoppedForData();
    if (takenOn)
        return;
    throw ScenarioFailure("the coil of " + _levelPath + " is still waiting for " + WhatTheCoilWaitsFor() +
                          " after " + std::to_string(static_cast<int>(kStartUpTimeout)) + " s of game time");
}

void ScenarioRun::OpenTrace()
{
    // Without a trace path the writer stays closed; Record and OnStepCompleted test for that and
    // still keep their counts.
    if (!_settings.Trace)
        return;
    std::string error;
    if (!_trace.Open(*_settings.Trace, error))
        throw TraceFileError(_settings.Trace->string() + ": " + error);
}

// --- the round ---------------------------------------------------------------------------------------------

void ScenarioRun::StartRecording(CTwirlo& coil)
{
    // The inner callback captures the event by value, because it is called long after this helper
    // has gone out of scope.
    const auto on = [this](const Engine::EventChannel<>& channel, TraceEvent event) {
        channel.Subscribe([this, event] { Record(event); }).AddTo(_recording);
    };
    on(coil.StepStarted, TraceEvent::StepStarted);
    on(coil.BurstStarted, TraceEvent::BurstStarted);
    on(coil.BurstEnded, TraceEvent::BurstEnded);
    on(coil.RecoveryStarted, TraceEvent::Recovery);
    on(coil.Explode, TraceEvent::Explosion);
    on(coil.FellOffLevel, TraceEvent::Fell);
    on(Events::LoseConditionReached, TraceEvent::Lose);
    on(Events::WinConditionReached, TraceEvent::Win);
    coil.LinkAdded.Subscribe([this](LinkColor c) { Record(TraceEvent::LinkAdded, ColorName(c)); })
        .AddTo(_recording);
    coil.LinkRemoved.Subscribe([this](LinkColor c) { Record(TraceEvent::LinkRemoved, ColorName(c)); })
        .AddTo(_recording);
    Engine::Ticks::PhysicsStepCompleted().Subscribe([this] { OnStepCompleted(); }).AddTo(_recording);
}

void ScenarioRun::StartRound()
{
    // The three marks come first because RoundTime and RoundStep subtract them. RoundStarted is
    // therefore recorded at step 0 and time 0, and ahead of whatever its handlers cause when it is
    // fired.
    _roundStartTime = Engine::Time::Now();
    _roundStartRealTime = Engine::Time::RealTimeSinceStartup();
    _roundStartStep = Engine::Time::PhysicsStepCount();
    Record(TraceEvent::RoundStarted);
    Events::RoundStarted.Fire();
}

void ScenarioRun::Play()
{
    for (;;)
    {
        // Input comes before the stop check, so an entry timed exactly at the duration is still
        // applied, and one at time 0 acts before the first frame. As the check comes before the
        // frame, a condition met while the round starts ends it without running a frame.
        ApplyDueInputs();
        if (const auto reason = StopReason())
        {
            _reason = *reason;
            return;
        }
        _app->RunFrames(1);
        ThrowIfStoppedForData();
        if (_settings.AfterFrame)
            _settings.AfterFrame();
    }
}

void ScenarioRun::ThrowIfStoppedForData() const
{
    // The throw makes a copy, which stays valid when the application that reported the error is
    // destroyed during unwinding.
    if (const Engine::AssetError* error = _app->DataError())
        throw *error;
}

void ScenarioRun::ApplyDueInputs()
{
    // The tolerance absorbs clock rounding: an input at 0.5 s is due when the round time reads
    // 0.49995, instead of slipping to the next frame. Several entries may fall due in the same
    // frame and are applied in order.
    while (_nextInput < _script.Input.size() && _script.Input[_nextInput].At <= RoundTime() + kTimeTolerance)
    {
        const ScriptedInput& input = _script.Input[_nextInput++];
        Engine::PointerSurface* surface = _surface.Get();
        // Failing here keeps a press from being lost silently, which would make the recorded round
        // differ from its script.
        if (!surface || !surface->IsActiveAndEnabled())
            throw ScenarioFailure("MInput's input surface is gone or disabled");
        const glm::vec2 centre(static_cast<float>(Engine::Screen::Width()) / 2.0f,
                               static_cast<float>(Engine::Screen::Height()) / 2.0f);
        Record(input.Press ? TraceEvent::Press : TraceEvent::Release); // before what the input causes
        if (input.Press)
            surface->Press(centre);
        else
            surface->Release(centre);
    }
}

std::optional<std::string_view> ScenarioRun::StopReason() const
{
    // The first match wins when several hold at once: a condition met in the very frame that
    // reaches the duration is reported as the condition.
    if (_conditionMet)
        return NameOf(_script.Until);
    if (_coilGone)
        return "coil-destroyed";
    if (_app->IsQuitRequested())
        return "quit";
    if (RoundTime() + kTimeTolerance >= _script.Duration)
        return "duration";
    // Game time may stand still while this clock runs on. With a duration of 10 s the run gives up
    // 70 s after the round started.
    if (Engine::Time::RealTimeSinceStartup() - _roundStartRealTime >= _script.Duration + kStallAllowance)
        return "stalled";
    return std::nullopt;
}

void ScenarioRun::Record(TraceEvent event, std::string_view color)
{
    // The event's value is the index, so TraceEventCount must stay above the largest value in the
    // enumeration.
    ++_eventCounts[static_cast<std::size_t>(event)];
    if (_trace.IsOpen())
        _trace.WriteEvent(event, RoundStep(), RoundTime(), color);
    // Only raises the flag. Play looks at it once the frame is over, so the remaining events of
    // that frame are still recorded.
    if (Meets(_script.Until, event))
        _conditionMet = true;
}

void ScenarioRun::OnStepCompleted()
{
    const CTwirlo* coil = _coil.Get();
    if (!coil)
    {
        // Nothing else is updated, so the step count and the last sample stay as they were at the
        // last step the coil lived through.
        _coilGone = true;
        return;
    }
    ++_steps;
    _lastSample = SampleOf(*coil);
    _furthestLeadX = std::max(_furthestLeadX, _lastSample.LeadEndPos.x);
    if (_trace.IsOpen())
        _trace.WriteStep(RoundStep(), RoundTime(), _lastSample);
}

void ScenarioRun::FinishTrace()
{
    // A trace that was cut short fails the whole run, so no outcome is returned that would suggest
    // a complete file.
    if (_settings.Trace && !_trace.Close())
        throw ScenarioFailure(_settings.Trace->string() + ": the trace could not be written in full");
}

ScenarioOutcome ScenarioRun::Outcome() const
{
    ScenarioOutcome outcome;
    outcome.LevelPath = _levelPath;
    outcome.Seed = _seed;
    outcome.Steps = _steps;
    outcome.Time = RoundTime();
    outcome.Reason = std::string(_reason);
    outcome.LastSample = _lastSample;
    // Without a single step the maximum is still minus infinity, so the position from the final
    // sample is used instead.
    outcome.FurthestLeadX = _steps > 0 ? _furthestLeadX : _lastSample.LeadEndPos.x;
    outcome.Events = _eventCounts;
    if (const auto* game = Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MGame>())
    {
        // Held at 0 or above because PrintSummary converts it to an unsigned number, where -1
        // would turn into a huge count. Without a game manager the coins stay unset and are left
        // out of the summary.
        outcome.Coins = std::max(0, game->AdditionalRoundReward.Value());
        outcome.FinishMultiplier = game->FinishMultiplier.Value();
    }
    outcome.Errors = _logErrors;
    outcome.Warnings = _logWarnings;
    return outcome;
}

void PrintSummary(const std::string& scenario, const ScenarioOutcome& outcome)
{
    JsonLine line(2048);
    line.Begin()
        .String("type", "summary")
        .String("scenario", scenario)
        .String("level", outcome.LevelPath)
        .Count("seed", outcome.Seed)
        .Count("steps", outcome.Steps)
        .Seconds("time", outcome.Time)
        .String("reason", outcome.Reason);
    AppendCoilSample(line, outcome.LastSample);
    line.BeginObject("events");
    // Events that did not occur are printed with 0, so the set of keys is the same for each run.
    for (std::size_t i = 0; i < TraceEventCount; ++i)
        line.Count(NameOf(static_cast<TraceEvent>(i)), outcome.Events[i]);
    line.EndObject();
    if (outcome.Coins)
        line.Count("coins", static_cast<std::uint64_t>(*outcome.Coins));
    line.Count("errors", outcome.Errors).Count("warnings", outcome.Warnings);
    const std::string_view text = line.End();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "twirlo: %s\n", text.c_str());
}

} // namespace

ScenarioOutcome PlayScenario(const ScenarioSettings& settings, const ScenarioScript& script)
{
    // The run is destroyed on return, which shuts the application down before the caller sees the
    // outcome. The outcome must therefore own its data and not refer to game objects.
    ScenarioRun run(settings, script);
    return run.Execute();
}

int RunScenario(const GameOptions& options, ScenarioSettings settings)
{
    const std::string scriptName = options.Scenario->string();
    // These four fields are taken from the command line, replacing what the caller put there; the
    // caller's hooks are kept. `options.Scenario` must be set.
    settings.AssetsDir = options.AssetsDir;
    settings.DataDir = options.DataDir;
    settings.Seed = options.Seed;
    settings.Trace = options.Trace;
    // The exit code is 2 for a script, game data or trace file that cannot be used, 3 when there
    // is no display and 1 for other exceptions. Handlers are tried in order, so the general one
    // has to stay last.
    try
    {
        const ScenarioScript script = ReadScenarioScript(*options.Scenario);
        PrintSummary(scriptName, PlayScenario(settings, script));
        return 0;
    } catch (const ScriptError& e)
    {
        PrintError(scriptName + ": " + e.what());
        return 2;
    } catch (const Engine::AssetError& e)
    {
        PrintError(std::string("bad game data: ") + e.what());
        return 2;
    } catch (const TraceFileError& e)
    {
        PrintError(e.what());
        return 2;
    } catch (const Engine::DisplayUnavailable& e)
    {
        PrintError(std::string("the scenario cannot be shown: ") + e.what() +
                   ". Run it with --headless to play it without a display.");
        return 3;
    } catch (const std::exception& e)
    {
        PrintError(std::string("scenario ") + scriptName + ": " + e.what());
        return 1;
    }
}

} // namespace Twirlo::Scenarios
