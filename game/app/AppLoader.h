// AppLoader: the loading screen of the first scene.
//
//   {"name": "LoadingScreen", "behaviours": [{"type": "Vantor::Utilities::DontDestroyOnSceneLoad"},
//     {"type": "Engine::Canvas"}, {"type": "Engine::CanvasGroup"},
//     {"type": "Twirlo::AppCore::AppLoader", "fields": {"_loadingText": {"ref": "loadingText"}}}], ...}
//
// When enabled: the caption starts cycling "Loading." → "Loading.." → "Loading..." every 0.3 s; the scene
// "MainScene" replaces the first scene (the loader's object must survive the switch: DontDestroyOnSceneLoad);
// once AppCore::AppInitialized is true the screen fades out over 0.5 s and the loader's object is destroyed,
// which ends the caption. A failed scene load ends the flow with the loading screen still up.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/Cancellation.h"
#include "engine/async/FrameRoutine.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <string_view>

namespace Twirlo::AppCore {

class AppLoader final : public Engine::Behaviour
{
public:
    static constexpr const char* MainSceneName = "MainScene";
    /// Seconds between two changes of the caption.
    static constexpr double CaptionInterval = 0.3;
    /// Seconds over which the loading screen fades out.
    static constexpr double FadeOutDuration = 0.5;

    /// The caption after its `index`-th change (from 0): "Loading" with 1, 2, 3, 1, ... dots.
    static std::string_view Caption(int index) noexcept;

    /// Changes the caption every CaptionInterval seconds, for as long as it runs.
    Engine::FrameRoutine LoadingTextAnimation();

protected:
    void OnEnable() override { Load().Forget(); }
    /// Ends the wait for AppCore::AppInitialized, a process-wide value that outlives the loader.
    void OnDestroy() override { _lifetime.Cancel(); }

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> Load();
    /// Moves the group's alpha to `to` over `duration` seconds, easing out (fast first, then slowing).
    Engine::FrameRoutine FadeAlpha(float to, double duration);

    Engine::Handle<Engine::Text> _loadingText;
    Engine::Handle<Engine::CanvasGroup> _cg;
    Engine::SubscriptionBag _routines; // the caption and the fade; they go with the loader
    Engine::CancellationSource _lifetime;
};

} // namespace Twirlo::AppCore
