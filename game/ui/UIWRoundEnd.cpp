#include "game/ui/UIWRoundEnd.h"

#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Stream.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "game/app/operations/OpenMainMenuOperation.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"

#include <string>

namespace Twirlo::UI {
namespace {

void SetActive(const Engine::Handle<Engine::SceneObject>& object, bool active)
{
    if (Engine::SceneObject* o = object.Get())
        o->SetActive(active);
}

} // namespace

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;

Engine::AsyncTask<> UIWRoundEnd::Open(bool victory, int reward)
{
    _victory = victory;
    _reward = reward;
    co_await UIWindow::Open();
}

Engine::AsyncTask<> UIWRoundEnd::OnCreation()
{
    _data = co_await Managers::ResolveAsync<AppManagers::MData>();
}

void UIWRoundEnd::OnShowBegin()
{
    _shownVictory = _victory;
    SetActive(_winVariant, _victory);
    SetActive(_loseVariant, !_victory);
    if (Engine::Text* text = _rewardText.Get())
        text->SetText("+" + std::to_string(_reward));
    ShowMultiplier();
    if (_victory)
        for (const auto& fx : _winFXs)
            if (Engine::ParticleSystem* effect = fx.Get())
                effect->Play();
    SetActive(_withoutAdsWinPart, true);
    SetActive(_withAdsWinPart, false);
}

void UIWRoundEnd::ShowMultiplier()
{
    Engine::Text* text = _multiplierText.Get();
    if (!text)
        return;
    const auto* game = Managers::Resolve<AppManagers::MGame>(); // none without a round flow
    const int multiplier = game ? game->FinishMultiplier.Value() : 0;
    text->GetSceneObject().SetActive(_victory && multiplier > 0);
    if (multiplier > 0)
        text->SetText("FINISH x" + std::to_string(multiplier));
}

void UIWRoundEnd::OnShowEnd()
{
    BindButtons();
}

void UIWRoundEnd::BindButtons()
{
    std::vector<Engine::Stream<Engine::Unit>> clicks;
    for (const auto* button : {&_continueButton, &_restartButton, &_noThanksButton})
        if (const Engine::Button* b = button->Get())
            clicks.push_back(b->OnClick.AsStream());
    Engine::Stream<Engine::Unit>::Merge(std::move(clicks))
        .First()
        .Subscribe([this] { AsyncTaskExtension::RunParallel(Confirm()); })
        .AddTo(ButtonsBindingsDisposables);
}

Engine::AsyncTask<> UIWRoundEnd::Confirm()
{
    ButtonsBindingsDisposables.Clear();
    if (_victory)
    {
        if (AppManagers::MData* data = _data.Get())
            data->PayReward(_reward);
        else
            LogError("Couldn't pay the round reward: MData is not available");
    }
    AsyncTaskExtension::RunParallel(Operations::Run<AppOperations::OpenMainMenuOperation>());
    co_return;
}

void UIWRoundEnd::OnHideEnd()
{
    // The round this showing was for: an Open of the next result stores it before hiding the current one.
    if (!_shownVictory)
        return;
    if (AppManagers::MData* data = _data.Get())
        data->LevelIndicator =
            AppManagers::MData::AddWithin(data->LevelIndicator.Value(), 1, AppManagers::MData::MaxLevel);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIWRoundEnd, Vantor::Core::UI::UIWindow,
                     ENGINE_FIELD(_winVariant) ENGINE_FIELD(_withAdsWinPart) ENGINE_FIELD(_withoutAdsWinPart)
                         ENGINE_FIELD(_loseVariant) ENGINE_FIELD(_continueButton) ENGINE_FIELD(_restartButton)
                             ENGINE_FIELD(_noThanksButton) ENGINE_FIELD(_rewardText)
                                 ENGINE_FIELD(_multiplierText) ENGINE_FIELD(_winFXs))
