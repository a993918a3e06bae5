// The walk over a canvas's tree that drawing and hit testing share: depth first, in hierarchy order, laying
// out each element on the way and carrying what the canvas groups above it say.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Engine::detail {

/// What the canvas groups above an element (and on it) say.
struct GroupState
{
    float Alpha = 1.0f;
    bool Interactable = true;
    bool BlocksRaycasts = true;
};

/// The RectTransform and the first enabled CanvasGroup of `object`, in one pass over its behaviours.
void FindLayoutParts(const SceneObject& object, RectTransform*& rect, CanvasGroup*& group);

template <class Visitor>
void WalkObject(SceneObject& object, const LayoutSpace& space, GroupState state, bool canvasRoot,
                Visitor& visit)
{
    if (!object.ActiveSelf())
        return;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    FindLayoutParts(object, rect, group);
    if (group)
    {
        state.Alpha *= group->Alpha();
        state.Interactable = state.Interactable && group->Interactable();
        state.BlocksRaycasts = state.BlocksRaycasts && group->BlocksRaycasts();
    }
    const LayoutSpace* childSpace = &space;
    if (rect)
    {
        childSpace = &rect->UpdateLayout(space, canvasRoot);
        visit(object, *rect, state);
    }
    for (const Transform* child : object.GetTransform().Children())
        WalkObject(child->Owner(), *childSpace, state, false, visit);
}

/// Calls `visit(object, rect, groupState)` for every active element of `canvas`, in drawing order.
template <class Visitor>
void WalkCanvas(const Canvas& canvas, Visitor& visit)
{
    WalkObject(canvas.GetSceneObject(), canvas.Space(), GroupState{}, true, visit);
}

} // namespace Engine::detail
