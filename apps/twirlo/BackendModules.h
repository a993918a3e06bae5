// The game's backends that live in modules of their own beside the executable, loaded only when used:
//   twirlo-window.so  the window and the OpenGL renderer (SDL2, libepoxy, EGL, and through them the GL
//                     driver)
//   twirlo-sound.so   the sound device (SDL2_mixer, ALSA, and the decoders SDL2_mixer links)
//   twirlo-web.so     web requests (libcurl and the libraries it links)
// The executable links the rest (physics, the store, fonts, the developer panel), which a headless run uses
// too, and exports its symbols for the modules to use. Loading a module twice is harmless.
#pragma once

#include <filesystem>

namespace Twirlo {

/// The folder the modules are looked for in: the executable's own; empty when it cannot be found.
std::filesystem::path BackendModuleDir();

/// Loads twirlo-window.so and installs its backends; throws Engine::DisplayUnavailable saying why it cannot.
void LoadWindowBackends();

/// Installs the sound device's opener: on its first call, on the thread that opens the device, it loads
/// twirlo-sound.so and opens the device through it. A module that cannot be loaded is a missing device.
void InstallSoundModule();

/// Installs the web transport's maker: a LoadingWebTransport that loads twirlo-web.so when its first
/// request starts (engine/platform/LoadingWebTransport.h). A module that cannot be loaded fails every
/// request, saying why, after one warning.
void InstallWebModule();

} // namespace Twirlo
