#include "engine/backends/sqlite/SqliteKeyValueStore.h"

#include "engine/core/Log.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Journal: WAL with synchronous=FULL. A commit appends to the -wal file and syncs it before returning, so
// every committed write survives a crash or power cut, at one sync per write. With a rollback journal
// (DELETE) the commit point is the unlinking of the journal, which synchronous=FULL does not sync to the
// directory; only EXTRA does. Where WAL is unavailable (no shared memory on the file system) the store falls
// back to DELETE with synchronous=EXTRA, which is as durable.
constexpr const char* kCreateEntries =
    "CREATE TABLE entries ("
    "key TEXT PRIMARY KEY NOT NULL CHECK (typeof(key) = 'text' AND key <> ''), "
    "kind INTEGER NOT NULL CHECK (kind IN (1, 2, 3)), "
    "int_value INTEGER, "
    "float_value REAL, "
    "text_value TEXT, "
    "CHECK ((kind = 1 AND typeof(int_value) = 'integer' AND float_value IS NULL AND text_value IS NULL) OR "
    "(kind = 2 AND int_value IS NULL AND typeof(float_value) = 'real' AND text_value IS NULL) OR "
    "(kind = 3 AND int_value IS NULL AND float_value IS NULL AND typeof(text_value) = 'text')))";
constexpr int kSchemaVersion = 1;
// The write-ahead log is folded into the file once it holds this many pages, and cut back to this many bytes
// once folded: a few dozen writes of a handful of small entries each.
constexpr int kCheckpointPages = 16;
constexpr int kJournalSizeLimit = 64 * 1024;

// Failure kinds of our own, beside SQLite's primary result codes.
constexpr int kFailureFileGone = -1;
constexpr int kFailureCannotOpen = -2;

/// A file that exists but is not a usable player store; it is moved aside.
class DamagedFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    fs::path Aside; // where it was moved
};

bool IsDamageCode(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// Failures that come from the machine (locks, the disk, permissions), not from the file's contents. While a
/// file is checked every other failure means damage: a damaged file gives "unknown function" for a changed
/// schema text, "out of memory" for a record with an absurd size, "unsupported file format" for a bad header.
bool IsEnvironmentCode(int rc)
{
    switch (rc & 0xff)
    {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

bool IsWritable(const fs::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

/// Which file a path names and what it last looked like: another file renamed into place changes the inode,
/// one copied over it in place changes its size or times.
struct FileIdentity
{
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    bool operator==(const FileIdentity&) const = default;
    bool SameFile(const FileIdentity& other) const { return Device == other.Device && Inode == other.Inode; }
};

std::optional<FileIdentity> IdentityOf(const fs::path& file)
{
    struct stat st
    {
    };
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(_stmt); }

    int Prepare(sqlite3* db, const char* sql)
    {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_stmt, nullptr);
    }
    sqlite3_stmt* Get() const noexcept { return _stmt; }

    /// Runs a statement that returns no rows; leaves it ready for the next run.
    int Run()
    {
        const int rc = sqlite3_step(_stmt);
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    sqlite3_stmt* _stmt = nullptr;
};

std::string UtcStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &tm);
    return text.data();
}

constexpr std::array<const char*, 3> kCompanionSuffixes{"-wal", "-shm", "-journal"};

/// Moves `file` and its companions to "<file>.damaged-<time>"; returns the new path of `file`.
fs::path MoveAside(const fs::path& file)
{
    const std::string base = file.string() + ".damaged-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);

    fs::rename(file, aside, ec);
    if (ec)
        throw KeyValueStoreError("the damaged player data \"" + file.string() +
                                 "\" could not be moved to \"" + aside.string() + "\": " + ec.message());
    for (const char* suffix : kCompanionSuffixes)
    {
        const fs::path companion = file.string() + suffix;
        if (!fs::exists(fs::symlink_status(companion, ec)))
            continue;
        fs::rename(companion, aside.string() + suffix, ec);
        if (ec)
            throw KeyValueStoreError("the damaged player data \"" + companion.string() +
                                     "\" could not be moved aside: " + ec.message());
    }
    return aside;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The lock that keeps a second game off the data directory.

class SqliteKeyValueStore::LockFile
{
public:
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile()
    {
        if (_fd >= 0)
            ::close(_fd); // releases the lock
    }

    /// Takes `directory`/player.db.lock for this process; throws KeyValueStoreError while another process
    /// holds it. A second store in the same process shares the lock (tests open one directory twice).
    static std::unique_ptr<LockFile> Acquire(const fs::path& directory)
    {
        const fs::path path = directory / LockFileName;
        std::unique_ptr<LockFile> lock(
            new LockFile(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)));
        if (lock->_fd < 0)
            throw KeyValueStoreError("can't create the lock file \"" + path.string() +
                                     "\": " + std::strerror(errno));
        if (::flock(lock->_fd, LOCK_EX | LOCK_NB) == 0)
        {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(lock->_fd, 0) != 0 || ::pwrite(lock->_fd, pid.data(), pid.size(), 0) < 0)
                Log::Warning("Couldn't note this game in \"" + path.string() + "\": " + std::strerror(errno));
            return lock;
        }
        if (errno != EWOULDBLOCK)
            throw KeyValueStoreError("can't lock \"" + path.string() + "\": " + std::strerror(errno));
        const long holder = lock->HolderPid();
        if (holder == ::getpid())
            return std::unique_ptr<LockFile>(new LockFile(-1));
        throw KeyValueStoreError("another game is using \"" + directory.string() + "\"" +
                                 (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()));
    }

private:
    explicit LockFile(int fd) : _fd(fd) {}

    long HolderPid() const
    {
        std::array<char, 32> text{};
        const ssize_t n = ::pread(_fd, text.data(), text.size() - 1, 0);
        return n > 0 ? std::strtol(text.data(), nullptr, 10) : 0;
    }

    int _fd = -1;
};

// ---------------------------------------------------------------------------------------------------------
// One open database file with its prepared statements.

class SqliteKeyValueStore::Connection
{
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Opens and checks the file, creating it when missing; fills `entries`. Throws DamagedFile for a file
    /// to move aside, KeyValueStoreError for one that cannot be used.
    static std::unique_ptr<Connection> Open(const fs::path& file, EntryMap& entries)
    {
        std::unique_ptr<Connection> c(new Connection(file));
        std::error_code ec;
        const bool existed = fs::exists(file, ec);
        if ((existed && !IsWritable(file)) || !IsWritable(file.parent_path()))
            throw KeyValueStoreError("\"" + file.string() + "\" is read-only");
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(file.c_str(), &c->_db, flags, nullptr);
        if (rc != SQLITE_OK)
            c->Fail(rc, "can't open it");
        sqlite3_extended_result_codes(c->_db, 1);
        sqlite3_busy_timeout(c->_db, 1000);
        try
        {
            // The file and its folder are writable, so a file SQLite opens read-only says so in its header.
            c->_checking = true;
            if (sqlite3_db_readonly(c->_db, "main") == 1)
                throw DamagedFile("its header makes it read-only");
            // Only reads until the file is known to be sound: a damaged one is moved aside as it was.
            c->CheckIntegrity();
            const bool fresh = c->CheckSchema();
            if (!fresh)
                c->Load(entries);
            c->ChooseJournal();
            if (fresh)
                c->CreateSchema();
            else
                c->ExecOrFail("BEGIN IMMEDIATE; ROLLBACK", "can't write it");
            c->_checking = false;
        } catch (DamagedFile& damage)
        {
            // Moved while still open: closing a connection to a damaged file may delete its -wal, which can
            // hold the latest writes; after the move it finds nothing to delete under the old name.
            damage.Aside = MoveAside(file);
            throw;
        }
        c->PrepareWrites();
        c->_identity = IdentityOf(file);
        return c;
    }

    ~Connection()
    {
        // Statements first: a connection with live statements does not close.
        _upsert.reset();
        _delete.reset();
        _deleteAll.reset();
        sqlite3_close_v2(_db);
    }

    /// True while the path still names the file this connection opened, unchanged since its last write.
    bool StillAtPath() const { return _identity && IdentityOf(_file) == _identity; }
    /// True when the path names this connection's file but something else has written over it.
    bool OverwrittenInPlace() const
    {
        const auto now = IdentityOf(_file);
        return _identity && now && now->SameFile(*_identity) && !(*now == *_identity);
    }
    /// Makes closing leave the file as it is: its log belongs to the content that was overwritten.
    void ForgetLogOnClose() { sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

    /// Writes the given changes in one transaction; returns an SQLite result code.
    int Write(bool clearFirst, const std::set<std::string, std::less<>>& keys, const EntryMap& entries)
    {
        int rc = Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && clearFirst)
            rc = _deleteAll->Run();
        for (auto it = keys.begin(); rc == SQLITE_OK && it != keys.end(); ++it)
        {
            const auto entry = entries.find(*it);
            rc = entry == entries.end() ? Delete(*it) : Upsert(entry->first, entry->second);
        }
        if (rc == SQLITE_OK)
            rc = Exec("COMMIT");
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(_db))
            Exec("ROLLBACK");
        _identity = IdentityOf(_file); // a checkpoint after the commit changes the file's times
        return rc;
    }

    std::string ErrorText(int rc) const
    {
        std::string text = sqlite3_errstr(rc);
        const char* message = sqlite3_errmsg(_db);
        if (message && text != message)
            text += std::string(": ") + message;
        return text;
    }

private:
    explicit Connection(fs::path file) : _file(std::move(file)) {}

    [[noreturn]] void Fail(int rc, const std::string& what) const
    {
        const std::string text = "\"" + _file.string() + "\": " + what + " (" + ErrorText(rc) + ")";
        if (IsDamageCode(rc) || (_checking && !IsEnvironmentCode(rc)))
            throw DamagedFile(what + ": " + ErrorText(rc));
        throw KeyValueStoreError(text);
    }

    int Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr); }

    void ExecOrFail(const char* sql, const char* what)
    {
        if (const int rc = Exec(sql); rc != SQLITE_OK)
            Fail(rc, what);
    }

    /// Runs a statement and returns its rows' first columns as text.
    std::vector<std::string> Column(const char* sql, const char* what)
    {
        Statement st;
        if (const int rc = st.Prepare(_db, sql); rc != SQLITE_OK)
            Fail(rc, what);
        std::vector<std::string> rows;
        int rc;
        while ((rc = sqlite3_step(st.Get())) == SQLITE_ROW)
        {
            const auto* text = sqlite3_column_text(st.Get(), 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        if (rc != SQLITE_DONE)
            Fail(rc, what);
        return rows;
    }

    void CheckIntegrity()
    {
        // integrity_check, not quick_check: only it compares indexes with their rows, and a damaged index
        // loses writes (an upsert that misses the old row adds a second one; a delete misses the row).
        const auto rows = Column("PRAGMA integrity_check", "can't check it");
        if (rows.size() != 1 || rows[0] != "ok")
            throw DamagedFile("integrity check: " + (rows.empty() ? std::string("no result") : rows[0]));
    }

    void ChooseJournal()
    {
        const auto mode = Column("PRAGMA journal_mode = WAL", "can't set its journal");
        // Small checkpoints keep the log near its floor: by default it grows to a thousand pages (4 MB, for a
        // file of a few pages) before it is folded back, which on a nearly full disk fills it.
        ExecOrFail(("PRAGMA journal_size_limit = " + std::to_string(kJournalSizeLimit)).c_str(),
                   "can't limit its journal");
        if (mode.size() == 1 && mode[0] == "wal")
        {
            ExecOrFail("PRAGMA synchronous = FULL", "can't set its durability");
            ExecOrFail(("PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages)).c_str(),
                       "can't set its checkpoints");
            return;
        }
        Column("PRAGMA journal_mode = DELETE", "can't set its journal");
        ExecOrFail("PRAGMA synchronous = EXTRA", "can't set its durability");
    }

    /// True for a new, empty database; throws DamagedFile for one that is not a player store.
    bool CheckSchema()
    {
        const auto version = Column("PRAGMA user_version", "can't read its version");
        const auto objects = Column("SELECT count(*) FROM sqlite_schema", "can't read its schema");
        if (objects == std::vector<std::string>{"0"} && version == std::vector<std::string>{"0"})
            return true;
        const auto tables = Column(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
            "can't read its schema");
        const auto sql = Column("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'entries'",
                                "can't read its schema");
        if (version != std::vector<std::string>{std::to_string(kSchemaVersion)})
            throw DamagedFile("schema version " + (version.empty() ? std::string("?") : version[0]) +
                              ", expected " + std::to_string(kSchemaVersion));
        if (tables != std::vector<std::string>{"entries"} || sql != std::vector<std::string>{kCreateEntries})
            throw DamagedFile("unexpected schema");
        return false;
    }

    void CreateSchema()
    {
        ExecOrFail("BEGIN IMMEDIATE", "can't create its table");
        ExecOrFail(kCreateEntries, "can't create its table");
        ExecOrFail(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(),
                   "can't set its version");
        ExecOrFail("COMMIT", "can't create its table");
    }

    void Load(EntryMap& entries)
    {
        Statement st;
        if (const int rc =
                st.Prepare(_db, "SELECT key, kind, int_value, float_value, text_value FROM entries");
            rc != SQLITE_OK)
            Fail(rc, "can't read it");
        sqlite3_stmt* s = st.Get();
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        {
            if (sqlite3_column_type(s, 0) != SQLITE_TEXT)
                throw DamagedFile("an entry's key is not text");
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            const auto kind = sqlite3_column_int64(s, 1);
            const auto typeOf = [s](int column) { return sqlite3_column_type(s, column); };
            const bool others = [&] {
                for (int column = 2; column <= 4; ++column)
                    if (column != kind + 1 && typeOf(column) != SQLITE_NULL)
                        return false;
                return true;
            }();
            if (key.empty() || key.find('\0') != std::string::npos)
                throw DamagedFile("an entry has an invalid key");
            if (kind == 1 && typeOf(2) == SQLITE_INTEGER && others)
                entries.insert_or_assign(std::move(key),
                                         Value(std::in_place_type<std::int64_t>, sqlite3_column_int64(s, 2)));
            else if (kind == 2 && typeOf(3) == SQLITE_FLOAT && others)
                entries.insert_or_assign(std::move(key),
                                         Value(std::in_place_type<double>, sqlite3_column_double(s, 3)));
            else if (kind == 3 && typeOf(4) == SQLITE_TEXT && others)
            {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
                entries.insert_or_assign(std::move(key),
                                         Value(std::in_place_type<std::string>, text ? text : "",
                                               static_cast<std::size_t>(sqlite3_column_bytes(s, 4))));
            }
            else
                throw DamagedFile("the entry \"" + key + "\" does not match its kind");
        }
        if (rc != SQLITE_DONE)
            Fail(rc, "can't read it");
    }

    void PrepareWrites()
    {
        _upsert = std::make_unique<Statement>();
        _delete = std::make_unique<Statement>();
        _deleteAll = std::make_unique<Statement>();
        int rc = _upsert->Prepare(
            _db, "INSERT OR REPLACE INTO entries (key, kind, int_value, float_value, text_value) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)");
        if (rc == SQLITE_OK)
            rc = _delete->Prepare(_db, "DELETE FROM entries WHERE key = ?1");
        if (rc == SQLITE_OK)
            rc = _deleteAll->Prepare(_db, "DELETE FROM entries");
        if (rc != SQLITE_OK)
            Fail(rc, "can't prepare its statements");
    }

    static int BindText(sqlite3_stmt* s, int index, std::string_view text)
    {
        return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    int Upsert(std::string_view key, const Value& value)
    {
        sqlite3_stmt* s = _upsert->Get();
        int rc = BindText(s, 1, key);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s, 2, static_cast<int>(KindOfValue(value)));
        if (rc == SQLITE_OK)
        {
            if (const auto* i = std::get_if<std::int64_t>(&value))
                rc = sqlite3_bind_int64(s, 3, *i);
            else if (const auto* f = std::get_if<double>(&value))
                rc = sqlite3_bind_double(s, 4, *f);
            else
                rc = BindText(s, 5, std::get<std::string>(value));
        }
        if (rc != SQLITE_OK)
        {
            sqlite3_clear_bindings(s);
            return rc;
        }
        return _upsert->Run();
    }

    int Delete(std::string_view key)
    {
        if (const int rc = BindText(_delete->Get(), 1, key); rc != SQLITE_OK)
            return rc;
        return _delete->Run();
    }

    fs::path _file;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statement> _upsert, _delete, _deleteAll;
    std::optional<FileIdentity> _identity;
    bool _checking = false; // while opening: failures other than the machine's mean the file is damaged
};

// ---------------------------------------------------------------------------------------------------------
// The store

SqliteKeyValueStore::SqliteKeyValueStore(fs::path file, std::unique_ptr<LockFile> lock,
                                         std::unique_ptr<Connection> connection, EntryMap entries)
    : _file(std::move(file)), _lock(std::move(lock)), _connection(std::move(connection)),
      _entries(std::move(entries))
{
    _writtenKeys.reserve(KeptKeyNodes);
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    WritePending();
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::Open(const fs::path& directory)
{
    if (directory.empty())
        throw KeyValueStoreError("no data directory given");
    const fs::path file = directory / FileName;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec)
        throw KeyValueStoreError("can't create the data directory \"" + directory.string() +
                                 "\": " + ec.message());
    auto lock = LockFile::Acquire(directory); // before SQLite touches the file
    EntryMap entries;
    auto connection = OpenFile(file, entries);
    return std::unique_ptr<SqliteKeyValueStore>(
        new SqliteKeyValueStore(file, std::move(lock), std::move(connection), std::move(entries)));
}

std::unique_ptr<SqliteKeyValueStore::Connection> SqliteKeyValueStore::OpenFile(const fs::path& file,
                                                                               EntryMap& entries)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw KeyValueStoreError("can't create the data directory \"" + file.parent_path().string() +
                                 "\": " + ec.message());
    try
    {
        return Connection::Open(file, entries);
    } catch (const DamagedFile& damage)
    {
        Log::Error("Player data \"" + file.string() + "\" is damaged (" + damage.what() +
                   "); moved it to \"" + damage.Aside.string() + "\" and starting from defaults.");
    }
    entries.clear();
    try
    {
        return Connection::Open(file, entries);
    } catch (const DamagedFile& damage)
    {
        throw KeyValueStoreError("a new player data file \"" + file.string() +
                                 "\" is unusable: " + damage.what());
    }
}

const KeyValueStore::Value* SqliteKeyValueStore::Find(std::string_view key) const
{
    const auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void SqliteKeyValueStore::Put(std::string_view key, Value value)
{
    auto it = _entries.find(key);
    if (it != _entries.end())
    {
        if (it->second == value && IsInSync() && _connection && _connection->StillAtPath())
            return; // already in the file
        it->second = std::move(value);
    }
    else
        it = _entries.emplace(std::string(key), std::move(value)).first;
    _dirty.insert(it->first);
    WriteUnlessGrouped();
}

void SqliteKeyValueStore::PutText(std::string_view key, std::string_view text)
{
    auto it = _entries.find(key);
    if (it != _entries.end())
    {
        const auto* held = std::get_if<std::string>(&it->second);
        if (held && *held == text && IsInSync() && _connection && _connection->StillAtPath())
            return; // already in the file
    }
    it = WriteText(_entries, it, _removedEntry, key, text);
    MarkDirty(it->first);
    WriteUnlessGrouped();
}

void SqliteKeyValueStore::MarkDirty(std::string_view key)
{
    if (_dirty.contains(key))
        return;
    if (_writtenKeys.empty())
    {
        _dirty.emplace(key);
        return;
    }
    KeySet::node_type node = std::move(_writtenKeys.back());
    _writtenKeys.pop_back();
    node.value().assign(key);
    _dirty.insert(std::move(node));
}

void SqliteKeyValueStore::Remove(std::string_view key)
{
    const auto it = _entries.find(key);
    if (it == _entries.end() && IsInSync())
        return;
    if (it != _entries.end())
        _removedEntry = _entries.extract(it);
    MarkDirty(key);
    WriteUnlessGrouped();
}

void SqliteKeyValueStore::RemoveAll()
{
    _entries.clear();
    _dirty.clear();
    _clearPending = true;
    WriteUnlessGrouped();
}

void SqliteKeyValueStore::WriteUnlessGrouped()
{
    if (!InWriteGroup())
        WritePending(); // a group's changes are written at its end (DoFlush)
}

void SqliteKeyValueStore::DoFlush()
{
    WritePending();
}

bool SqliteKeyValueStore::EnsureConnection()
{
    if (_connection && _connection->StillAtPath())
        return true;
    const bool removed = _connection != nullptr;
    if (_connection && _connection->OverwrittenInPlace())
    {
        // Its log and shared memory describe the old content: folded into the new one they would mix both.
        _connection->ForgetLogOnClose();
        _connection.reset();
        std::error_code ec;
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(_file.string() + suffix, ec);
    }
    _connection.reset();
    EntryMap found; // this run's entries win over whatever the file at the path holds now
    try
    {
        _connection = OpenFile(_file, found);
    } catch (const KeyValueStoreError& e)
    {
        ReportFailure(
            kFailureCannotOpen,
            (removed ? "the file was removed while the game ran and can't be created again: " : "") +
                std::string(e.what()));
        return false;
    }
    if (removed && _reportedFailures.insert(kFailureFileGone).second)
        Log::Error("Player data \"" + _file.string() +
                   "\" was removed or replaced while the game ran; writing it "
                   "again from the values in memory.");
    _clearPending = true;
    _dirty.clear();
    for (const auto& entry : _entries)
        _dirty.insert(entry.first);
    return true;
}

void SqliteKeyValueStore::WritePending()
{
    if (!EnsureConnection() || IsInSync())
        return;
    int rc = _connection->Write(_clearPending, _dirty, _entries);
    if (IsDamageCode(rc) && SetAsideDamagedFile(_connection->ErrorText(rc)))
        rc = _connection->Write(_clearPending, _dirty, _entries);
    if (rc != SQLITE_OK)
    {
        ReportFailure(rc & 0xff, _connection ? _connection->ErrorText(rc) : sqlite3_errstr(rc));
        return;
    }
    while (!_dirty.empty() && _writtenKeys.size() < KeptKeyNodes)
        _writtenKeys.push_back(_dirty.extract(_dirty.begin()));
    _dirty.clear();
    _clearPending = false;
    if (!_reportedFailures.empty())
    {
        Log::Info("Player data is saved again to \"" + _file.string() +
                  "\": everything set since the failure is now in the file.");
        _reportedFailures.clear(); // a new failure is reported again
    }
}

bool SqliteKeyValueStore::SetAsideDamagedFile(const std::string& reason)
{
    fs::path aside;
    try
    {
        aside = MoveAside(_file); // before closing, which could fold a damaged log into the file
    } catch (const KeyValueStoreError& e)
    {
        ReportFailure(kFailureCannotOpen, e.what());
        return false;
    }
    _connection.reset();
    Log::Error("Player data \"" + _file.string() + "\" was damaged while the game ran (" + reason +
               "); moved it to \"" + aside.string() + "\" and writing a new file from the values in memory.");
    return EnsureConnection();
}

void SqliteKeyValueStore::ReportFailure(int kind, const std::string& what)
{
    if (!_reportedFailures.insert(kind).second)
        return;
    Log::Error(
        "Couldn't save player data to \"" + _file.string() + "\": " + what +
        ". What was set stays in memory for this run; saving is retried on every change and on Flush.");
}

} // namespace Engine
