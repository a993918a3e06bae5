/*
 * Shows a finished round's result and turns one confirmation into the payout and the return to the
 * main menu. Open stores the result, OnShowBegin paints it, OnShowEnd arms the confirmations,
 * Confirm pays a win, and OnHideEnd advances the level. Between showings the window keeps
 * listening to the coil and to round starts, so `_fellOff` already holds the cause of a loss when
 * it opens. The confirmation subscriptions also outlive a showing, and `_confirmArmed` decides
 * whether a click or key counts.
 */
#include "game/ui/UIWRoundEnd.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Keyboard.h"
#include "engine/reactive/Stream.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "game/app/Events.h"
#include "game/app/operations/OpenMainMenuOperation.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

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
    // Stored before the base Open, since the showing it starts reads both fields.
    _victory = victory;
    _reward = reward;
    co_await UIWindow::Open();
}

Engine::AsyncTask<> UIWRoundEnd::OnCreation()
{
    // The authored look has to be saved before any showing, because ShowFigure overwrites these
    // same colours and the caption on a loss.
    if (const Engine::Text* reward = _rewardText.Get())
        _wonRewardColor = reward->Color;
    if (const Engine::Image* pill = _rewardPill.Get())
        _wonPillColor = pill->Color;
    if (const Engine::Text* caption = _rewardCaption.Get())
        _wonCaption = caption->GetText();
    // Subscribed ahead of the wait for MData, so a round that starts meanwhile still clears the
    // last round's fall.
    Events::RoundStarted.Subscribe([this] { _fellOff = false; }).AddTo(_coilWatch);
    _data = co_await Managers::ResolveAsync<AppManagers::MData>();
    // Without a world (a test of this window alone) every loss reads as an explosion.
    if (AppManagers::MWorld* world = Managers::Resolve<AppManagers::MWorld>())
        world->Player
            .Subscribe([this](const Engine::Handle<Components::CTwirlo>& coil) { WatchCoil(coil.Get()); })
            .AddTo(_coilWatch);
}

void UIWRoundEnd::WatchCoil(Components::CTwirlo* coil)
{
    // The previous coil's subscription goes first, so only the current coil can set `_fellOff`; a
    // null coil leaves nothing watched.
    _oneCoilWatch.Clear();
    if (coil)
        coil->FellOffLevel.Subscribe([this] { _fellOff = true; }).AddTo(_oneCoilWatch);
}

void UIWRoundEnd::OnShowBegin()
{
    // Example: if Open(false, 0) replaces a win still on screen, `_victory` is already false when
    // the win hides, but this copy is still true and the level moves on.
    _shownVictory = _victory;
    SetActive(_winVariant, _victory);
    SetActive(_loseVariant, !_victory);
    if (Engine::Text* text = _rewardText.Get())
        text->SetText("+" + std::to_string(_reward));
    ShowMultiplier();
    ShowFigure();
    if (_victory)
        for (const auto& fx : _winFXs)
            if (Engine::ParticleSystem* effect = fx.Get())
                effect->Play();
    SetActive(_withoutAdsWinPart, true);
    SetActive(_withAdsWinPart, false);
    // A space bar held from the round must not press whatever lies at the centre of this window.
    Engine::Keyboard::SetSpaceBarPointer(false);
    _spaceBarTaken.Arm().AddTo(ShowtimeDisposables);
}

void UIWRoundEnd::ShowMultiplier()
{
    Engine::Text* text = _multiplierText.Get();
    if (!text)
        return;
    const auto* game = Managers::Resolve<AppManagers::MGame>(); // none without a round flow
    const int multiplier = game ? game->FinishMultiplier.Value() : 0;
    // A win with multiplier 3 shows "FINISH x3"; a win with 0 hides the label, and a loss with 3
    // sets the text but keeps the label hidden.
    text->GetSceneObject().SetActive(_victory && multiplier > 0);
    if (multiplier > 0)
        text->SetText("FINISH x" + std::to_string(multiplier));
}

void UIWRoundEnd::ShowFigure()
{
    if (Engine::Text* reason = _loseReasonText.Get(); reason && !_victory)
        reason->SetText(_fellOff ? "Fell off the level!" : "Hit with no links left!");
    // Both outcomes write the colours and the caption, since the window is reused and a win after
    // a loss would otherwise keep the lost look.
    if (Engine::Text* reward = _rewardText.Get())
        reward->Color = _victory ? _wonRewardColor : _lostRewardColor;
    if (Engine::Image* pill = _rewardPill.Get())
        pill->Color = _victory ? _wonPillColor : _lostPillColor;
    if (Engine::Text* caption = _rewardCaption.Get())
        caption->SetText(_victory ? _wonCaption : std::string("NOT EARNED"));
}

void UIWRoundEnd::OnShowEnd()
{
    BindButtons();
}

void UIWRoundEnd::BindButtons()
{
    // The keyboard subscription fills this bag even when no button is set, so the subscribing
    // happens once and later showings only arm the switch.
    if (_confirmations.IsEmpty())
        SubscribeConfirmations();
    _confirmArmed.Arm().AddTo(ButtonsBindingsDisposables);
}

void UIWRoundEnd::SubscribeConfirmations()
{
    for (const auto* button : {&_continueButton, &_restartButton, &_noThanksButton})
        if (const Engine::Button* b = button->Get())
            b->OnClick.Subscribe([this] { OnConfirmation(); }).AddTo(_confirmations);
    // Enter and Space confirm like a button (Space is a key only while the window shows: see OnShowBegin).
    Engine::Keyboard::Pressed()
        .Subscribe([this](const Engine::KeyPress& press) {
            if (Engine::IsConfirmPress(press))
                OnConfirmation();
        })
        .AddTo(_confirmations);
}

void UIWRoundEnd::OnConfirmation()
{
    // The subscriptions stay live between showings, so a click or key press that comes before
    // arming or after the first confirmation ends here.
    if (!_confirmArmed.IsOn())
        return;
    _confirmArmed.TurnOff(); // the first confirmation of an arming is the only one
    AsyncTaskExtension::RunParallel(Confirm());
}

Engine::AsyncTask<> UIWRoundEnd::Confirm()
{
    ButtonsBindingsDisposables.Clear();
    if (_victory)
    {
        // Without MData the failed payment is logged and the menu is still requested, so the
        // player is not left on this window.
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

// Only what a scene authors is registered; the result, the saved look, `_data` and the
// subscriptions are run-time state.
ENGINE_REGISTER_TYPE(Twirlo::UI::UIWRoundEnd, Vantor::Core::UI::UIWindow,
                     ENGINE_FIELD(_winVariant) ENGINE_FIELD(_withAdsWinPart) ENGINE_FIELD(_withoutAdsWinPart)
                         ENGINE_FIELD(_loseVariant) ENGINE_FIELD(_continueButton) ENGINE_FIELD(_restartButton)
                             ENGINE_FIELD(_noThanksButton) ENGINE_FIELD(_rewardText)
                                 ENGINE_FIELD(_multiplierText) ENGINE_FIELD(_winFXs)
                                     ENGINE_FIELD(_loseReasonText) ENGINE_FIELD(_rewardCaption)
                                         ENGINE_FIELD(_rewardPill) ENGINE_FIELD(_lostRewardColor)
                                             ENGINE_FIELD(_lostPillColor))
