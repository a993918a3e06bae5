#include "engine/render/Texture2D.h"

#include <utility>

namespace Engine {

std::uint64_t Texture2D::NextRevision() noexcept
{
    // Process-wide on purpose (see the header); main thread only, like every texture change.
    static std::uint64_t next = 1;
    return next++;
}

Texture2D::Texture2D(int width, int height, TextureFormat format)
    : _width(width), _height(height), _format(format),
      _pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
              (format == TextureFormat::Rgba8 ? 4u : 1u))
{
}

void Texture2D::DrawOnFirstRead(Drawing draw)
{
    _pendingDraw = std::move(draw);
    MarkChanged();
}

void Texture2D::DrawPending() const
{
    if (!_pendingDraw)
        return;
    // Taken out first: a drawing that reads the texture sees the pixels, not itself again.
    const Drawing draw = std::move(_pendingDraw);
    _pendingDraw = nullptr;
    draw(_pixels);
}

} // namespace Engine
