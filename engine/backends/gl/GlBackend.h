// engine_gl: the OpenGL 3.3 renderer and the EGL surfaceless off-screen surface (screenshots, tests).
#pragma once

namespace Engine::Gl {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Gl
