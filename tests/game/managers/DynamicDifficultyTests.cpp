// MDynamicDifficulty: the streak rules on a config of the test's own, the counters stored after real rounds
// of the shipped game, and a manager without its config.
#include "engine/core/AssetDatabase.h"
#include "engine/reactive/SubscriptionBag.h"
#include "game/app/Events.h"
#include "game/managers/MDynamicDifficulty.h"
#include "game/managers/MGame.h"
#include "tests/game/ui/ScreensFixture.h"

#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <vector>

using namespace ScreensTest;
using Twirlo::Events;
using Twirlo::AppManagers::MDynamicDifficulty;
namespace fs = std::filesystem;

namespace {

/// An assets folder holding one template: MData (in memory) and MDynamicDifficulty on `config` (a JSON
/// object of DynamicDifficultyConfig fields, or null for no config).
class DifficultyAssets
{
public:
    // Writes both JSON files before any application exists. The text is spliced into the file as
    // it stands, so it must be valid JSON, and the one value "null" also switches the manager's
    // reference off.
    explicit DifficultyAssets(const std::string& configFields)
    {
        // The process id keeps test processes running side by side apart. Within one process the
        // path is the same for each instance, so two of them must not be alive together.
        _root = fs::temp_directory_path() / ("twirlo-difficulty-" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root / "configs");
        fs::create_directories(_root / "templates");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before anything reads it.
        std::ofstream(_root / "configs/Difficulty.json")
            << R"({"type": "Twirlo::Configs::DynamicDifficultyConfig", "fields": )" << configFields << "}";
        // For "null" the template's _difConfig is itself null, so nothing refers to the config
        // file that was still written above.
        const std::string reference =
            configFields == "null" ? "null" : R"({"asset": "configs/Difficulty.json"})";
        std::ofstream(_root / "templates/Managers.json")
            << R"({"name": "Managers", "behaviours": [{"type": "Twirlo::AppManagers::MData"},
                  {"type": "Twirlo::AppManagers::MDynamicDifficulty", "fields": {"_difConfig": )"
            << reference << "}}]}";
    }
    ~DifficultyAssets() { fs::remove_all(_root); }
    // The destructor deletes the folder, so a copy going out of scope would take it away from the
    // original.
    DifficultyAssets(const DifficultyAssets&) = delete;
    DifficultyAssets& operator=(const DifficultyAssets&) = delete;

    const fs::path& Root() const noexcept { return _root; }

private:
    fs::path _root;
};

// One snapshot of the three counters. The tables below fill it by position: rounds played, wins in
// a row, losses in a row.
struct Counters
{
    int RoundsPlayed, WinsInARow, LosesInARow;
    bool operator==(const Counters&) const = default;
};

// The test library finds this by the argument's namespace and prints readable counters when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Counters& c)
{
    return out << "{" << c.RoundsPlayed << ", " << c.WinsInARow << ", " << c.LosesInARow << "}";
}

Counters CountersOf(const MData& data)
{
    return {data.RoundsPlayed.Value(), data.WinsInARow.Value(), data.LosesInARow.Value()};
}

// The application reads from the folder of assets, so the caller declares the assets first and
// they outlive it.
std::unique_ptr<Engine::Application> StartManagers(const DifficultyAssets& assets)
{
    Engine::ApplicationDef def;
    def.AssetsRoot = assets.Root();
    def.VirtualClock = true;
    auto app = std::make_unique<Engine::Application>(def);
    app->Assets().Template("templates/Managers.json").Instantiate(app->GetWorld());
    // Callers resolve the managers right after this returns, so their whole start has to fit into
    // these frames.
    app->RunFrames(5);
    return app;
}

} // namespace

// Fires RoundFinished directly, without MGame or a real round, so that only the counting rules are
// at work. Each case gets its own application and therefore starts from zero counters.
TEST(DynamicDifficulty, StreaksCountAfterTheFirstRoundsAndStartAgainAtTheirThresholds)
{
    struct Case
    {
        const char* Name;
        const char* Config;
        std::vector<bool> Results;   // true: won
        std::vector<Counters> After; // after each round
    };
    // In the first case rounds 1 to 3 leave both streaks at 0, then the losses of rounds 4 and 5
    // give 1 and 2, below the threshold of 5. In the last case the loss of round 3 clears two wins
    // and counts 1 itself, and the sixth round is the third win in a row. A streak that reaches
    // its threshold is back at 0 within the same round, so the threshold value never shows up in
    // After.
    const Case cases[] = {
        {"the first three rounds only count as played",
         R"({"MatchesCoundStartAfter": 3, "WinsInARowToIncreaseDifficulty": 5,
             "LosesInARowToDecreaseDifficulty": 5})",
         {true, false, true, false, false},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 1}, {5, 0, 2}}},
        {"thresholds of 1 (the defaults) reset both streaks after every counted round",
         R"({})",
         {true, false, false, true},
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
        {"a loss ends the win streak; three wins in a row reach the threshold",
         R"({"WinsInARowToIncreaseDifficulty": 3, "LosesInARowToDecreaseDifficulty": 3})",
         {true, true, false, true, true, true},
         {{1, 1, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 0}, {5, 2, 0}, {6, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Declared first, so it records messages from the start of the managers and is destroyed
        // after the application and its folder.
        EngineTest::LogRecorder logs;
        DifficultyAssets assets(c.Config);
        auto app = StartManagers(assets);
        // Without its config the manager does not register, and all the counters would stay at 0.
        // This stops a case early when its config was not taken.
        ASSERT_NE(Managers::Resolve<MDynamicDifficulty>(), nullptr);
        MData& data = *Managers::Resolve<MData>();
        for (std::size_t round = 0; round < c.Results.size(); ++round)
        {
            Events::RoundFinished.Fire(c.Results[round]);
            EXPECT_EQ(CountersOf(data), c.After[round]) << "after round " << round + 1;
            // No frame runs between the event and this read, so the value must have been written
            // during Fire itself.
            EXPECT_EQ(app->Store().GetInt("RoundsPlayed"), c.After[round].RoundsPlayed) << "stored at once";
            EXPECT_EQ(app->Store().GetInt("WinsInARow"), c.After[round].WinsInARow);
            EXPECT_EQ(app->Store().GetInt("LosesInARow"), c.After[round].LosesInARow);
        }
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0u);
    }
}

// MData comes from the same template and needs no config, so it still starts and its counters can
// be read.
TEST(DynamicDifficulty, WithoutItsConfigTheManagerSaysSoNeverRegistersAndCountsNothing)
{
    EngineTest::LogRecorder logs;
    DifficultyAssets assets("null");
    auto app = StartManagers(assets);
    MData& data = *Managers::Resolve<MData>();
    EXPECT_EQ(Managers::Resolve<MDynamicDifficulty>(), nullptr);
    // One win and one loss, so that either streak would show if something were still listening.
    Events::RoundFinished.Fire(true);
    Events::RoundFinished.Fire(false);
    EXPECT_EQ(CountersOf(data), (Counters{0, 0, 0}));
    ASSERT_FALSE(logs.Entries.empty());
    // Looks for the first error rather than the first entry, because other messages may have been
    // logged before it.
    const auto error = std::find_if(logs.Entries.begin(), logs.Entries.end(),
                                    [](const auto& e) { return e.Level == Engine::LogLevel::Error; });
    ASSERT_NE(error, logs.Entries.end());
    EXPECT_EQ(error->Text, "[DynamicDifficultyManager]: Difficulty config is not stated");
}

namespace {

// Runs rounds through the game's own windows instead of firing RoundFinished, so the counters are
// reached by the same path as in play.
class DifficultyInTheGame : public ScreensBase
{
protected:
    /// Plays one round from the menu to its end window and back to the menu.
    void PlayRound(bool win)
    {
        // A failed ASSERT in here only leaves this method. The calling test goes on, and its own
        // checks then run on an unfinished round.
        LaunchRound();
        (win ? Events::WinConditionReached : Events::LoseConditionReached).Fire();
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 10.0));
        // The end window's button depends on the result: a won round offers Continue, a lost one
        // Restart.
        Tap(Entity<UIWRoundEnd>(), win ? "Continue" : "Restart");
        // Waiting for the fade as well as the window lets a following call start from an uncovered
        // menu.
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    }

    /// The integer entries `keys` of the player's store file, read by a connection of its own.
    std::map<std::string, int> StoredInts(std::initializer_list<const char*> keys) const
    {
        // A key without a row is left out rather than set to 0, so a comparison with an expected
        // map also fails when an entry was never stored.
        std::map<std::string, int> values;
        sqlite3* db = nullptr;
        // A second connection sees only what has been committed, which is what tells a finished
        // write from one still open. Read-only mode also keeps it from creating a missing file.
        EXPECT_EQ(sqlite3_open_v2((DataDir / "player.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        for (const char* key : keys)
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT int_value FROM entries WHERE key = ?", -1, &st, nullptr);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so the key must stay
            // valid until the statement is finalized.
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW)
                values[key] = sqlite3_column_int(st, 0);
            // Statements are finalized before the connection closes, since sqlite3_close refuses
            // to close one that still has them.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return values;
    }
};

} // namespace

// A crash between the round's stored changes must not leave some of them: the counters, the unpaid reward
// and the level reach the file together, when the level (the last of them) is already set in memory.
TEST_F(DifficultyInTheGame, AWonRoundsCountersRewardAndLevelReachTheFileAsOneWrite)
{
    // The directory has to be set before Start, because the application opens its store there.
    DataDir = fs::temp_directory_path() / ("twirlo-round-end-write-" + std::to_string(::getpid()));
    fs::remove_all(DataDir);
    Start();
    std::map<std::string, int> storedWhenTheLevelChanged;
    Engine::SubscriptionBag watching;
    // The callback runs in the middle of the round's changes, at the moment the level becomes 1 in
    // memory. The file must still show 0 rounds and level 0 then. If the callback never saw level
    // 1, the map would stay empty and the comparison below would fail.
    Data()
        .Level
        .Subscribe([&](int level) {
            if (level == 1)
                storedWhenTheLevelChanged = StoredInts({"RoundsPlayed", "Level"});
        })
        .AddTo(watching);
    PlayRound(true);
    const std::map<std::string, int> before{{"RoundsPlayed", 0}, {"Level", 0}};
    EXPECT_EQ(storedWhenTheLevelChanged, before);
    const std::map<std::string, int> after{{"RoundsPlayed", 1}, {"Level", 1}};
    EXPECT_EQ(StoredInts({"RoundsPlayed", "Level"}), after);
    // The callback refers to local variables and listens to the application's data, so it is
    // dropped before the application ends.
    watching.Clear();
    App.reset();
    fs::remove_all(DataDir);
}

// The shipped config counts streaks from the fourth round on and resets them at two in a row.
TEST_F(DifficultyInTheGame, RealRoundsStoreTheCountersInThePlayersFile)
{
    DataDir = fs::temp_directory_path() / ("twirlo-difficulty-game-" + std::to_string(::getpid()));
    fs::remove_all(DataDir);
    Start();
    // Rounds 1 to 3 only raise RoundsPlayed. The loss of round 4 is the first counted one and
    // gives LosesInARow 1; the loss of round 5 makes it 2, the threshold, and it is stored as 0.
    for (const bool win : {true, false, true, false})
        PlayRound(win);
    const std::map<std::string, int> expected{{"RoundsPlayed", 4}, {"WinsInARow", 0}, {"LosesInARow", 1}};
    EXPECT_EQ(StoredInts({"RoundsPlayed", "WinsInARow", "LosesInARow"}), expected);
    PlayRound(false);
    const std::map<std::string, int> reset{{"RoundsPlayed", 5}, {"WinsInARow", 0}, {"LosesInARow", 0}};
    EXPECT_EQ(StoredInts({"RoundsPlayed", "WinsInARow", "LosesInARow"}), reset) << "two losses in a row";
    // Ends the application first, so the store is closed before its folder is deleted.
    App.reset();
    fs::remove_all(DataDir);
}
