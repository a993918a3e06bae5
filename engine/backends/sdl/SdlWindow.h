// The desktop window: SDL2 with an OpenGL 3.3 core context (Window.h lists what it does).
#pragma once

#include "engine/platform/Window.h"

#include <memory>

namespace Engine::Backends {

/// Throws DisplayUnavailable when SDL finds no display, or the display offers no OpenGL 3.3 core context.
std::unique_ptr<Window> OpenSdlWindow(const WindowSettings& settings);

} // namespace Engine::Backends
