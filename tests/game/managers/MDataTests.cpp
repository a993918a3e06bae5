// MData: the player's settings and progress on a real data directory, on first start and across restarts.
#include "engine/core/TypeRegistry.h"
#include "game/managers/MData.h"
#include "tests/support/EngineTestSupport.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <utility>

using namespace Engine;
using Twirlo::AppManagers::MData;
using Vantor::Core::ManagersCore::Managers;
namespace fs = std::filesystem;

namespace {

// Each test gets a data directory of its own, and every Launch on it acts as a restart of the
// game. What has to survive can therefore only come from the file, while Logs keeps collecting
// across all launches of the test.
class MDataTest : public ::testing::Test
{
protected:
    MDataTest()
    {
        // The counter separates the tests of one process, the process id separates processes.
        static int counter = 0;
        Dir = fs::temp_directory_path() /
              ("twirlo-mdata-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(Dir);
    }
    ~MDataTest() override
    {
        // The application holds the store open, so it ends before the directory is removed.
        App.reset();
        fs::remove_all(Dir);
    }

    /// A new application on the data directory (the previous one ends first), with MData started.
    MData& Launch()
    {
        // Assigning the new application alone would construct it while the old one still had the
        // store open. This also ends the MData returned by the previous call, so references to it
        // must not be used after another Launch.
        App.reset();
        ApplicationDef def;
        def.AssetsRoot = "no-assets-for-this-test";
        def.DataDir = Dir;
        App = std::make_unique<Application>(def);
        // MData is added in code rather than from a template, so no asset has to exist.
        auto& data = App->GetWorld().CreateObject("managers").AddBehaviour<MData>();
        // Registration marks the point from which the tests read the loaded values. On a timeout
        // the check only records a failure and the reference is still returned.
        EXPECT_TRUE(App->RunUntil([] { return Managers::Resolve<MData>() != nullptr; }, 1.0));
        return data;
    }

    /// key -> (kind, int_value) of every entry, read from the file by a connection of its own.
    std::map<std::string, std::pair<int, std::string>> FileEntries() const
    {
        std::map<std::string, std::pair<int, std::string>> entries;
        sqlite3* db = nullptr;
        // Opened without the create flag, so a missing file is an error and not a new empty store.
        EXPECT_EQ(sqlite3_open_v2((Dir / "player.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, kind, int_value FROM entries", -1, &st, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            // Reading the integer column as text keeps NULL apart from 0: SQLite gives a null
            // pointer for it, which becomes "NULL". The texts are copied into strings before the
            // next step makes the pointers invalid.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            entries[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = {sqlite3_column_int(st, 1),
                                                                                  value ? value : "NULL"};
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return entries;
    }

    // Declared before App, so it is there for the first message and is destroyed only after the
    // application.
    EngineTest::LogRecorder Logs;
    fs::path Dir;
    std::unique_ptr<Application> App;
};

} // namespace

// Covers the values in memory and the file side by side, since a default that is only held in
// memory would be missing from the file.
TEST_F(MDataTest, AFirstStartHasTheDefaultsAndStoresEveryPersistedValue)
{
    auto& data = Launch();
    EXPECT_NE(TypeRegistry::Of<MData>(), nullptr); // scenes can name it
    EXPECT_TRUE(App->Store().IsPersistent());
    EXPECT_TRUE(data.SoundEnabled.Value());
    EXPECT_TRUE(data.VibrationEnabled.Value());
    EXPECT_FALSE(data.TutorialCompleted.Value());
    EXPECT_TRUE(data.AnalyticsEnabled.Value());
    for (const auto* value : {&data.Level, &data.Money, &data.GamesPlayed, &data.LevelIndicator,
                              &data.RoundsPlayed, &data.WinsInARow, &data.LosesInARow})
        EXPECT_EQ(value->Value(), 0);

    // Read while the game still runs: every write is in the file already.
    const std::map<std::string, std::pair<int, std::string>> expected = {
        {"SoundEnabled", {1, "1"}},
        {"VibrationEnabled", {1, "1"}},
        {"Level", {1, "0"}},
        {"Money", {1, "0"}},
        {"TutorialCompleted", {1, "0"}},
        {"GamesPlayed", {1, "0"}},
        {"RoundsPlayed", {1, "0"}},
        {"WinsInARow", {1, "0"}},
        {"LosesInARow", {1, "0"}},
        {"AnalyticsEnabled", {1, "1"}},
    };
    // The whole map is compared, so an entry too many fails as well as a missing one.
    // LevelIndicator is left out on purpose, and the flags appear as the integers 1 and 0.
    EXPECT_EQ(FileEntries(), expected);
    EXPECT_EQ(Logs.Count(LogLevel::Error) + Logs.Count(LogLevel::Warning), 0u);
}

// Changes some values and leaves VibrationEnabled alone, so both stored changes and an untouched
// default go through the reload.
TEST_F(MDataTest, ProgressSurvivesARestartOnTheSameDataDirectory)
{
    {
        auto& data = Launch();
        data.Level = 7;
        data.Money = 250;
        data.SoundEnabled = false;
        data.TutorialCompleted = true;
        data.LevelIndicator = 99; // not persisted
    }
    // The first application ends inside this call, not at the closing brace above; the block only
    // limits the old reference.
    auto& data = Launch();
    EXPECT_EQ(data.Level.Value(), 7);
    EXPECT_EQ(data.Money.Value(), 250);
    EXPECT_FALSE(data.SoundEnabled.Value());
    EXPECT_TRUE(data.VibrationEnabled.Value());
    EXPECT_TRUE(data.TutorialCompleted.Value());
    EXPECT_EQ(data.LevelIndicator.Value(), 7); // starts as the loaded level
    EXPECT_EQ(FileEntries().count("LevelIndicator"), 0u);
}

// The balance stored in the record decides whether the payment already happened, so a quit at
// either point pays the reward exactly once.
TEST_F(MDataTest, AKeptRewardIsPaidAtStartOnlyWhileTheBalanceItWasKeptForIsUnchanged)
{
    struct Case
    {
        const char* Name;
        int Money;          ///< the balance the last run left
        std::string Record; ///< the unpaid record it left
        int MoneyAfter;
        std::size_t Errors;
    };
    // With a balance of 100 the record's MoneyBefore matches and 100 + 57 gives 157. With 157 it
    // no longer matches, so the reward counts as paid and the record is only removed. Text that is
    // not JSON pays nothing and logs one error.
    const Case cases[] = {
        {"quit before paying", 100, R"({"Reward": 57, "MoneyBefore": 100})", 157, 0},
        {"quit between paying and forgetting", 157, R"({"Reward": 57, "MoneyBefore": 100})", 157, 0},
        {"an unreadable record", 100, R"(not a record)", 100, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        {
            // The record is planted after the start, because a start would consume it. Writing it
            // straight to the store allows states that KeepUnpaidReward would not leave, such as
            // the unreadable text.
            auto& data = Launch();
            data.Money = c.Money;
            App->Store().SetString(MData::UnpaidRewardKey, c.Record);
        }
        // The recorder spans all cases, so only the difference belongs to this one.
        const std::size_t errorsBefore = Logs.Count(LogLevel::Error);
        auto& data = Launch();
        EXPECT_EQ(data.Money.Value(), c.MoneyAfter);
        EXPECT_EQ(FileEntries().count(MData::UnpaidRewardKey), 0u) << "the record is gone";
        EXPECT_EQ(Logs.Count(LogLevel::Error) - errorsBefore, c.Errors);
        // Must come last, since this further restart ends the application that data belongs to.
        EXPECT_EQ(Launch().Money.Value(), c.MoneyAfter) << "and never paid again";
    }
}

TEST(MDataRecord, TheUnpaidRewardRecordIsTheJsonLibrarysTextOfTheRecord)
{
    const int most = std::numeric_limits<int>::max();
    // Zeros, ordinary values, the widest positive numbers and a negative balance, to cover the
    // number formatting as well.
    const std::pair<int, int> cases[] = {{0, 0}, {57, 100}, {most, most}, {5, -3}};
    for (const auto& [reward, moneyBefore] : cases)
    {
        SCOPED_TRACE(std::to_string(reward) + " over " + std::to_string(moneyBefore));
        // The leftover text shows that the record replaces the string and is not appended to it.
        std::string text = "left from before";
        MData::WriteUnpaidRewardRecord(text, reward, moneyBefore);
        // The comparison is exact. The JSON library sorts object keys and dumps without spaces, so
        // 57 over 100 must read {"MoneyBefore":100,"Reward":57}.
        EXPECT_EQ(text, nlohmann::json({{"Reward", reward}, {"MoneyBefore", moneyBefore}}).dump());
    }
}

TEST_F(MDataTest, PayingAKeptRewardAddsItOnceAndForgetsTheRecord)
{
    auto& data = Launch();
    // The balance is set before the reward is kept, because the record is tied to the balance of
    // that moment, here 10.
    data.Money = 10;
    data.KeepUnpaidReward(57);
    EXPECT_EQ(FileEntries().count(MData::UnpaidRewardKey), 1u) << "kept in the file at once";
    data.PayReward(57);
    EXPECT_EQ(data.Money.Value(), 67);
    EXPECT_EQ(FileEntries().count(MData::UnpaidRewardKey), 0u);
    // A restart gives 67 again and not 124, so the payment and the removal of the record both
    // reached the file.
    EXPECT_EQ(Launch().Money.Value(), 67);
}

// A damaged or edited store must not start the game on a negative or absurd level or balance (a negative
// level stalled every later start); the value is repaired in the store too, with a warning.
TEST_F(MDataTest, StoredLevelAndMoneyOutsideTheirBoundsAreRepairedToTheNearestOne)
{
    struct Case
    {
        const char* Name;
        std::int64_t Level, Money; ///< as stored
        int LevelAfter, MoneyAfter;
        std::size_t Warnings;
    };
    // Each repaired value gives one warning: -1 and -50 both become 0 and count two, while a level
    // past the highest next to a balance of 7 counts one. The bounds themselves are valid and stay
    // silent.
    const Case cases[] = {
        {"sound values stay", 12, 300, 12, 300, 0},
        {"the bounds themselves stay", MData::MaxLevel, MData::MaxMoney, MData::MaxLevel, MData::MaxMoney, 0},
        {"a negative level and balance", -1, -50, 0, 0, 2},
        {"a level past the highest", std::numeric_limits<int>::max(), 7, MData::MaxLevel, 7, 1},
        {"the lowest int", 3, std::numeric_limits<int>::min(), 3, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Launch();
        // Written to the store directly and after the start, so that the bad values wait there for
        // the next start to load.
        App->Store().SetInt("Level", c.Level);
        App->Store().SetInt("Money", c.Money);
        const std::size_t warningsBefore = Logs.Count(LogLevel::Warning);
        auto& data = Launch();
        EXPECT_EQ(data.Level.Value(), c.LevelAfter);
        EXPECT_EQ(data.LevelIndicator.Value(), c.LevelAfter);
        EXPECT_EQ(data.Money.Value(), c.MoneyAfter);
        EXPECT_EQ(Logs.Count(LogLevel::Warning) - warningsBefore, c.Warnings);
        EXPECT_EQ(FileEntries().at("Level").second, std::to_string(c.LevelAfter)) << "repaired in the file";
        EXPECT_EQ(FileEntries().at("Money").second, std::to_string(c.MoneyAfter));
    }
}

TEST_F(MDataTest, RewardsSaturateAtTheHighestBalance)
{
    struct Case
    {
        int Value, Delta, Max, Sum;
    };
    // The second and third sums do not fit an int, so plain addition would overflow before any
    // comparison with the maximum. The lower end is 0: 3 - 10 gives 0 and not -7.
    const Case sums[] = {
        {5, 3, 100, 8},
        {std::numeric_limits<int>::max(), 1, MData::MaxMoney, MData::MaxMoney},
        {std::numeric_limits<int>::max() - 2, std::numeric_limits<int>::max(), MData::MaxMoney,
         MData::MaxMoney},
        {3, -10, MData::MaxMoney, 0},
        {MData::MaxLevel, 1, MData::MaxLevel, MData::MaxLevel},
    };
    for (const Case& c : sums)
        EXPECT_EQ(MData::AddWithin(c.Value, c.Delta, c.Max), c.Sum) << c.Value << " + " << c.Delta;

    // A reward kept for a balance near the top is paid at the next start without wrapping.
    {
        auto& data = Launch();
        data.Money = MData::MaxMoney - 10;
        // The record matches the balance at the next start, so all 500 are due. That would end 490
        // above MaxMoney, and the balance stops at the maximum instead.
        data.KeepUnpaidReward(500);
    }
    EXPECT_EQ(Launch().Money.Value(), MData::MaxMoney);
    EXPECT_EQ(FileEntries().count(MData::UnpaidRewardKey), 0u);
}
