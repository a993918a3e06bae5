/*
 * Paints the chart on a fixed 1200 by 560 canvas in memory and hands the finished pixels to the
 * installed PNG writer. WriteDifficultyChart works out every position, Canvas turns shapes into
 * blended pixels, and TextPen blends glyph coverage into that same canvas. Later drawing covers
 * earlier drawing, so the order matters: grid, bars, par line, dots, axes. Without a writer
 * nothing is drawn at all, while a missing font costs only the text.
 */
#include "apps/twirlo-levels/DifficultyChart.h"

#include "engine/platform/BackendRegistry.h"
#include "engine/platform/Window.h"
#include "engine/ui/DefaultFonts.h"
#include "engine/ui/FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace Twirlo::Levels {
namespace {

struct Rgb
{
    std::uint8_t R, G, B;
};

constexpr Rgb White{255, 255, 255};
constexpr Rgb Ink{40, 40, 48};
constexpr Rgb Grid{222, 224, 230};
// Bar and Par also colour the numbers of their own axis, which ties each scale to its data.
constexpr Rgb Bar{94, 129, 214};
constexpr Rgb Par{232, 128, 40};

/// An RGBA canvas, origin top-left; FramePixels wants rows bottom-up, which Pixels() turns it into.
class Canvas
{
public:
    // Filling every byte with 255 gives opaque white. Blend leaves the fourth byte alone, so the
    // picture stays opaque.
    Canvas(int width, int height)
        : _w(width), _h(height), _rgba(static_cast<std::size_t>(width * height) * 4, 255)
    {
    }

    void Blend(int x, int y, Rgb c, float alpha = 1.0f)
    {
        // Clipping happens here, per pixel, so shapes and glyphs may run over the edge without
        // checks of their own.
        if (x < 0 || y < 0 || x >= _w || y >= _h || alpha <= 0)
            return;
        std::uint8_t* p = &_rgba[(static_cast<std::size_t>(y) * _w + x) * 4];
        // The difference is taken as int and may be negative: 40 over 255 at alpha 0.5 gives
        // 147.5, rounded to 148.
        const auto mix = [alpha](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::min(alpha, 1.0f)));
        };
        p[0] = mix(p[0], c.R);
        p[1] = mix(p[1], c.G);
        p[2] = mix(p[2], c.B);
    }

    // Both corners are included and may come in either order, so equal y values still give a line
    // one pixel high.
    void Fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
                Blend(x, y, c);
    }

    /// A line `width` pixels thick, sampled along its length.
    void Line(float x0, float y0, float x1, float y1, Rgb c, float width = 2.0f)
    {
        const float length = std::hypot(x1 - x0, y1 - y0);
        // Two steps per pixel make the discs overlap without gaps. The minimum of 1 keeps the
        // division below valid when both ends coincide.
        const int samples = std::max(1, static_cast<int>(length * 2));
        for (int i = 0; i <= samples; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(samples);
            Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
        }
    }

    void Disc(float cx, float cy, float r, Rgb c)
    {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
            {
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                // Coverage follows from the distance to the pixel's centre: with r = 5 it is full
                // up to 4.5, half at 5 and gone at 5.5. The loops reach one pixel past the radius
                // to take in this soft edge.
                Blend(x, y, c, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
            }
    }

    Engine::FramePixels Pixels() const
    {
        Engine::FramePixels out;
        out.Width = _w;
        out.Height = _h;
        out.Rgba.resize(_rgba.size());
        const std::size_t row = static_cast<std::size_t>(_w) * 4;
        // Row 0 lands in the last row and the last in row 0; the order within a row stays.
        for (int y = 0; y < _h; ++y)
            std::copy_n(&_rgba[static_cast<std::size_t>(y) * row], row,
                        &out.Rgba[static_cast<std::size_t>(_h - 1 - y) * row]);
        return out;
    }

private:
    int _w;
    int _h;
    // Four bytes per pixel, rows from the top down with no padding between them.
    std::vector<std::uint8_t> _rgba;
};

/// Text drawn glyph by glyph from a TrueType face; draws nothing when no font backend or font is there.
class TextPen
{
public:
    TextPen()
    {
        const auto load = Engine::BackendRegistry::Installed().LoadFontFace;
        const std::string& file = Engine::DefaultFonts::Regular();
        if (!load || file.empty())
            return;
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        _face = load(std::move(bytes));
    }

    /// Width in pixels of `text` at `size` pixels high.
    float Width(const std::string& text, float size) const
    {
        if (!_face)
            return 0;
        const float scale = _face->ScaleForPixelHeight(size);
        float w = 0;
        // Each byte is looked up as one glyph, so a UTF-8 character of several bytes counts as
        // several.
        for (char ch : text)
        {
            int advance = 0, bearing = 0;
            _face->HorizontalMetrics(_face->GlyphIndex(static_cast<unsigned char>(ch)), advance, bearing);
            w += static_cast<float>(advance) * scale;
        }
        return w;
    }

    /// Draws `text` with its baseline at y, starting at x; `align` 0 left, 0.5 centred, 1 right.
    void Draw(Canvas& canvas, const std::string& text, float x, float y, float size, Rgb c,
              float align = 0) const
    {
        if (!_face)
            return;
        const float scale = _face->ScaleForPixelHeight(size);
        // Text 60 pixels wide, centred on x = 600, starts at 570.
        float pen = x - Width(text, size) * align;
        for (char ch : text)
        {
            const int glyph = _face->GlyphIndex(static_cast<unsigned char>(ch));
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            _face->GlyphBox(glyph, scale, x0, y0, x1, y1);
            const int w = x1 - x0, h = y1 - y0;
            // A glyph with an empty box has nothing to paint but still moves the pen below.
            if (w > 0 && h > 0)
            {
                std::vector<unsigned char> coverage(static_cast<std::size_t>(w * h));
                _face->RasteriseGlyph(glyph, scale, coverage.data(), w, h, w);
                // Glyphs land on whole pixels while the pen keeps its fraction, so rounding does
                // not add up along the text.
                for (int gy = 0; gy < h; ++gy)
                    for (int gx = 0; gx < w; ++gx)
                        canvas.Blend(static_cast<int>(pen) + x0 + gx, static_cast<int>(y) + y0 + gy, c,
                                     coverage[static_cast<std::size_t>(gy * w + gx)] / 255.0f);
            }
            int advance = 0, bearing = 0;
            _face->HorizontalMetrics(glyph, advance, bearing);
            pen += static_cast<float>(advance) * scale;
        }
    }

private:
    std::unique_ptr<Engine::FontFace> _face;
};

/// A round upper bound for the par-time axis: 10, 20, 30 ... seconds.
double ParAxisTop(const std::vector<ChartEntry>& entries)
{
    double top = 0;
    for (const ChartEntry& e : entries)
        top = std::max(top, e.ParTime);
    // 34 gives 40 and 40 stays 40. No entries, or only zeros, give 10, so dividing by the result
    // is possible.
    return std::max(10.0, std::ceil(top / 10.0) * 10.0);
}

} // namespace

void WriteDifficultyChart(const std::filesystem::path& file, const std::vector<ChartEntry>& entries)
{
    const auto write = Engine::BackendRegistry::Installed().WritePng;
    if (!write)
        throw std::runtime_error(file.string() + ": no PNG writer is installed");
    constexpr int W = 1200, H = 560, Left = 80, Right = 80, Top = 60, Bottom = 70;
    // The plot is 1040 by 430 pixels, from x 80 to 1120 and y 60 to 490.
    const float plotW = W - Left - Right, plotH = H - Top - Bottom;
    Canvas canvas(W, H);
    const TextPen pen;
    const double parTop = ParAxisTop(entries);

    pen.Draw(canvas, "Difficulty (bars, left) and par time (line, right) per level", W / 2.0f, 34, 20, Ink,
             0.5f);
    for (int i = 0; i <= 5; ++i) // grid lines with both axes' values
    {
        // y grows downwards, so values are subtracted from the bottom edge. With a par top of 30,
        // i = 2 sits at y = 318 and reads 40 on the left, 12 s on the right.
        const float y = Top + plotH - plotH * static_cast<float>(i) / 5.0f;
        canvas.Fill(Left, static_cast<int>(y), W - Right, static_cast<int>(y), Grid);
        pen.Draw(canvas, std::to_string(i * 20), Left - 10.0f, y + 5, 15, Bar, 1.0f);
        pen.Draw(canvas, std::to_string(static_cast<int>(parTop * i / 5)) + " s", W - Right + 10.0f, y + 5,
                 15, Par);
    }
    // With no entries this avoids a division by zero, and the chart still comes out with its grid
    // and axes.
    const std::size_t n = std::max<std::size_t>(1, entries.size());
    const float slot = plotW / static_cast<float>(n);
    std::vector<std::pair<float, float>> parPoints;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const ChartEntry& e = entries[i];
        // Twenty levels get 52 pixels each, the first centred at 106; a bar fills 64 % of its
        // slot.
        const float cx = Left + slot * (static_cast<float>(i) + 0.5f);
        const float barTop =
            Top + plotH - plotH * static_cast<float>(std::clamp(e.Difficulty, 0.0, 100.0) / 100.0);
        canvas.Fill(static_cast<int>(cx - slot * 0.32f), static_cast<int>(barTop),
                    static_cast<int>(cx + slot * 0.32f), static_cast<int>(Top + plotH), Bar);
        pen.Draw(canvas, e.Label, cx, Top + plotH + 22, 15, Ink, 0.5f);
        // A level without a par time gets no dot, and the line runs straight between its
        // neighbours.
        if (e.ParTime > 0)
            parPoints.emplace_back(cx, Top + plotH -
                                           plotH * static_cast<float>(std::min(e.ParTime, parTop) / parTop));
    }
    // Drawn after the loop so that no later bar covers the line; fewer than two points give no
    // line.
    for (std::size_t i = 1; i < parPoints.size(); ++i)
        canvas.Line(parPoints[i - 1].first, parPoints[i - 1].second, parPoints[i].first, parPoints[i].second,
                    Par, 3);
    for (const auto& [x, y] : parPoints)
        canvas.Disc(x, y, 5, Par);
    // Axes last, over the bars' feet.
    canvas.Fill(Left, Top, Left + 1, Top + static_cast<int>(plotH), Ink);
    // Inclusive corners make each axis two pixels thick.
    canvas.Fill(W - Right - 1, Top, W - Right, Top + static_cast<int>(plotH), Ink);
    canvas.Fill(Left, Top + static_cast<int>(plotH), W - Right, Top + static_cast<int>(plotH) + 1, Ink);
    pen.Draw(canvas, "level", W / 2.0f, H - 16.0f, 16, Ink, 0.5f);
    write(file, canvas.Pixels());
}

} // namespace Twirlo::Levels
