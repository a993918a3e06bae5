// UIWGameplay: the window shown while a round is played; its own content is the tutorial hint.
//
//   {"type": "Twirlo::UI::UIWGameplay",
//    "fields": {"_tutorialPart": {"ref": "tutorial"}, "_fingerTransform": {"ref": "finger"},
//               "_fingerImage": {"ref": "finger"}, "_pausePart": {"ref": "pauseControl"},
//               "_pauseButton": {"ref": "pause"}}}
//
// StartTutor() shows the hint: a finger that fades in, presses down, holds, lets go, fades out and pauses,
// over and over (about 2.5 s a cycle with the defaults) until EndTutor(). The hint runs on real time, so it
// keeps moving while the tutorial holds the game's time scale at 0. Hiding the window does not stop it.
// Panels shown during play are the window's accompanying panels.
//
// The pause control (`_pausePart` holding `_pauseButton`, both optional) shows only while the round can be
// paused (MPause::CanPause: not while a round launches or ends, nor while paused), and its button pauses the
// round once the window's show has ended.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIWindow.h"

namespace Twirlo::UI {

class UIWGameplay final : public Vantor::Core::UI::UIWindow
{
public:
    /// Shows the hint and (re)starts its loop from a transparent finger.
    void StartTutor();
    /// Stops the loop where it is (the finger keeps its alpha and scale) and hides the hint.
    void EndTutor();
    /// Makes the finger fully transparent, keeping its colour.
    void HideFinger();

    /// Fades the finger's alpha from its current value towards `targetAlpha` over `duration` real seconds.
    Engine::FrameRoutine FingerFade(float targetAlpha, float duration);
    /// Scales the finger uniformly from its current x scale towards `targetScale` over `duration` real
    /// seconds.
    Engine::FrameRoutine FingerScale(float targetScale, float duration);
    /// Waits `duration` real seconds, frame by frame.
    Engine::FrameRoutine DelayCor(float duration);

    /// True while the hint loop runs.
    bool IsTutorRunning() const noexcept { return !_tutorialDisposables.IsEmpty(); }

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowBegin() override;
    void OnShowEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// One cycle after another until the bag holding it is cleared.
    Engine::FrameRoutine HintLoop();
    float FingerAlpha() const;
    void SetFingerAlpha(float alpha);

    Engine::Handle<Engine::SceneObject> _tutorialPart;
    Engine::Handle<Engine::RectTransform> _fingerTransform;
    Engine::Handle<Engine::Image> _fingerImage;
    Engine::Handle<Engine::SceneObject> _pausePart;
    Engine::Handle<Engine::Button> _pauseButton;
    float _fingerPushedScale = 0.7f;
    float _fingerFadeDuration = 0.5f;
    float _fingerPushedTime = 0.7f;
    float _fingerScaleDownDuration = 0.2f;
    float _fingerScaleUpDuration = 0.1f;
    Engine::SubscriptionBag _tutorialDisposables;
};

} // namespace Twirlo::UI
