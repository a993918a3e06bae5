// DebugPanel: the developer panel drawn over the game, listing the options of OptionRegistry::Current() by
// category, with the engine's own pages (EnginePages.h) among them.
//
// There is at most one per application, and only once Start() made it: a game starts it when its
// configuration or the command line asks (ForcedOn() is the command line's switch). Until then, and in a run
// that never starts it, no panel exists: nothing is drawn and no input is taken. The panel itself comes from
// a backend (engine_imgui, on Dear ImGui), installed like the others (engine/platform/BackendRegistry.h).
//
// Input: the panel sees input before the game does. RoutePointerInput offers it the frame's queued pointer
// events first (FilterPointerInput); a press on the panel, and every move and release of that pointer until
// it lifts, is the panel's and is taken out of the queue; everything else goes on to the game unchanged. The
// window backend offers keys and typed text (OfferKey, OfferText): the toggle key (F1 or the backquote) is
// always the panel's, other keys and text only while one of its fields has keyboard focus. A small button in
// the bottom-left corner toggles the panel too, for touch screens.
//
// Drawing: the panel draws at the end of the renderer's frame (engine/render/FrameOverlays.h), reading every
// field as it draws. Edits and button presses it records then are carried out at the start of the next
// frame, where input is handled, never in the middle of drawing.
#pragma once

#include "engine/platform/PointerInput.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// The keys a panel field reads besides text.
enum class PanelKey : std::uint8_t
{
    Toggle, ///< F1 or the backquote: shows or hides the panel
    Other,  ///< any key without a name here: kept from the game while a field has keyboard focus
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Delete,
    Backspace,
    Enter,
    Escape,
    A, ///< with Ctrl: select all
    C,
    V,
    X,
    Y,
    Z
};

struct PanelKeyEvent
{
    PanelKey Key = PanelKey::Toggle;
    bool Down = true;
    bool Ctrl = false;
    bool Shift = false;
    bool Repeat = false; ///< the key's own auto-repeat
};

/// A rectangle in screen pixels, origin bottom-left.
struct PanelRect
{
    glm::vec2 Min{0.0f};
    glm::vec2 Max{0.0f};

    glm::vec2 Center() const noexcept { return (Min + Max) * 0.5f; }
    bool Contains(glm::vec2 p) const noexcept
    {
        return p.x >= Min.x && p.y >= Min.y && p.x < Max.x && p.y < Max.y;
    }
};

class DebugPanel
{
public:
    virtual ~DebugPanel();

    /// Makes this application's panel (once; later calls return the same one) and registers the engine's
    /// pages. Without a panel backend it logs an error naming the library to link and returns nullptr.
    static DebugPanel* Start();
    /// This application's panel, or nullptr while none was started.
    static DebugPanel* Current() noexcept;
    /// Removes the panel and the engine's pages.
    static void Stop();

    /// The command line's "--dev-panel": a game starts the panel when this is on, whatever its
    /// configuration says. Off at start; kept per application.
    static bool ForcedOn() noexcept;
    static void SetForcedOn(bool on) noexcept;

    /// Takes the queued pointer events that are the panel's out of PointerInput's queue (no-op without a
    /// panel). RoutePointerInput calls it before the game sees the queue.
    static void FilterPointerInput();
    /// Offers a key to the panel; true when the panel took it (the game then must not see it).
    static bool OfferKey(const PanelKeyEvent& key);
    /// Offers typed text (UTF-8) to the panel; true when the panel took it.
    static bool OfferText(std::string_view utf8);

    bool IsOpen() const noexcept { return _open; }
    void SetOpen(bool open) noexcept { _open = open; }
    void Toggle() noexcept { _open = !_open; }

    /// Brings the page of `category` to the front the next time the panel draws.
    virtual void ShowCategory(std::string_view category) = 0;
    /// Where the field or button `name` of `category` was drawn last frame, in screen pixels; nothing when it
    /// was not drawn (the panel is closed, or another page is in front). Tests and tools aim at it.
    virtual std::optional<PanelRect> ItemRect(std::string_view category, std::string_view name) const = 0;
    /// Where the corner button that toggles the panel was drawn last frame.
    virtual std::optional<PanelRect> ToggleButtonRect() const = 0;

protected:
    DebugPanel() = default;

    /// True when the panel takes `event` (see the top of this file).
    virtual bool TakePointer(const RawPointerEvent& event) = 0;
    virtual bool TakeKey(const PanelKeyEvent& key) = 0;
    virtual bool TakeText(std::string_view utf8) = 0;
    /// Carries out the edits and presses recorded while drawing (called as the frame's input is handled).
    virtual void ApplyPendingEdits() = 0;

private:
    bool _open = false;
};

} // namespace Engine
