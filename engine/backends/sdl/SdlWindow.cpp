/*
 * Opens an SDL2 window with an OpenGL context, draws through the installed frame renderer and
 * turns SDL events into the engine's pointer, key, stick, focus and quit input. PollEvents drains
 * the event queue through Handle and then settles the game clock; RenderFrame refreshes the
 * drawable size, renders, blits and swaps. The focus and minimise flags set by window events
 * decide whether PollEvents waits, whether a frame is drawn and whether game time is held. The
 * constructor throws DisplayUnavailable when no display, window or context can be had, and Release
 * takes down whatever was built.
 */
#include "engine/backends/sdl/SdlWindow.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/debug/DebugPanel.h"
#include "engine/platform/AppFocus.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/Gamepad.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Backends {
namespace {

#ifdef __EMSCRIPTEN__
// A browser draws with WebGL 2, which is OpenGL ES 3.0.
constexpr int ContextMinorVersion = 0;
constexpr int ContextProfile = SDL_GL_CONTEXT_PROFILE_ES;
constexpr const char* ContextName = "WebGL 2 (OpenGL ES 3.0)";
// The browser's animation frames pace the loop and stop for a hidden page; waiting would block the page.
constexpr bool WaitWhileInactive = false;
#else
constexpr int ContextMinorVersion = 3;
constexpr int ContextProfile = SDL_GL_CONTEXT_PROFILE_CORE;
constexpr const char* ContextName = "OpenGL 3.3 core";
// Lets PollEvents sleep on the event queue while the window is inactive, so an unattended game
// does not spin.
constexpr bool WaitWhileInactive = true;
#endif
// Fingers followed at once. A slot's index added to FirstTouchPointerId is the finger's pointer
// id.
constexpr int TouchSlots = 10;
constexpr Uint32 UnfocusedWaitMs = 100; // out of focus: about ten frames a second
constexpr Uint32 MinimisedWaitMs = 250; // minimised: nothing is drawn, only events are waited for

// SDL keeps only its latest error, so call this before any other SDL call can replace it.
std::string SdlError(const std::string& what)
{
    return what + " (SDL: " + SDL_GetError() + ")";
}

/// The game's name for an SDL key; nothing for keys the game does not read.
std::optional<Key> GameKey(SDL_Keycode key)
{
    switch (key)
    {
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_p:
        return Key::P;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    default:
        return std::nullopt;
    }
}

/// The developer panel's name for an SDL key.
PanelKey PanelKeyOf(SDL_Keycode key)
{
    // Unlisted keys become Other rather than nothing, so HandleKey can offer every key to the
    // panel. SDL key codes follow the keyboard layout, not the position of the key.
    switch (key)
    {
    case SDLK_F1:
    case SDLK_BACKQUOTE:
        return PanelKey::Toggle;
    case SDLK_TAB:
        return PanelKey::Tab;
    case SDLK_LEFT:
        return PanelKey::Left;
    case SDLK_RIGHT:
        return PanelKey::Right;
    case SDLK_UP:
        return PanelKey::Up;
    case SDLK_DOWN:
        return PanelKey::Down;
    case SDLK_HOME:
        return PanelKey::Home;
    case SDLK_END:
        return PanelKey::End;
    case SDLK_DELETE:
        return PanelKey::Delete;
    case SDLK_BACKSPACE:
        return PanelKey::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return PanelKey::Enter;
    case SDLK_ESCAPE:
        return PanelKey::Escape;
    case SDLK_a:
        return PanelKey::A;
    case SDLK_c:
        return PanelKey::C;
    case SDLK_v:
        return PanelKey::V;
    case SDLK_x:
        return PanelKey::X;
    case SDLK_y:
        return PanelKey::Y;
    case SDLK_z:
        return PanelKey::Z;
    default:
        return PanelKey::Other;
    }
}

/// The logical window size: the settings, shrunk to fit the display's usable height (or width), shape kept.
void FitToDisplay(int& width, int& height)
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return;
    // The 1.0 keeps a small window from being enlarged. Settings of 1080 x 1920 on a usable area
    // of 1920 x 1040 give a scale of 1040 * 0.92 / 1920, about 0.498, and so a window of 538 x
    // 957.
    const double scale = std::min({1.0, usable.h * 0.92 / height, usable.w * 0.92 / width});
    width = std::max(1, static_cast<int>(std::lround(width * scale)));
    height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

// Owns the window, its context, the renderer and the opened controllers. It also remembers which
// pointers are down, so that a press passed to the game can be released when focus goes before the
// real release arrives.
class SdlWindow final : public Window
{
public:
    explicit SdlWindow(const WindowSettings& settings) : Window(settings)
    {
        // SDL_MAIN_HANDLED keeps SDL from wrapping main, so SDL has to be told here, before the
        // first SDL_InitSubSystem, that the program has set itself up.
        SDL_SetMainReady();
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive once, as touches
        // The opposite conversion is off as well, or a mouse click could also arrive as a finger.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // A full-screen window stays up when focus moves elsewhere, for example to a second
        // display.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // SDL falls back to drivers that show nothing ("offscreen", "dummy") when there is no display; a
        // window nobody can see is no window. Naming a driver in SDL_VIDEODRIVER still gets that driver.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        // A variable that is set but empty counts as no choice.
        const bool driverChosen = chosen && *chosen;
        if (!driverChosen && !HasDisplay())
            throw DisplayUnavailable("there is no display to open a window on (neither DISPLAY nor "
                                     "WAYLAND_DISPLAY is set)");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw DisplayUnavailable(SdlError("there is no display to open a window on"));
        // SDL returns null when no video driver is running, and a std::string must not be built
        // from null.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!driverChosen && (driver == "offscreen" || driver == "dummy"))
        {
            // This throw happens outside the try block below, so the subsystems started above are
            // given back here.
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw DisplayUnavailable("SDL finds no display to open a window on");
        }
        // Controllers are optional: without the subsystem the left stick simply stays at rest.
        _controllersOn = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        // A constructor that throws never reaches its destructor, so Release has to run here. It
        // copes with a half-finished Create because it checks the context and the window for null.
        try
        {
            Create();
        } catch (...)
        {
            Release();
            throw;
        }
    }

    ~SdlWindow() override
    {
        Detach();
        Release();
    }

    void PollEvents() override
    {
        SDL_Event event;
        if (WaitWhileInactive && Inactive() &&
            SDL_WaitEventTimeout(&event, _minimised ? MinimisedWaitMs : UnfocusedWaitMs))
            Handle(event);
        // The wait above has already taken one event off the queue, which is why it is handled
        // there. This loop empties the rest, so a burst of input does not spread over several
        // frames.
        while (SDL_PollEvent(&event))
            Handle(event);
        // Runs after the events, so a focus change in this batch already counts for the clock.
        UpdateClock();
    }

    void RenderFrame() override
    {
        if (_minimised)
            return; // nothing would be seen; PollEvents waits instead
        // Asking every frame means Screen has the new size before the renderer uses it, even if no
        // window event announced the change.
        UpdateDrawableSize();
        if (_drawable.x <= 0 || _drawable.y <= 0)
            return; // no surface yet
        _renderer->Render(_drawable.x, _drawable.y);
        _renderer->BlitTo(0, _drawable.x, _drawable.y);
        // The swap comes after the blit, because the blit is what puts the renderer's picture into
        // the window's back buffer.
        SDL_GL_SwapWindow(_window);
        NotePresented();
    }

    void PrepareFrame() override { _renderer->BeginFrame(); }
    void Finish() override { _renderer->Finish(); }
    void ReadPixels(FramePixels& out) const override { _renderer->ReadPixels(out); }
    std::string RendererName() const override { return _renderer->Name(); }

private:
    void Create()
    {
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, ContextMinorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, ContextProfile);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the renderer draws into its own framebuffer
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        // The sample count goes to the renderer instead, in the makeRenderer call below.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

        int width = _settings.Width;
        int height = _settings.Height;
        FitToDisplay(width, height);
        // With high DPI allowed, the drawable can have more pixels than the window's logical size;
        // ToScreen makes up the difference.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        // The desktop variant keeps the display's current mode instead of switching its
        // resolution.
        if (_settings.FullScreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        _window = SDL_CreateWindow(_settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!_window)
            throw DisplayUnavailable(SdlError("the window cannot be opened"));
        _context = SDL_GL_CreateContext(_window);
        if (!_context)
            throw DisplayUnavailable(
                SdlError(std::string("the display offers no ") + ContextName + " context"));
        // The swap interval applies to the current context, so this precedes SetSwapInterval.
        SDL_GL_MakeCurrent(_window, _context);
        SetSwapInterval();
        // The renderer comes from the registry, so its backend must be installed before a window
        // is opened. Otherwise the exception names the module and the call that are needed.
        const BackendRegistry::FrameRendererFactory makeRenderer =
            BackendRegistry::Installed().MakeFrameRenderer;
        if (!makeRenderer)
            throw DisplayUnavailable(
                BackendRegistry::Missing("renderer", "engine_gl", "Engine::Gl::Install()"));
        _renderer = makeRenderer(_settings.Samples);
        // Gives Screen its size before the first frame or event needs it.
        UpdateDrawableSize();
    }

    void SetSwapInterval()
    {
        if (!_settings.VSync)
        {
            // Vsync turned off in the settings is a choice, so no replacement frame rate is set
            // here, unlike the fallback below.
            SDL_GL_SetSwapInterval(0);
            return;
        }
        // Adaptive vsync where the driver has it (a late frame tears instead of waiting a whole refresh).
        _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        if (_vsync)
            return;
        // No vsync: the main loop paces itself to the display's refresh rate instead of spinning.
        SDL_DisplayMode mode;
        // Falls back to 60 when the display cannot be queried or reports a refresh rate of 0.
        const int rate =
            SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        // A target frame rate that is already set is kept.
        if (Time::TargetFrameRate() <= 0)
            Time::SetTargetFrameRate(rate);
        Log::Info("[Window]: vsync is not available; frames are paced to " + std::to_string(rate) +
                  " per second");
    }

    // Takes everything down in reverse dependency order, for the destructor and for a constructor
    // that failed midway. Controllers close before their subsystem quits, the renderer goes before
    // its context, and the context before its window.
    void Release()
    {
        // If the window goes while it holds the clock, game time would otherwise stay paused.
        ReleaseClock();
        for (SDL_GameController* controller : _controllers)
            SDL_GameControllerClose(controller);
        _controllers.clear();
        // The exchange clears the flag as it is read, so the subsystem is given back once, and
        // only if it had started.
        if (std::exchange(_controllersOn, false))
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (_context)
        {
            // The renderer's GL objects belong to this context, and another one may be current by
            // now.
            SDL_GL_MakeCurrent(_window, _context);
            _renderer.reset(); // while its context is current
            SDL_GL_DeleteContext(_context);
            _context = nullptr;
        }
        if (_window)
        {
            SDL_DestroyWindow(_window);
            _window = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // --- size and pointers ---

    void UpdateDrawableSize()
    {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(_window, &width, &height);
        // The logical size is read before the early return, since it can change while the drawable
        // size does not, and ToScreen depends on both.
        SDL_GetWindowSize(_window, &_logical.x, &_logical.y);
        // An empty size, as a hidden window may report, keeps the last good one; an unchanged size
        // is not reported to Screen again.
        if (width <= 0 || height <= 0 || (width == _drawable.x && height == _drawable.y))
            return;
        _drawable = {width, height};
        Screen::SetSize(width, height);
    }

    /// A window position (logical pixels, origin top-left) in screen pixels with the origin bottom-left.
    glm::vec2 ToScreen(float x, float y) const
    {
        // With a logical size of 800 x 600 and a drawable of 1600 x 1200, the position (100, 50)
        // becomes (200, 1100): both axes double and y counts from the bottom. A scale of 1 stands
        // in while the logical size is 0, to avoid dividing by it.
        const float sx =
            _logical.x > 0 ? static_cast<float>(_drawable.x) / static_cast<float>(_logical.x) : 1.0f;
        const float sy =
            _logical.y > 0 ? static_cast<float>(_drawable.y) / static_cast<float>(_logical.y) : 1.0f;
        return {x * sx, (static_cast<float>(_logical.y) - y) * sy};
    }

    // The space bar has no position of its own, so its presses and releases happen here.
    glm::vec2 Centre() const { return glm::vec2(_drawable) * 0.5f; }

    // Pointer events leave the window through here. The last mouse position is kept because a
    // focus loss carries none, and ReleaseHeldPointers needs one.
    void Push(PointerPhase phase, glm::vec2 position, int id)
    {
        PointerInput::Push({phase, position, id});
        if (id == PointerInput::MousePointerId)
            _mouse = position;
    }

    // Finds the finger's slot, or takes the lowest free one if `claim` is set. A finger keeps its
    // slot, and so its pointer id, until it lifts: with fingers in slots 0 and 1, lifting the
    // first and landing a third puts the third in slot 0. Returns -1 when there is no slot to
    // give.
    int TouchSlot(SDL_FingerID finger, bool claim)
    {
        for (int i = 0; i < TouchSlots; ++i)
            if (_touchHeld[i] && _touches[i] == finger)
                return i;
        if (!claim)
            return -1;
        for (int i = 0; i < TouchSlots; ++i)
            if (!_touchHeld[i])
            {
                _touchHeld[i] = true;
                _touches[i] = finger;
                return i;
            }
        return -1; // more fingers than slots: ignored
    }

    void HandleTouch(const SDL_TouchFingerEvent& touch)
    {
        // SDL gives touches as fractions of the window from the top-left corner. On a drawable of
        // 1000 x 2000, the touch (0.25, 0.1) lands at (250, 1800).
        const glm::vec2 position{touch.x * static_cast<float>(_drawable.x),
                                 (1.0f - touch.y) * static_cast<float>(_drawable.y)};
        // Only a finger landing may claim a slot. Motion or lifting of a finger that got none, or
        // that a focus loss has already released, is dropped.
        const int slot = TouchSlot(touch.fingerId, touch.type == SDL_FINGERDOWN);
        if (slot < 0)
            return;
        const int id = PointerInput::FirstTouchPointerId + slot;
        // Kept so that ReleaseHeldPointers can lift the finger where it last was.
        _touchPositions[slot] = position;
        if (touch.type == SDL_FINGERDOWN)
            Push(PointerPhase::Press, position, id);
        else if (touch.type == SDL_FINGERMOTION)
            Push(PointerPhase::Move, position, id);
        else
        {
            // From here the next finger to land may take over this slot and its pointer id.
            _touchHeld[slot] = false;
            Push(PointerPhase::Release, position, id);
        }
    }

    /// Lifts every pointer the window holds down: after focus is lost their releases would never come.
    void ReleaseHeldPointers()
    {
        if (_mouseHeld)
            Push(PointerPhase::Release, _mouse, PointerInput::MousePointerId);
        if (_spaceHeld)
            Push(PointerPhase::Release, Centre(), PointerInput::KeyboardPointerId);
        for (int i = 0; i < TouchSlots; ++i)
            if (_touchHeld[i])
                Push(PointerPhase::Release, _touchPositions[i], PointerInput::FirstTouchPointerId + i);
        // Clearing the flags makes a real release that still arrives later do nothing: the mouse
        // and space handlers see no change of state, and TouchSlot finds no finger.
        _mouseHeld = false;
        _spaceHeld = false;
        _touchHeld.fill(false);
    }

    // --- events ---

    void Handle(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            HandleWindow(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes out of touches are skipped, or one tap would press two
            // pointers.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (down == _mouseHeld)
                    break; // a release after the focus loss already lifted it, or a repeated press
                _mouseHeld = down;
                Push(down ? PointerPhase::Press : PointerPhase::Release,
                     ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
                     PointerInput::MousePointerId);
            }
            break;
        case SDL_MOUSEMOTION: // also while no button is held: a mouse hovers
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                Push(PointerPhase::Move,
                     ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
                     PointerInput::MousePointerId);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleTouch(event.tfinger);
            break;
        case SDL_TEXTINPUT:
            // Text is offered to the developer panel alone; the game's keys go through HandleKey.
            DebugPanel::OfferText(event.text.text);
            break;
        case SDL_CONTROLLERAXISMOTION:
            HandleStick(event.caxis);
            break;
        case SDL_CONTROLLERDEVICEADDED: // also once for each controller attached when the window opens
            // Here `which` is a device index, as SDL_GameControllerOpen expects. In the removal
            // event below it is an instance id.
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                _controllers.push_back(controller);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::erase_if(_controllers, [&](SDL_GameController* controller) {
                // The removed device is matched by instance id, since device indices shift as
                // controllers come and go.
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) != event.cdevice.which)
                    return false;
                SDL_GameControllerClose(controller);
                Gamepad::SetLeftStick(glm::vec2(0.0f)); // a stick that is gone is at rest
                return true;
            });
            break;
        default:
            break;
        }
    }

    /// The left stick of a controller (opened by the controller rumble); SDL's y grows downwards.
    static void HandleStick(const SDL_ControllerAxisEvent& axis)
    {
        // Scales the 16-bit axis so that 32767 becomes 1. A stick pushed fully up reads about
        // -32767 on y and ends up as +1 after the sign change below.
        const float value = static_cast<float>(axis.value) / 32767.0f;
        // An event carries a single axis, so the other one is taken from the stick's current
        // value. With several controllers open, all of them write to this one stick.
        glm::vec2 stick = Gamepad::LeftStick();
        if (axis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            stick.x = value;
        else if (axis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            stick.y = -value;
        else
            return;
        Gamepad::SetLeftStick(stick);
    }

    void HandleKey(const SDL_KeyboardEvent& key)
    {
        const bool down = key.type == SDL_KEYDOWN;
        const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
        const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
        // The panel has first refusal. A key it takes reaches neither the shortcuts below nor the
        // game.
        if (DebugPanel::OfferKey({PanelKeyOf(key.keysym.sym), down, ctrl, shift, key.repeat != 0}))
            return; // the developer panel's, when one is open and a field has keyboard focus
        switch (key.keysym.sym)
        {
        case SDLK_F11:
            // Repeats are ignored, or holding F11 would flip the window back and forth. The new
            // state follows from the window's own flags, so no separate flag can fall out of step.
            if (down && !key.repeat)
                SDL_SetWindowFullscreen(_window, (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP)
                                                     ? 0
                                                     : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        case SDLK_SPACE:
            HandleSpaceBarPointer(down, key.repeat != 0);
            break;
        default:
            break;
        }
        // The game receives presses, with repeats marked, but no key releases. Space therefore
        // arrives as Key::Space as well as through the pointer above.
        if (const std::optional<Key> game = GameKey(key.keysym.sym); game && down)
            Keyboard::Press({*game, (key.keysym.mod & KMOD_SHIFT) != 0, key.repeat != 0});
    }

    /// The space bar as the keyboard's pointer: pressed only while the game lets it (Keyboard.h), always
    /// lifted once held.
    void HandleSpaceBarPointer(bool down, bool repeat)
    {
        // The middle test drops a release that a focus loss has already sent. SpaceBarPointer is
        // asked only for presses, so a bar that is already held can still be lifted after the game
        // stops allowing it.
        if (repeat || down == _spaceHeld || (down && !Keyboard::SpaceBarPointer()))
            return;
        _spaceHeld = down;
        Push(down ? PointerPhase::Press : PointerPhase::Release, Centre(), PointerInput::KeyboardPointerId);
    }

    void HandleWindow(const SDL_WindowEvent& window)
    {
        switch (window.event)
        {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            UpdateDrawableSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Acting only on a change means AppFocus hears of each loss or gain once, even if SDL
            // repeats the event.
            if (!_focused)
                break;
            _focused = false;
            // Pointers are lifted whatever PauseWhenInactive says; only the focus report depends
            // on that setting.
            ReleaseHeldPointers();
            if (_settings.PauseWhenInactive)
                AppFocus::Report(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (_focused)
                break;
            _focused = true;
            if (_settings.PauseWhenInactive)
                AppFocus::Report(true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Stops drawing and makes PollEvents wait, even when PauseWhenInactive is off.
            _minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            _minimised = false;
            break;
        default:
            break;
        }
    }

    // --- the game clock ---

    bool Inactive() const { return _minimised || (!_focused && _settings.PauseWhenInactive); }

    /// Holds the game clock while inactive. It is let go one frame after the window is active again: the
    /// frame in between still has a paused delta, which swallows the time spent waiting for events.
    void UpdateClock()
    {
        // The setting is tested again because Inactive is also true for a minimised window without
        // it. Such a window waits and draws nothing, but its game clock runs on.
        const bool hold = _settings.PauseWhenInactive && Inactive();
        if (hold)
        {
            Time::SetPaused(true);
            _holdingClock = true;
            // Losing focus again during the frame in between cancels the release, and the wait
            // starts over.
            _releasingClock = false;
        }
        else if (_holdingClock)
        {
            // The first call after the window is active again only sets the flag; the second lets
            // the clock go.
            if (_releasingClock)
                ReleaseClock();
            else
                _releasingClock = true;
        }
    }

    // Unpauses only if this window did the pausing, so a pause set elsewhere survives when nothing
    // was held. Calling it again does nothing.
    void ReleaseClock()
    {
        if (_holdingClock)
            Time::SetPaused(false);
        _holdingClock = false;
        _releasingClock = false;
    }

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    // Has to be destroyed before _context; Release sees to that.
    std::unique_ptr<FrameRenderer> _renderer;
    // The last non-empty drawable size in pixels; (0, 0) until there is one, and RenderFrame draws
    // nothing until then.
    glm::ivec2 _drawable{0};
    // The window size in the units that mouse events use.
    glm::ivec2 _logical{0};
    bool _vsync = false;
    // Taken as true until SDL reports a loss, so the first frames do not wait.
    bool _focused = true;
    bool _minimised = false;
    bool _holdingClock = false;
    // Set only for the frame between becoming active and letting the clock go.
    bool _releasingClock = false;
    bool _mouseHeld = false;
    bool _spaceHeld = false;
    glm::vec2 _mouse{0.0f};
    // The finger in each slot, meaningful only where _touchHeld is true; old ids are left in
    // place.
    std::array<SDL_FingerID, TouchSlots> _touches{};
    std::array<bool, TouchSlots> _touchHeld{};
    std::array<glm::vec2, TouchSlots> _touchPositions{};
    bool _controllersOn = false;
    std::vector<SDL_GameController*> _controllers; ///< open for their stick's events
};

} // namespace

// Does not return null for a failure: the constructor's exceptions, DisplayUnavailable among them,
// pass through to the caller.
std::unique_ptr<Window> OpenSdlWindow(const WindowSettings& settings)
{
    return std::make_unique<SdlWindow>(settings);
}

} // namespace Engine::Backends
