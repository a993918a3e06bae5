// UIWRoundEnd: the window shown when a round ends, in a win or a lose variant, with the round's reward.
//
//   {"type": "Twirlo::UI::UIWRoundEnd",
//    "fields": {"_winVariant": {"ref": "win"}, "_loseVariant": {"ref": "lose"},
//               "_withAdsWinPart": {"ref": "winAds"}, "_withoutAdsWinPart": {"ref": "winPlain"},
//               "_continueButton": {"ref": "continue"}, "_restartButton": {"ref": "restart"},
//               "_noThanksButton": {"ref": "noThanks"}, "_rewardText": {"ref": "reward"},
//               "_multiplierText": {"ref": "multiplier"}, "_loseReasonText": {"ref": "loseReason"},
//               "_rewardCaption": {"ref": "rewardCaption"}, "_rewardPill": {"ref": "rewardPill"},
//               "_winFXs": [{"ref": "confettiLeft"}, {"ref": "confettiRight"}]}}
//
// The round flow opens it with Open(victory, reward). It shows "+reward" in both variants and plays the win
// effects on a win, where it also names the finish multiplier reached (MGame::FinishMultiplier, "FINISH x3")
// in _multiplierText. Once its show has ended, the first click of any of its three confirmation buttons
// disarms them all, pays the reward into MData::Money on a win (MData::PayReward, which also drops the copy
// the round flow kept in case the game closes first) and asks for the main menu
// (OpenMainMenuOperation); when the window has then been hidden after a win, MData::LevelIndicator moves
// on by one, so the HUD's level number changes only once this window has gone. Enter and Space confirm as
// the buttons do.
//
// A loss reads as one: _loseReasonText says why the round was lost (the coil fell off the level, or it
// exploded when a hit could not be paid for), and the figure, shown but not paid, is styled as not earned
// (_rewardCaption reads "NOT EARNED", the reward label and _rewardPill take _lostRewardColor and
// _lostPillColor). A win restores the authored look.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/platform/Keyboard.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/SubscriptionSwitch.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIWindow.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace Twirlo::AppManagers {
class MData;
}
namespace Twirlo::Components {
class CTwirlo;
}

namespace Twirlo::UI {

class UIWRoundEnd final : public Vantor::Core::UI::UIWindow
{
public:
    /// Opens this window for a round that was won (`victory`) or lost, showing `reward`.
    Engine::AsyncTask<> Open(bool victory, int reward);
    using UIWindow::Open;

    /// Arms the three confirmation buttons (and Enter and Space) for the first click of any of them, until
    /// ButtonsBindingsDisposables is cleared. The clicks are subscribed to at the first arming and kept:
    /// arming again allocates nothing.
    void BindButtons();

    bool Victory() const noexcept { return _victory; }
    int Reward() const noexcept { return _reward; }

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    void OnHideEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    void SubscribeConfirmations();
    void OnConfirmation();
    Engine::AsyncTask<> Confirm();
    void ShowMultiplier();
    void ShowFigure();
    /// Notes how the coil of each loaded level ends its round, for the loss message.
    void WatchCoil(Components::CTwirlo* coil);

    Engine::Handle<Engine::SceneObject> _winVariant;
    Engine::Handle<Engine::SceneObject> _withAdsWinPart;
    Engine::Handle<Engine::SceneObject> _withoutAdsWinPart;
    Engine::Handle<Engine::SceneObject> _loseVariant;
    Engine::Handle<Engine::Button> _continueButton;
    Engine::Handle<Engine::Button> _restartButton;
    Engine::Handle<Engine::Button> _noThanksButton;
    Engine::Handle<Engine::Text> _rewardText;
    Engine::Handle<Engine::Text> _multiplierText;
    Engine::Handle<Engine::Text> _loseReasonText;
    Engine::Handle<Engine::Text> _rewardCaption;
    Engine::Handle<Engine::Image> _rewardPill;
    glm::vec4 _lostRewardColor{0.42f, 0.40f, 0.48f, 1.0f};
    glm::vec4 _lostPillColor{0.92f, 0.91f, 0.94f, 1.0f};
    std::vector<Engine::Handle<Engine::ParticleSystem>> _winFXs;
    Engine::Handle<AppManagers::MData> _data;
    bool _victory = false;
    int _reward = 0;
    bool _shownVictory = false; // the result of the showing in progress, which its hiding completes
    bool _fellOff = false;      // the coil of the round in play fell off the level
    // The authored look of the figure, taken at creation, which a win shows.
    glm::vec4 _wonRewardColor{1.0f};
    glm::vec4 _wonPillColor{1.0f};
    std::string _wonCaption;
    Engine::SubscriptionBag _coilWatch;       ///< the loaded levels' coils and the round starts
    Engine::SubscriptionBag _oneCoilWatch;    ///< the current coil's fall
    Engine::SubscriptionBag _confirmations;   ///< the buttons' clicks and the confirming keys, kept
    Engine::SubscriptionSwitch _confirmArmed; ///< on from BindButtons to the first confirmation
    /// On while the window shows; its end gives the space bar back to the pointer.
    Engine::SubscriptionSwitch _spaceBarTaken{[] { Engine::Keyboard::SetSpaceBarPointer(true); }};
};

} // namespace Twirlo::UI
