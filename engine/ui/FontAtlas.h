// FontAtlas: the glyphs of one TrueType font at one pixel size, rasterised once into an Alpha8 texture.
//
// The installed font backend (engine_stb, FontFace.h) parses the file and rasterises the glyphs; the atlas
// packs them. Without one, Get reports the missing backend once per font and answers nullptr.
//
// Atlases are made on first use and kept for the life of the process, one per (font file, pixel size), so
// the Texture2D a draw list points at never moves. The character set is printable ASCII, Latin-1 and a few
// common typographic marks (dashes, quotes, bullet, ellipsis, euro, arrows); other characters draw as '?'.
// A font file that cannot be read or parsed is reported once, as an error naming the file, and Get then
// answers nullptr for it: text in that font is simply not drawn.
//
// Metrics are in atlas pixels, y up, relative to the pen position on the baseline.
#pragma once

#include "engine/render/Texture2D.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

namespace detail {
struct FontFile;
}

class FontAtlas
{
public:
    static constexpr int MaxPixelSize = 256; ///< larger requests are rasterised at this size

    struct Glyph
    {
        char32_t Codepoint = 0;
        glm::vec2 Offset{0.0f}; ///< bottom-left of the bitmap relative to the pen on the baseline
        glm::vec2 Size{0.0f};   ///< bitmap size; zero for blanks
        glm::vec2 UvMin{0.0f};
        glm::vec2 UvMax{0.0f};
        float Advance = 0.0f; ///< pen movement after the glyph
    };

    /// The atlas of `fontPath` for text of `pixelSize`, built on first use at AtlasSizeFor(pixelSize);
    /// nullptr when the font cannot be loaded (reported once per path).
    static const FontAtlas* Get(const std::string& fontPath, int pixelSize);
    /// An atlas of the font in `bytes` for text of `pixelSize`, not kept; nullptr when the installed backend
    /// cannot read them (nothing is logged).
    static std::unique_ptr<FontAtlas> FromBytes(std::vector<unsigned char> bytes, int pixelSize);
    /// The size an atlas for `pixelSize` is rasterised at: exact up to 20 pixels, then in steps of 2, 4 and
    /// 8 (so resizing a window through every size builds a bounded number of atlases), at most
    /// MaxPixelSize. Text scales the glyphs by the small difference.
    static int AtlasSizeFor(int pixelSize) noexcept;

    int PixelSize() const noexcept { return _pixelSize; }
    float Ascent() const noexcept { return _ascent; }   ///< above the baseline (positive)
    float Descent() const noexcept { return _descent; } ///< below the baseline (negative)
    float LineGap() const noexcept { return _lineGap; }
    float LineHeight() const noexcept { return _ascent - _descent + _lineGap; }
    const Texture2D& Texture() const noexcept { return _texture; }
    std::size_t GlyphCount() const noexcept { return _glyphs.size(); }

    /// The glyph of `codepoint`, or of '?' when the atlas does not hold it.
    const Glyph& Find(char32_t codepoint) const noexcept;
    /// Extra pen movement between `left` and `right` (usually 0 or negative).
    float Kerning(char32_t left, char32_t right) const noexcept;

    FontAtlas(std::shared_ptr<const detail::FontFile> file, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

private:
    void Build();

    std::shared_ptr<const detail::FontFile> _file;
    int _pixelSize;
    float _scale = 0.0f; // font units to pixels
    float _ascent = 0.0f;
    float _descent = 0.0f;
    float _lineGap = 0.0f;
    Texture2D _texture;
    std::vector<Glyph> _glyphs; // sorted by codepoint
    std::size_t _fallback = 0;
};

/// Decodes the UTF-8 character starting at `text[i]` and advances `i` past it; malformed bytes decode
/// as U+FFFD one byte at a time.
char32_t DecodeUtf8(const std::string& text, std::size_t& i) noexcept;

} // namespace Engine
