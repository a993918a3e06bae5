// The game on the developer panel: DebugOptions under "Dev Panel", the coil's live state under "Coil", and
// the coil's control points among the debug lines (shown with the engine's "Show colliders"). Application
// start calls StartDevPanel when DevConfig.EnableDevPanel or the command line's --dev-panel asks for it.
#pragma once

namespace Twirlo::AppCore {

/// Registers the game's pages and starts the panel; without a panel backend only an error is logged.
void StartDevPanel();

/// Files the coil's live state under "Coil" in the running application's registry, and adds its control
/// points to the debug lines: the ends and their control points as crosses, each end joined to its own.
void RegisterCoilPage();

} // namespace Twirlo::AppCore
