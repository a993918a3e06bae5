// The screen fade: the "FadeImage" layer's alpha animated over game time; its image catches the pointer
// while the screen is covered or a fade runs.
#include "engine/async/Awaitables.h"
#include "engine/core/Time.h"
#include "framework/ui/UIManager.h"

#include <algorithm>

namespace Vantor::Core::UI::Manager {

void UIManager::SetFadeColor(const glm::vec4& newColor)
{
    if (Engine::Image* cover = _fadeImage.Get())
        cover->Color = glm::vec4(glm::vec3(newColor), 1.0f);
}

Engine::AsyncTask<> UIManager::Fade(float duration)
{
    co_await FadeTo(1.0f, duration);
}

Engine::AsyncTask<> UIManager::FadeOut(float duration)
{
    co_await FadeTo(0.0f, duration);
}

void UIManager::SetFadeBlocking(bool blocking)
{
    if (Engine::Image* cover = _fadeImage.Get())
        cover->RaycastTarget = blocking;
}

Engine::AsyncTask<> UIManager::FadeTo(float targetAlpha, float duration)
{
    _fadeDisposable.Clear();
    if (targetAlpha > 0.0f)
        SetFadeBlocking(true);
    // A duration below zero cannot be animated over; it is taken as "at once", like zero.
    if (duration <= 0.0f)
    {
        if (Engine::CanvasGroup* group = _fadeCG.Get())
            group->SetAlpha(std::clamp(targetAlpha, 0.0f, 1.0f));
        if (targetAlpha <= 0.0f)
            SetFadeBlocking(false);
        co_return;
    }
    FadeRoutine(targetAlpha, duration).AddTo(_fadeDisposable);
    co_await Engine::Delay(duration);
    co_await Engine::NextFrame();
}

Engine::FrameRoutine UIManager::FadeRoutine(float targetAlpha, float duration)
{
    co_await FadeLerp(targetAlpha, duration);
    // Only a fade that ran to its end gets here: one stopped by a newer fade leaves the blocking to it.
    if (targetAlpha <= 0.0f)
        SetFadeBlocking(false);
}

Engine::FrameRoutine UIManager::FadeLerp(float to, float duration)
{
    Engine::CanvasGroup* group = _fadeCG.Get();
    if (!group)
        co_return;
    const float from = group->Alpha();
    const double start = Engine::Time::Now();
    co_await Engine::NextFrame();
    for (;;)
    {
        if (!(group = _fadeCG.Get()))
            co_return;
        const double t = (Engine::Time::Now() - start) / duration;
        const float reached = from + (to - from) * static_cast<float>(std::clamp(t, 0.0, 1.0));
        group->SetAlpha(std::clamp(reached, 0.0f, 1.0f));
        if (t > 1.0)
            co_return;
        co_await Engine::NextFrame();
    }
}

} // namespace Vantor::Core::UI::Manager
