// UIPSettings: the HUD's settings menu: a button that folds and unfolds the menu, and in it the sound and
// vibration toggles and the rate-us button.
//
//   {"type": "Twirlo::UI::UIPSettings",
//    "fields": {"_settingsButton": {"ref": "gear"}, "_openedPart": {"ref": "menu"},
//               "_soundButton": {"ref": "sound"}, "_soundIcon": {"ref": "soundIcon"},
//               "_vibrationButton": {"ref": "vibration"}, "_vibrationIcon": {"ref": "vibrationIcon"},
//               "_rateUsButton": {"ref": "rate"}, "_analyticsButton": {"ref": "analytics"},
//               "_analyticsIcon": {"ref": "analyticsIcon"}, "_enabledIconColor": "#4CD964",
//               "_disabledIconColor": "#B0B8C4"}}
//
// The toggles flip MData::SoundEnabled, MData::VibrationEnabled and MData::AnalyticsEnabled (stored at
// once; the sound, vibration and analytics managers obey them) and the icons show the settings in the enabled
// or disabled colour for the panel's whole life, also while it is hidden. The sound and analytics buttons are
// optional: without them only the others react. The menu starts folded at every showing; the controls act
// while the panel is shown, whether the menu is unfolded or not. Rate-us runs ShowRateUsOperation.
//
// An icon that carries a UIElementToggleIcon also shows its setting by its shape: crossed while off. While
// the menu is unfolded, a press that reaches the game's input surface (MInput::IsPressed: anywhere that is
// neither the menu nor another control) folds it; a control outside the menu still does its own work. When
// rate-us could not open the store page, the optional `_rateUsFailedPart` shows for RateUsMessageSeconds of
// real time.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/ui/UIPanel.h"

#include <glm/glm.hpp>

namespace Twirlo::AppManagers {
class MData;
}

namespace Twirlo::UI {

class UIPSettings final : public Vantor::Core::UI::UIWindowDependentPanel
{
public:
    /// Seconds the message of a failed rate-us stays up.
    static constexpr double RateUsMessageSeconds = 2.5;

    /// True while the menu is unfolded.
    bool IsOpened() const noexcept { return _isOpened; }

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowBegin() override;
    void OnShowEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// Colours `icon` for a setting that is `enabled`.
    void PaintIcon(const Engine::Handle<Engine::Image>& icon, bool enabled) const;
    void ToggleMenu();
    void SetOpened(bool opened);
    void RateUs();
    void ShowRateUsFailed(bool shown);

    Engine::Handle<Engine::Button> _settingsButton;
    Engine::Handle<Engine::SceneObject> _openedPart;
    Engine::Handle<Engine::Button> _soundButton;
    Engine::Handle<Engine::Image> _soundIcon;
    Engine::Handle<Engine::Button> _vibrationButton;
    Engine::Handle<Engine::Image> _vibrationIcon;
    Engine::Handle<Engine::Button> _rateUsButton;
    Engine::Handle<Engine::Button> _analyticsButton;
    Engine::Handle<Engine::Image> _analyticsIcon;
    Engine::Handle<Engine::SceneObject> _rateUsFailedPart;
    glm::vec4 _enabledIconColor{1.0f};
    glm::vec4 _disabledIconColor{1.0f, 1.0f, 1.0f, 0.4f};
    Engine::Handle<AppManagers::MData> _data;
    bool _isOpened = false;
    Engine::SubscriptionBag _iconDisposables; // the icon colours, for the panel's whole life
    double _rateUsFailedAt = -1.0;            // real time the failure message went up; negative: not up
};

} // namespace Twirlo::UI
