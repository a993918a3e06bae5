// Text: a label drawn with a real font (DejaVu Sans by default, DejaVu Sans Bold when Bold; DefaultFonts.h
// says where they are found).
//
// FontSize is in canvas units; glyphs are rasterised at FontSize × the canvas scale factor pixels, so text
// is sharp on every screen (FontAtlas.h keeps one atlas per font and pixel size). Lines break at '\n' and,
// with Wrap, between words where a line would grow wider than the rectangle (a word longer than the line
// breaks where it must). Alignment places the block of lines in the rectangle; text that does not fit
// overflows it. The layout is computed when the text, its settings, its rectangle or the scale factor
// change, and reused otherwise, so a steady label allocates nothing per frame.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/Graphic.h"

#include <string>
#include <vector>

namespace Engine {

enum class TextAlignment
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic
{
public:
    const std::string& GetText() const noexcept { return _text; }
    void SetText(std::string text);
    float FontSize() const noexcept { return _fontSize; }
    void SetFontSize(float size);
    bool Bold() const noexcept { return _bold; }
    void SetBold(bool bold);
    TextAlignment Alignment() const noexcept { return _alignment; }
    void SetAlignment(TextAlignment alignment);
    bool Wrap() const noexcept { return _wrap; }
    void SetWrap(bool wrap);
    float LineSpacing() const noexcept { return _lineSpacing; }
    void SetLineSpacing(float spacing);
    /// A TrueType file to use instead of DejaVu; empty for the default.
    const std::string& FontPath() const noexcept { return _fontPath; }
    void SetFontPath(std::string path);

    /// The font file drawn with (FontPath, or the DejaVu file for Bold).
    const std::string& ResolvedFontPath() const;

    /// Glyph quads of the current layout (characters that leave ink: blanks have none).
    std::size_t GlyphCount();
    /// Lines of the current layout.
    std::size_t LineCount();
    /// Width of the widest line of the current layout, in the element's units.
    float LayoutWidth();
    /// Width of the widest line without wrapping, in canvas units.
    float PreferredWidth();

    void Draw(DrawList2D& list, const GraphicDrawContext& context) override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    struct Quad
    {
        glm::vec2 Min, Max, UvMin, UvMax;
    };
    struct Line
    {
        std::size_t Begin = 0, End = 0; // bytes of _text
        float Width = 0.0f;             // atlas pixels
    };

    void MarkChanged() noexcept { _layoutValid = false; }
    void MarkFontChanged() noexcept
    {
        _layoutValid = false;
        _atlas = nullptr;
    }
    /// Lays the text out in `local` at `pixelsPerUnit`, unless nothing changed since the last time.
    void UpdateLayout(const Rect2D& local, float pixelsPerUnit);
    /// Lays out from the element's own RectTransform (for the queries).
    void UpdateLayoutFromRect();
    void BreakLines(const FontAtlas& atlas, float maxWidth);
    void EmitQuads(const FontAtlas& atlas, const Rect2D& local, float unitsPerPixel);
    float MeasureLine(const FontAtlas& atlas, std::size_t begin, std::size_t end) const;

    std::string _text;
    float _fontSize = 36.0f;
    bool _bold = false;
    TextAlignment _alignment = TextAlignment::MiddleCenter;
    bool _wrap = true;
    float _lineSpacing = 1.0f;
    std::string _fontPath;

    bool _layoutValid = false;
    Rect2D _layoutRect;
    float _layoutPixelsPerUnit = 0.0f;
    const FontAtlas* _atlas = nullptr; // kept while the font and its pixel size stay the same
    float _layoutWidth = 0.0f;         // units
    std::vector<Line> _lines;
    std::vector<Quad> _quads;
};

} // namespace Engine
