// The player's key-value store: kinds and defaults, the SQLite file's format and durability, damaged files,
// unusable directories and writes that fail while the game runs.
#include "engine/backends/sqlite/SqliteKeyValueStore.h"
#include "engine/platform/KeyValueStoreFactory.h"
#include "engine/platform/MemoryKeyValueStore.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"

#include <bit>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

/// A fresh directory under the system's temporary folder, removed afterwards.
struct TempDir
{
    // The process id keeps test programs running side by side apart, and the counter keeps
    // directories within one process apart: the second one made by process 123 ends in "-123-2".
    // Process ids are reused, so leftovers under the same name are removed first.
    TempDir()
    {
        static int counter = 0;
        Path = fs::temp_directory_path() /
               ("twirlo-kv-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TempDir()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do. It also copes with a test that has already removed the directory.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

// A file that can't be opened reads as an empty string, not as a failure.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncating writes into the existing file instead of replacing it, so a store that has it open
// sees its content change. The temporary stream closes at the end of the statement, so the bytes
// are written out by the time this returns.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// A second, independent connection to a database file, as another tool would open it.
class Db
{
public:
    explicit Db(const fs::path& file)
    {
        // A missing file is created, so looking for entries in a file the store never wrote finds
        // an empty database, and the query fails for want of the table.
        if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "can't open " << file << ": " << sqlite3_errmsg(_db);
    }
    ~Db() { sqlite3_close(_db); }

    /// Every row of `sql`, each column as text ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
            return rows;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            auto& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(st); ++c)
            {
                // The text is asked for before its length, because the conversion to text can
                // change the byte count. Using that count keeps any NUL inside a value.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.emplace_back(
                    text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : "NULL");
            }
        }
        sqlite3_finalize(st);
        return rows;
    }
    void Exec(const std::string& sql)
    {
        // SQLite allocates the message and sqlite3_free must release it; on success it stays null,
        // which sqlite3_free accepts.
        char* error = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }

private:
    sqlite3* _db = nullptr;
};

using Rows = std::vector<std::vector<std::string>>;

class PlayerStoreFile : public ::testing::Test
{
protected:
    fs::path File() const { return Dir.Path / "player.db"; }
    // Opens the SQLite store directly, without OpenPlayerStore's handling of damaged files and its
    // fallback to memory. It takes the directory; the file name is the store's own.
    std::unique_ptr<SqliteKeyValueStore> Open() const { return SqliteKeyValueStore::Open(Dir.Path); }

    EngineTest::LogRecorder Logs;
    // Stores opened in a test body are locals, so they close before the fixture removes this
    // directory.
    TempDir Dir;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Kinds and defaults, on both stores

namespace {

using StoreFactory = std::function<std::unique_ptr<KeyValueStore>(const fs::path&)>;

class EveryStore : public PlayerStoreFile, public ::testing::WithParamInterface<const char*>
{
protected:
    // Each call gives a new store object. The memory one starts empty, while the SQLite one opens
    // the same directory again and finds what was saved there, which is how a test imitates a
    // restart.
    std::unique_ptr<KeyValueStore> Make() const
    {
        if (std::string(GetParam()) == "memory")
            return std::make_unique<MemoryKeyValueStore>();
        return SqliteKeyValueStore::Open(Dir.Path);
    }
};

// Run on the same entries before and after a reopening, so the file has to give back what memory
// did. The text "12" must not read as the integer 12.
void ExpectKindsAndDefaults(const KeyValueStore& store)
{
    // Each entry reads only as its own kind; every other read gives the default (7, -1.0, "d").
    struct Case
    {
        const char* Key;
        std::optional<KeyValueKind> Kind;
        std::int64_t Int;
        double Float;
        std::string Text;
    };
    const Case cases[] = {
        {"i", KeyValueKind::Integer, 42, -1.0, "d"},
        {"f", KeyValueKind::Float, 7, 2.5, "d"},
        {"s", KeyValueKind::Text, 7, -1.0, "12"},
        {"was-int", KeyValueKind::Text, 7, -1.0, "now text"},
        {"missing", std::nullopt, 7, -1.0, "d"},
        {"deleted", std::nullopt, 7, -1.0, "d"},
        {"after-deleted", KeyValueKind::Text, 7, -1.0, "set after a removal, a text longer than short ones"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(store.HasKey(c.Key), c.Kind.has_value());
        EXPECT_EQ(store.KindOf(c.Key), c.Kind);
        EXPECT_EQ(store.GetInt(c.Key, 7), c.Int);
        EXPECT_EQ(store.GetFloat(c.Key, -1.0), c.Float);
        EXPECT_EQ(store.GetString(c.Key, "d"), c.Text);
    }
}

} // namespace

TEST_P(EveryStore, EntriesReadOnlyAsTheirKindAndRefuseBadInput)
{
    auto store = Make();
    store->SetInt("i", 42);
    store->SetFloat("f", 2.5);
    store->SetString("s", "12");
    // Setting a key again with another type replaces the kind along with the value, so GetInt goes
    // back to its default here.
    store->SetInt("was-int", 1);
    store->SetString("was-int", "now text");
    store->SetInt("deleted", 3);
    store->DeleteKey("deleted");
    store->SetString("after-deleted", "set after a removal, a text longer than short ones");
    store->DeleteKey("never-there");
    ExpectKindsAndDefaults(*store);

    EXPECT_THROW(store->SetInt("", 1), std::invalid_argument);
    // The length is given explicitly, since a plain literal would end at the NUL and pass as the
    // valid key "a".
    EXPECT_THROW(store->SetString(std::string_view("a\0b", 3), "x"), std::invalid_argument);
    EXPECT_THROW((void)store->HasKey(""), std::invalid_argument);
    EXPECT_THROW(store->SetFloat("f", std::nan("")), std::invalid_argument);
    // A refused write leaves the earlier value in place.
    EXPECT_EQ(store->GetFloat("f"), 2.5);
    store->SetFloat("negative zero", -0.0); // the file keeps no sign of zero, so neither store does
    EXPECT_FALSE(std::signbit(store->GetFloat("negative zero", 1.0)));
    store->DeleteKey("negative zero");

    // Closing the store first means the second round of checks reads from the file, not from
    // memory. A memory store has nothing to reopen.
    if (store->IsPersistent())
    {
        store.reset();
        ExpectKindsAndDefaults(*Make());
    }
    store = Make();
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("i"));
    // Opens the directory a second time while the first store is still open, so DeleteAll must
    // already have reached the file.
    EXPECT_FALSE(Make()->HasKey("s"));
    // Bad input is reported by the exception alone, without a log entry.
    EXPECT_EQ(Logs.Entries.size(), 0u);
}

TEST_P(EveryStore, ARecordWrittenAndRemovedOverAndOverAllocatesNothingOnceWarm)
{
    // Counted through operator new: the database library's own memory is its business.
    auto owned = Make();
    KeyValueStore& store = *owned;
    const std::string record = R"({"MoneyBefore":1234567,"Reward":890})";
    // One round of set and remove lets the store allocate what it will reuse; counting starts only
    // after it.
    store.SetString("UnpaidReward", record);
    store.DeleteKey("UnpaidReward");
    const std::uint64_t before = EngineTest::AllocationCount();
    for (int i = 0; i < 10; ++i)
    {
        store.SetString("UnpaidReward", record);
        // The view hands over 20 characters without building a string, so the test adds no
        // allocation of its own to the count.
        store.SetString("UnpaidReward", std::string_view(record).substr(0, 20)); // rewritten in place
        store.DeleteKey("UnpaidReward");
    }
    // The loop ends with the key removed, so it is set once more, still within the count, to have
    // a value to read back.
    store.SetString("UnpaidReward", record);
    EXPECT_EQ(EngineTest::AllocationCount() - before, 0u);
    EXPECT_EQ(store.GetString("UnpaidReward"), record);
}

INSTANTIATE_TEST_SUITE_P(KeyValueStore, EveryStore, ::testing::Values("memory", "sqlite"));

// ---------------------------------------------------------------------------------------------------------
// The file

TEST_F(PlayerStoreFile, EveryWriteIsInTheFileAtOnceInTheDocumentedSchema)
{
    auto store = Open();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->Location(), File());
    store->SetInt("Level", 12);
    store->SetFloat("Volume", 0.25);
    store->SetString("Name", "Zoë");
    // Money changes from integer to text, so its row must end with kind 3 and an empty int_value,
    // with nothing left of the 5.
    store->SetInt("Money", 5);
    store->SetString("Money", "five");

    // A second connection while the store is open: committed, not buffered.
    Db db(File());
    EXPECT_EQ(db.Rows("PRAGMA journal_mode"), (Rows{{"wal"}}));
    EXPECT_EQ(db.Rows("PRAGMA user_version"), (Rows{{"1"}}));
    // typeof shows how SQLite really stored each value, which the text returned by Rows would
    // hide. Kinds 1, 2 and 3 are integer, float and text, and the two columns a kind does not use
    // must be null.
    EXPECT_EQ(
        db.Rows("SELECT key, kind, typeof(int_value), typeof(float_value), typeof(text_value) FROM entries "
                "ORDER BY key"),
        (Rows{{"Level", "1", "integer", "null", "null"},
              {"Money", "3", "null", "null", "text"},
              {"Name", "3", "null", "null", "text"},
              {"Volume", "2", "null", "real", "null"}}));
    EXPECT_EQ(db.Rows("SELECT int_value FROM entries WHERE key = 'Level'"), (Rows{{"12"}}));
    EXPECT_EQ(db.Rows("SELECT text_value FROM entries WHERE key = 'Name'"), (Rows{{"Zoë"}}));

    store->DeleteKey("Name");
    EXPECT_EQ(db.Rows("SELECT count(*) FROM entries WHERE key = 'Name'"), (Rows{{"0"}}));
    store->DeleteAll();
    EXPECT_EQ(db.Rows("SELECT count(*) FROM entries"), (Rows{{"0"}}));

    // Keys and values travel as bound parameters: quotes and SQL in them are plain text.
    store->SetString("it's'; DROP TABLE entries; --", "'); DELETE FROM entries; --");
    EXPECT_EQ(db.Rows("SELECT key, text_value FROM entries"),
              (Rows{{"it's'; DROP TABLE entries; --", "'); DELETE FROM entries; --"}}));
}

TEST_F(PlayerStoreFile, AWriteGroupsChangesReachTheFileTogetherWhenTheLastGroupEnds)
{
    auto store = Open();
    store->SetInt("Money", 5);
    store->SetString("Record", "unpaid");
    Db db(File());
    // Reads through the second connection, which sees committed changes only, whereas the store's
    // own getters also show changes still waiting in a group.
    const auto file = [&db] {
        return db.Rows("SELECT key, int_value, text_value FROM entries ORDER BY key");
    };
    const Rows before{{"Money", "5", "NULL"}, {"Record", "NULL", "unpaid"}};
    {
        // The group lasts as long as this object; its destructor ends it. The braces therefore
        // decide when the changes reach the file.
        const KeyValueStore::WriteGroup outer(*store);
        store->SetInt("Money", 9);
        store->DeleteKey("Record");
        {
            const KeyValueStore::WriteGroup inner(*store);
            store->SetInt("Level", 2);
        }
        EXPECT_EQ(file(), before) << "an inner group's end writes nothing while the outer one lives";
        EXPECT_EQ(store->GetInt("Money"), 9) << "reads see the group's changes at once";
        EXPECT_FALSE(store->HasKey("Record"));
        EXPECT_EQ(store->GetInt("Level"), 2);
    }
    // All three changes arrive together: Money is 9, Record is gone and Level is there.
    EXPECT_EQ(file(), (Rows{{"Level", "2", "NULL"}, {"Money", "9", "NULL"}}));
    EXPECT_TRUE(store->IsInSync());
    store->SetInt("Money", 10);
    EXPECT_EQ(file(), (Rows{{"Level", "2", "NULL"}, {"Money", "10", "NULL"}})) << "after it, at once again";
}

TEST_F(PlayerStoreFile, ValuesSurviveARestartExactly)
{
    // Values that a lossy format would change: the ends of the integer range, infinities, the
    // smallest positive double, a fraction with no exact decimal form, and text that is empty,
    // long, not ASCII or has a NUL inside. NaN is missing because SetFloat refuses it.
    const std::vector<std::pair<std::string, KeyValueStore::Value>> values = {
        {"int-min", std::numeric_limits<std::int64_t>::min()},
        {"int-max", std::numeric_limits<std::int64_t>::max()},
        {"zero", std::int64_t{0}},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"tiny", std::numeric_limits<double>::denorm_min()},
        {"third", 1.0 / 3.0},
        {"empty", std::string()},
        {"nul inside", std::string("a\0b", 3)},
        {"long", std::string(200'000, 'x')},
        {"unicode key ✓", std::string("☃ snow")},
    };
    {
        // The inner scope closes the store, so the values compared below come from a new store
        // that read the file.
        auto store = Open();
        for (const auto& [key, value] : values)
            std::visit(
                [&, k = key](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::int64_t>)
                        store->SetInt(k, v);
                    else if constexpr (std::is_same_v<V, double>)
                        store->SetFloat(k, v);
                    else
                        store->SetString(k, v);
                },
                value);
    }
    auto store = Open();
    for (const auto& [key, value] : values)
    {
        SCOPED_TRACE(key);
        // The defaults 1, 1.0 and "?" differ from every value in the list, so a lost entry can't
        // pass as a stored one. Doubles are compared by their bits, which allows no rounding at
        // all.
        if (const auto* i = std::get_if<std::int64_t>(&value))
            EXPECT_EQ(store->GetInt(key, 1), *i);
        else if (const auto* f = std::get_if<double>(&value))
            EXPECT_EQ(std::bit_cast<std::uint64_t>(store->GetFloat(key, 1.0)),
                      std::bit_cast<std::uint64_t>(*f));
        else
            EXPECT_EQ(store->GetString(key, "?"), std::get<std::string>(value));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Damaged files and unusable directories

TEST_F(PlayerStoreFile, ADamagedFileIsMovedAsideWithItsCompanionsAndTheGameStartsFromDefaults)
{
    struct Case
    {
        const char* Name;
        // Receives the path of player.db in a fresh directory; the file does not exist yet, so
        // each case has to create it.
        std::function<void(const fs::path&)> Damage;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& file) {
             WriteBytes(file, "Level=12\nMoney=500\n");
             WriteBytes(file.string() + "-wal", "stray journal");
         }},
        {"damaged pages",
         [](const fs::path& file) {
             {
                 // The store has to close before the bytes are read, because recent writes may
                 // still be in the write-ahead log. Its 300 values of 100 characters make at least
                 // 30,000 bytes, well over the 8192 required below.
                 auto store = SqliteKeyValueStore::Open(file.parent_path());
                 for (int i = 0; i < 300; ++i)
                     store->SetString("key" + std::to_string(i), std::string(100, 'v'));
             }
             std::string bytes = ReadBytes(file);
             ASSERT_GT(bytes.size(), 8192u);
             // The first 4096 bytes hold the database header and stay intact, so the file still
             // opens as a database; the damage shows only when later pages are read.
             std::fill(bytes.begin() + 4096, bytes.end(), '\x5a'); // every page after the first
             WriteBytes(file, bytes);
         }},
        {"another program's tables",
         [](const fs::path& file) { Db(file).Exec("CREATE TABLE scores(v INTEGER)"); }},
        {"other columns",
         [](const fs::path& file) {
             // The table name and version 1 match what the store itself writes, so only the
             // columns give this file away.
             Db(file).Exec("CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1");
         }},
        {"an entry that does not match its kind",
         [](const fs::path& file) {
             // The temporary store creates the proper schema and closes at the end of the
             // statement. The second connection then turns off the table's checks to insert a row
             // marked as kind 1, integer, whose only value is the float 2.5.
             SqliteKeyValueStore::Open(file.parent_path())->SetInt("Level", 3);
             Db(file).Exec("PRAGMA ignore_check_constraints = ON; "
                           "INSERT INTO entries VALUES ('Money', 1, NULL, 2.5, NULL)");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const fs::path file = dir.Path / "player.db";
        c.Damage(file);
        // Taken before the store touches the file, so the copy moved aside can be compared byte
        // for byte. The log's content is kept only if there is one, and must then turn up beside
        // the moved file under the same new name.
        const std::string damaged = ReadBytes(file);
        const std::optional<std::string> wal = fs::exists(file.string() + "-wal")
                                                   ? std::optional(ReadBytes(file.string() + "-wal"))
                                                   : std::nullopt;
        // The damaging step opens stores of its own, so counting starts afresh here.
        Logs.Entries.clear();

        auto store = OpenPlayerStore(dir.Path);
        EXPECT_TRUE(store->IsPersistent());
        // Nothing may be rescued from the damaged file: Level comes from the last case and key1
        // from the damaged pages.
        EXPECT_FALSE(store->HasKey("Level"));
        EXPECT_FALSE(store->HasKey("key1"));

        std::vector<fs::path> aside;
        // The companions share the main file's prefix, so they are left out to count one file for
        // each time something was set aside.
        for (const auto& e : fs::directory_iterator(dir.Path))
            if (e.path().filename().string().starts_with("player.db.damaged-") &&
                !e.path().filename().string().ends_with("-wal") &&
                !e.path().filename().string().ends_with("-shm"))
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadBytes(aside[0]) == damaged); // not EXPECT_EQ: no binary dumps on failure
        if (wal)
        {
            EXPECT_TRUE(ReadBytes(aside[0].string() + "-wal") == *wal);
        }
        ASSERT_EQ(Logs.Entries.size(), 1u);
        EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Error);
        EXPECT_TRUE(Logs.Contains(file.string()));
        EXPECT_TRUE(Logs.Contains(aside[0].string()));

        // The new file must really save: the value is read back after a restart, and the error
        // count stays at 1 because the second opening finds nothing wrong.
        store->SetInt("Level", 1);
        store.reset();
        EXPECT_EQ(OpenPlayerStore(dir.Path)->GetInt("Level"), 1);
        EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    }
}

namespace {

std::string AllLogText(const EngineTest::LogRecorder& logs)
{
    std::string text;
    for (const auto& e : logs.Entries)
        text += e.Text + "\n";
    // Joined so that a failed count can print every message, not just how many there were.
    return text;
}

/// The paths of every "player.db.damaged-..." main file in `dir`.
std::vector<fs::path> FilesSetAside(const fs::path& dir)
{
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir))
    {
        const std::string name = e.path().filename().string();
        if (name.starts_with("player.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
            aside.push_back(e.path());
    }
    return aside;
}

} // namespace

// Save files that were found damaged in the field (data/store-*.player.db). Each looked usable to a quick
// check or failed in a way that was taken for an unusable disk: the game then lost every write, brought
// deleted keys back, or ran from memory on every start.
TEST_F(PlayerStoreFile, DamagedSaveFilesFromTheFieldAreSetAsideAndANewFileSaves)
{
    const char* reproducers[] = {
        "store-corrupt-index-writes-lost",       "store-duplicate-key-reset-next-start",
        "store-not-detected-out-of-memory",      "store-not-detected-readonly-journal",
        "store-not-detected-row-value-misused",  "store-not-detected-unknown-function",
        "store-not-detected-unsupported-format",
    };
    for (const char* name : reproducers)
    {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path file = dir.Path / "player.db";
        // Works on a copy under the name the store looks for, so the stored sample itself is never
        // changed.
        fs::copy_file(fs::path(TWIRLO_STORE_TEST_DATA) / (std::string(name) + ".player.db"), file);
        Logs.Entries.clear();

        auto store = OpenPlayerStore(dir.Path);
        ASSERT_TRUE(store->IsPersistent());
        const auto aside = FilesSetAside(dir.Path);
        ASSERT_EQ(aside.size(), 1u);
        ASSERT_EQ(Logs.Entries.size(), 1u) << AllLogText(Logs);
        EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Error);
        EXPECT_TRUE(Logs.Contains(file.string()));
        EXPECT_TRUE(Logs.Contains(aside[0].string()));
        EXPECT_EQ(Db(file).Rows("PRAGMA integrity_check"), (Rows{{"ok"}}));

        // Covers new keys, a key written twice and a removal, because a damaged index can fail one
        // of these while the others seem to work.
        for (int i = 0; i < 20; ++i)
            store->SetInt("Key" + std::to_string(i), i);
        store->SetInt("Level", 7);
        store->SetInt("Level", 8);
        store->DeleteKey("Key3");
        // The cast to a reference throws if the store is not the SQLite one, and IsInSync then
        // tells whether the file has everything that memory has.
        EXPECT_TRUE(dynamic_cast<SqliteKeyValueStore&>(*store).IsInSync());
        store.reset();

        // The second start must find the saved values, log nothing more and set no further file
        // aside. Key3 has to stay deleted.
        store = OpenPlayerStore(dir.Path);
        EXPECT_EQ(store->GetInt("Level"), 8);
        EXPECT_EQ(store->GetInt("Key19", -1), 19);
        EXPECT_FALSE(store->HasKey("Key3"));
        EXPECT_EQ(Logs.Entries.size(), 1u);
        EXPECT_EQ(FilesSetAside(dir.Path).size(), 1u);
    }
}

TEST_F(PlayerStoreFile, AnUnusableDirectoryGivesOneWarningAndAStoreInMemory)
{
    WriteBytes(Dir.Path / "a-file", "");
    const fs::path dataDir = Dir.Path / "a-file" / "data"; // cannot be created: its parent is a file

    auto store = OpenPlayerStore(dataDir);
    EXPECT_FALSE(store->IsPersistent());
    store->SetInt("Level", 4);
    EXPECT_EQ(store->GetInt("Level"), 4);
    ASSERT_EQ(Logs.Entries.size(), 1u);
    EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Warning);
    EXPECT_TRUE(Logs.Contains(dataDir.string()));

    // The same directory again, now through a whole Application. The log is cleared so that the
    // single warning counted below belongs to this start, and the memory store must also be the
    // current one.
    Logs.Entries.clear();
    ApplicationDef def;
    def.AssetsRoot = "no-assets-for-this-test";
    def.DataDir = dataDir;
    Application app(def);
    EXPECT_FALSE(app.Store().IsPersistent());
    EXPECT_EQ(&KeyValueStore::Current(), &app.Store());
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Writes that fail while the game runs

TEST_F(PlayerStoreFile, TheWriteAheadLogStaysSmallThroughThousandsOfWrites)
{
    // A game writes a few entries per round; the log must not grow with the number of writes.
    constexpr std::uintmax_t bound = 256 * 1024;
    const fs::path wal = File().string() + "-wal";
    auto store = Open();
    std::uintmax_t largest = 0;
    // Two writes a round make 5000, yet only 41 keys exist. The round texts alone come to 500,000
    // bytes, so a log that was never folded into the file would pass the bound of 262,144. Its
    // size is sampled every 50 rounds.
    for (int i = 0; i < 2500; ++i)
    {
        store->SetInt("Money", i);
        store->SetString("Round" + std::to_string(i % 40), std::string(200, 'r'));
        if (i % 50 == 0)
            largest = std::max(largest, fs::file_size(wal));
    }
    EXPECT_LT(largest, bound);

    // One large value makes the log large for a moment; it is cut back once folded into the file.
    store->SetString("Big", std::string(2 * 1024 * 1024, 'b'));
    // The 2 MiB value is eight times the bound. The small writes after it give the store the
    // chance to fold the log and shorten it.
    for (int i = 0; i < 100; ++i)
        store->SetInt("Money", i);
    EXPECT_LT(fs::file_size(wal), bound);
    EXPECT_TRUE(store->IsInSync());
    store.reset();
    EXPECT_EQ(Open()->GetInt("Money"), 99);
}

TEST_F(PlayerStoreFile, AFileRemovedWhileRunningIsWrittenAgainFromMemory)
{
    auto store = Open();
    store->SetInt("Level", 9);
    store->SetString("Name", "Ann");
    // On a POSIX system the store's open handles still work after this, but lead to files without
    // a name, so later writes would succeed and be lost.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(File().string() + suffix);

    // Level and Name are not set again, so they can return to the file only from memory. Two
    // writes follow the removal, but it is reported once.
    store->SetInt("Money", 30);
    store->SetInt("Money", 31);
    EXPECT_TRUE(store->IsInSync());
    EXPECT_EQ(Db(File()).Rows("SELECT key FROM entries ORDER BY key"),
              (Rows{{"Level"}, {"Money"}, {"Name"}}));
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Logs.Contains("removed"));
}

TEST_F(PlayerStoreFile, FailedWritesStayReadableAreReportedOncePerKindAndAreRetried)
{
    struct Case
    {
        const char* Name;
        std::function<void(const fs::path& dir)> Break;
        std::function<void(const fs::path& dir)> Repair;
    };
    // Static, so that both lambdas of the disk-full case can share it without a capture: breaking
    // saves the limit and repairing puts it back.
    static rlimit savedLimit{};
    const Case cases[] = {
        {"the directory is gone and cannot be created",
         [](const fs::path& dir) {
             // With a plain file at its path the directory can't be made again. The repair only
             // removes that file, which leaves the store to create both directory and database
             // itself.
             fs::remove_all(dir);
             WriteBytes(dir, "in the way");
         },
         [](const fs::path& dir) { fs::remove(dir); }},
        {"the file may not grow (disk full)",
         [](const fs::path&) {
             // Writing past the limit raises SIGXFSZ, which would end the test program by default;
             // when it is ignored, the write just fails with an error. Only the soft limit is
             // lowered, to 256 KiB, so it can be raised again without special rights.
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &savedLimit);
             rlimit small = savedLimit;
             small.rlim_cur = 256 * 1024;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const fs::path&) { setrlimit(RLIMIT_FSIZE, &savedLimit); }},
    };
    const std::string big(1024 * 1024, 'b');
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        Logs.Entries.clear();
        auto store = SqliteKeyValueStore::Open(dir.Path);
        store->SetInt("Level", 2);

        c.Break(dir.Path);
        // Each value is 1 MiB, four times the size limit. Four changes and a flush fail in a row,
        // but a single error is logged, and the getters go on answering from memory.
        store->SetString("Big", big);
        store->SetString("Big2", big);
        store->SetInt("Level", 3);
        store->DeleteKey("Level");
        store->Flush();
        EXPECT_FALSE(store->IsInSync());
        EXPECT_EQ(store->GetString("Big"), big);
        EXPECT_EQ(store->GetString("Big2"), big);
        EXPECT_FALSE(store->HasKey("Level"));
        EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
        c.Repair(dir.Path);

        // The flush retries everything that failed, including the removal: the file had Level at 2
        // before the break, and only the two large entries may be left.
        store->Flush();
        EXPECT_TRUE(store->IsInSync());
        EXPECT_TRUE(Logs.Contains("saved again")); // the player learns the earlier error is over
        EXPECT_EQ(Db(dir.Path / "player.db").Rows("SELECT key, length(text_value) FROM entries ORDER BY key"),
                  (Rows{{"Big", std::to_string(big.size())}, {"Big2", std::to_string(big.size())}}));
        EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    }
}

TEST_F(PlayerStoreFile, AFileOverwrittenInPlaceWhileRunningIsWrittenAgainFromMemory)
{
    TempDir other; // another player's file, larger than this one, copied over it while the game runs
    {
        // The scope closes this store, so that its entries are in the main file and not in a log
        // that the copy below would miss.
        auto theirs = SqliteKeyValueStore::Open(other.Path);
        for (int i = 0; i < 200; ++i)
            theirs->SetString("Theirs" + std::to_string(i), std::string(100, 't'));
    }
    auto store = Open();
    store->SetInt("Level", 9);
    store->SetString("Name", "Ann");
    WriteBytes(File(), ReadBytes(other.Path / "player.db")); // same inode, new content

    // One write is enough for the store to notice the change and write its whole content again.
    // The file must then hold these three keys and none of the other player's.
    store->SetInt("Money", 30);
    EXPECT_TRUE(store->IsInSync());
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Logs.Contains("replaced"));
    store.reset();
    EXPECT_EQ(Db(File()).Rows("SELECT key FROM entries ORDER BY key"),
              (Rows{{"Level"}, {"Money"}, {"Name"}}));
    EXPECT_EQ(Open()->GetString("Name"), "Ann");
}

namespace {

/// Runs `body` in a child process and returns its exit code (the child's result, 0 for success).
int InChildProcess(const std::function<bool()>& body)
{
    // The child works on a copy of the memory, so nothing it logs or changes there reaches the
    // parent; the exit code is its only answer. _exit skips the destructors of the test's objects,
    // which would otherwise remove the directory the parent still uses.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, so a crash never looks like success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(PlayerStoreFile, ASecondGameOnTheDataDirectoryIsRefusedAndSavesNothing)
{
    // Stays open while the child runs, so the child plays the second game on a directory in use.
    auto store = OpenPlayerStore(Dir.Path);
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("Level", 5);

    const fs::path dir = Dir.Path;
    const auto secondGameRunsFromMemory = [&] {
        // Clears the child's copy of the log only. The result is true when the second store is in
        // memory and has logged exactly one warning naming the directory.
        Logs.Entries.clear();
        auto second = OpenPlayerStore(dir);
        second->SetInt("Level", 99);
        return !second->IsPersistent() && Logs.Entries.size() == 1 &&
               Logs.Entries[0].Level == LogLevel::Warning &&
               Logs.Contains("another game is using \"" + dir.string() + "\"");
    };
    EXPECT_EQ(InChildProcess(secondGameRunsFromMemory), 0);
    // The child's 99 must not have reached the file.
    EXPECT_EQ(Db(File()).Rows("SELECT int_value FROM entries WHERE key = 'Level'"), (Rows{{"5"}}));

    // Once the first game has closed, the next one saves.
    store.reset();
    EXPECT_EQ(InChildProcess([&] {
                  auto next = OpenPlayerStore(dir);
                  return next->IsPersistent() && next->GetInt("Level") == 5;
              }),
              0);
    // The parent's log stays empty of warnings, since the refused child wrote its own into its
    // copy.
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 0u);
}
