// MWorld: the level that is in the scene.
//
// LoadLevel() maps the player's progress (MData::Level) to one of LevelsConfig::Levels, including what
// follows once every configured level has been passed (LevelsConfig::WhenAllLevelsCompletedChoose), builds
// that template at LevelSpawnPosition and publishes the level and its coil; UnloadLevel() destroys it again.
// Exactly one level instance exists at a time: a load destroys the previous level before building the next.
// Every reference to the level is a Handle, so a level destroyed from elsewhere (a scene unload) reads as
// empty and is never touched again.
//
// Scene data: {"type": "Twirlo::AppManagers::MWorld"}, no fields; start-up resolves MData and MConfig.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/LevelData.h"

#include <string>

namespace Twirlo::Configs {
class LevelsConfig;
}

namespace Twirlo::AppManagers {

class MConfig;
class MData;

/// The analytics record of the level in play.
struct LevelAnalyticsData
{
    int LevelNumber = 0;                  ///< one-based position of the chosen template in the level list
    std::string LevelName = "new_player"; ///< the chosen template's name: its file name without extension
    int LevelDifficulty = 0;              ///< never changed; reported as is
    bool IsRandom = false;                ///< the template was drawn at random
    int LevelLoop = 0; ///< how often the level sequence (or the repeat interval) has been restarted

    bool operator==(const LevelAnalyticsData&) const = default;
};

class MWorld final : public Vantor::Core::ManagersCore::Manager<MWorld>
{
public:
    /// The level instance in the scene, or empty.
    Engine::ObservableValue<Engine::Handle<DataContainers::LevelData>> CurrentLevel;
    /// The coil of the most recently loaded level; not cleared by UnloadLevel.
    Engine::ObservableValue<Engine::Handle<Components::CTwirlo>> Player;
    /// True from the end of a load until the level is unloaded or the round flow starts a round on it.
    Engine::ObservableValue<bool> LevelLoaded{false};
    /// Fired during every load, after the old level is gone and before the new one is chosen.
    Engine::EventChannel<> LevelReloading;

    /// The record of the current level; a default record until the first load.
    const LevelAnalyticsData& CurrentLevelAnalyticsData() const noexcept
    {
        return _currentLevelAnalyticsData;
    }

    /// Replaces the current level with the level for MData::Level. Fails (std::out_of_range, see GetLevel;
    /// Engine::AssetError for a bad template file or a root without LevelData; std::invalid_argument for an
    /// empty level entry) with the old level already gone and LevelLoaded false.
    Engine::AsyncTask<> LoadLevel();
    /// Removes the current level; completes at once.
    Engine::AsyncTask<> UnloadLevel();
    /// Builds the template of the level last loaded again, in place of the level on show, keeping its
    /// record: after its file was read again (hot reload), the level shows the new data at once.
    Engine::AsyncTask<> RebuildLevel();
    /// The template of the level last loaded; empty before the first load.
    const Engine::ObjectTemplate& CurrentTemplate() const noexcept { return _currentTemplate; }

    /// The level template for the progress index `levelIndex`; fills `analyticsData` (number, name,
    /// random flag, loop) when it succeeds and leaves it untouched when it fails. Failures, all
    /// std::out_of_range: a negative index (also logged as "level index is less than 0!"), an empty level
    /// list, an unknown repeat mode, an interval mode whose Interval does not lie inside the list, or a
    /// chosen index outside the list. Random modes draw from Engine::Random on every call.
    const Engine::ObjectTemplate& GetLevel(int levelIndex, LevelAnalyticsData& analyticsData) const;

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    /// What to play once every configured level has been passed: the template index and the record's
    /// random flag and loop.
    struct Choice
    {
        int Index = 0;
        bool IsRandom = false;
        int Loop = 0;
    };

    Choice ChooseAfterAllCompleted(int levelIndex, int levelCount) const;
    /// Builds `level` at LevelSpawnPosition; its root must carry LevelData.
    DataContainers::LevelData& CreateLevel(const Engine::ObjectTemplate& level);
    /// Builds `level` and publishes it; the loaded state and the level-loaded operation follow.
    Engine::AsyncTask<> BuildLevel(Engine::ObjectTemplate level);
    /// The hook between building the level and the loaded state; completes at once.
    Engine::AsyncTask<> FillLevel();
    /// The levels config kept at start-up; std::logic_error before start-up has finished.
    const Configs::LevelsConfig& Levels() const;

    Engine::Handle<MData> _data;
    Engine::Handle<MConfig> _config;
    /// Owned by the asset database, which outlives every scene object.
    const Configs::LevelsConfig* _levelsConfig = nullptr;
    /// The level instance last built; UnloadLevel destroys it.
    Engine::Handle<DataContainers::LevelData> _currentLevel;
    LevelAnalyticsData _currentLevelAnalyticsData;
    Engine::ObjectTemplate _currentTemplate;
};

} // namespace Twirlo::AppManagers
