// CollectorStore: the events a collector received, each once, in a SQLite file (docs/analytics.md).
//
//   events(id TEXT PRIMARY KEY, name TEXT NOT NULL, time INTEGER NOT NULL, params TEXT NOT NULL,
//          received INTEGER NOT NULL)   -- received: arrival order
//
// Thread-safe: the server's handler threads share one store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct sqlite3;

namespace Twirlo::Collector {

/// One stored event.
struct StoredEvent
{
    std::string Id;
    std::string Name;
    std::int64_t Time = 0;
    nlohmann::json Params; ///< [[key, value], ...]
};

class CollectorStore
{
public:
    /// Opens or makes `file`; throws std::runtime_error naming it.
    explicit CollectorStore(const std::filesystem::path& file);
    ~CollectorStore();
    CollectorStore(const CollectorStore&) = delete;
    CollectorStore& operator=(const CollectorStore&) = delete;

    /// Stores the events whose ids are new, in one transaction; returns how many were new.
    std::size_t Add(const std::vector<StoredEvent>& events);
    /// Every event in arrival order.
    std::vector<StoredEvent> All();

private:
    void Execute(const char* sql);

    std::mutex _mutex;
    sqlite3* _db = nullptr;
    std::filesystem::path _file;
};

} // namespace Twirlo::Collector
