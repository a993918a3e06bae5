#include "game/ui/UIPRoundProgress.h"

#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Ticks.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/gameplay/components/CFinish.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Twirlo::UI {
namespace {

float MiddleX(const Components::CTwirlo& coil)
{
    return (coil.LeadEndPos().x + coil.FollowingEndPos().x) / 2.0f;
}

} // namespace

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> UIPRoundProgress::OnCreation()
{
    if (Engine::Text* text = _progressText.Get())
        text->GetSceneObject().SetActive(_withText);
    _game = co_await Managers::ResolveAsync<AppManagers::MGame>();
}

void UIPRoundProgress::OnShowBegin()
{
    _coil = nullptr;
    _shownPercent = -1;
    ShowProgress(0.0f);
    ShowtimeDisposables.Add(Engine::Ticks::EveryFrame().Subscribe([this] { Track(); }));
    AsyncTaskExtension::RunParallel(Bind());
}

Engine::AsyncTask<> UIPRoundProgress::Bind()
{
    AppManagers::MWorld* world = co_await Managers::ResolveAsync<AppManagers::MWorld>();
    // Hidden while waiting: the next showing binds again.
    if (!world || !GetSceneObject().ActiveInHierarchy())
        co_return;
    world->Player.Subscribe([this](const Engine::Handle<Components::CTwirlo>& coil) { Follow(coil.Get()); })
        .AddTo(ShowtimeDisposables);
}

void UIPRoundProgress::Follow(Components::CTwirlo* coil)
{
    _coil = nullptr;
    const auto* world = Managers::Resolve<AppManagers::MWorld>();
    const auto* level = world ? world->CurrentLevel.Value().Get() : nullptr;
    if (!coil || !level)
        return;
    std::vector<Components::CFinishStep*> steps;
    level->GetSceneObject().GetBehavioursInChildren(steps);
    // The coil starts before every finish step: the nearest one is the first it can reach.
    const float start = MiddleX(*coil);
    float nearest = start;
    for (const Components::CFinishStep* step : steps)
    {
        const Engine::SceneObject* rest = step->FinishTwirloPosT.Get();
        const float x = rest ? rest->GetTransform().Position().x : step->GetTransform().Position().x;
        if (nearest == start || std::fabs(x - start) < std::fabs(nearest - start))
            nearest = x;
    }
    if (nearest == start)
        return;
    _coil = coil;
    _startX = start;
    _finishX = nearest;
    Track();
}

void UIPRoundProgress::Track()
{
    const Components::CTwirlo* coil = _coil.Get();
    if (!coil)
        return;
    ShowProgress(std::clamp((MiddleX(*coil) - _startX) / (_finishX - _startX), 0.0f, 1.0f));
}

void UIPRoundProgress::ShowProgress(float progress)
{
    _progress = progress;
    if (const Engine::Image* fill = _fillImage.Get())
        if (auto* rect = fill->GetSceneObject().GetBehaviour<Engine::RectTransform>())
            rect->SetAnchorMax(glm::vec2(progress, rect->AnchorMax().y));
    const int percent = static_cast<int>(std::floor(progress * 100.0f));
    if (percent == _shownPercent)
        return;
    _shownPercent = percent;
    if (Engine::Text* text = _progressText.Get())
        text->SetText(std::to_string(percent) + "%");
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPRoundProgress, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_withText) ENGINE_FIELD(_fillImage) ENGINE_FIELD(_progressText))
