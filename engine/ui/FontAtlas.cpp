/*
 * Rasterises a fixed set of characters from a TrueType face into one alpha texture and keeps the
 * metrics needed to place each glyph. Get rounds the size, looks for a cached atlas and otherwise
 * loads the file and constructs one; FromBytes does the same from memory without the caches. The
 * constructor runs Build, which measures the glyphs, packs them in shelves, copies their pixels
 * and sorts them by code point. Find and Kerning then only read the result.
 */
#include "engine/ui/FontAtlas.h"

#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/ui/FontFace.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace Engine {
namespace detail {

/// A TrueType file as the installed font backend reads it.
struct FontFile
{
    std::unique_ptr<FontFace> Face;
};

} // namespace detail

namespace {

constexpr int Padding = 1;        // empty pixels around each glyph, so bilinear sampling never bleeds
constexpr int MaxGlyphExtent = 4; // in ems: wider or taller glyph boxes come only from damaged fonts

/// The characters every atlas holds.
std::vector<char32_t> CharacterSet()
{
    // Printable ASCII, the upper half of Latin-1, then dashes, curly quotes, bullet, ellipsis,
    // euro sign, four arrows and the replacement character. Anything else is shown through the
    // fallback glyph.
    std::vector<char32_t> set;
    for (char32_t c = 32; c < 127; ++c)
        set.push_back(c);
    for (char32_t c = 160; c < 256; ++c)
        set.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                       0x2192, 0x2193, 0xFFFD})
        set.push_back(c);
    return set;
}

// Atlases of different sizes share the one face loaded for a path. Entries are never dropped, so a
// file added or a backend installed after a failure is not noticed.
std::shared_ptr<const detail::FontFile> LoadFontFile(const std::string& path)
{
    // A failure is remembered too, so a missing font is reported once rather than every frame.
    static std::map<std::string, std::shared_ptr<const detail::FontFile>> files;
    if (auto it = files.find(path); it != files.end())
        return it->second;
    std::vector<unsigned char> bytes;
    std::ifstream in(path, std::ios::binary);
    if (in.is_open())
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::shared_ptr<const detail::FontFile> result;
    const BackendRegistry::FontFaceLoader load = BackendRegistry::Installed().LoadFontFace;
    if (!load)
        Log::Error("[Font]: " + BackendRegistry::Missing("font", "engine_stb", "Engine::Stb::Install()") +
                   "; text in '" + path + "' is not drawn");
    else if (bytes.empty())
        Log::Error("[Font]: cannot read the font file '" + path + "'; text in this font is not drawn");
    else if (auto face = load(std::move(bytes)))
        result = std::make_shared<detail::FontFile>(detail::FontFile{std::move(face)});
    else
        Log::Error("[Font]: '" + path + "' is not a TrueType font; text in this font is not drawn");
    files.emplace(path, result);
    return result;
}

// Gives 64 for 64, 128 for 65, and 1 for anything below 2.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

} // namespace

int FontAtlas::AtlasSizeFor(int pixelSize) noexcept
{
    const int p = std::clamp(pixelSize, 1, MaxPixelSize);
    // Larger sizes are rounded more coarsely, so that close sizes share an atlas: 33 becomes (33 +
    // 1) / 2 * 2 = 34, and 50 becomes (50 + 2) / 4 * 4 = 52. Rounding up could pass MaxPixelSize,
    // hence the final min.
    const int step = p <= 20 ? 1 : p <= 48 ? 2 : p <= 96 ? 4 : 8;
    return std::min((p + step / 2) / step * step, MaxPixelSize);
}

const FontAtlas* FontAtlas::Get(const std::string& fontPath, int pixelSize)
{
    static std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>> atlases;
    pixelSize = AtlasSizeFor(pixelSize);
    // The key holds the rounded size, so requests for 49 and 50 pixels both find the atlas for 52
    // or 48 according to their rounding, not one atlas each per raw size.
    const auto key = std::make_pair(fontPath, pixelSize);
    if (auto it = atlases.find(key); it != atlases.end())
        return it->second.get();
    auto file = LoadFontFile(fontPath);
    // No atlas entry is made for a failure; the next call finds the remembered null in
    // LoadFontFile and returns here again without reading the file.
    if (!file)
        return nullptr;
    auto atlas = std::make_unique<FontAtlas>(std::move(file), pixelSize);
    return atlases.emplace(key, std::move(atlas)).first->second.get();
}

// The caller owns the result, and a failure returns null without a log entry.
std::unique_ptr<FontAtlas> FontAtlas::FromBytes(std::vector<unsigned char> bytes, int pixelSize)
{
    const BackendRegistry::FontFaceLoader load = BackendRegistry::Installed().LoadFontFace;
    if (!load || bytes.empty())
        return nullptr;
    auto face = load(std::move(bytes));
    if (!face)
        return nullptr;
    auto file = std::make_shared<detail::FontFile>(detail::FontFile{std::move(face)});
    return std::make_unique<FontAtlas>(std::move(file), AtlasSizeFor(pixelSize));
}

// Takes the size as given, since both callers round it first. The file must not be null, because
// Build uses its face at once.
FontAtlas::FontAtlas(std::shared_ptr<const detail::FontFile> file, int pixelSize)
    : _file(std::move(file)), _pixelSize(pixelSize)
{
    Build();
}

FontAtlas::~FontAtlas() = default;

void FontAtlas::Build()
{
    const FontFace& face = *_file->Face;
    _scale = face.ScaleForPixelHeight(static_cast<float>(_pixelSize));
    int ascent = 0, descent = 0, lineGap = 0;
    face.VerticalMetrics(ascent, descent, lineGap);
    _ascent = static_cast<float>(ascent) * _scale;
    _descent = static_cast<float>(descent) * _scale;
    _lineGap = static_cast<float>(lineGap) * _scale;

    struct Box
    {
        char32_t Codepoint;
        int X0, Y0, X1, Y1; // the face's bitmap box: y down from the baseline
        int AtlasX = 0, AtlasY = 0;
    };
    std::vector<Box> boxes;
    // Padded area of all boxes, from which the width is estimated with a fifth to spare: an area
    // of 40000 gives sqrt(48000), about 219, and so a width of 256.
    long area = 0;
    for (char32_t c : CharacterSet())
    {
        const int index = face.GlyphIndex(c);
        // Index 0 means the font lacks the character. The question mark is kept even then, so that
        // the fallback below is sure to exist.
        if (index == 0 && c != U'?')
            continue; // the font does not have it
        Box b{c, 0, 0, 0, 0};
        face.GlyphBox(index, _scale, b.X0, b.Y0, b.X1, b.Y1);
        // A box no real glyph has (a damaged font) is drawn blank rather than packed.
        const int most = MaxGlyphExtent * _pixelSize;
        // Only the box is emptied: the character stays in the list and still gets its advance, so
        // text keeps its spacing.
        if (b.X1 - b.X0 > most || b.Y1 - b.Y0 > most || b.X1 < b.X0 || b.Y1 < b.Y0)
            b = Box{c, 0, 0, 0, 0};
        area += static_cast<long>(b.X1 - b.X0 + 2 * Padding) * (b.Y1 - b.Y0 + 2 * Padding);
        boxes.push_back(b);
    }

    // Shelves from the bottom up, tallest glyphs first so shelves waste little.
    const int width =
        std::clamp(NextPowerOfTwo(static_cast<int>(std::sqrt(static_cast<double>(area) * 1.2))), 64, 4096);
    // Indices are sorted instead of the boxes; the stable sort keeps glyphs of equal height in
    // character set order, so the same font gives the same layout.
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return boxes[a].Y1 - boxes[a].Y0 > boxes[b].Y1 - boxes[b].Y0;
    });
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order)
    {
        Box& b = boxes[i];
        const int w = b.X1 - b.X0 + 2 * Padding;
        const int h = b.Y1 - b.Y0 + 2 * Padding;
        // Starts a new shelf when the glyph does not fit: at x = 250 in a width of 256, a padded
        // width of 12 would end at 262. The next shelf begins above the tallest glyph of this one.
        if (x + w > width)
        {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        b.AtlasX = x + Padding;
        b.AtlasY = y + Padding;
        x += w;
        shelf = std::max(shelf, h);
    }
    const int height = NextPowerOfTwo(std::max(y + shelf, 1));

    _texture = Texture2D(width, height, TextureFormat::Alpha8);
    std::vector<std::uint8_t>& pixels = _texture.EditPixels();
    std::vector<unsigned char> scratch;
    _glyphs.clear();
    _glyphs.reserve(boxes.size());
    for (const Box& b : boxes)
    {
        const int index = face.GlyphIndex(b.Codepoint);
        const int w = b.X1 - b.X0;
        const int h = b.Y1 - b.Y0;
        if (w > 0 && h > 0)
        {
            // Cleared for each glyph, since the buffer is reused and would otherwise still hold
            // the previous one.
            scratch.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            face.RasteriseGlyph(index, _scale, scratch.data(), w, h, w);
            // The face writes rows top down; the texture's rows run bottom up.
            for (int row = 0; row < h; ++row)
                std::copy_n(scratch.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w), w,
                            pixels.data() + static_cast<std::size_t>(b.AtlasY + h - 1 - row) * width +
                                b.AtlasX);
        }
        // Outside the test above, because a blank glyph such as the space has no pixels but still
        // moves the pen.
        int advance = 0, leftBearing = 0;
        face.HorizontalMetrics(index, advance, leftBearing);
        Glyph g;
        g.Codepoint = b.Codepoint;
        // The box counts y downwards, the offset upwards, so the bottom edge Y1 is negated. A box
        // from -12 to 3 gives an offset of -3 and a height of 15: from 3 below the baseline to 12
        // above it.
        g.Offset = glm::vec2(static_cast<float>(b.X0), static_cast<float>(-b.Y1));
        g.Size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
        const glm::vec2 atlasSize(static_cast<float>(width), static_cast<float>(height));
        // The coordinates leave out the padding, and UvMin is the lower left corner because the
        // rows were stored bottom up.
        g.UvMin = glm::vec2(static_cast<float>(b.AtlasX), static_cast<float>(b.AtlasY)) / atlasSize;
        g.UvMax = glm::vec2(static_cast<float>(b.AtlasX + w), static_cast<float>(b.AtlasY + h)) / atlasSize;
        g.Advance = static_cast<float>(advance) * _scale;
        _glyphs.push_back(g);
    }
    // Find searches by halving and depends on this order. The fallback index is taken only
    // afterwards, since sorting moves the glyphs.
    std::sort(_glyphs.begin(), _glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.Codepoint < b.Codepoint; });
    const auto question = std::lower_bound(_glyphs.begin(), _glyphs.end(), U'?',
                                           [](const Glyph& g, char32_t c) { return g.Codepoint < c; });
    _fallback = static_cast<std::size_t>(question - _glyphs.begin());
    _texture.MarkChanged();
}

// Always returns a glyph, the question mark's for a character the atlas lacks. The reference is
// into the atlas and must not outlive it.
const FontAtlas::Glyph& FontAtlas::Find(char32_t codepoint) const noexcept
{
    const auto it = std::lower_bound(_glyphs.begin(), _glyphs.end(), codepoint,
                                     [](const Glyph& g, char32_t c) { return g.Codepoint < c; });
    if (it != _glyphs.end() && it->Codepoint == codepoint)
        return *it;
    return _glyphs[_fallback];
}

float FontAtlas::Kerning(char32_t left, char32_t right) const noexcept
{
    return static_cast<float>(_file->Face->KernAdvance(left, right)) * _scale;
}

// Reads the character at `i` and moves `i` past it; `i` must be below the text's size. Every path
// advances by at least one byte, so a loop over the text ends even on malformed input.
char32_t DecodeUtf8(const std::string& text, std::size_t& i) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        c = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        c = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        c = lead & 0x07;
    }
    else
    {
        // A continuation byte without a lead, or a value that cannot start a sequence: one byte is
        // skipped.
        ++i;
        return 0xFFFD;
    }
    // The last byte of the sequence would lie past the end of the text, so it is cut off.
    if (i + static_cast<std::size_t>(extra) >= text.size())
    {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80)
        {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded next:
            // C3 41 gives the replacement character and then 'A'.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        c = (c << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

} // namespace Engine
