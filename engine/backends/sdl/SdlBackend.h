// engine_sdl: the SDL2 window with an OpenGL 3.3 context, keyboard, mouse and touch input, and game
// controllers' rumble. The window draws with the installed frame renderer (engine_gl).
#pragma once

namespace Engine::Sdl {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Sdl
