// Window and panel switching: every show and hide drives the entity lifecycle in a fixed order
// (UIEntity.h). Entities are held by handle across awaits: one destroyed meanwhile ends the operation.
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/ui/UIManager.h"

#include <algorithm>
#include <ranges>

namespace Vantor::Core::UI::Manager {
namespace {

using Extensions::AsyncTaskExtension;

// Shows and hides windows and panels through coroutines that share the window history, the current
// window and the list of shown panels. Opening a window first hides the current one, then the
// window-dependent panels it does not list, and starts its own panels beside its show animation.
// Closing hides the top window, drops it from the history and reopens the one below. Each
// operation updates the shared lists before it awaits an animation, except that a window hide
// empties the current window at its end. Hides without animation have no await of their own, which
// the bulk hides build on.
std::string ClassOf(const UIEntity* entity)
{
    return entity ? Engine::TypeRegistry::QualifiedNameOf(typeid(*entity)) : std::string("null");
}

} // namespace

// Expects a non-null panel: a destroyed panel's handle also yields nullptr, so passing null would
// match such an entry. Both callers test for null first.
bool UIManager::IsShown(const UIPanel* panel) const
{
    return std::any_of(_showedPanels.begin(), _showedPanels.end(),
                       [panel](const Engine::Handle<UIPanel>& shown) { return shown.Get() == panel; });
}

std::vector<Engine::Handle<UIPanel>> UIManager::ShownWindowDependentPanels() const
{
    std::vector<Engine::Handle<UIPanel>> panels;
    // The cast of a destroyed panel's null pointer gives null, so stale handles are left out.
    // Display order is kept, which HideEach relies on to hide the last one first.
    for (const Engine::Handle<UIPanel>& shown : _showedPanels)
        if (dynamic_cast<UIWindowDependentPanel*>(shown.Get()))
            panels.push_back(shown);
    return panels;
}

Engine::AsyncTask<> UIManager::OpenWindow(UIWindow* window)
{
    co_await OpenWindow(window, true);
}

Engine::AsyncTask<> UIManager::OpenWindow(UIWindow* window, bool withPreviousWindowCloseAnimation)
{
    if (!window)
    {
        LogError("Couldn't open a window: none was given.");
        co_return;
    }
    // The previous window's hide may suspend for its animation, and the raw pointer could be
    // dangling afterwards; the handle tells whether the window still exists.
    const Engine::Handle<UIWindow> target(window);
    if (UIWindow* current = _currentWindow.Value().Get())
        co_await HideWindow(current, withPreviousWindowCloseAnimation);
    window = target.Get();
    if (!window)
        co_return;

    // Snapshots in the manager's reused lists, taken out while in use: a hide or show started below may
    // open a window itself, which then takes lists of its own.
    std::vector<UIPanelClass> accompanying = std::move(_accompanyingScratch);
    accompanying.assign(window->AccompanyingPanels().begin(), window->AccompanyingPanels().end());
    std::vector<Engine::Handle<UIPanel>> unwanted = std::move(_unwantedScratch);
    unwanted.clear();
    for (const Engine::Handle<UIPanel>& panel : _showedPanels)
    {
        // The cast fails for a destroyed panel, which also keeps typeid from throwing on a null
        // pointer. With A and B shown and B and C listed, only A is unwanted: B stays up, its
        // DisplayPanel below returns at once, and C is newly shown.
        const UIPanel* shown = panel.Get();
        if (dynamic_cast<const UIWindowDependentPanel*>(shown) &&
            std::find(accompanying.begin(), accompanying.end(), UIPanelClass(typeid(*shown))) ==
                accompanying.end())
            unwanted.push_back(panel);
    }
    // Works on the collected list because each HidePanel erases from _showedPanels, which would
    // break a loop running over it.
    HideEach(unwanted);
    unwanted.clear();
    _unwantedScratch = std::move(unwanted);

    window->GetSceneObject().SetActive(true);
    _windowsStack.push_back(target);
    window->OnShowBegin();
    // Published after the window is active and on top of the history, so an observer reacting to
    // the change can already hide or close it: both demand the top entry.
    _currentWindow = target;
    // A listed panel may not be registered yet and can take up to DEFAULT_TIMEOUT to appear, so
    // the window does not wait for it. The type is passed by value, so these tasks do not depend
    // on the list handed back below.
    for (const UIPanelClass& panelClass : accompanying)
        AsyncTaskExtension::RunParallel(DisplayPanel(panelClass.Type));
    // Returned before the animation, so a suspended opening does not keep the reusable storage to
    // itself.
    _accompanyingScratch = std::move(accompanying);
    co_await window->ShowAnimation();
    if (!(window = target.Get()))
        co_return;
    window->ShowAnimationDisposables.Clear();
    window->OnShowEnd();
}

Engine::AsyncTask<> UIManager::OpenWindowOfClass(std::type_index windowType,
                                                 bool withPreviousWindowCloseAnimation)
{
    UIEntity* entity = ResolveUIEntity(windowType);
    if (!entity)
        entity = co_await ResolveUIEntityAsync(windowType, DEFAULT_TIMEOUT);
    if (!entity)
        co_return; // the time-out is reported already
    // An entity that is not a window turns into nullptr here, which OpenWindow reports as an
    // error.
    co_await OpenWindow(dynamic_cast<UIWindow*>(entity), withPreviousWindowCloseAnimation);
}

Engine::AsyncTask<> UIManager::HideWindow(UIWindow* window, bool withAnimation)
{
    // Only the top of the history may be hidden. Null is tested on its own because a destroyed top
    // window also yields nullptr and would otherwise count as a match.
    if (!window || _windowsStack.empty() || _windowsStack.back().Get() != window)
    {
        LogWarning("Couldn't hide " + ClassOf(window) + " window. It is not opened.");
        co_return;
    }
    const Engine::Handle<UIWindow> target(window);
    // Emptied before OnHideBegin and the animation, so nothing bound for the time on screen stays
    // bound while the window is leaving.
    window->ShowtimeDisposables.Clear();
    window->ButtonsBindingsDisposables.Clear();
    window->OnHideBegin();
    if (withAnimation)
    {
        co_await window->HideAnimation();
        if (!(window = target.Get()))
            co_return;
    }
    window->HideAnimationDisposables.Clear();
    window->OnHideEnd();
    window->GetSceneObject().SetActive(false);
    // Cleared last, so observers hear of the change once the window is inactive. The history is
    // left alone; removing the entry is CloseWindow's part.
    _currentWindow = Engine::Handle<UIWindow>();
}

Engine::AsyncTask<> UIManager::CloseWindow(UIWindow* window)
{
    co_await CloseWindow(window, true);
}

Engine::AsyncTask<> UIManager::CloseWindow(UIWindow* window, bool withAnimation)
{
    if (!window || _windowsStack.empty() || _windowsStack.back().Get() != window)
    {
        LogWarning("Couldn't close " + ClassOf(window) + " window. It is not opened.");
        co_return;
    }
    co_await HideWindow(window, withAnimation);
    // Tested again because the hide may have suspended, and the history may have been emptied in
    // the meantime.
    if (!_windowsStack.empty())
        _windowsStack.pop_back();
    // The hide has already emptied the current window, so this opening has none to hide first. It
    // also sorts out the dependent panels itself; only when no window is left are they all hidden
    // here. The close completes without waiting for the reopened window's animation.
    if (!_windowsStack.empty())
        AsyncTaskExtension::RunParallel(OpenWindow(_windowsStack.back().Get()));
    else
        HideAllWindowDependentPanels();
}

Engine::AsyncTask<> UIManager::CloseCurrentWindow(bool withAnimation)
{
    if (_windowsStack.empty())
    {
        LogWarning("Nothing to close. There is no open window.");
        co_return;
    }
    co_await CloseWindow(_windowsStack.back().Get(), withAnimation);
}

Engine::AsyncTask<> UIManager::DisplayPanel(UIPanel* panel)
{
    if (!panel)
    {
        LogError("Couldn't display a panel: none was given.");
        co_return;
    }
    if (IsShown(panel))
        co_return;
    const Engine::Handle<UIPanel> target(panel);
    panel->GetSceneObject().SetActive(true);
    // Listed before the first await, so a second call during the show animation finds the panel
    // shown and returns instead of starting it twice.
    _showedPanels.push_back(target);
    panel->OnShowBegin();
    co_await panel->ShowAnimation();
    if (!(panel = target.Get()))
        co_return;
    panel->ShowAnimationDisposables.Clear();
    panel->OnShowEnd();
}

Engine::AsyncTask<> UIManager::DisplayPanel(std::type_index panelType)
{
    UIEntity* entity = ResolveUIEntity(panelType);
    if (!entity)
        entity = co_await ResolveUIEntityAsync(panelType, DEFAULT_TIMEOUT);
    if (!entity)
        co_return; // the time-out is reported already
    // The type_index overload accepts any class, so a registered window can arrive here; only the
    // template form rules that out at compile time.
    auto* panel = dynamic_cast<UIPanel*>(entity);
    if (!panel)
    {
        LogError("Couldn't display " + ClassOf(entity) + ": it is not a panel.");
        co_return;
    }
    co_await DisplayPanel(panel);
}

Engine::AsyncTask<> UIManager::HidePanel(UIPanel* panel)
{
    co_await HidePanel(panel, true);
}

Engine::AsyncTask<> UIManager::HidePanel(UIPanel* panel, bool withAnimation)
{
    if (!panel || !IsShown(panel))
        co_return;
    // Removed before the animation, so the panel can be displayed again while it is still leaving.
    // That puts it back in the list, which is what the check after the animation looks for.
    std::erase_if(_showedPanels,
                  [panel](const Engine::Handle<UIPanel>& shown) { return shown.Get() == panel; });
    const Engine::Handle<UIPanel> target(panel);
    panel->ShowtimeDisposables.Clear();
    panel->ButtonsBindingsDisposables.Clear();
    panel->OnHideBegin();
    if (withAnimation)
    {
        co_await panel->HideAnimation();
        if (!(panel = target.Get()))
            co_return;
        // Displayed again while this hide animated: the newer showing stands, so this hide ends here
        // instead of deactivating a panel that counts as shown.
        if (IsShown(panel))
            co_return;
    }
    panel->HideAnimationDisposables.Clear();
    panel->OnHideEnd();
    panel->GetSceneObject().SetActive(false);
}

void UIManager::HideEach(const std::vector<Engine::Handle<UIPanel>>& panels)
{
    // Reverse iterators rather than std::views::reverse, which clang 14 cannot compile with libstdc++ 12.
    for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel)
        AsyncTaskExtension::RunParallel(HidePanel(panel->Get(), false));
}

void UIManager::HideAllPanels()
{
    // A snapshot: each hide leaves the list before it returns.
    const std::vector<Engine::Handle<UIPanel>> shown = _showedPanels;
    HideEach(shown);
}

void UIManager::HideAllWindowDependentPanels()
{
    // The temporary list lives until HideEach returns, and each task receives a panel pointer
    // rather than a reference into it.
    HideEach(ShownWindowDependentPanels());
}

void UIManager::HideAllUI()
{
    AsyncTaskExtension::RunParallel(CloseCurrentWindow(false));
    HideAllPanels();
}

} // namespace Vantor::Core::UI::Manager
