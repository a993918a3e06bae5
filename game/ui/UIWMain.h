// UIWMain: the main menu, shown at start-up and after every round.
//
//   {"type": "Twirlo::UI::UIWMain",
//    "fields": {"_playButton": {"ref": "play"}, "_accompanyingPanels": ["Twirlo::UI::UIPLevelIndicator"]}}
//
// Its own control is the play button: once the window's show has ended, the first click of it starts a
// round through MGame::LaunchRound, and the button is disarmed at once, so a second quick click launches
// nothing more. Each showing arms it again. The HUD shown with the menu are its accompanying panels.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "framework/ui/UIWindow.h"

namespace Twirlo::AppManagers {
class MGame;
}

namespace Twirlo::UI {

class UIWMain final : public Vantor::Core::UI::UIWindow
{
public:
    /// Disarms the play button and launches a round (MGame::LaunchRound), completing when it has.
    Engine::AsyncTask<> LaunchRound();

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::Handle<Engine::Button> _playButton;
    Engine::Handle<AppManagers::MGame> _game;
};

} // namespace Twirlo::UI
