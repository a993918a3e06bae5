// UIEntity: a screen element (window or panel) on the root of a UI template.
//
// The UI manager instantiates each entity once, deactivates it, awaits OnCreation() and registers it under
// its class; it then shows and hides it on request (UIManager.h). A concrete screen overrides only the seven
// lifecycle operations below; the engine reactions and ticks are final here. The manager drives them:
//   show:  object activated → OnShowBegin() → (window: accompanying panels started) → ShowAnimation()
//          awaited → ShowAnimationDisposables cleared → OnShowEnd()
//   hide:  ShowtimeDisposables, ButtonsBindingsDisposables cleared → OnHideBegin() → HideAnimation()
//          awaited (only when hidden with animation) → HideAnimationDisposables cleared → OnHideEnd() →
//          object deactivated
// Conventions: OnCreation resolves the managers the entity needs; OnShowBegin fills the content and binds
// value displays into ShowtimeDisposables; OnShowEnd binds button handlers, so buttons act only while the
// entity is fully shown.
//
// When created, the entity waits for the UI manager (`_uiManager`) and binds every button of its own
// hierarchy that is active then (inactive subtrees are skipped; the entity's own root may be inactive) to
// the manager's UiButtonClicked, for as long as the entity exists. Disabling the entity's object clears the
// four bags.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Button.h"
#include "framework/base/MBWithLog.h"

#include <vector>

namespace Vantor::Core::UI {

namespace Manager {
class UIManager;
}

class UIEntity : public Vantor::Utilities::MBWithLog
{
public:
    /// Subscriptions that live only while the entity is shown.
    Engine::SubscriptionBag ShowtimeDisposables;
    /// Button handlers bound for the current showing.
    Engine::SubscriptionBag ButtonsBindingsDisposables;
    /// Subscriptions or tweens of the show animation.
    Engine::SubscriptionBag ShowAnimationDisposables;
    /// Subscriptions or tweens of the hide animation.
    Engine::SubscriptionBag HideAnimationDisposables;

    /// The UI manager, once it has been resolved (empty before, and if it never registered).
    Manager::UIManager* UIManagerInstance() const noexcept;
    /// The buttons bound to UiButtonClicked when the entity was created.
    const std::vector<Engine::Handle<Engine::Button>>& Buttons() const noexcept { return _buttons; }

protected:
    friend class Manager::UIManager;

    UIEntity() = default;

    /// One-time set-up after instantiation, before registration. Default: completes at once.
    virtual Engine::AsyncTask<> OnCreation();
    /// The entity has just been activated and is about to animate in. Default: nothing.
    virtual void OnShowBegin() {}
    /// The show animation. Default: completes at once.
    virtual Engine::AsyncTask<> ShowAnimation();
    /// The show animation has finished. Default: nothing.
    virtual void OnShowEnd() {}
    /// The entity is about to be hidden. Default: nothing.
    virtual void OnHideBegin() {}
    /// The hide animation. Default: completes at once.
    virtual Engine::AsyncTask<> HideAnimation();
    /// The hide animation (if any) has finished; the object is deactivated right after. Default: nothing.
    virtual void OnHideEnd() {}

    void OnCreate() final;
    void OnEnable() final {}
    void OnFirstFrame() final {}
    void OnDisable() final;
    void OnDestroy() final;
    // Entities do no per-tick work of their own: the engine's default takes them off the tick lists.
    void OnTick() final { Behaviour::OnTick(); }
    void OnLateTick() final { Behaviour::OnLateTick(); }
    void OnPhysicsTick() final { Behaviour::OnPhysicsTick(); }

    /// The UI manager, resolved when the behaviour was created.
    Engine::Handle<Manager::UIManager> _uiManager;
    /// Every button of the entity's own hierarchy that was active when the entity was created.
    std::vector<Engine::Handle<Engine::Button>> _buttons;

    /// True when `_uiManager` is set; otherwise logs that `action` could not be done.
    bool HasManager(const char* action) const;

private:
    static constexpr std::size_t ShowBagRoom = 4; ///< members each showing bag has room for from the start
    Engine::AsyncTask<> BindToManager();
    void CollectButtons(const Engine::SceneObject& object, bool isRoot);

    Engine::SubscriptionBag _buttonClicks; // lives as long as the entity's object
};

} // namespace Vantor::Core::UI
