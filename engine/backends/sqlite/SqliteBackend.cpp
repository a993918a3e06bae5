/*
 * Points two BackendRegistry entries at the SQLite classes; Install itself opens no file, since
 * each lambda does that when called and hands the caller ownership through the interface type.
 */
#include "engine/backends/sqlite/SqliteBackend.h"

#include "engine/backends/sqlite/SqliteAnalyticsQueue.h"
#include "engine/backends/sqlite/SqliteKeyValueStore.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Sqlite {

void Install()
{
    BackendRegistry::Installed().OpenPlayerStore =
        [](const std::filesystem::path& directory) -> std::unique_ptr<KeyValueStore> {
        return SqliteKeyValueStore::Open(directory);
    };
    BackendRegistry::Installed().OpenAnalyticsQueue =
        [](const std::filesystem::path& file) -> std::unique_ptr<AnalyticsQueue> {
        return SqliteAnalyticsQueue::Open(file);
    };
}

} // namespace Engine::Sqlite
