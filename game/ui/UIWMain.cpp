#include "game/ui/UIWMain.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Keyboard.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/extensions/IObservableExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MGame.h"

namespace Twirlo::UI {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::Extensions::IObservableExtension;
using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> UIWMain::OnCreation()
{
    _game = co_await Managers::ResolveAsync<AppManagers::MGame>();
}

void UIWMain::OnShowEnd()
{
    Engine::Button* play = _playButton.Get();
    if (!play)
    {
        LogError("_playButton is not stated");
        return;
    }
    IObservableExtension::OnFirstClickAsObservable(*play)
        .Subscribe([this] { AsyncTaskExtension::RunParallel(LaunchRound()); })
        .AddTo(ShowtimeDisposables);
    // Space and Enter press the play button. Space is a key only here, so a held space bar does not reach
    // the round as a burst; the bag gives the pointer back when the menu hides.
    Engine::Keyboard::SetSpaceBarPointer(false);
    ShowtimeDisposables.Add(
        Engine::Subscription::FromCallback([] { Engine::Keyboard::SetSpaceBarPointer(true); }));
    Engine::Keyboard::Pressed()
        .Subscribe([this](const Engine::KeyPress& press) {
            if (Engine::IsConfirmPress(press))
                if (Engine::Button* button = _playButton.Get(); button && button->IsInteractable())
                    button->OnClick.Fire();
        })
        .AddTo(ShowtimeDisposables);
}

Engine::AsyncTask<> UIWMain::LaunchRound()
{
    ShowtimeDisposables.Clear();
    AppManagers::MGame* game = _game.Get();
    if (!game)
    {
        LogError("Couldn't launch a round: MGame is not available");
        co_return;
    }
    co_await game->LaunchRound();
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIWMain, Vantor::Core::UI::UIWindow, ENGINE_FIELD(_playButton))
