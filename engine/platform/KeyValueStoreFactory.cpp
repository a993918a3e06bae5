/*
 * Opens the installed durable store for a data directory and otherwise falls back to memory, so
 * the caller gets a working store either way.
 */
#include "engine/platform/KeyValueStoreFactory.h"

#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/MemoryKeyValueStore.h"

namespace Engine {

std::unique_ptr<KeyValueStore> OpenPlayerStore(const std::filesystem::path& dataDir)
{
    // An empty directory asks for memory, so nothing is logged.
    if (dataDir.empty())
        return std::make_unique<MemoryKeyValueStore>();
    std::string reason;
    if (const BackendRegistry::StoreOpener open = BackendRegistry::Installed().OpenPlayerStore)
    {
        try
        {
            return open(dataDir);
        } catch (const KeyValueStoreError& e)
        {
            // Only KeyValueStoreError leads to the fallback; other exceptions reach the caller.
            // The text is copied because the exception ends with this block.
            reason = e.what();
        }
    }
    else
        reason = BackendRegistry::Missing("key-value store", "engine_sqlite", "Engine::Sqlite::Install()");
    Log::Warning("Player data can't be saved in \"" + dataDir.string() + "\": " + reason +
                 ". Settings and progress last only until the game closes.");
    return std::make_unique<MemoryKeyValueStore>();
}

} // namespace Engine
