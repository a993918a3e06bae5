// SqliteAnalyticsQueue: the analytics events waiting for upload, in the SQLite file "analytics.db" of the
// data directory (apart from the player's store, so neither can block or damage the other).
//
//   events(seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)   oldest first by seq
//   counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)             "dropped": events dropped, ever
//
// Every Append, Remove and Clear is one committed transaction (WAL, synchronous=NORMAL: a killed process
// loses nothing committed). A file that is not such a database is moved aside to
// "analytics.db.damaged-<seconds since 1970>" and a fresh one is made; one that cannot be opened throws
// std::runtime_error naming it.
#pragma once

#include "engine/platform/AnalyticsQueue.h"

#include <filesystem>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class SqliteAnalyticsQueue final : public AnalyticsQueue
{
public:
    static constexpr const char* FileName = "analytics.db";

    /// Opens (or makes) `file`; throws std::runtime_error when it cannot.
    static std::unique_ptr<SqliteAnalyticsQueue> Open(const std::filesystem::path& file);
    ~SqliteAnalyticsQueue() override;
    SqliteAnalyticsQueue(const SqliteAnalyticsQueue&) = delete;
    SqliteAnalyticsQueue& operator=(const SqliteAnalyticsQueue&) = delete;

    std::size_t Append(const std::vector<std::string>& events, std::size_t bound) override;
    std::vector<QueuedEvent> Oldest(std::size_t count) override;
    void Remove(const std::vector<std::int64_t>& sequences) override;
    void Clear() override;
    std::size_t Size() override;
    std::uint64_t Dropped() override;

private:
    explicit SqliteAnalyticsQueue(sqlite3* db, std::filesystem::path file) : _db(db), _file(std::move(file))
    {
    }
    void Execute(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    std::int64_t QueryInteger(const char* sql);

    sqlite3* _db;
    std::filesystem::path _file;
};

} // namespace Engine
