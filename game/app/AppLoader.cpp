/*
 * Keeps a loading screen up across the scene switch, then fades and destroys it. Load drives the
 * sequence, while the caption and the fade run beside it as routines held in _routines. The two
 * sides meet through AppCore::AppInitialized, which start-up in the new scene sets.
 */
#include "game/app/AppLoader.h"

#include "engine/async/Awaitables.h"
#include "engine/app/Application.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "game/app/AppCore.h"

#include <algorithm>

namespace Twirlo::AppCore {

namespace {

/// One tick of the delay clock: resumes on a later frame.
constexpr double DelayClockTick = 1e-7;

} // namespace

std::string_view AppLoader::Caption(int index) noexcept
{
    static constexpr std::string_view captions[] = {"Loading.", "Loading..", "Loading..."};
    // Index 3 wraps to 0 and gives "Loading." again; a negative index would fall outside the
    // array.
    return captions[index % 3];
}

Engine::FrameRoutine AppLoader::LoadingTextAnimation()
{
    for (int i = 0;; ++i)
    {
        co_await Engine::Delay(CaptionInterval);
        if (Engine::Text* text = _loadingText.Get())
            text->SetText(std::string(Caption(i)));
    }
}

Engine::AsyncTask<> AppLoader::Load()
{
    LoadingTextAnimation().AddTo(_routines);
    _cg = GetSceneObject().GetBehaviour<Engine::CanvasGroup>();
    co_await Engine::Delay(DelayClockTick);
    co_await Engine::SceneManager::LoadSceneAsync(MainSceneName);
    co_await Engine::Delay(DelayClockTick);
    const Engine::Stream<bool> initialized =
        AppCore::AppInitialized.AsStream().Where([](bool ready) { return ready; });
    // The filter matters because the value starts as false, and a false must not end the wait.
    co_await Engine::FirstValue(initialized, _lifetime.Token());
    FadeAlpha(0.0f, FadeOutDuration).AddTo(_routines);
    // Matches the fade's length by time, so the object is destroyed even if no CanvasGroup was
    // found and FadeAlpha returned at once.
    co_await Engine::Delay(FadeOutDuration);
    GetSceneObject().GetWorld().Destroy(GetSceneObject());
}

Engine::FrameRoutine AppLoader::FadeAlpha(float to, double duration)
{
    Engine::CanvasGroup* group = _cg.Get();
    if (!group)
        co_return;
    const float from = group->Alpha();
    const double start = Engine::Time::Now();
    for (;;)
    {
        const auto t = static_cast<float>(std::clamp((Engine::Time::Now() - start) / duration, 0.0, 1.0));
        // Halfway, t = 0.5 gives 0.75, so a fade from 1 to 0 is already at alpha 0.25.
        const float eased = 1.0f - (1.0f - t) * (1.0f - t);
        if (Engine::CanvasGroup* g = _cg.Get())
            g->SetAlpha(from + (to - from) * eased);
        if (t >= 1.0f)
            co_return;
        co_await Engine::NextFrame();
    }
}

} // namespace Twirlo::AppCore

ENGINE_REGISTER_TYPE(Twirlo::AppCore::AppLoader, Engine::Behaviour, ENGINE_FIELD(_loadingText))
