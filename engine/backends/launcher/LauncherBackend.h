// engine_launcher: opening addresses with the desktop's default handler (SystemURLOpener, a process of its
// own).
#pragma once

namespace Engine::Launcher {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Launcher
