#include "engine/backends/stb/StbFontFace.h"

#include "engine/backends/stb/TrueTypeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stb_truetype.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace Engine::Backends {
namespace {

/// A font file's bytes followed by TrueTypeCheck::PaddingBytes of zeros, between two pages that cannot be
/// read (a read outside stops the program at once, as the sanitizers' checks would). The memory comes
/// straight from the system, which hands out zeroed pages and backs them only once touched: the padding,
/// which reads of a sound font never reach, costs address space but no memory.
class PaddedFontBytes
{
public:
    explicit PaddedFontBytes(const std::vector<unsigned char>& file)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t readable = (file.size() + TrueTypeCheck::PaddingBytes + page - 1) / page * page;
        _size = readable + 2 * page;
        void* at = ::mmap(nullptr, _size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        _base = static_cast<unsigned char*>(at);
        if (::mprotect(_base + page, readable, PROT_READ | PROT_WRITE) != 0)
        {
            ::munmap(_base, _size);
            throw std::bad_alloc();
        }
        _data = _base + page;
        std::memcpy(_data, file.data(), file.size());
    }
    ~PaddedFontBytes() { ::munmap(_base, _size); }
    PaddedFontBytes(const PaddedFontBytes&) = delete;
    PaddedFontBytes& operator=(const PaddedFontBytes&) = delete;

    const unsigned char* Data() const noexcept { return _data; }

private:
    std::size_t _size = 0;
    unsigned char* _base = nullptr;
    unsigned char* _data = nullptr;
};

/// A glyph's outline. Its box is taken from its points, not from the box the glyph's header gives: in a
/// damaged font the outline can leave that box, and the rasterizer, trusting it, stops the program on one
/// of its checks. A sound font's header gives the points' box, so nothing changes for it.
struct Outline
{
    Outline(const stbtt_fontinfo& info, int glyph) : Info(info)
    {
        Count = stbtt_GetGlyphShape(&info, glyph, &Vertices);
    }
    ~Outline() { stbtt_FreeShape(&Info, Vertices); }
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    /// The pixels the outline covers at `scale`, y down; all zero for a glyph without one (a space).
    void PixelBox(float scale, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = y0 = x1 = y1 = 0;
        if (Count <= 0)
            return;
        // Every curve lies within its points' box: its ends and its control points.
        int minX = Vertices[0].x;
        int maxX = minX;
        int minY = Vertices[0].y;
        int maxY = minY;
        const auto take = [&](int x, int y) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        };
        for (int i = 0; i < Count; ++i)
        {
            const stbtt_vertex& v = Vertices[i];
            take(v.x, v.y);
            if (v.type == STBTT_vcurve || v.type == STBTT_vcubic)
                take(v.cx, v.cy);
            if (v.type == STBTT_vcubic)
                take(v.cx1, v.cy1);
        }
        x0 = static_cast<int>(std::floor(static_cast<float>(minX) * scale));
        y0 = static_cast<int>(std::floor(static_cast<float>(-maxY) * scale));
        x1 = static_cast<int>(std::ceil(static_cast<float>(maxX) * scale));
        y1 = static_cast<int>(std::ceil(static_cast<float>(-minY) * scale));
    }

    const stbtt_fontinfo& Info;
    stbtt_vertex* Vertices = nullptr;
    int Count = 0;
};

class StbFontFace final : public FontFace
{
public:
    /// The problem that keeps stb_truetype from reading `bytes` safely; empty when they are a font it
    /// reads.
    std::string Init(std::vector<unsigned char> bytes)
    {
        // stb_truetype trusts its input: the file is checked first, and padded (TrueTypeCheck.h).
        if (std::string problem = TrueTypeCheck::Prepare(bytes, _glyphCount); !problem.empty())
            return problem;
        _bytes = std::make_unique<PaddedFontBytes>(bytes);
        const int offset = stbtt_GetFontOffsetForIndex(_bytes->Data(), 0);
        if (offset != 0 || !stbtt_InitFont(&_info, _bytes->Data(), offset))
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
        const Outline outline(_info, glyph);
        outline.PixelBox(scale, x0, y0, x1, y1);
    }
    void RasteriseGlyph(int glyph, float scale, unsigned char* out, int width, int height,
                        int stride) const override
    {
        const Outline outline(_info, glyph);
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        outline.PixelBox(scale, x0, y0, x1, y1);
        stbtt__bitmap bitmap{width, height, stride, out};
        // As stbtt_MakeGlyphBitmap does it, placed by the outline's own box.
        if (outline.Count > 0 && width > 0 && height > 0)
            stbtt_Rasterize(&bitmap, 0.35f, outline.Vertices, outline.Count, scale, scale, 0.0f, 0.0f, x0, y0,
                            1, nullptr);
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
    std::unique_ptr<PaddedFontBytes> _bytes; // stb_truetype's info points into these
    stbtt_fontinfo _info{};
    int _glyphCount = 0;
};

} // namespace

std::unique_ptr<FontFace> LoadStbFontFace(std::vector<unsigned char> bytes)
{
    auto face = std::make_unique<StbFontFace>();
    if (!face->Init(std::move(bytes)).empty())
        return nullptr;
    return face;
}

} // namespace Engine::Backends
