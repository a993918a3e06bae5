// OpenPlayerStore: the player's store for a data directory.
#pragma once

#include "engine/platform/KeyValueStore.h"

#include <filesystem>
#include <memory>

namespace Engine {

/// The installed durable store (engine_sqlite: `dataDir`/player.db) (see SqliteKeyValueStore for damaged
/// files). An empty `dataDir` gives a MemoryKeyValueStore quietly; a directory or file that cannot be used
/// gives one with one warning naming the reason (also when no store backend is installed), so the game runs
/// on, saving nothing. Never throws for a bad directory.
std::unique_ptr<KeyValueStore> OpenPlayerStore(const std::filesystem::path& dataDir);

} // namespace Engine
