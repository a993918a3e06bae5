#include "framework/ui/UIEntity.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIManager.h"

namespace Vantor::Core::UI {

Manager::UIManager* UIEntity::UIManagerInstance() const noexcept
{
    return _uiManager.Get();
}

Engine::AsyncTask<> UIEntity::OnCreation()
{
    co_return;
}

Engine::AsyncTask<> UIEntity::ShowAnimation()
{
    co_return;
}

Engine::AsyncTask<> UIEntity::HideAnimation()
{
    co_return;
}

void UIEntity::OnCreate()
{
    // Filled at every showing and cleared at every hiding: with room from the start, the showings after
    // the first allocate nothing for them (a bag gains its spare list only at its second clear).
    for (Engine::SubscriptionBag* bag : {&ShowtimeDisposables, &ButtonsBindingsDisposables,
                                         &ShowAnimationDisposables, &HideAnimationDisposables})
        bag->Reserve(ShowBagRoom);
    BindToManager().Forget();
}

Engine::AsyncTask<> UIEntity::BindToManager()
{
    _uiManager = co_await ManagersCore::Managers::ResolveAsync<Manager::UIManager>();
    if (!_uiManager)
        co_return;
    _buttons.clear();
    CollectButtons(GetSceneObject(), true);
    const Engine::Handle<Manager::UIManager> manager = _uiManager;
    for (const Engine::Handle<Engine::Button>& button : _buttons)
        _buttonClicks.Add(button->OnClick.Subscribe([manager] {
            if (Manager::UIManager* m = manager.Get())
                m->UiButtonClicked.Fire();
        }));
}

void UIEntity::CollectButtons(const Engine::SceneObject& object, bool isRoot)
{
    // The entity's own root is usually inactive by now (the manager deactivates it right after
    // instantiation); what counts is whether the button is active within the entity's hierarchy.
    if (!isRoot && !object.ActiveSelf())
        return;
    std::vector<Engine::Button*> found;
    object.GetBehaviours(found);
    for (Engine::Button* button : found)
        _buttons.emplace_back(button);
    for (const Engine::Transform* child : object.GetTransform().Children())
        CollectButtons(child->Owner(), false);
}

void UIEntity::OnDisable()
{
    ShowtimeDisposables.Clear();
    ButtonsBindingsDisposables.Clear();
    ShowAnimationDisposables.Clear();
    HideAnimationDisposables.Clear();
}

void UIEntity::OnDestroy()
{
    _buttonClicks.Clear();
}

bool UIEntity::HasManager(const char* action) const
{
    if (_uiManager)
        return true;
    LogError(std::string("Couldn't ") + action + ": the UI manager has not been resolved.");
    return false;
}

Engine::AsyncTask<> UIPanel::Display()
{
    if (HasManager("display the panel"))
        co_await _uiManager->DisplayPanel(this);
}

Engine::AsyncTask<> UIPanel::Hide(bool withAnimation)
{
    if (HasManager("hide the panel"))
        co_await _uiManager->HidePanel(this, withAnimation);
}

} // namespace Vantor::Core::UI

ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIEntity, Engine::Behaviour)
ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIPanel, Vantor::Core::UI::UIEntity)
ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIWindowDependentPanel, Vantor::Core::UI::UIPanel)
ENGINE_REGISTER_TYPE(Vantor::Core::UI::UISelfDependentPanel, Vantor::Core::UI::UIPanel)
ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIPopUpPanel, Vantor::Core::UI::UIPanel)
