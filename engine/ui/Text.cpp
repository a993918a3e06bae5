/*
 * Lays a string out as textured glyph quads and draws them. Setters only invalidate; the size
 * queries and Draw all go through UpdateLayout, which picks a font atlas, has BreakLines fill
 * _lines and then EmitQuads turn those lines into _quads. The order matters, since EmitQuads reads
 * the line ranges and widths. Line widths are in atlas pixels, while quads and _layoutWidth are in
 * the element's own units. A null _atlas means nothing can be laid out or drawn.
 */
#include "engine/ui/Text.h"

#include "engine/core/TypeRegistration.h"
#include "engine/ui/DefaultFonts.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Text::SetText(std::string text)
{
    // Assigning an equal string keeps the cached layout; the other setters invalidate it even for
    // an unchanged value.
    if (text == _text)
        return;
    _text = std::move(text);
    MarkChanged();
}

void Text::SetFontSize(float size)
{
    _fontSize = size;
    MarkChanged();
}

void Text::SetBold(bool bold)
{
    _bold = bold;
    // The atlas has to go too: UpdateLayout fetches one only when it is null or its pixel size
    // differs, so the old font would otherwise stay in use.
    MarkFontChanged();
}

void Text::SetAlignment(TextAlignment alignment)
{
    _alignment = alignment;
    MarkChanged();
}

void Text::SetWrap(bool wrap)
{
    _wrap = wrap;
    MarkChanged();
}

void Text::SetLineSpacing(float spacing)
{
    _lineSpacing = spacing;
    MarkChanged();
}

void Text::SetFontPath(std::string path)
{
    _fontPath = std::move(path);
    MarkFontChanged();
}

const std::string& Text::ResolvedFontPath() const
{
    // An explicit path wins over Bold, which only chooses between the two default fonts.
    if (!_fontPath.empty())
        return _fontPath;
    return _bold ? DefaultFonts::Bold() : DefaultFonts::Regular();
}

std::size_t Text::GlyphCount()
{
    UpdateLayoutFromRect();
    return _quads.size();
}

std::size_t Text::LineCount()
{
    UpdateLayoutFromRect();
    return _lines.size();
}

float Text::LayoutWidth()
{
    UpdateLayoutFromRect();
    return _layoutWidth;
}

float Text::PreferredWidth()
{
    // Called for the atlas it selects; the wrapped lines it produces are not used here.
    UpdateLayoutFromRect();
    if (!_atlas)
        return 0.0f;
    float widest = 0.0f;
    std::size_t begin = 0;
    // The <= gives empty text one pass of width 0; the last segment sets begin to size + 1, which
    // ends the loop.
    while (begin <= _text.size())
    {
        std::size_t end = _text.find('\n', begin);
        if (end == std::string::npos)
            end = _text.size();
        widest = std::max(widest, MeasureLine(*_atlas, begin, end));
        begin = end + 1;
    }
    return widest * _fontSize / static_cast<float>(_atlas->PixelSize());
}

void Text::UpdateLayoutFromRect()
{
    // Without a RectTransform the rectangle is empty, and its zero width turns wrapping off.
    if (const auto* rect = GetSceneObject().GetBehaviour<RectTransform>())
        UpdateLayout(rect->Rect(), rect->PixelsPerUnit());
    else
        UpdateLayout(Rect2D{}, 1.0f);
}

void Text::UpdateLayout(const Rect2D& local, float pixelsPerUnit)
{
    if (_layoutValid && local == _layoutRect && pixelsPerUnit == _layoutPixelsPerUnit)
        return;
    // Set before the early returns below, so a layout that ends without an atlas is cached as
    // well, with no lines or quads.
    _layoutValid = true;
    _layoutRect = local;
    _layoutPixelsPerUnit = pixelsPerUnit;
    _lines.clear();
    _quads.clear();
    _layoutWidth = 0.0f;

    const float pixelSize = std::round(_fontSize * pixelsPerUnit);
    // The negated comparison also rejects NaN, which a plain "< 1" would let through.
    if (!(pixelSize >= 1.0f) || !std::isfinite(pixelSize))
    {
        _atlas = nullptr;
        return;
    }
    // The cap keeps the float-to-int conversion in range for huge sizes.
    const int wanted = FontAtlas::AtlasSizeFor(static_cast<int>(std::min(pixelSize, 1e6f)));
    if ((!_atlas || _atlas->PixelSize() != wanted) && !ResolvedFontPath().empty())
        _atlas = FontAtlas::Get(ResolvedFontPath(), wanted);
    if (!_atlas)
        return;
    // Uses the size the atlas really has, which may differ from pixelSize. With font size 36 and a
    // 72-pixel atlas a pixel is 0.5 units, so a 200-unit rectangle wraps at 400 atlas pixels.
    const float unitsPerPixel = _fontSize / static_cast<float>(_atlas->PixelSize());
    BreakLines(*_atlas, _wrap && local.Size.x > 0.0f ? local.Size.x / unitsPerPixel : 0.0f);
    EmitQuads(*_atlas, local, unitsPerPixel);
}

float Text::MeasureLine(const FontAtlas& atlas, std::size_t begin, std::size_t end) const
{
    float width = 0.0f;
    char32_t previous = 0;
    for (std::size_t i = begin; i < end;)
    {
        // DecodeUtf8 moves i past the character, which is why the loop has no increment.
        const char32_t c = DecodeUtf8(_text, i);
        if (previous)
            width += atlas.Kerning(previous, c);
        width += atlas.Find(c).Advance;
        previous = c;
    }
    return width;
}

// Breaks greedily into byte ranges that leave out the newline or space broken at; a maxWidth of 0
// breaks at newlines only.
void Text::BreakLines(const FontAtlas& atlas, float maxWidth)
{
    constexpr std::size_t none = std::string::npos;
    std::size_t lineStart = 0;
    float width = 0.0f;
    std::size_t spaceAt = none; // the line's last space, where it may break
    float widthBeforeSpace = 0.0f;
    char32_t previous = 0;
    for (std::size_t i = 0; i < _text.size();)
    {
        const std::size_t at = i;
        const char32_t c = DecodeUtf8(_text, i);
        if (c == U'\n')
        {
            _lines.push_back({lineStart, at, width});
            lineStart = i;
            width = 0.0f;
            spaceAt = none;
            previous = 0;
            continue;
        }
        float advance = atlas.Find(c).Advance + (previous ? atlas.Kerning(previous, c) : 0.0f);
        // Spaces never cause a break, so they may hang past the limit, and at > lineStart keeps at
        // least one character on each line. With advances of 10, no kerning and maxWidth 50, "aaa
        // bbb" overflows at the second b (60): the line {0, 3, 30} is stored and scanning resumes
        // at byte 4.
        if (maxWidth > 0.0f && c != U' ' && at > lineStart && width + advance > maxWidth)
        {
            if (spaceAt != none)
            {
                // Break at the last space and lay the word being written out again on the new line.
                _lines.push_back({lineStart, spaceAt, widthBeforeSpace});
                lineStart = spaceAt + 1;
                i = lineStart;
                width = 0.0f;
                spaceAt = none;
                previous = 0;
                continue;
            }
            // A word longer than the line breaks where it must.
            _lines.push_back({lineStart, at, width});
            lineStart = at;
            width = 0.0f;
            previous = 0;
            // The character now starts a line, so its kerning with the previous one is dropped.
            advance = atlas.Find(c).Advance;
        }
        if (c == U' ')
        {
            spaceAt = at;
            widthBeforeSpace = width;
        }
        width += advance;
        previous = c;
    }
    // Runs even for empty text, so _lines is never empty here and EmitQuads can safely compute
    // size() - 1.
    _lines.push_back({lineStart, _text.size(), width});
}

void Text::EmitQuads(const FontAtlas& atlas, const Rect2D& local, float unitsPerPixel)
{
    const float k = unitsPerPixel;
    const float ascent = atlas.Ascent() * k;
    const float descent = atlas.Descent() * k;
    const float lineHeight = atlas.LineHeight() * k * _lineSpacing;
    // Descent is signed, negative below the baseline. Three lines with line height 40, ascent 30
    // and descent -10 give 2 × 40 + 40 = 120.
    const float blockHeight = static_cast<float>(_lines.size() - 1) * lineHeight + (ascent - descent);

    // Relies on the enumerators' order, three per row: MiddleRight is 5, giving column 2 and row
    // 1.
    const int column = static_cast<int>(_alignment) % 3; // left, centre, right
    const int row = static_cast<int>(_alignment) / 3;    // upper, middle, lower
    float top = local.Max().y;
    if (row == 1)
        top = local.Center().y + blockHeight * 0.5f;
    else if (row == 2)
        top = local.Min.y + blockHeight;

    for (std::size_t li = 0; li < _lines.size(); ++li)
    {
        const Line& line = _lines[li];
        const float lineWidth = line.Width * k;
        _layoutWidth = std::max(_layoutWidth, lineWidth);
        float pen = local.Min.x;
        if (column == 1)
            pen = local.Center().x - lineWidth * 0.5f;
        else if (column == 2)
            pen = local.Max().x - lineWidth;
        const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
        char32_t previous = 0;
        for (std::size_t i = line.Begin; i < line.End;)
        {
            const char32_t c = DecodeUtf8(_text, i);
            // Must apply the same kerning as BreakLines, or centred and right-aligned lines would
            // drift from their measured width.
            if (previous)
                pen += atlas.Kerning(previous, c) * k;
            const FontAtlas::Glyph& g = atlas.Find(c);
            // Blank glyphs add no quad but still advance the pen.
            if (g.Size.x > 0.0f && g.Size.y > 0.0f)
            {
                const glm::vec2 min(pen + g.Offset.x * k, baseline + g.Offset.y * k);
                _quads.push_back({min, min + g.Size * k, g.UvMin, g.UvMax});
            }
            pen += g.Advance * k;
            previous = c;
        }
    }
}

void Text::Draw(DrawList2D& list, const GraphicDrawContext& context)
{
    // Reuses the layout made by a size query if the rectangle and scale are the same.
    UpdateLayout(context.Local, context.PixelsPerUnit);
    const glm::vec4 color = DrawColor(context.Alpha);
    if (!_atlas || color.w <= 0.0f)
        return;
    const Texture2D* texture = &_atlas->Texture();
    for (const Quad& q : _quads)
        list.AddRect(context.ToScreen(q.Min), context.ToScreen(q.Max), color, 0.0f, texture, q.UvMin,
                     q.UvMax);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::TextAlignment, {{"UpperLeft", Engine::TextAlignment::UpperLeft},
                                             {"UpperCenter", Engine::TextAlignment::UpperCenter},
                                             {"UpperRight", Engine::TextAlignment::UpperRight},
                                             {"MiddleLeft", Engine::TextAlignment::MiddleLeft},
                                             {"MiddleCenter", Engine::TextAlignment::MiddleCenter},
                                             {"MiddleRight", Engine::TextAlignment::MiddleRight},
                                             {"LowerLeft", Engine::TextAlignment::LowerLeft},
                                             {"LowerCenter", Engine::TextAlignment::LowerCenter},
                                             {"LowerRight", Engine::TextAlignment::LowerRight}})
ENGINE_REGISTER_TYPE(Engine::Text, Engine::Graphic,
                     ENGINE_PUBLIC_FIELD(_text) ENGINE_PUBLIC_FIELD(_fontSize) ENGINE_PUBLIC_FIELD(_bold)
                         ENGINE_PUBLIC_FIELD(_alignment) ENGINE_PUBLIC_FIELD(_wrap)
                             ENGINE_PUBLIC_FIELD(_lineSpacing)
                                 .Field("Font", &Self::_fontPath))
