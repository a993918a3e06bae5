// engine_sqlite: the player's store (OpenPlayerStore) and the analytics queue (OpenAnalyticsQueue), each in a
// SQLite file of its own.
#pragma once

namespace Engine::Sqlite {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Sqlite
