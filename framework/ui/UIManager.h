// UIManager: owns the main canvas, its layer hierarchy and every UI entity; shows, hides and fades.
//
// Placed on the scene object that carries the game's main Canvas (and CanvasScaler). When created it builds
// its layers below that object, later over earlier:
//   "DefaultParent"  where entities are instantiated; entities of no known kind stay here
//   "Windows", "WindowDependentPanels", "SelfDependentPanels", "PopUpPanels"   (GetHierarchyStructure)
//   "FadeImage"      the screen fade: a full-screen Image under a CanvasGroup, always on top
// then instantiates every entity its UIConfig lists (start-up ones in its first frame, deferred ones one
// per frame after), deactivates each, awaits its OnCreation() and registers it under its class. Enabled, it
// registers itself with the manager registry (it is not catalogued, so the wait for all managers does not
// wait for it); disabled, it unregisters and stops registering entities.
//
// Window switching: at most one window is current; OpenWindow hides the current one (keeping it in the
// history), hides the shown window-dependent panels the new one does not list, and displays the panels it
// lists. Panels are shown and hidden one by one. Operations interleave at their awaits and are not
// serialised: callers do not overlap switches that have real animations.
//
// The fade: Fade(d) covers the screen over d seconds of game time, FadeOut(d) uncovers it. The cover
// catches the pointer (so nothing below gets touches) from the moment a fade towards a visible alpha
// starts until a fade to 0 has run to its end. Only one fade animation runs at a time; a new one continues
// from the alpha reached. Fade tasks complete one frame after their nominal end.
//
// Log lines carry the plain prefix "[UIManager]: "; information lines only when `_logEnabled`.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "framework/core/managers/Manager.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIEntity.h"
#include "framework/ui/UIPanel.h"
#include "framework/ui/UIWindow.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vantor::Core::UI::Manager {

class UIManager : public Vantor::Core::ManagersCore::Manager<>
{
public:
    static constexpr float DEFAULT_TIMEOUT = 30.0f;

    /// Fired on every click of any button of any entity.
    Engine::EventChannel<> UiButtonClicked;

    UIManager();

    // --- read-only state ---
    /// Panels currently shown, in the order they were displayed.
    const std::vector<Engine::Handle<UIPanel>>& ShowedPanels() const noexcept { return _showedPanels; }
    /// The window currently shown (empty when none): current value plus changes.
    Engine::ReadOnlyObservableValue<Engine::Handle<UIWindow>> CurrentWindow() const
    {
        return _currentWindow.AsReadOnly();
    }
    /// The window history, oldest first; its back is the most recently opened window.
    const std::vector<Engine::Handle<UIWindow>>& WindowsStack() const noexcept { return _windowsStack; }
    Engine::Canvas* MainCanvas() const noexcept { return _mainCanvas.Get(); }
    Engine::CanvasScaler* MainCanvasScaler() const noexcept { return _mainCanvasScaler.Get(); }
    /// The fade cover's alpha group and image (empty before the hierarchy is built).
    Engine::CanvasGroup* FadeCanvasGroup() const noexcept { return _fadeCG.Get(); }
    Engine::Image* FadeImage() const noexcept { return _fadeImage.Get(); }
    /// The layer entities of `entityClass` are placed on ("DefaultParent" for classes of no kind).
    Engine::SceneObject* LayerFor(std::type_index entityClass) const;

    // --- resolution ---
    /// The registered entity of exactly that class, or nullptr; never waits.
    UIEntity* ResolveUIEntity(std::type_index entityClass) const;
    template <class T>
    T* ResolveUIEntity() const
    {
        return dynamic_cast<T*>(ResolveUIEntity(typeid(T)));
    }
    /// The entity of exactly that class, waiting up to `timeOut` seconds (real time) for it to register;
    /// nullptr (with an error) on time-out.
    Engine::AsyncTask<UIEntity*> ResolveUIEntityAsync(std::type_index entityClass, float timeOut);
    template <class T>
    Engine::AsyncTask<T*> ResolveUIEntityAsync(float timeOut = DEFAULT_TIMEOUT)
    {
        UIEntity* entity = co_await ResolveUIEntityAsync(typeid(T), timeOut);
        co_return dynamic_cast<T*>(entity);
    }

    // --- windows ---
    Engine::AsyncTask<> OpenWindow(UIWindow* window);
    /// Shows `window`, hiding the current one (with its hide animation when asked).
    Engine::AsyncTask<> OpenWindow(UIWindow* window, bool withPreviousWindowCloseAnimation);
    /// Opens the registered window of class T, waiting for it to register if needed.
    template <class T>
    Engine::AsyncTask<> OpenWindow(bool withPreviousWindowCloseAnimation = true)
    {
        static_assert(std::is_base_of_v<UIWindow, T>, "OpenWindow<T> takes a UIWindow class");
        return OpenWindowOfClass(typeid(T), withPreviousWindowCloseAnimation);
    }
    /// Hides the top window of the history without leaving the history.
    Engine::AsyncTask<> HideWindow(UIWindow* window, bool withAnimation);
    Engine::AsyncTask<> CloseWindow(UIWindow* window);
    /// Hides the top window, drops it from the history and reopens the previous one.
    Engine::AsyncTask<> CloseWindow(UIWindow* window, bool withAnimation);
    /// Closes the top window of the history.
    Engine::AsyncTask<> CloseCurrentWindow(bool withAnimation);

    // --- panels ---
    /// Shows `panel` (nothing when it is shown already).
    Engine::AsyncTask<> DisplayPanel(UIPanel* panel);
    /// Shows the registered panel of exactly that class, waiting for it to register if needed.
    Engine::AsyncTask<> DisplayPanel(std::type_index panelType);
    template <class T>
    Engine::AsyncTask<> DisplayPanel()
    {
        static_assert(std::is_base_of_v<UIPanel, T>, "DisplayPanel<T> takes a UIPanel class");
        return DisplayPanel(std::type_index(typeid(T)));
    }
    Engine::AsyncTask<> HidePanel(UIPanel* panel);
    /// Hides a shown panel (nothing when it is not shown).
    Engine::AsyncTask<> HidePanel(UIPanel* panel, bool withAnimation);
    /// Hides every shown panel at once, last displayed first.
    void HideAllPanels();
    /// Hides every shown window-dependent panel at once, last displayed first.
    void HideAllWindowDependentPanels();
    /// Closes the top window and hides all panels.
    void HideAllUI();

    // --- fade ---
    /// The cover's colour becomes (r, g, b) of `newColor` with alpha 1 (opacity is the cover's alpha).
    void SetFadeColor(const glm::vec4& newColor);
    /// Covers the screen over `duration` seconds of game time.
    Engine::AsyncTask<> Fade(float duration);
    /// Uncovers the screen over `duration` seconds of game time.
    Engine::AsyncTask<> FadeOut(float duration);
    Engine::AsyncTask<> FadeTo(float targetAlpha, float duration);
    /// The fade animation, advanced once per frame from the alpha it finds to `to`.
    Engine::FrameRoutine FadeLerp(float to, float duration);

    /// True if `a` is `b` or derives from it (as the type registry knows the classes).
    static bool IsSameOrSubclass(std::type_index a, std::type_index b);

    // --- logging ("[UIManager]: " + message) ---
    void Log(const std::string& message) const;
    void LogWarning(const std::string& message) const;
    void LogError(const std::string& message) const;

protected:
    template <class>
    friend struct ::Engine::Reflect;

    /// The layers under the canvas and the entity kind each holds, in drawing order. Default: "Windows"
    /// (UIWindow), "WindowDependentPanels", "SelfDependentPanels", "PopUpPanels" (the three panel kinds).
    virtual std::vector<std::pair<Engine::SceneObject*, std::type_index>> GetHierarchyStructure();

    void Initialize();
    void CreateHierarchy();
    /// Makes `object` a child of the manager that fills the canvas exactly.
    void AddAsElementsParent(Engine::SceneObject& object);
    Engine::AsyncTask<> CreateEntities();
    void CreateEntity(const UIEntityData& entry);

    /// An instantiated entity with its class.
    struct NewEntity
    {
        std::type_index Class = typeid(void);
        Engine::Handle<UIEntity> Entity;
        std::uint64_t Serial = 0;
        bool operator==(const NewEntity&) const = default;
    };
    Engine::AsyncTask<> AddEntity(NewEntity entry);

    void OnCreate() final;
    void OnEnable() final;
    void OnDisable() final;

    // Editor data.
    UIConfig* _uiConfig = nullptr;
    bool _startFaded = true;
    glm::vec4 _startFadeColor{0.0f};
    bool _logEnabled = false;

private:
    /// One registration; the serial makes every registration a new value.
    struct Registration
    {
        Engine::Handle<UIEntity> Entity;
        std::uint64_t Serial = 0;
        bool operator==(const Registration&) const = default;
    };

    Engine::AsyncTask<> OpenWindowOfClass(std::type_index windowType, bool withPreviousWindowCloseAnimation);
    Engine::FrameRoutine FadeRoutine(float targetAlpha, float duration);
    void SetFadeBlocking(bool blocking);
    bool IsShown(const UIPanel* panel) const;
    std::vector<Engine::Handle<UIPanel>> ShownWindowDependentPanels() const;
    /// Starts HidePanel(panel, false) for each, last first.
    void HideEach(const std::vector<Engine::Handle<UIPanel>>& panels);
    Engine::SceneObject& CreateLayerObject(const std::string& name);

    std::unordered_map<std::type_index, Engine::Handle<UIEntity>> _registeredEntities;
    std::unordered_set<std::type_index> _pendingEntities; // instantiated, OnCreation still running
    Engine::ObservableValue<Registration> _newRegisteredEntity;
    Engine::ObservableValue<NewEntity> _newEntity;
    std::vector<std::pair<std::type_index, Engine::Handle<Engine::SceneObject>>> _showHierarchy;
    Engine::Handle<Engine::SceneObject> _defaultEntitiesParent;
    std::vector<Engine::Handle<UIPanel>> _showedPanels;
    static constexpr std::size_t WindowsStackRoom = 64;
    std::vector<Engine::Handle<UIWindow>> _windowsStack;
    std::vector<UIPanelClass> _accompanyingScratch; // OpenWindow's lists, kept for their storage
    std::vector<Engine::Handle<UIPanel>> _unwantedScratch;
    Engine::ObservableValue<Engine::Handle<UIWindow>> _currentWindow;
    Engine::Handle<Engine::Canvas> _mainCanvas;
    Engine::Handle<Engine::CanvasScaler> _mainCanvasScaler;
    Engine::Handle<Engine::CanvasGroup> _fadeCG;
    Engine::Handle<Engine::Image> _fadeImage;
    Engine::SubscriptionBag _fadeDisposable;
    Engine::SubscriptionBag _lifetimeDisposables;
    std::uint64_t _entitySerial = 0;
    bool _selfDestructed = false;
};

} // namespace Vantor::Core::UI::Manager
