/*
 * Owns the application's developer panel together with the engine's option pages, and hands input
 * to it. Start creates both through the installed backend factory, and Stop destroys both. The
 * input functions go through Current, so without a panel they take nothing and the game keeps its
 * input.
 */
#include "engine/debug/DebugPanel.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/debug/EnginePages.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine {
namespace {

// Members are destroyed in reverse order, so the panel goes before the pages, as in Stop.
struct PanelState
{
    std::unique_ptr<EnginePages> Pages;
    std::unique_ptr<DebugPanel> Panel;
    bool ForcedOn = false;
};

PanelState& State()
{
    return ContextState<PanelState>();
}

} // namespace

DebugPanel::~DebugPanel() = default;

DebugPanel* DebugPanel::Start()
{
    PanelState& s = State();
    if (s.Panel)
        return s.Panel.get();
    const BackendRegistry::DebugPanelFactory make = BackendRegistry::Installed().MakeDebugPanel;
    if (!make)
    {
        Log::Error("[DebugPanel]: " +
                   BackendRegistry::Missing("debug panel", "engine_imgui", "Engine::Imgui::Install()"));
        return nullptr;
    }
    s.Pages = std::make_unique<EnginePages>();
    s.Panel = make();
    Log::Info("[DebugPanel]: started; F1, the backquote or the corner button shows it");
    return s.Panel.get();
}

DebugPanel* DebugPanel::Current() noexcept
{
    // Has is asked first, so a mere query doesn't go through State() when the context holds no
    // panel state.
    return EngineContext::Current().Has<PanelState>() ? State().Panel.get() : nullptr;
}

void DebugPanel::Stop()
{
    PanelState& s = State();
    s.Panel.reset();
    s.Pages.reset();
}

bool DebugPanel::ForcedOn() noexcept
{
    return EngineContext::Current().Has<PanelState>() && State().ForcedOn;
}

void DebugPanel::SetForcedOn(bool on) noexcept
{
    State().ForcedOn = on;
}

void DebugPanel::FilterPointerInput()
{
    DebugPanel* panel = Current();
    if (!panel)
        return;
    // Runs on each call, even with no pointer events queued, and before this frame's events can
    // record new edits.
    panel->ApplyPendingEdits();
    PointerInput::RemoveTaken([panel](const RawPointerEvent& event) { return panel->TakePointer(event); });
}

bool DebugPanel::OfferKey(const PanelKeyEvent& key)
{
    DebugPanel* panel = Current();
    return panel && panel->TakeKey(key);
}

bool DebugPanel::OfferText(std::string_view utf8)
{
    DebugPanel* panel = Current();
    return panel && panel->TakeText(utf8);
}

} // namespace Engine
