#include "game/managers/MWorld.h"

#include "engine/core/AssetError.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/operations/Operations.h"
#include "game/app/operations/OnLevelLoadedOperation.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Twirlo::AppManagers {

using Configs::OnAllCompletedChoose;
using DataContainers::LevelData;
using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> MWorld::ManagerInitialization()
{
    LevelLoaded = false;
    // Kept as handles from the moment they arrive: either may go while the other is awaited.
    _data = co_await Managers::ResolveAsync<MData>();
    _config = co_await Managers::ResolveAsync<MConfig>();
    // The registry has logged a time-out already; without both managers there is nothing to load from.
    bool missing = false;
    if (!_data)
    {
        LogError("MData is not resolved");
        missing = true;
    }
    if (!_config || !_config->Levels())
    {
        LogError("MConfig is not resolved");
        missing = true;
    }
    if (missing)
    {
        LogError("Couldn't initialize due to errors");
        AbortRegistration();
        co_return;
    }
    _levelsConfig = _config->Levels();
    _currentLevelAnalyticsData = LevelAnalyticsData{};
}

Engine::AsyncTask<> MWorld::UnloadLevel()
{
    LevelLoaded = false;
    CurrentLevel = nullptr;
    // Destruction is deferred to the end of the frame, like every destruction, so a caller running inside
    // one of the level's own reactions is never pulled out from under itself. The root is marked destroyed
    // at once, so the level's LevelData is no longer found among the scene's objects.
    if (LevelData* level = _currentLevel.Get())
        level->GetSceneObject().GetWorld().Destroy(level->GetSceneObject());
    _currentLevel = nullptr;
    co_return;
}

Engine::AsyncTask<> MWorld::LoadLevel()
{
    if (!_levelsConfig)
        throw std::logic_error("MWorld::LoadLevel called before the manager has started");
    co_await UnloadLevel();
    LevelReloading.Fire();
    _currentLevelAnalyticsData = LevelAnalyticsData{};
    if (!_data)
        throw std::logic_error("MWorld::LoadLevel: MData is gone");
    const Engine::ObjectTemplate& level = GetLevel(_data->Level.Value(), _currentLevelAnalyticsData);
    co_await BuildLevel(level);
}

Engine::AsyncTask<> MWorld::RebuildLevel()
{
    if (!_levelsConfig)
        throw std::logic_error("MWorld::RebuildLevel called before the manager has started");
    if (!_currentTemplate.IsValid())
        throw std::logic_error("MWorld::RebuildLevel: no level has been loaded");
    const Engine::ObjectTemplate level = _currentTemplate;
    co_await UnloadLevel();
    LevelReloading.Fire();
    co_await BuildLevel(level);
}

Engine::AsyncTask<> MWorld::BuildLevel(Engine::ObjectTemplate level)
{
    LevelData& instance = CreateLevel(level);
    _currentTemplate = level;
    _currentLevel = &instance;
    CurrentLevel = Engine::Handle<LevelData>(&instance);
    Player = instance.Player;
    // There is no collector to ask for a full collection: memory is freed deterministically (the old
    // level's when its destruction is flushed at the end of this frame), so that request maps to nothing.
    co_await FillLevel();
    LevelLoaded = true;
    // Makes the camera follow the coil's camera focus; the load does not wait for it.
    Vantor::Core::Extensions::AsyncTaskExtension::RunParallel(
        Vantor::Core::OperationsCore::Operations::Run<AppOperations::OnLevelLoadedOperation>());
}

Engine::AsyncTask<> MWorld::FillLevel()
{
    co_return;
}

LevelData& MWorld::CreateLevel(const Engine::ObjectTemplate& level)
{
    if (!level.IsValid())
        throw std::invalid_argument("level " + std::to_string(_currentLevelAnalyticsData.LevelNumber) +
                                    " of the levels config names no template");
    Engine::SceneObject& root =
        level.Instantiate(GetSceneObject().GetWorld(), Levels().LevelSpawnPosition, glm::quat(1, 0, 0, 0));
    if (auto* data = root.GetBehaviour<LevelData>())
        return *data;
    root.GetWorld().Destroy(root);
    throw Engine::AssetError(level.Path(), "the level's root has no Twirlo::DataContainers::LevelData");
}

const Configs::LevelsConfig& MWorld::Levels() const
{
    if (!_levelsConfig)
        throw std::logic_error("MWorld has not started: no levels config");
    return *_levelsConfig;
}

const Engine::ObjectTemplate& MWorld::GetLevel(int levelIndex, LevelAnalyticsData& analyticsData) const
{
    if (levelIndex < 0)
    {
        LogError("level index is less than 0!");
        throw std::out_of_range("level index is less than 0! (" + std::to_string(levelIndex) + ")");
    }
    const auto& levels = Levels().Levels;
    const int count = static_cast<int>(levels.size());
    Choice choice{levelIndex, false, 0};
    if (levelIndex >= count)
        choice = ChooseAfterAllCompleted(levelIndex, count);
    if (choice.Index < 0 || choice.Index >= count)
        throw std::out_of_range("chosen level index " + std::to_string(choice.Index) + " is outside the " +
                                std::to_string(count) + " levels");
    const Engine::ObjectTemplate& level = levels[static_cast<std::size_t>(choice.Index)];
    analyticsData.IsRandom = choice.IsRandom;
    analyticsData.LevelLoop = choice.Loop;
    analyticsData.LevelNumber = choice.Index + 1;
    analyticsData.LevelName = std::filesystem::path(level.Path()).stem().string();
    return level;
}

MWorld::Choice MWorld::ChooseAfterAllCompleted(int levelIndex, int levelCount) const
{
    // levelIndex >= levelCount >= 0 here, so every division below has non-negative operands.
    if (levelCount == 0)
        throw std::out_of_range("the levels config has no levels");
    const OnAllCompletedChoose mode = Levels().WhenAllLevelsCompletedChoose;
    if (mode == OnAllCompletedChoose::RandomFromAll)
        return {Engine::Random::Range(0, levelCount), true, 0};
    if (mode == OnAllCompletedChoose::LoopAll)
        return {levelIndex % levelCount, false, levelIndex / levelCount};
    if (mode != OnAllCompletedChoose::RandomFromInterval && mode != OnAllCompletedChoose::LoopInterval)
        throw std::out_of_range("WhenAllLevelsCompletedChoose has no choice for the value " +
                                std::to_string(static_cast<int>(mode)));

    // The interval's ends in either order; both must name levels of the list.
    const glm::ivec2 interval = Levels().Interval;
    const int first = std::min(interval.x, interval.y);
    const int last = std::max(interval.x, interval.y);
    if (first < 0 || last >= levelCount)
        throw std::out_of_range("Interval (" + std::to_string(interval.x) + ", " +
                                std::to_string(interval.y) + ") is outside the " +
                                std::to_string(levelCount) + " levels");
    if (mode == OnAllCompletedChoose::RandomFromInterval)
        return {Engine::Random::Range(first, last + 1), true, 0};
    const int passedAll = levelIndex - levelCount;
    const int length = last - first + 1;
    return {first + passedAll % length, false, passedAll / length + 1};
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MWorld, Engine::Behaviour)
