#include "game/managers/MData.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/KeyValueStore.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

namespace Twirlo::AppManagers {
namespace {

/// A won round's reward that has not been paid yet, and the balance it is to be added to.
struct UnpaidReward
{
    int Reward = 0;
    int MoneyBefore = 0;
};
// Read only: the record is written by WriteUnpaidRewardRecord, without the JSON library.
void from_json(const nlohmann::json& json, UnpaidReward& reward)
{
    json.at("Reward").get_to(reward.Reward);
    json.at("MoneyBefore").get_to(reward.MoneyBefore);
}

} // namespace

Engine::AsyncTask<> MData::ManagerInitialization()
{
    BindBoolRP(SoundEnabled, "SoundEnabled", true, false);
    BindBoolRP(VibrationEnabled, "VibrationEnabled", true, false);
    BindIntRP(Level, "Level", 0, false);
    BindIntRP(Money, "Money", 0, false);
    BindBoolRP(TutorialCompleted, "TutorialCompleted", false, false);
    BindIntRP(GamesPlayed, "GamesPlayed", 0, false);
    BindIntRP(RoundsPlayed, "RoundsPlayed", 0, false);
    BindIntRP(WinsInARow, "WinsInARow", 0, false);
    BindIntRP(LosesInARow, "LosesInARow", 0, false);
    BindBoolRP(AnalyticsEnabled, "AnalyticsEnabled", true, false);
    RepairLoadedValue(Level, "Level", MaxLevel);
    RepairLoadedValue(Money, "Money", MaxMoney);
    LevelIndicator = Level.Value();
    PayRewardLeftUnpaid();
    co_return;
}

int MData::AddWithin(int value, int delta, int max)
{
    const std::int64_t sum = std::int64_t{value} + delta;
    return static_cast<int>(std::clamp<std::int64_t>(sum, 0, max));
}

void MData::RepairLoadedValue(Engine::ObservableValue<int>& value, const char* key, int max)
{
    const int loaded = value.Value();
    const int repaired = std::clamp(loaded, 0, max);
    if (repaired == loaded)
        return;
    LogWarning(std::string("the stored ") + key + " " + std::to_string(loaded) + " is outside [0, " +
               std::to_string(max) + "]; it is repaired to " + std::to_string(repaired));
    value = repaired; // stored at once
}

void MData::WriteUnpaidRewardRecord(std::string& out, int reward, int moneyBefore)
{
    const auto append = [&out](int value) {
        char digits[12];
        out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
    };
    out.reserve(48); // the longest record: two ints of 11 characters each
    out.assign(R"({"MoneyBefore":)");
    append(moneyBefore);
    out.append(R"(,"Reward":)");
    append(reward);
    out.push_back('}');
}

void MData::KeepUnpaidReward(int reward)
{
    WriteUnpaidRewardRecord(_unpaidRecord, reward, Money.Value());
    SetStringToPrefs(UnpaidRewardKey, _unpaidRecord);
}

void MData::PayReward(int reward)
{
    // One write: a crash before it leaves the record and the old balance, which pay the reward again at
    // the next start, so nothing is lost, and the file gets one sync instead of two.
    const Engine::KeyValueStore::WriteGroup together(Engine::KeyValueStore::Current());
    Money = AddWithin(Money.Value(), reward, MaxMoney);
    DeleteKeyFromPrefs(UnpaidRewardKey);
}

void MData::PayRewardLeftUnpaid()
{
    if (!HasKeyInPrefs(UnpaidRewardKey))
        return;
    // An unreadable record is logged by the read and reads as a reward of 0: it is dropped.
    const UnpaidReward unpaid = GetSerializedFromPrefs(UnpaidRewardKey, UnpaidReward{});
    if (Money.Value() == unpaid.MoneyBefore)
    {
        Log("paying the reward of " + std::to_string(unpaid.Reward) + " of a round won last time");
        PayReward(unpaid.Reward);
    }
    else
        DeleteKeyFromPrefs(UnpaidRewardKey); // paid, and the game ended before the record was gone
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MData, Engine::Behaviour)
