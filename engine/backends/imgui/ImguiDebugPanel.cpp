/*
 * Runs the developer panel on Dear ImGui as an overlay on the engine's frame. The Take methods
 * queue input and report whether the panel claims it; Draw, called through the overlay hook, feeds
 * that queue to ImGui, builds the windows and records their rectangles and ImGui's wish for keys
 * and text. Those records decide which input is claimed until the next drawn frame. Widgets don't
 * change options themselves: they queue edits, which ApplyPendingEdits later carries out through
 * the option registry.
 */
#include "engine/backends/imgui/ImguiDebugPanel.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/debug/DebugLines.h"
#include "engine/debug/OptionRegistry.h"
#include "engine/render/FrameOverlays.h"

#include <algorithm>
#include <array>
#include <backends/imgui_impl_opengl3.h>
#include <cfloat>
#include <cstdio>
#include <exception>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Backends {
namespace {

constexpr const char* WindowTitle = "Developer panel";
// The "##" keeps the text out of sight while still giving ImGui a unique window name.
constexpr const char* ToggleWindow = "##panel-toggle";
constexpr float NameColumn = 150.0f; // width of the column of option names
// Sizes the arrays indexed by PanelKey, so a key used as an index must not have a value above Z.
// TakeKey turns away Toggle and Other before it indexes.
constexpr int KeyCount = static_cast<int>(PanelKey::Z) + 1;

/// One input event taken for the panel, waiting for its next frame.
struct QueuedInput
{
    enum class Type
    {
        MouseMove,
        MouseButton,
        Key
    };
    Type Kind = Type::MouseMove;
    ImVec2 Position{};
    bool Down = false;
    PanelKeyEvent Key{};
};

/// A recorded edit or press, carried out at the start of the next frame.
struct PendingEdit
{
    std::string Category;
    std::string Name;
    std::optional<OptionValue> Value; ///< nothing: a button press
};

ImU32 ToImColor(glm::u8vec4 c)
{
    return IM_COL32(c.x, c.y, c.z, c.w);
}

class ImguiDebugPanel final : public DebugPanel
{
public:
    ImguiDebugPanel()
    {
        _context = ImGui::CreateContext();
        ImGui::SetCurrentContext(_context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // nothing is written beside the game
        io.LogFilename = nullptr;
        io.BackendPlatformName = "twirlo-engine";
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        // KeyMap tells ImGui which slot of KeysDown belongs to each of its keys. The slots here
        // are the PanelKey values themselves, so FeedInput can write KeysDown without translating.
        static constexpr std::array<std::pair<ImGuiKey_, PanelKey>, 17> keys{{
            {ImGuiKey_Tab, PanelKey::Tab},
            {ImGuiKey_LeftArrow, PanelKey::Left},
            {ImGuiKey_RightArrow, PanelKey::Right},
            {ImGuiKey_UpArrow, PanelKey::Up},
            {ImGuiKey_DownArrow, PanelKey::Down},
            {ImGuiKey_Home, PanelKey::Home},
            {ImGuiKey_End, PanelKey::End},
            {ImGuiKey_Delete, PanelKey::Delete},
            {ImGuiKey_Backspace, PanelKey::Backspace},
            {ImGuiKey_Enter, PanelKey::Enter},
            {ImGuiKey_Escape, PanelKey::Escape},
            {ImGuiKey_A, PanelKey::A},
            {ImGuiKey_C, PanelKey::C},
            {ImGuiKey_V, PanelKey::V},
            {ImGuiKey_X, PanelKey::X},
            {ImGuiKey_Y, PanelKey::Y},
            {ImGuiKey_Z, PanelKey::Z},
        }};
        for (const auto& [imgui, ours] : keys)
            io.KeyMap[imgui] = static_cast<int>(ours);
        ImGui::StyleColorsDark();
        ImGui::GetStyle().Alpha = 0.95f;
        _lines.reserve(1024);
        // Both callbacks hold this object's address, so it must stay where it is until the hook is
        // removed; copying is deleted below.
        _hook = FrameOverlays::Add(
            {[this](const FrameOverlayView& view) { Draw(view); }, [this] { ReleaseGraphics(); }});
    }

    ~ImguiDebugPanel() override
    {
        // The hook goes first so that no callback can reach a panel that is being torn down. The
        // context goes last, because shutting down the graphics still uses it.
        FrameOverlays::Remove(_hook);
        // The renderer outlives the panel here, its context current: free the graphics objects while it is.
        ReleaseGraphics();
        ImGui::DestroyContext(_context);
    }

    ImguiDebugPanel(const ImguiDebugPanel&) = delete;
    ImguiDebugPanel& operator=(const ImguiDebugPanel&) = delete;

    // The name waits here until the tab bar is next drawn, so it can be set while the panel is
    // closed.
    void ShowCategory(std::string_view category) override { _showCategory = std::string(category); }

    // Answers from the last drawn frame, so only options on the tab shown then have a rectangle.
    // If two items share category and name, the first drawn wins.
    std::optional<PanelRect> ItemRect(std::string_view category, std::string_view name) const override
    {
        for (const DrawnItem& item : _items)
            if (item.Category == category && item.Name == name)
                return item.Rect;
        return std::nullopt;
    }

    std::optional<PanelRect> ToggleButtonRect() const override { return _toggleRect; }

protected:
    bool TakePointer(const RawPointerEvent& event) override
    {
        if (event.PointerId == PointerInput::KeyboardPointerId)
            return false; // the space bar is the game's
        const ImVec2 at = ToImgui(event.Position);
        // ImGui is given a single mouse, so one pointer at a time may drive it. While a finger
        // that pressed on the panel is down, other pointers go to the game even over the panel;
        // the owner stays claimed even when dragged off it.
        if (_owner)
        {
            if (*_owner != event.PointerId)
                return false;
            // The position is queued ahead of the release, so ImGui judges the release at the
            // place where the pointer lifted.
            _input.push_back({QueuedInput::Type::MouseMove, at});
            if (event.Phase == PointerPhase::Release)
            {
                _input.push_back({QueuedInput::Type::MouseButton, at, false});
                _owner.reset();
            }
            return true;
        }
        const bool over = OverPanel(event.Position);
        if (event.Phase == PointerPhase::Press && over)
        {
            _owner = event.PointerId;
            _input.push_back({QueuedInput::Type::MouseMove, at});
            _input.push_back({QueuedInput::Type::MouseButton, at, true});
            return true;
        }
        // The position is queued even away from the panel so that ImGui can end a hover, but the
        // event is claimed only over the panel; elsewhere the game gets it too.
        if (event.Phase == PointerPhase::Move && event.PointerId == PointerInput::MousePointerId)
        {
            // A hovering mouse: only where it is last counts, so a run that never draws queues one move.
            if (!_input.empty() && _input.back().Kind == QueuedInput::Type::MouseMove)
                _input.back().Position = at;
            else
                _input.push_back({QueuedInput::Type::MouseMove, at});
            return over;
        }
        return false;
    }

    bool TakeKey(const PanelKeyEvent& key) override
    {
        // Press, repeats and release of this key are all claimed, but only the first press
        // toggles.
        if (key.Key == PanelKey::Toggle)
        {
            if (key.Down && !key.Repeat)
                Toggle();
            return true;
        }
        if (key.Key == PanelKey::Other)
            return key.Down && IsOpen() && _wantsKeyboard; // typing in a field, not playing
        const int index = static_cast<int>(key.Key);
        // A release follows its press: it is claimed exactly when the press was. If a field takes
        // a key and the panel closes before it lifts, the release still reaches ImGui and the key
        // does not stay down there; a key first pressed in the game is also released in the game.
        const bool held = _keysTaken[static_cast<std::size_t>(index)];
        if (key.Down ? !(IsOpen() && _wantsKeyboard) : !held)
            return false;
        _keysTaken[static_cast<std::size_t>(index)] = key.Down;
        QueuedInput input{QueuedInput::Type::Key};
        input.Key = key;
        _input.push_back(input);
        return true;
    }

    // Text is collected between frames and handed to ImGui in one piece by FeedInput.
    bool TakeText(std::string_view utf8) override
    {
        if (!IsOpen() || !_wantsText)
            return false;
        _text.append(utf8);
        return true;
    }

    void ApplyPendingEdits() override
    {
        if (_edits.empty())
            return;
        // The list is swapped out first, so an edit queued by an option's own code lands in the
        // emptied member and waits for the next call instead of disturbing this loop.
        std::vector<PendingEdit> edits;
        edits.swap(_edits);
        OptionRegistry& registry = OptionRegistry::Current();
        for (const PendingEdit& edit : edits)
        {
            // Caught for each edit on its own, so one that throws is logged and the rest still
            // run.
            try
            {
                if (edit.Value)
                    registry.Write(edit.Category, edit.Name, *edit.Value);
                else
                    registry.Press(edit.Category, edit.Name);
            } catch (...)
            {
                Log::Exception(std::current_exception(), "the developer panel's \"" + edit.Name + "\"");
            }
        }
    }

private:
    struct DrawnItem
    {
        std::string Category;
        std::string Name;
        PanelRect Rect;
    };

    // --- coordinates: ours have the origin bottom-left, Dear ImGui's top-left ---

    ImVec2 ToImgui(glm::vec2 p) const { return {p.x, static_cast<float>(_height) - p.y}; }
    // Flipping the vertical axis swaps the edges: at height 600, an ImGui box from y 10 to 40
    // becomes 560 to 590.
    PanelRect ToScreen(ImVec2 min, ImVec2 max) const
    {
        const float h = static_cast<float>(_height);
        return {{min.x, h - max.y}, {max.x, h - min.y}};
    }

    // Tests the windows recorded at the last draw, so nothing counts as panel before the first
    // one.
    bool OverPanel(glm::vec2 p) const
    {
        return std::any_of(_windows.begin(), _windows.end(),
                           [p](const PanelRect& r) { return r.Contains(p); });
    }

    // --- drawing ---

    void Draw(const FrameOverlayView& view)
    {
        ImGui::SetCurrentContext(_context);
        // Set up on the first draw, when the renderer's context is current, and again on the next
        // draw after ReleaseGraphics. If it fails, the frame is skipped, queued input is kept and
        // the next draw tries again.
        if (!_graphics)
            _graphics = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!_graphics)
            return;
        _height = view.Height;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {static_cast<float>(view.Width), static_cast<float>(view.Height)};
        // ImGui requires a time step above zero, so a step of 0 becomes 0.001 seconds. Unscaled
        // time keeps the panel's pace independent of the game's time scale.
        io.DeltaTime = std::max(Time::UnscaledDeltaTime(), 1.0f / 1000.0f);
        ImGui_ImplOpenGL3_NewFrame();
        // Input must be in place before NewFrame, which turns the raw state into clicks and key
        // presses.
        FeedInput(io);
        ImGui::NewFrame();
        _items.clear();
        DrawLines(view);
        DrawToggleButton();
        if (IsOpen())
            DrawWindow();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Recorded after the windows are laid out, for the Take methods to consult until the next
        // draw.
        RecordWindows();
        _wantsKeyboard = io.WantCaptureKeyboard;
        _wantsText = io.WantTextInput;
    }

    // Can be called by the hook and again by the destructor; the flag makes the second call do
    // nothing. The GL context must be current when there is something to free.
    void ReleaseGraphics()
    {
        if (!_graphics)
            return;
        ImGui::SetCurrentContext(_context);
        ImGui_ImplOpenGL3_Shutdown();
        _graphics = false;
    }

    /// Feeds the queued input up to the first event that would undo a change fed in this frame.
    void FeedInput(ImGuiIO& io)
    {
        // ImGui sees only the state at NewFrame, so a press and release fed together would cancel
        // out. A tap is queued as move, press, move, release: the first frame takes the move and
        // press and stops at the second move, and the next frame takes the rest.
        std::array<bool, KeyCount> changed{};
        bool buttonChanged = false;
        std::size_t fed = 0;
        for (; fed < _input.size(); ++fed)
        {
            const QueuedInput& in = _input[fed];
            if (in.Kind == QueuedInput::Type::MouseMove)
            {
                if (buttonChanged)
                    break; // the move after a press or release is seen in the next frame, with it
                io.MousePos = in.Position;
            }
            else if (in.Kind == QueuedInput::Type::MouseButton)
            {
                if (buttonChanged)
                    break;
                // Only a real change of state uses up the frame; an event that repeats the current
                // state lets feeding go on.
                buttonChanged = io.MouseDown[0] != in.Down;
                io.MouseDown[0] = in.Down;
            }
            else
            {
                const auto index = static_cast<std::size_t>(in.Key.Key);
                // A second event for a key already changed ends the feeding, while different keys
                // may change in the same frame. Key repeats change nothing and so pass freely.
                if (changed[index])
                    break;
                changed[index] = io.KeysDown[index] != in.Key.Down;
                io.KeysDown[index] = in.Key.Down;
                io.KeyCtrl = in.Key.Ctrl;
                io.KeyShift = in.Key.Shift;
            }
        }
        // Events not fed keep their order and open the next frame's queue.
        _input.erase(_input.begin(), _input.begin() + static_cast<std::ptrdiff_t>(fed));
        if (!_text.empty())
        {
            io.AddInputCharactersUTF8(_text.c_str());
            _text.clear();
        }
    }

    void RecordWindows()
    {
        // The internal window list also includes popups such as an open combo list, which may hang
        // outside the main window and must claim the pointer too. Child windows are left out as
        // parts of their parents, and "Debug##Default" is ImGui's own fallback window.
        _windows.clear();
        for (const ImGuiWindow* window : _context->Windows)
            if (window->Active && !window->Hidden && !(window->Flags & ImGuiWindowFlags_ChildWindow) &&
                std::string_view(window->Name).rfind("Debug##Default", 0) != 0)
                _windows.push_back(
                    ToScreen(window->Pos, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}));
    }

    void DrawLines(const FrameOverlayView& view)
    {
        DebugLines::BuildAll(_lines);
        if (_lines.empty() || !view.HasCamera)
            return;
        // The background list is painted beneath all ImGui windows, so lines never cover the
        // panel.
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        // Maps a world point to ImGui pixels. In an 800 by 600 view, normalised (0.5, 0.5) gives x
        // = 0.75 * 800 = 600 and y = 0.25 * 600 = 150, counted from the top.
        const auto project = [&](const glm::vec3& p, ImVec2& out) {
            const glm::vec4 clip = view.ViewProjection * glm::vec4(p, 1.0f);
            // Dividing by a w near zero or below it would throw the point far off or mirror it. A
            // line with either end rejected is left out whole rather than clipped.
            if (clip.w <= 1e-4f)
                return false; // behind the camera
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            out = {(ndc.x * 0.5f + 0.5f) * static_cast<float>(view.Width),
                   (0.5f - ndc.y * 0.5f) * static_cast<float>(view.Height)};
            return true;
        };
        for (const DebugLine& line : _lines)
        {
            ImVec2 a;
            ImVec2 b;
            if (project(line.From, a) && project(line.To, b))
                list->AddLine(a, b, ToImColor(line.Color), 1.5f);
        }
    }

    void DrawToggleButton()
    {
        // Bottom left: the game keeps its own controls in the top corners.
        ImGui::SetNextWindowPos({4.0f, ImGui::GetIO().DisplaySize.y - 4.0f}, ImGuiCond_Always, {0.0f, 1.0f});
        // The pivot (0, 1) given above pins the window's bottom-left corner, so it grows up and to
        // the right when the label changes between "Dev" and "Dev x".
        ImGui::SetNextWindowBgAlpha(0.45f);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
        ImGui::Begin(ToggleWindow, nullptr, flags);
        if (ImGui::Button(IsOpen() ? "Dev x" : "Dev"))
            Toggle();
        // Must come straight after the button, since ImGui reports the rectangle of the last item
        // submitted.
        _toggleRect = ToScreen(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::End();
    }

    void DrawWindow()
    {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // Position and size apply only on first use, so later moves and resizing by the user hold.
        // A 400 by 800 display gives a window of 384 by 440.
        ImGui::SetNextWindowPos({8.0f, 40.0f}, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize({std::min(display.x - 16.0f, 440.0f), std::min(display.y * 0.55f, 520.0f)},
                                 ImGuiCond_FirstUseEver);
        bool open = true;
        if (ImGui::Begin(WindowTitle, &open, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse))
            DrawCategories();
        // ImGui needs End after every Begin, even when Begin returns false and the contents are
        // skipped.
        ImGui::End();
        if (!open)
            SetOpen(false);
    }

    void DrawCategories()
    {
        const OptionRegistry& registry = OptionRegistry::Current();
        if (!ImGui::BeginTabBar("##categories"))
            return;
        for (const std::string& category : registry.Categories())
        {
            const ImGuiTabItemFlags flags = _showCategory == category ? ImGuiTabItemFlags_SetSelected : 0;
            // Only the selected tab returns true, so just its options are drawn and recorded, and
            // EndTabItem is called for that one alone.
            if (!ImGui::BeginTabItem(category.c_str(), nullptr, flags))
                continue;
            for (const Option& option : registry.Options())
                if (option.Category == category)
                    DrawOption(option);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
        // The request is used up after one pass, matched or not; left in place it would force the
        // same tab each frame and the user could not switch.
        _showCategory.clear();
    }

    void DrawOption(const Option& option)
    {
        // Fields share the label "##value", so the option's id is what keeps their ImGui ids
        // apart.
        ImGui::PushID(option.Id);
        if (option.Kind == OptionKind::Action)
        {
            // Queued rather than pressed here, so an action cannot change the registry while
            // DrawCategories is walking its options.
            if (ImGui::Button(option.Name.c_str(), {-FLT_MIN, 0.0f}))
                _edits.push_back({option.Category, option.Name, std::nullopt});
        }
        else if (option.Kind == OptionKind::Plot)
            DrawPlot(option);
        else if (option.Kind == OptionKind::Lines)
            DrawLinesOption(option);
        else
            DrawField(option);
        // The last item is the control rather than the name beside it: the input field, the graph
        // or the whole list of lines.
        _items.push_back(
            {option.Category, option.Name, ToScreen(ImGui::GetItemRectMin(), ImGui::GetItemRectMax())});
        ImGui::PopID();
    }

    void DrawField(const Option& option)
    {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(option.Name.c_str());
        ImGui::SameLine(NameColumn);
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Read afresh on each draw, so the field follows changes made elsewhere. The variant must
        // hold the type that the option's kind implies, or std::get throws.
        const OptionValue value = option.Get();
        if (option.ReadOnly())
        {
            DrawReadOnly(option, value);
            return;
        }
        // Number and text fields report an edit only on Enter, so half-typed values are never
        // queued; check boxes and combos report at once.
        const ImGuiInputTextFlags commit = ImGuiInputTextFlags_EnterReturnsTrue;
        std::optional<OptionValue> edited;
        switch (option.Kind)
        {
        case OptionKind::Int:
        {
            int v = std::get<int>(value);
            if (ImGui::InputInt("##value", &v, 0, 0, commit))
                edited = v;
            break;
        }
        case OptionKind::Float:
        {
            float v = std::get<float>(value);
            if (ImGui::InputFloat("##value", &v, 0.0f, 0.0f, "%.3f", commit))
                edited = v;
            break;
        }
        case OptionKind::Bool:
        {
            bool v = std::get<bool>(value);
            if (ImGui::Checkbox("##value", &v))
                edited = v;
            break;
        }
        case OptionKind::Text:
        {
            // Up to 255 bytes are copied, and the zero fill supplies the terminator that copy does
            // not write.
            std::array<char, 256> buffer{};
            std::get<std::string>(value).copy(buffer.data(), buffer.size() - 1);
            if (ImGui::InputText("##value", buffer.data(), buffer.size(), commit))
                edited = std::string(buffer.data());
            break;
        }
        case OptionKind::Enum:
            edited = DrawEnum(option, std::get<int>(value));
            break;
        default:
            break;
        }
        if (edited)
            _edits.push_back({option.Category, option.Name, std::move(edited)});
    }

    static std::optional<OptionValue> DrawEnum(const Option& option, int current)
    {
        // The value is an index into the names. One out of range shows "?" with no entry marked,
        // and a valid one can still be picked.
        const bool valid = current >= 0 && current < static_cast<int>(option.EnumNames.size());
        std::optional<OptionValue> chosen;
        if (ImGui::BeginCombo("##value",
                              valid ? option.EnumNames[static_cast<std::size_t>(current)].c_str() : "?"))
        {
            for (int i = 0; i < static_cast<int>(option.EnumNames.size()); ++i)
                if (ImGui::Selectable(option.EnumNames[static_cast<std::size_t>(i)].c_str(), i == current))
                    chosen = i;
            ImGui::EndCombo();
        }
        // Empty unless an entry was clicked in this frame, so an open list alone queues nothing.
        return chosen;
    }

    static void DrawReadOnly(const Option& option, const OptionValue& value)
    {
        char text[64];
        switch (option.Kind)
        {
        case OptionKind::Int:
            std::snprintf(text, sizeof text, "%d", std::get<int>(value));
            break;
        case OptionKind::Float:
            std::snprintf(text, sizeof text, "%.3f", static_cast<double>(std::get<float>(value)));
            break;
        case OptionKind::Bool:
            std::snprintf(text, sizeof text, "%s", std::get<bool>(value) ? "yes" : "no");
            break;
        case OptionKind::Enum:
        {
            const int i = std::get<int>(value);
            const bool valid = i >= 0 && i < static_cast<int>(option.EnumNames.size());
            // snprintf cuts names longer than 63 characters and still terminates the text.
            std::snprintf(text, sizeof text, "%s",
                          valid ? option.EnumNames[static_cast<std::size_t>(i)].c_str() : "?");
            break;
        }
        default:
            // Remaining kinds must hold a string, printed directly so that the small buffer does
            // not limit its length.
            ImGui::TextUnformatted(std::get<std::string>(value).c_str());
            return;
        }
        ImGui::TextUnformatted(text);
    }

    // The scale starts at 0. A positive Max fixes the top; otherwise FLT_MAX asks ImGui to take it
    // from the largest value.
    static void DrawPlot(const Option& option)
    {
        const OptionPlot plot = option.GetPlot();
        ImGui::TextUnformatted(option.Name.c_str());
        ImGui::SameLine(NameColumn);
        ImGui::TextUnformatted(plot.Caption.c_str());
        // PlotLines takes its size as it stands (no "to the right edge" for negative widths).
        ImGui::PlotLines("##plot", plot.Values.data(), static_cast<int>(plot.Values.size()), 0, nullptr, 0.0f,
                         plot.Max > 0 ? plot.Max : FLT_MAX, {ImGui::GetContentRegionAvail().x, 56.0f});
    }

    static void DrawLinesOption(const Option& option)
    {
        ImGui::TextUnformatted(option.Name.c_str());
        ImGui::BeginChild("##lines", {-FLT_MIN, 180.0f}, true, ImGuiWindowFlags_HorizontalScrollbar);
        for (const std::string& line : option.GetLines())
            ImGui::TextUnformatted(line.c_str());
        // The one-pixel margin absorbs rounding: with a maximum of 500, a scroll of 499.5 still
        // follows and 300 stays put.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f)
            ImGui::SetScrollHereY(1.0f); // follows the newest line unless scrolled back
        ImGui::EndChild();
    }

    ImGuiContext* _context = nullptr;
    int _hook = 0;
    bool _graphics = false;
    // Height of the last drawn view, used to flip coordinates; 0 until the first draw.
    int _height = 0;
    // Waiting events in arrival order; some may stay for several frames, as FeedInput explains.
    std::vector<QueuedInput> _input;
    std::string _text;
    // Marks the keys whose press the panel claimed and whose release is still due.
    std::array<bool, KeyCount> _keysTaken{};
    std::optional<int> _owner; ///< the pointer that pressed on the panel, until it lifts
    // ImGui's wishes as of the last drawn frame; both are consulted only while the panel is open.
    bool _wantsKeyboard = false;
    bool _wantsText = false;
    std::vector<PanelRect> _windows; ///< the panel's windows as drawn last frame
    std::vector<DrawnItem> _items;
    std::optional<PanelRect> _toggleRect;
    std::vector<PendingEdit> _edits;
    std::vector<DebugLine> _lines;
    std::string _showCategory;
};

} // namespace

// The constructor hooks the panel into the frame overlays, so the caller only has to keep the
// returned object alive for it to be drawn.
std::unique_ptr<DebugPanel> MakeImguiDebugPanel()
{
    return std::make_unique<ImguiDebugPanel>();
}

} // namespace Engine::Backends
