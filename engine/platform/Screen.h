// Screen: the size of the game's drawing surface in pixels and the part of it that is safe for UI.
//
// The window backend calls SetSize whenever the surface changes (tests call it directly). Until then the
// screen is 1080 × 1920, portrait. The safe area is the rectangle not covered by notches or system bars; it
// is the whole screen unless the backend states one with SetSafeArea after SetSize.
#pragma once

namespace Engine {

/// A rectangle in screen pixels, origin bottom-left.
struct ScreenRect
{
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;

    bool operator==(const ScreenRect&) const = default;
};

class Screen
{
public:
    static constexpr int DefaultWidth = 1080;
    static constexpr int DefaultHeight = 1920;

    static int Width() noexcept;  ///< pixels across
    static int Height() noexcept; ///< pixels up
    /// Sets the size (both must be positive, else std::invalid_argument) and resets the safe area to it.
    static void SetSize(int width, int height);

    static ScreenRect SafeArea() noexcept; ///< the whole screen unless SetSafeArea stated otherwise
    /// States the safe area; it must lie within the screen and not be empty, else std::invalid_argument.
    static void SetSafeArea(const ScreenRect& area);
};

} // namespace Engine
