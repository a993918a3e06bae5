#include "engine/render/Texture2D.h"

#include <atomic>

namespace Engine {

std::uint64_t Texture2D::NextRevision() noexcept
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Texture2D::Texture2D(int width, int height, TextureFormat format)
    : _width(width), _height(height), _format(format),
      _pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
              (format == TextureFormat::Rgba8 ? 4u : 1u))
{
}

} // namespace Engine
