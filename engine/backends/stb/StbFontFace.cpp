#include "engine/backends/stb/StbFontFace.h"

#include "engine/backends/stb/TrueTypeCheck.h"

#include <stb_truetype.h>
#include <string>

namespace Engine::Backends {
namespace {

class StbFontFace final : public FontFace
{
public:
    explicit StbFontFace(std::vector<unsigned char> bytes) : _bytes(std::move(bytes)) {}

    /// The problem that keeps stb_truetype from reading the bytes safely; empty when they are a font it
    /// reads.
    std::string Init()
    {
        // stb_truetype trusts its input: the file is checked first, and padded (TrueTypeCheck.h).
        if (std::string problem = TrueTypeCheck::Prepare(_bytes, _glyphCount); !problem.empty())
            return problem;
        _bytes.resize(_bytes.size() + TrueTypeCheck::PaddingBytes, 0);
        const int offset = stbtt_GetFontOffsetForIndex(_bytes.data(), 0);
        if (offset != 0 || !stbtt_InitFont(&_info, _bytes.data(), offset))
            return "not a font stb_truetype reads";
        return {};
    }

    float ScaleForPixelHeight(float pixels) const override
    {
        return stbtt_ScaleForPixelHeight(&_info, pixels);
    }
    void VerticalMetrics(int& ascent, int& descent, int& lineGap) const override
    {
        stbtt_GetFontVMetrics(&_info, &ascent, &descent, &lineGap);
    }
    int GlyphIndex(char32_t codepoint) const override
    {
        // A character map may name glyphs the font does not have; stb_truetype would read their metrics past
        // hmtx.
        const int glyph = stbtt_FindGlyphIndex(&_info, static_cast<int>(codepoint));
        // A 32-bit map (format 12) may also name negative ones once its numbers are read as an int.
        return glyph >= 0 && glyph < _glyphCount ? glyph : 0;
    }
    void GlyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const override
    {
        stbtt_GetGlyphBitmapBox(&_info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    }
    void RasteriseGlyph(int glyph, float scale, unsigned char* out, int width, int height,
                        int stride) const override
    {
        stbtt_MakeGlyphBitmap(&_info, out, width, height, stride, scale, scale, glyph);
    }
    void HorizontalMetrics(int glyph, int& advance, int& leftBearing) const override
    {
        stbtt_GetGlyphHMetrics(&_info, glyph, &advance, &leftBearing);
    }
    int KernAdvance(char32_t left, char32_t right) const override
    {
        return stbtt_GetCodepointKernAdvance(&_info, static_cast<int>(left), static_cast<int>(right));
    }

private:
    std::vector<unsigned char> _bytes; // stb_truetype's info points into these
    stbtt_fontinfo _info{};
    int _glyphCount = 0;
};

} // namespace

std::unique_ptr<FontFace> LoadStbFontFace(std::vector<unsigned char> bytes)
{
    auto face = std::make_unique<StbFontFace>(std::move(bytes));
    if (!face->Init().empty())
        return nullptr;
    return face;
}

} // namespace Engine::Backends
