// DataErrors: bad game data met while the game runs, and whether it ends the run.
//
// A game cannot go on without its data. An application made with ApplicationDef::StopOnDataError keeps the
// first AssetError reported here (a scene that does not load, a screen or level template that cannot be
// read, an AssetError that escapes a task, a tick or a handler), ends its run at the end of that frame with
// exit code 2 and leaves reporting it to the executable, which prints it once: the manager time-outs and
// follow-on errors of a game running without its data never happen. Later errors are dropped. Without the
// setting the caller reports the error as usual and the run goes on (a test of one piece keeps running
// without the broken part).
#pragma once

#include "engine/core/AssetError.h"

namespace Engine::DataErrors {

/// Keeps `error` and returns true when the current application stops on bad data (the first error is
/// kept, later ones are dropped); false when the caller reports the error itself.
bool Stop(const AssetError& error);
/// The error the current run stops for; nullptr while there is none.
const AssetError* First() noexcept;
/// Whether the current run stops on bad data (set by the application from its definition).
void SetStopOnDataError(bool stop) noexcept;

} // namespace Engine::DataErrors
