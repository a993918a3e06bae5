// MData: the player's settings and progress, kept in the player's store.
//
// Start-up loads every persisted value (or its default) and from then on writes each change to the store at
// once. Persisted: SoundEnabled, VibrationEnabled (default true), Level, Money, TutorialCompleted,
// GamesPlayed, RoundsPlayed, WinsInARow, LosesInARow, AnalyticsEnabled (default true), under their own
// names. LevelIndicator is not persisted: it starts as the loaded Level.
//
// A won round's reward is paid when the player confirms the round-end window, but the level has advanced at
// the win. So that closing the game on that window loses nothing, the win keeps the reward in the store
// ("UnpaidReward": the reward and the balance it is to be added to) until it is paid; a start that finds one
// pays it. Paying adds to Money first and then forgets the record, and a record whose balance no longer
// matches Money has been paid already: no order of crashes pays a reward twice.
//
// Level is kept within [0, MaxLevel] and Money within [0, MaxMoney]: a stored value outside (a damaged or
// edited store) is repaired to the nearest bound at start, with a warning, and every sum saturates
// (AddWithin), so no reward or level step can wrap into a negative value that later starts would keep.
#pragma once

#include "engine/reactive/ObservableValue.h"
#include "framework/modules/data/DataManager.h"

#include <limits>
#include <string>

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
    /// The player allows analytics (the settings panel's toggle); off, nothing is reported.
    Engine::ObservableValue<bool> AnalyticsEnabled{false};

    /// Keeps a won round's `reward` in the store until PayReward, or the next start, pays it.
    void KeepUnpaidReward(int reward);
    /// Adds a won round's `reward` to Money and forgets the kept one.
    void PayReward(int reward);

    static constexpr const char* UnpaidRewardKey = "UnpaidReward";
    /// The highest level index kept; far beyond any real progress, far below where an int wraps.
    static constexpr int MaxLevel = 1'000'000;
    /// The highest balance kept.
    static constexpr int MaxMoney = std::numeric_limits<int>::max();

    /// `value + delta` held within [0, max], without overflowing on the way.
    static int AddWithin(int value, int delta, int max);

    /// The unpaid-reward record's stored text, as the JSON library writes the record: keys in order.
    static void WriteUnpaidRewardRecord(std::string& out, int reward, int moneyBefore);

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    void PayRewardLeftUnpaid();
    /// Moves a loaded value outside [0, max] to the nearest bound, storing it, with a warning.
    void RepairLoadedValue(Engine::ObservableValue<int>& value, const char* key, int max);

    std::string _unpaidRecord; ///< the record's text, kept: keeping a reward allocates nothing once warm
};

} // namespace Twirlo::AppManagers
