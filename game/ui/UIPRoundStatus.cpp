#include "game/ui/UIPRoundStatus.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Subscription.h"
#include "engine/reactive/Ticks.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/modules/input/MInput.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Twirlo::UI {
namespace {

constexpr double Never = -1.0;

/// 1 + PopScale at the start of a pop, easing back to 1 at its end; 1 outside it.
float PopAt(double since)
{
    if (since < 0.0 || since >= UIPRoundStatus::PopDuration)
        return 1.0f;
    const float left = 1.0f - static_cast<float>(since) / UIPRoundStatus::PopDuration;
    return 1.0f + UIPRoundStatus::PopScale * left * left;
}

void ScaleTo(const Engine::Handle<Engine::RectTransform>& badge, float scale)
{
    if (Engine::RectTransform* rect = badge.Get())
        rect->GetTransform().SetLocalScale(glm::vec3(scale, scale, 1.0f));
}

} // namespace

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

void UIPRoundStatus::OnShowBegin()
{
    if (_linksFlashedColors.empty())
        for (const auto& image : _linksFlashed)
            _linksFlashedColors.push_back(image ? image->Color : glm::vec4(1.0f));
    _linksPopAt = _coinsPopAt = _cueAt = _flashAt = Never;
    ShowCue(Cue::None);
    Animate();
    ShowtimeDisposables.Add(Engine::Ticks::EveryFrame().Subscribe([this] { Animate(); }));
    // The coil's channels are followed only while shown; hiding ends them with the showtime bag.
    ShowtimeDisposables.Add(Engine::Subscription::FromCallback([this] {
        _coilDisposables.Clear();
        _coil = nullptr;
    }));
    AsyncTaskExtension::RunParallel(Bind());
}

Engine::AsyncTask<> UIPRoundStatus::Bind()
{
    const Engine::Handle<AppManagers::MWorld> world = co_await Managers::ResolveAsync<AppManagers::MWorld>();
    const Engine::Handle<AppManagers::MGame> game = co_await Managers::ResolveAsync<AppManagers::MGame>();
    const Engine::Handle<Vantor::Modules::Input::MInput> input =
        co_await Managers::ResolveAsync<Vantor::Modules::Input::MInput>();
    // Hidden while waiting: the next showing binds again.
    if (!world || !game || !input || !GetSceneObject().ActiveInHierarchy())
        co_return;
    _coins = game->AdditionalRoundReward.Value();
    game->AdditionalRoundReward.Subscribe([this](int coins) { ShowCoins(coins); }).AddTo(ShowtimeDisposables);
    world->Player
        .Subscribe([this](const Engine::Handle<Components::CTwirlo>& coil) { WatchCoil(coil.Get()); })
        .AddTo(ShowtimeDisposables);
    input->IsPressed.Subscribe([this](bool pressed) { OnPress(pressed); }).AddTo(ShowtimeDisposables);
}

void UIPRoundStatus::WatchCoil(Components::CTwirlo* coil)
{
    _coilDisposables.Clear();
    _coil = coil;
    ShowLinks(false);
    if (!coil)
        return;
    coil->LinkAdded.Subscribe([this] { ShowLinks(true); }).AddTo(_coilDisposables);
    coil->LinkRemoved.Subscribe([this] { ShowLinks(true); }).AddTo(_coilDisposables);
    coil->BurstStarted.Subscribe([this] { ShowCue(Cue::Burst); }).AddTo(_coilDisposables);
}

void UIPRoundStatus::ShowLinks(bool pop)
{
    const Components::CTwirlo* coil = _coil.Get();
    if (Engine::Text* text = _linksText.Get())
        text->SetText(std::to_string(coil ? coil->ConsumableLinks.size() : 0));
    if (pop)
        _linksPopAt = Engine::Time::RealTimeSinceStartup();
}

void UIPRoundStatus::ShowCoins(int coins)
{
    if (Engine::Text* text = _coinsText.Get())
        text->SetText("+" + std::to_string(coins));
    if (coins > _coins)
        _coinsPopAt = Engine::Time::RealTimeSinceStartup();
    _coins = coins;
}

void UIPRoundStatus::OnPress(bool pressed)
{
    const Components::CTwirlo* coil = _coil.Get();
    if (!pressed || !coil || !coil->ConsumableLinks.empty())
        return;
    ShowCue(Cue::NoLinks);
    _flashAt = Engine::Time::RealTimeSinceStartup();
}

void UIPRoundStatus::ShowCue(Cue cue)
{
    _shownCue = cue;
    _cueAt = cue == Cue::None ? Never : Engine::Time::RealTimeSinceStartup();
    if (Engine::CanvasGroup* group = _cue.Get())
        group->SetAlpha(cue == Cue::None ? 0.0f : 1.0f);
    if (cue == Cue::None)
        return;
    if (Engine::Text* text = _cueText.Get())
        text->SetText(cue == Cue::Burst ? "BURST!" : "NO LINKS TO BURST");
    if (Engine::Image* face = _cueFace.Get())
        face->Color = cue == Cue::Burst ? _burstCueColor : _emptyColor;
}

void UIPRoundStatus::Animate()
{
    const double now = Engine::Time::RealTimeSinceStartup();
    const auto since = [now](double at) { return at < 0.0 ? Never : now - at; };
    ScaleTo(_linksBadge, PopAt(since(_linksPopAt)));
    ScaleTo(_coinsBadge, PopAt(since(_coinsPopAt)));
    const double flash = since(_flashAt);
    const bool flashing = flash >= 0.0 && flash < CueDuration / 2.0;
    for (std::size_t i = 0; i < _linksFlashed.size() && i < _linksFlashedColors.size(); ++i)
        if (Engine::Image* image = _linksFlashed[i].Get())
            image->Color = flashing ? _emptyColor : _linksFlashedColors[i];
    const double cue = since(_cueAt);
    if (cue < 0.0)
        return;
    if (cue >= CueDuration)
    {
        ShowCue(Cue::None);
        return;
    }
    // Fully up for the first half, then fading out.
    const float fade = std::clamp(2.0f - 2.0f * static_cast<float>(cue) / CueDuration, 0.0f, 1.0f);
    if (Engine::CanvasGroup* group = _cue.Get())
        group->SetAlpha(fade);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPRoundStatus, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_linksText) ENGINE_FIELD(_linksBadge) ENGINE_FIELD(_linksFlashed)
                         ENGINE_FIELD(_coinsText) ENGINE_FIELD(_coinsBadge) ENGINE_FIELD(_cue)
                             ENGINE_FIELD(_cueText) ENGINE_FIELD(_cueFace) ENGINE_FIELD(_emptyColor)
                                 ENGINE_FIELD(_burstCueColor))
