// MData: the player's settings and progress, kept in the player's store.
//
// Start-up loads every persisted value (or its default) and from then on writes each change to the store at
// once. Persisted: SoundEnabled, VibrationEnabled (default true), Level, Money, TutorialCompleted,
// GamesPlayed, RoundsPlayed, WinsInARow, LosesInARow, under their own names. LevelIndicator is not persisted:
// it starts as the loaded Level.
//
// A won round's reward is paid when the player confirms the round-end window, but the level has advanced at
// the win. So that closing the game on that window loses nothing, the win keeps the reward in the store
// ("UnpaidReward": the reward and the balance it is to be added to) until it is paid; a start that finds one
// pays it. Paying adds to Money first and then forgets the record, and a record whose balance no longer
// matches Money has been paid already: no order of crashes pays a reward twice.
#pragma once

#include "engine/reactive/ObservableValue.h"
#include "framework/modules/data/DataManager.h"

namespace Twirlo::AppManagers {

class MData final : public Vantor::Modules::Data::DataManager<MData>
{
public:
    Engine::ObservableValue<bool> SoundEnabled{false};
    Engine::ObservableValue<bool> VibrationEnabled{false};
    Engine::ObservableValue<int> Level{0};
    Engine::ObservableValue<int> Money{0};
    Engine::ObservableValue<bool> TutorialCompleted{false};
    Engine::ObservableValue<int> GamesPlayed{0};
    Engine::ObservableValue<int> LevelIndicator{0};
    Engine::ObservableValue<int> RoundsPlayed{0};
    Engine::ObservableValue<int> WinsInARow{0};
    Engine::ObservableValue<int> LosesInARow{0};

    /// Keeps a won round's `reward` in the store until PayReward, or the next start, pays it.
    void KeepUnpaidReward(int reward);
    /// Adds a won round's `reward` to Money and forgets the kept one.
    void PayReward(int reward);

    static constexpr const char* UnpaidRewardKey = "UnpaidReward";

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    void PayRewardLeftUnpaid();
};

} // namespace Twirlo::AppManagers
