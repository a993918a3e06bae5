// FontFace: one TrueType face as a font backend reads it, for FontAtlas to pack.
//
// The engine packs glyphs; an installed backend (engine/backends/stb) parses the file and rasterises them
// (BackendRegistry::InstallFontFaceLoader). Units are font units unless a scale says otherwise; bitmap boxes
// are y down from the baseline.
#pragma once

#include <memory>
#include <vector>

namespace Engine {

class FontFace
{
public:
    virtual ~FontFace() = default;

    /// The scale from font units to pixels for text `pixels` high.
    virtual float ScaleForPixelHeight(float pixels) const = 0;
    virtual void VerticalMetrics(int& ascent, int& descent, int& lineGap) const = 0;
    /// The glyph of `codepoint`; 0 when the face has none.
    virtual int GlyphIndex(char32_t codepoint) const = 0;
    /// The pixel box of `glyph` at `scale`, y down from the baseline.
    virtual void GlyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const = 0;
    /// Rasterises `glyph` into `width` × `height` coverage bytes at `out` (rows `stride` apart, top down).
    virtual void RasteriseGlyph(int glyph, float scale, unsigned char* out, int width, int height,
                                int stride) const = 0;
    virtual void HorizontalMetrics(int glyph, int& advance, int& leftBearing) const = 0;
    /// Extra advance between two characters, in font units.
    virtual int KernAdvance(char32_t left, char32_t right) const = 0;
};

} // namespace Engine
