// DebugOptions: the game's options on the developer panel, all under the category "Dev Panel"
// (docs/dev-panel.md).
//
//   ResetData            button   deletes every stored entry of the player's data, then quits
//   CurrentMoney         integer  MData.Money; a write below 0 stores 0
//   CurrentLevel         integer  MData.Level and then MData.LevelIndicator; applies at the next level load.
//   A
//                                 negative write (or one beyond MData::MaxLevel) is refused: nothing changes
//                                 and a warning says why
//   WinRound             button   fires Events::WinConditionReached: a running round ends as a win
//   LaunchNextLevel      button   progress + 1, then the level reloaded and, 0.1 s later, a round started on
//   it;
//                                 a round in progress is abandoned first (no result, no reward)
//   LaunchPreviousLevel  button   the same with progress − 1, not below 0; a press of either while a launch
//                                 is under way (until its round has been launched) is ignored with a warning
//   FreeBoost            boolean  DevConfig.FreeBurst of the registered MConfig, for the rest of the run
//
// Without a registered MData the money and level fields read 0 and ignore writes; without MConfig FreeBoost
// reads false and ignores writes. The instance holds no state: every option reads and writes the managers.
#pragma once

#include "engine/async/AsyncTask.h"

namespace Engine {
class OptionRegistry;
}

namespace Twirlo::AppManagers {

class DebugOptions
{
public:
    static constexpr const char* Category = "Dev Panel";

    /// The single shared instance.
    static DebugOptions& Instance();

    /// Files every option under Category in `registry`.
    void Register(Engine::OptionRegistry& registry);

    void ResetData();
    int CurrentMoney() const;
    void SetCurrentMoney(int value);
    int CurrentLevel() const;
    void SetCurrentLevel(int value);
    void WinRound();
    void LaunchNextLevel();
    void LaunchPreviousLevel();
    bool FreeBoost() const;
    void SetFreeBoost(bool value);

private:
    DebugOptions() = default;

    static Engine::AsyncTask<> ResetDataAsync();
    /// Starts LaunchLevelAsync(step) unless a launch is under way.
    static void StartLaunch(int step);
    /// Moves the progress by `step` (not below 0), reloads the level and starts a round on it.
    static Engine::AsyncTask<> LaunchLevelAsync(int step);
};

} // namespace Twirlo::AppManagers
