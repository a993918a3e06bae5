// PNG files of rendered frames (stb_image_write).
#pragma once

#include "engine/platform/Window.h"

#include <filesystem>

namespace Engine::Backends {

/// Writes `pixels` to `path` as an opaque RGB PNG, top row first; throws std::runtime_error naming the path
/// (and the missing folder, when that is why) on failure.
void WritePng(const std::filesystem::path& path, const FramePixels& pixels);

} // namespace Engine::Backends
