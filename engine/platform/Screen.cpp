/*
 * Holds the size of the drawing surface and an optional safe area, both in one context state.
 * SetSize must come before SetSafeArea, because it discards the stored area and the new area is
 * checked against the current size.
 */
#include "engine/platform/Screen.h"

#include "engine/core/EngineContext.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {

struct ScreenState
{
    int Width = Screen::DefaultWidth;
    int Height = Screen::DefaultHeight;
    std::optional<ScreenRect> SafeArea;
};

ScreenState& State() noexcept
{
    return ContextState<ScreenState>();
}

} // namespace

int Screen::Width() noexcept
{
    return State().Width;
}

int Screen::Height() noexcept
{
    return State().Height;
}

void Screen::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("Screen::SetSize: the size must be positive, got " +
                                    std::to_string(width) + " x " + std::to_string(height));
    ScreenState& s = State();
    s.Width = width;
    s.Height = height;
    // An area stated for the old size might reach outside the new one, so SafeArea falls back to
    // the whole screen until another is set.
    s.SafeArea.reset();
}

ScreenRect Screen::SafeArea() noexcept
{
    const ScreenState& s = State();
    if (s.SafeArea)
        return *s.SafeArea;
    return ScreenRect{0, 0, static_cast<float>(s.Width), static_cast<float>(s.Height)};
}

void Screen::SetSafeArea(const ScreenRect& area)
{
    const ScreenState& s = State();
    // Edges may touch the border: on 1080 x 1920, Y 80 with Height 1840 sums to 1920 and passes. A
    // NaN fails its comparison and is rejected.
    const bool inside = area.X >= 0 && area.Y >= 0 && area.Width > 0 && area.Height > 0 &&
                        area.X + area.Width <= static_cast<float>(s.Width) &&
                        area.Y + area.Height <= static_cast<float>(s.Height);
    if (!inside)
        throw std::invalid_argument(
            "Screen::SetSafeArea: the area must be a non-empty rectangle within the " +
            std::to_string(s.Width) + " x " + std::to_string(s.Height) + " screen");
    State().SafeArea = area;
}

} // namespace Engine
