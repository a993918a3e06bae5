/*
 * Combines the settings of nested canvas groups by walking from an object up through its
 * ancestors, on demand and with nothing cached. Only interactability is also pushed downwards,
 * because buttons hold a visual state that depends on it.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/TypeRegistration.h"
#include "engine/ui/Button.h"

namespace Engine {
namespace {

template <class F>
void ForEachInGroup(const SceneObject& object, F&& f)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
        if (auto* g = dynamic_cast<CanvasGroup*>(&object.BehaviourAt(i)); g && g->IsActiveAndEnabled())
            f(*g);
}

// Goes depth first through the active children. Inactive subtrees are skipped, as their buttons
// evaluate their state when enabled. Each button walks up again by itself, so another blocking
// group above still keeps it disabled.
void RefreshButtons(const SceneObject& object)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
        if (auto* b = dynamic_cast<Button*>(&object.BehaviourAt(i)); b && b->IsActiveAndEnabled())
            b->RefreshState();
    for (const Transform* child : object.GetTransform().Children())
        if (child->Owner().ActiveSelf())
            RefreshButtons(child->Owner());
}

} // namespace

void CanvasGroup::SetInteractable(bool interactable)
{
    if (_interactable == interactable)
        return;
    _interactable = interactable;
    // A disabled group just stores the flag; OnEnable tells the buttons later if it matters.
    if (IsActiveAndEnabled())
        NotifyButtonsBelow();
}

// Groups at 0.5 on the object and 0.5 on its parent give 0.25; with no enabled group the result is
// 1.
float CanvasGroup::AlphaAt(const SceneObject& object)
{
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        ForEachInGroup(*o, [&alpha](const CanvasGroup& g) { alpha *= g.Alpha(); });
    return alpha;
}

bool CanvasGroup::InteractableAt(const SceneObject& object)
{
    bool interactable = true;
    // The climb ends at the first object with a blocking group, since nothing higher can undo it.
    for (const SceneObject* o = &object; o && interactable; o = o->Parent())
        ForEachInGroup(
            *o, [&interactable](const CanvasGroup& g) { interactable = interactable && g.Interactable(); });
    return interactable;
}

void CanvasGroup::OnEnable()
{
    // An interactable group blocks nothing, so its arrival cannot change a button and the walk is
    // saved.
    if (!_interactable)
        NotifyButtonsBelow();
}

void CanvasGroup::OnDisable()
{
    if (!_interactable)
        NotifyButtonsBelow();
}

void CanvasGroup::NotifyButtonsBelow()
{
    RefreshButtons(GetSceneObject());
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::CanvasGroup, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_alpha) ENGINE_PUBLIC_FIELD(_interactable)
                         ENGINE_PUBLIC_FIELD(_blocksRaycasts))
