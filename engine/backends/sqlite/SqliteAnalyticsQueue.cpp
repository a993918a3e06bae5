/*
 * Keeps a persistent first-in, first-out queue of analytics events behind one SQLite connection.
 * Open builds the object only around a connection TryOpen has checked, moving an unusable file
 * aside once and trying again. Append adds at the high end of seq and trims the low end to a
 * bound, while Oldest reads from the low end without deleting. An event therefore stays queued
 * after it is read, until Remove, Clear or trimming deletes it.
 */
#include "engine/backends/sqlite/SqliteAnalyticsQueue.h"

#include <chrono>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// AUTOINCREMENT never reuses a seq after its row is deleted, so a number handed out by Oldest
// can't later name a different event.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS events ("
                                "seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS counters ("
                                "name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";

/// Frees a statement at the end of a scope.
struct Statement
{
    sqlite3_stmt* Handle;
    ~Statement() { sqlite3_finalize(Handle); }
};

/// Opens `file` and makes sure it holds the queue's tables; nullptr with `error` set when it does not.
sqlite3* TryOpen(const fs::path& file, std::string& error)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 2000);
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                          nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    // Reading both tables makes some kinds of damage show up here, while Open can still replace
    // the file.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM events; SELECT count(*) FROM counters;", nullptr, nullptr,
                          nullptr);
    if (rc == SQLITE_OK)
        return db;
    // The message belongs to the connection, so it is copied before the close; db is null only
    // when SQLite could not allocate one.
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
}

void MoveAside(const fs::path& file)
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string suffix = ".damaged-" + std::to_string(seconds.count());
    // The companion's ending stays last, so SQLite still pairs a moved log with its database: with
    // suffix ".damaged-1000", "analytics.db-wal" becomes "analytics.db.damaged-1000-wal".
    for (const char* companion : {"", "-wal", "-shm", "-journal"})
    {
        const fs::path from = file.string() + companion;
        std::error_code ec;
        if (fs::exists(from, ec))
            fs::rename(from, file.string() + suffix + companion, ec);
    }
}

} // namespace

std::unique_ptr<SqliteAnalyticsQueue> SqliteAnalyticsQueue::Open(const fs::path& file)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    sqlite3* db = TryOpen(file, error);
    if (!db && fs::exists(file, ec))
    {
        MoveAside(file); // not our database: start a fresh queue beside it
        db = TryOpen(file, error);
    }
    if (!db)
        throw std::runtime_error("cannot open the analytics queue " + file.string() + ": " + error);
    return std::unique_ptr<SqliteAnalyticsQueue>(new SqliteAnalyticsQueue(db, file));
}

SqliteAnalyticsQueue::~SqliteAnalyticsQueue()
{
    sqlite3_close(_db);
}

void SqliteAnalyticsQueue::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
    {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("analytics queue " + _file.string() + ": " + text);
    }
}

// The caller owns the result and must finalize it, which the callers here do by wrapping it in
// Statement.
sqlite3_stmt* SqliteAnalyticsQueue::Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error("analytics queue " + _file.string() + ": " + sqlite3_errmsg(_db));
    return statement;
}

// Gives 0 when the query has no row, which is how Dropped reads before anything has been dropped.
std::int64_t SqliteAnalyticsQueue::QueryInteger(const char* sql)
{
    Statement query{Prepare(sql)};
    return sqlite3_step(query.Handle) == SQLITE_ROW ? sqlite3_column_int64(query.Handle, 0) : 0;
}

// Inserts and trims in one transaction and returns how many events were trimmed. With 95 queued,
// 10 new and a bound of 100, size is 105 and the 5 lowest seq go; a batch larger than the bound
// loses its own first events too.
std::size_t SqliteAnalyticsQueue::Append(const std::vector<std::string>& events, std::size_t bound)
{
    // IMMEDIATE takes the write lock up front, so waiting for another writer happens here; a
    // failure leaves nothing to roll back, hence its place outside the try.
    Execute("BEGIN IMMEDIATE");
    try
    {
        Statement insert{Prepare("INSERT INTO events (body) VALUES (?1)")};
        for (const std::string& json : events)
        {
            // SQLITE_STATIC makes no copy: the string lives in `events`, which outlasts the step.
            sqlite3_bind_text(insert.Handle, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
            if (sqlite3_step(insert.Handle) != SQLITE_DONE)
                throw std::runtime_error("analytics queue " + _file.string() + ": " + sqlite3_errmsg(_db));
            // A stepped statement must be reset before it accepts new bindings.
            sqlite3_reset(insert.Handle);
        }
        const auto size = static_cast<std::size_t>(QueryInteger("SELECT count(*) FROM events"));
        const std::size_t dropped = size > bound ? size - bound : 0;
        if (dropped > 0)
        {
            Statement drop{
                Prepare("DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)")};
            sqlite3_bind_int64(drop.Handle, 1, static_cast<sqlite3_int64>(dropped));
            sqlite3_step(drop.Handle);
            // The first drop creates the row and later ones add to it: 5, then 3, leaves 8.
            Statement count{Prepare("INSERT INTO counters (name, value) VALUES ('dropped', ?1) "
                                    "ON CONFLICT(name) DO UPDATE SET value = value + ?1")};
            sqlite3_bind_int64(count.Handle, 1, static_cast<sqlite3_int64>(dropped));
            sqlite3_step(count.Handle);
        }
        Execute("COMMIT");
        return dropped;
    } catch (...)
    {
        // The result is ignored so that the original exception reaches the caller.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<QueuedEvent> SqliteAnalyticsQueue::Oldest(std::size_t count)
{
    Statement query{Prepare("SELECT seq, body FROM events ORDER BY seq LIMIT ?1")};
    sqlite3_bind_int64(query.Handle, 1, static_cast<sqlite3_int64>(count));
    std::vector<QueuedEvent> events;
    while (sqlite3_step(query.Handle) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle, 1));
        events.push_back(QueuedEvent{sqlite3_column_int64(query.Handle, 0), text ? text : ""});
    }
    return events;
}

void SqliteAnalyticsQueue::Remove(const std::vector<std::int64_t>& sequences)
{
    Execute("BEGIN IMMEDIATE");
    Statement remove{Prepare("DELETE FROM events WHERE seq = ?1")};
    for (const std::int64_t sequence : sequences)
    {
        sqlite3_bind_int64(remove.Handle, 1, sequence);
        sqlite3_step(remove.Handle);
        sqlite3_reset(remove.Handle);
    }
    Execute("COMMIT");
}

// Leaves the counters table alone, so Dropped keeps its total.
void SqliteAnalyticsQueue::Clear()
{
    Execute("DELETE FROM events");
}

std::size_t SqliteAnalyticsQueue::Size()
{
    return static_cast<std::size_t>(QueryInteger("SELECT count(*) FROM events"));
}

std::uint64_t SqliteAnalyticsQueue::Dropped()
{
    return static_cast<std::uint64_t>(QueryInteger("SELECT value FROM counters WHERE name = 'dropped'"));
}

} // namespace Engine
