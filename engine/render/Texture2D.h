// Texture2D: an image in memory that renderers upload and draw (UI images, the font atlas, sprites).
//
// Pixels are rows from the bottom up. Revision() grows with every change, so a renderer re-uploads only what
// changed since it last looked. Revisions come from one process-wide counter: a texture made where a freed
// one lived never repeats the old one's revision, so a cache keyed by address and revision stays right.
// A texture may be given a drawing to make when its pixels are first read (DrawOnFirstRead): a texture
// that nothing reads, as in a run without a renderer, then never pays for its pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

enum class TextureFormat : std::uint8_t
{
    Rgba8, ///< four bytes per pixel
    Alpha8 ///< one coverage byte per pixel (glyphs), drawn as white with that alpha
};

class Texture2D
{
public:
    Texture2D() = default;
    Texture2D(int width, int height, TextureFormat format);

    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }
    TextureFormat Format() const noexcept { return _format; }
    const std::vector<std::uint8_t>& Pixels() const
    {
        DrawPending();
        return _pixels;
    }
    std::uint64_t Revision() const noexcept { return _revision; }

    /// Writable pixels; call MarkChanged() after writing.
    std::vector<std::uint8_t>& EditPixels()
    {
        DrawPending();
        return _pixels;
    }
    void MarkChanged() noexcept { _revision = NextRevision(); }

    using Drawing = std::function<void(std::vector<std::uint8_t>& pixels)>;
    /// `draw` writes the pixels when they are first read, once; the revision changes now, as a write would.
    /// A copy of the texture keeps the drawing it has not made yet, so `draw` must not refer to its texture.
    void DrawOnFirstRead(Drawing draw);
    bool DrawingPending() const noexcept { return static_cast<bool>(_pendingDraw); }

private:
    static std::uint64_t NextRevision() noexcept;
    void DrawPending() const;

    int _width = 0;
    int _height = 0;
    TextureFormat _format = TextureFormat::Rgba8;
    mutable std::vector<std::uint8_t> _pixels;
    mutable Drawing _pendingDraw;
    std::uint64_t _revision = NextRevision();
};

} // namespace Engine
