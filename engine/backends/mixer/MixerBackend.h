// engine_mixer: the system's sound device through SDL2_mixer (Audio::UseBackend(AudioBackend::Mixer)).
#pragma once

namespace Engine::Mixer {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Mixer
