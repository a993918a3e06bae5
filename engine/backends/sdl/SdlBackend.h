// engine_sdl: the SDL2 window with its OpenGL renderer, keyboard, mouse and touch input, and game
// controllers' rumble. Installs engine_gl's off-screen surface too (the window draws with its renderer).
#pragma once

namespace Engine::Sdl {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Sdl
