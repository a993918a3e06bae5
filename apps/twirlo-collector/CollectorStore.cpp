/*
 * Keeps events in a SQLite table, with the id as primary key so that a repeated upload adds
 * nothing. The constructor opens the file and creates the table if needed; Add and All then share
 * that one connection and take the same mutex, so they run one at a time. Parameters are stored as
 * JSON text and parsed again on reading.
 */
#include "apps/twirlo-collector/CollectorStore.h"

#include <sqlite3.h>
#include <stdexcept>

namespace Twirlo::Collector {
namespace {

// Finalizes the statement on every way out of a method, exceptions included; finalizing null does
// nothing. Declared after the lock, it is destroyed while the mutex is still held.
struct Statement
{
    sqlite3_stmt* Handle = nullptr;
    ~Statement() { sqlite3_finalize(Handle); }
};

} // namespace

CollectorStore::CollectorStore(const std::filesystem::path& file) : _file(file)
{
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands back a connection even when opening fails. It holds the message, so
        // that is copied before the close.
        const std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw std::runtime_error("cannot open " + file.string() + ": " + why);
    }
    // Waits up to five seconds for a lock held by another connection before giving up with a busy
    // error.
    sqlite3_busy_timeout(_db, 5000);
    try
    {
        // In write-ahead mode, readers in another process do not block the writer, nor the writer
        // them.
        Execute("PRAGMA journal_mode=WAL");
        Execute("CREATE TABLE IF NOT EXISTS events (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
                "time INTEGER NOT NULL, params TEXT NOT NULL, received INTEGER NOT NULL)");
    } catch (...)
    {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        sqlite3_close(_db);
        throw;
    }
}

CollectorStore::~CollectorStore()
{
    sqlite3_close(_db);
}

void CollectorStore::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
    {
        // Copied first, because sqlite3_free releases the message.
        const std::string why = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(_file.string() + ": " + why);
    }
}

std::size_t CollectorStore::Add(const std::vector<StoredEvent>& events)
{
    std::lock_guard lock(_mutex);
    // Takes the write lock at the start, so waiting for another writer happens here and not midway
    // through the inserts.
    Execute("BEGIN IMMEDIATE");
    Statement insert;
    // A known id is skipped without an error. The subquery numbers each new row one above the
    // highest so far: 1 in an empty table, then 2, 3 and so on.
    sqlite3_prepare_v2(_db,
                       "INSERT OR IGNORE INTO events (id, name, time, params, received) "
                       "VALUES (?1, ?2, ?3, ?4, (SELECT coalesce(max(received), 0) + 1 FROM events))",
                       -1, &insert.Handle, nullptr);
    std::size_t added = 0;
    for (const StoredEvent& event : events)
    {
        const std::string params = event.Params.dump();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(insert.Handle, 1, event.Id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.Handle, 2, event.Name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.Handle, 3, event.Time);
        sqlite3_bind_text(insert.Handle, 4, params.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.Handle) != SQLITE_DONE)
        {
            // Read before the rollback, which would replace the connection's error message.
            const std::string why = sqlite3_errmsg(_db);
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error(_file.string() + ": " + why);
        }
        // 1 for a new event, 0 for one whose id was already there.
        added += static_cast<std::size_t>(sqlite3_changes(_db));
        // A statement must be reset before it can be bound and run again.
        sqlite3_reset(insert.Handle);
    }
    Execute("COMMIT");
    return added;
}

std::vector<StoredEvent> CollectorStore::All()
{
    std::lock_guard lock(_mutex);
    Statement query;
    sqlite3_prepare_v2(_db, "SELECT id, name, time, params FROM events ORDER BY received", -1, &query.Handle,
                       nullptr);
    std::vector<StoredEvent> events;
    while (sqlite3_step(query.Handle) == SQLITE_ROW)
    {
        StoredEvent event;
        event.Id = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle, 0));
        event.Name = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle, 1));
        event.Time = sqlite3_column_int64(query.Handle, 2);
        // Stored text that does not parse gives a discarded value instead of an exception.
        event.Params = nlohmann::json::parse(
            reinterpret_cast<const char*>(sqlite3_column_text(query.Handle, 3)), nullptr, false);
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace Twirlo::Collector
