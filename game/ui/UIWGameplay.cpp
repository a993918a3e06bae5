/*
 * Plays the tutorial's finger animation as nested frame routines and ties the pause control to the
 * pause manager. StartTutor puts one HintLoop into `_tutorialDisposables`, and the loop awaits the
 * fade, scale and delay routines in turn; clearing that bag is what ends it. The pause
 * subscriptions go into `ShowtimeDisposables` instead, so they are made again at each showing and
 * do not share the hint's lifetime.
 */
#include "game/ui/UIWGameplay.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MPause.h"

namespace Twirlo::UI {

using Vantor::Core::ManagersCore::Managers;

namespace {

/// The routines' clock: real time, so the hint moves while the game's time scale is 0.
double Now()
{
    return Engine::Time::RealTimeSinceStartup();
}

/// How far `now` is into a span from `start` lasting `duration` (a span of no length is complete at once).
float Progress(double start, float duration)
{
    // Example: `start` 10.0 and `duration` 0.5 give 0.4 at time 10.2. The check also keeps a zero
    // duration from dividing by zero.
    return duration > 0.0f ? static_cast<float>((Now() - start) / duration) : 1.0f;
}

float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

} // namespace

Engine::AsyncTask<> UIWGameplay::OnCreation()
{
    if (Engine::SceneObject* part = _tutorialPart.Get())
        part->SetActive(false);
    co_return;
}

void UIWGameplay::OnShowBegin()
{
    Engine::SceneObject* part = _pausePart.Get();
    if (!part)
        return;
    const AppManagers::MPause* manager = Managers::Resolve<AppManagers::MPause>();
    if (!manager)
    {
        // With no manager nothing could carry out a pause, so the control is hidden for this
        // showing.
        part->SetActive(false);
        return;
    }
    // The callback holds its own copy of the handle and asks it again at each change, so a part
    // that no longer resolves is skipped.
    manager->CanPause()
        .Subscribe([control = _pausePart](bool canPause) {
            if (Engine::SceneObject* o = control.Get())
                o->SetActive(canPause);
        })
        .AddTo(ShowtimeDisposables);
}

void UIWGameplay::OnShowEnd()
{
    if (Engine::Button* pause = _pauseButton.Get())
        pause->OnClick
            .Subscribe([] {
                if (AppManagers::MPause* manager = Managers::Resolve<AppManagers::MPause>())
                    manager->Pause();
            })
            .AddTo(ShowtimeDisposables);
}

void UIWGameplay::StartTutor()
{
    // Clearing first drops a loop that is still running; otherwise a second call would leave two
    // loops moving one finger.
    _tutorialDisposables.Clear();
    if (Engine::SceneObject* part = _tutorialPart.Get())
        part->SetActive(true);
    // FingerFade starts from the current alpha, so the finger must be transparent before the loop
    // begins or the first fade-in would start partway.
    HideFinger();
    HintLoop().AddTo(_tutorialDisposables);
}

void UIWGameplay::EndTutor()
{
    _tutorialDisposables.Clear();
    if (Engine::SceneObject* part = _tutorialPart.Get())
        part->SetActive(false);
}

void UIWGameplay::HideFinger()
{
    SetFingerAlpha(0.0f);
}

Engine::FrameRoutine UIWGameplay::HintLoop()
{
    // The closing pause always waits at least a frame, so even degenerate tunings never spin.
    constexpr float pauseBetweenCycles = 0.5f;
    while (true)
    {
        co_await FingerFade(1.0f, _fingerFadeDuration);
        co_await FingerScale(_fingerPushedScale, _fingerScaleDownDuration);
        co_await DelayCor(_fingerPushedTime);
        co_await FingerScale(1.0f, _fingerScaleUpDuration);
        co_await FingerFade(0.0f, _fingerFadeDuration);
        // FingerFade ends on the first check past its finish without writing the target, so its
        // last alpha may be, say, 0.03; this sets exactly 0 for the pause.
        HideFinger();
        co_await DelayCor(pauseBetweenCycles);
    }
}

Engine::FrameRoutine UIWGameplay::FingerFade(float targetAlpha, float duration)
{
    const double start = Now();
    const double finish = start + duration;
    const float startAlpha = FingerAlpha();
    // With a duration of 0 the body still runs if the clock has not moved since `start`, and
    // Progress then gives 1, which sets the target at once.
    while (!(Now() > finish))
    {
        SetFingerAlpha(Lerp(startAlpha, targetAlpha, Progress(start, duration)));
        co_await Engine::NextFrame();
    }
}

Engine::FrameRoutine UIWGameplay::FingerScale(float targetScale, float duration)
{
    const double start = Now();
    const double finish = start + duration;
    const float startScale = _fingerTransform ? _fingerTransform->GetTransform().LocalScale().x : 1.0f;
    while (!(Now() > finish))
    {
        const float s = Lerp(startScale, targetScale, Progress(start, duration));
        if (Engine::RectTransform* finger = _fingerTransform.Get())
            finger->GetTransform().SetLocalScale(glm::vec3(s));
        co_await Engine::NextFrame();
    }
}

Engine::FrameRoutine UIWGameplay::DelayCor(float duration)
{
    const double finish = Now() + duration;
    while (!(Now() > finish))
        co_await Engine::NextFrame();
}

float UIWGameplay::FingerAlpha() const
{
    const Engine::Image* finger = _fingerImage.Get();
    return finger ? finger->Color.w : 0.0f;
}

void UIWGameplay::SetFingerAlpha(float alpha)
{
    if (Engine::Image* finger = _fingerImage.Get())
        finger->Color.w = alpha;
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIWGameplay, Vantor::Core::UI::UIWindow,
                     ENGINE_FIELD(_tutorialPart) ENGINE_FIELD(_fingerTransform) ENGINE_FIELD(_fingerImage)
                         ENGINE_FIELD(_pausePart) ENGINE_FIELD(_pauseButton) ENGINE_FIELD(_fingerPushedScale)
                             ENGINE_FIELD(_fingerFadeDuration) ENGINE_FIELD(_fingerPushedTime)
                                 ENGINE_FIELD(_fingerScaleDownDuration) ENGINE_FIELD(_fingerScaleUpDuration))
