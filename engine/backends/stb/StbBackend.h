// engine_stb: TrueType fonts for text (stb_truetype) and PNG screenshots (stb_image_write).
#pragma once

namespace Engine::Stb {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Stb
