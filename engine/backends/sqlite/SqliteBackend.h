// engine_sqlite: the player's store in a SQLite file (OpenPlayerStore).
#pragma once

namespace Engine::Sqlite {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Sqlite
