#include "engine/platform/KeyValueStoreFactory.h"

#include "engine/backends/sqlite/SqliteKeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/platform/MemoryKeyValueStore.h"

namespace Engine {

std::unique_ptr<KeyValueStore> OpenPlayerStore(const std::filesystem::path& dataDir)
{
    if (dataDir.empty())
        return std::make_unique<MemoryKeyValueStore>();
    try
    {
        return SqliteKeyValueStore::Open(dataDir);
    } catch (const KeyValueStoreError& e)
    {
        Log::Warning("Player data can't be saved in \"" + dataDir.string() + "\": " + e.what() +
                     ". Settings and progress last only until the game closes.");
    }
    return std::make_unique<MemoryKeyValueStore>();
}

} // namespace Engine
