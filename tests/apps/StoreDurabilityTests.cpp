// The player's progress on a small disk and through crashes, as a player would meet them: the game
// executable plays autoplayed rounds, and the save file is read with SQLite between runs.
#include "tests/support/CommandRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Progress
{
    std::int64_t Level = 0;
    std::int64_t Money = 0;
};

/// What a save file holds as a restarted game would find it: whether it passes PRAGMA integrity_check
/// ("ok" or the first problem) and the committed Level and Money (0 when absent, as the game starts).
struct SaveFile
{
    std::string Integrity;
    Progress Committed;
};

std::int64_t IntEntry(sqlite3* db, const char* key)
{
    sqlite3_stmt* query = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(db, "SELECT int_value FROM entries WHERE key = ?1 AND kind = 1", -1, &query,
                           nullptr) == SQLITE_OK)
    {
        sqlite3_bind_text(query, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(query) == SQLITE_ROW)
            value = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    return value;
}

SaveFile ReadSaveFile(const fs::path& file)
{
    SaveFile save;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        save.Integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return save;
    }
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        save.Integrity = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    else
        save.Integrity = std::string("cannot check: ") + sqlite3_errmsg(db);
    sqlite3_finalize(check);
    save.Committed = {IntEntry(db, "Level"), IntEntry(db, "Money")};
    sqlite3_close(db);
    return save;
}

/// The summary line an autoplay run ends with.
std::optional<Progress> Summary(const std::string& output)
{
    const auto start = output.find_last_of('{');
    if (start == std::string::npos)
        return std::nullopt;
    const auto summary = nlohmann::json::parse(output.substr(start), nullptr, false);
    if (!summary.is_object() || !summary.contains("level") || !summary.contains("money"))
        return std::nullopt;
    return Progress{summary["level"].get<std::int64_t>(), summary["money"].get<std::int64_t>()};
}

/// A tmpfs of `kilobytes` mounted at a fresh folder while alive (needs root, as the test machines run).
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes)
        : _mountPoint(fs::temp_directory_path() / ("twirlo-small-disk-" + std::to_string(::getpid())))
    {
        fs::create_directories(_mountPoint);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (::mount("tmpfs", _mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0)
            _mounted = true;
        else
            _error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (_mounted)
            ::umount2(_mountPoint.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(_mountPoint, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const noexcept { return _mounted; }
    const std::string& Error() const noexcept { return _error; }
    const fs::path& Path() const noexcept { return _mountPoint; }

private:
    fs::path _mountPoint;
    bool _mounted = false;
    std::string _error;
};

/// Starts the game with `arguments` (argv after the program name), its output thrown away.
pid_t StartGame(const std::vector<std::string>& arguments)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(TWIRLO_EXECUTABLE)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TWIRLO_EXECUTABLE, argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace

// The store keeps its log bounded: on a disk a few hundred KB large, every value a run reports at its end
// is in the file, intact, and no run starts from less than the one before ended with.
TEST(StoreDurability, TwoHundredAutoplayRoundsOnASmallDiskKeepEveryCommittedValue)
{
    SmallDisk disk(400);
    ASSERT_TRUE(disk.Mounted()) << "this test needs a 400 KB tmpfs and could not mount one at " << disk.Path()
                                << " (" << disk.Error() << "); run it as root, as the test machines do";
    constexpr int Runs = 20;
    constexpr int RoundsPerRun = 10;
    Progress last;
    for (int run = 0; run < Runs; ++run)
    {
        const auto r = EngineTest::RunCommand(
            TWIRLO_EXECUTABLE, "--headless --autoplay --rounds " + std::to_string(RoundsPerRun) + " --seed " +
                                   std::to_string(run + 1) + " --data-dir '" + disk.Path().string() + "'");
        ASSERT_EQ(r.ExitCode, 0) << "run " << run << ":\n" << r.Output;
        EXPECT_EQ(r.Output.find("error"), std::string::npos) << "run " << run << ":\n" << r.Output;
        const auto reported = Summary(r.Output);
        ASSERT_TRUE(reported) << r.Output;
        const SaveFile save = ReadSaveFile(disk.Path() / "player.db");
        ASSERT_EQ(save.Integrity, "ok") << "run " << run;
        EXPECT_EQ(save.Committed.Level, reported->Level) << "run " << run << ": the level it ended with";
        EXPECT_EQ(save.Committed.Money, reported->Money) << "run " << run << ": the money it ended with";
        EXPECT_GE(save.Committed.Level, last.Level) << "run " << run;
        EXPECT_GE(save.Committed.Money, last.Money) << "run " << run;
        EXPECT_GT(save.Committed.Level + save.Committed.Money, last.Level + last.Money)
            << "run " << run << " saved no progress";
        last = save.Committed;
    }
}

// SIGKILL at 30 moments drawn from a fixed seed, each while autoplayed rounds run and save: after every
// kill the file passes PRAGMA integrity_check and holds at least the progress found after the kill before;
// a last full run starts from it.
TEST(StoreDurability, AGameKilledAtThirtyRandomMomentsKeepsAnIntactFileAndItsProgress)
{
    const fs::path data = fs::temp_directory_path() / ("twirlo-kill-" + std::to_string(::getpid()));
    fs::remove_all(data);
    std::mt19937 random(20261225);
    // The kills span start-up and the first two rounds on this machine and in this build, however fast
    // they are: a run of two whole rounds, in a folder of its own, sets the range.
    const fs::path calibration = data.string() + "-calibration";
    const auto before = std::chrono::steady_clock::now();
    const auto twoRounds = EngineTest::RunCommand(
        TWIRLO_EXECUTABLE, "--headless --autoplay --rounds 2 --data-dir '" + calibration.string() + "'");
    const auto elapsed = std::chrono::steady_clock::now() - before;
    fs::remove_all(calibration);
    ASSERT_EQ(twoRounds.ExitCode, 0) << twoRounds.Output;
    const int span = std::max(
        200, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    std::uniform_int_distribution<int> moment(10, span); // ms after the start: start-up, rounds, rewards
    Progress last;
    for (int kill = 0; kill < 30; ++kill)
    {
        // More rounds than the longest moment plays: the kill always lands in the middle of the run.
        const pid_t game = StartGame({"--headless", "--autoplay", "--rounds", "100000", "--seed",
                                      std::to_string(kill + 1), "--data-dir", data.string()});
        ASSERT_GT(game, 0);
        ::usleep(static_cast<useconds_t>(moment(random)) * 1000);
        ::kill(game, SIGKILL);
        int status = 0;
        ::waitpid(game, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "kill " << kill << ": the game ended before it was killed";
        if (!fs::exists(data / "player.db"))
        {
            EXPECT_EQ(last.Level + last.Money, 0) << "kill " << kill << ": the save file is gone";
            continue;
        }
        const SaveFile save = ReadSaveFile(data / "player.db");
        ASSERT_EQ(save.Integrity, "ok") << "kill " << kill;
        EXPECT_GE(save.Committed.Level, last.Level) << "kill " << kill;
        EXPECT_GE(save.Committed.Money, last.Money) << "kill " << kill;
        last = save.Committed;
    }
    EXPECT_GT(last.Level, 0) << "the runs between kills won rounds and saved them";
    const auto r = EngineTest::RunCommand(TWIRLO_EXECUTABLE, "--headless --autoplay --rounds 1 --data-dir '" +
                                                                 data.string() + "'");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    const auto reported = Summary(r.Output);
    ASSERT_TRUE(reported) << r.Output;
    EXPECT_GT(reported->Level, last.Level) << "the last run starts where the killed ones left off";
    fs::remove_all(data);
}
