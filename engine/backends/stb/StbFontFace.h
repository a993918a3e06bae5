// StbFontFace: a TrueType face read by stb_truetype, for FontAtlas (engine/ui/FontFace.h).
#pragma once

#include "engine/ui/FontFace.h"

#include <memory>
#include <vector>

namespace Engine::Backends {

/// The face in `bytes`; nullptr when they are not a TrueType font.
std::unique_ptr<FontFace> LoadStbFontFace(std::vector<unsigned char> bytes);

} // namespace Engine::Backends
