// engine_bullet: the Bullet physics world of every Application.
#pragma once

namespace Engine::Bullet {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Bullet
