// UIPMoneyIndicator: the HUD's coin balance, MData::Money as a plain number. It follows the value while
// shown (money paid by the round-end window shows at once) and is refreshed at every showing.
//
//   {"type": "Twirlo::UI::UIPMoneyIndicator",
//    "fields": {"_currentMoneyText": {"ref": "amount"}, "_gainTag": {"ref": "gain"},
//               "_gainText": {"ref": "gainText"}, "_countUpDuration": 0.6}}
//
// A rise while shown (a reward paid) also shows the optional gain tag: its label counts up from "+0" to
// "+rise" over _countUpDuration seconds of real time, easing out and moving in the frame of the payment,
// then the tag holds and fades out over GainFadeDuration. A further rise on the way adds to the count.
// The first value of a showing is no rise.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIPanel.h"

namespace Twirlo::UI {

class UIPMoneyIndicator final : public Vantor::Core::UI::UIWindowDependentPanel
{
public:
    /// Seconds the gain tag stays after counting up, fading out.
    static constexpr float GainFadeDuration = 0.8f;

    /// The figure the gain tag shows now (0 when it is not shown).
    long long ShownGain() const noexcept { return _shownGain; }

protected:
    void OnShowBegin() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> BindMoney();
    void OnMoney(int money);
    void AnimateGain();
    void ShowGain(long long gain, float alpha);

    Engine::Handle<Engine::Text> _currentMoneyText;
    Engine::Handle<Engine::CanvasGroup> _gainTag;
    Engine::Handle<Engine::Text> _gainText;
    float _countUpDuration = 0.6f;

    bool _bound = false; ///< the first value of a showing is no rise
    long long _money = 0;
    long long _gainFrom = 0; ///< the count showing when the latest rise came
    long long _gain = 0;     ///< what the tag counts up to
    long long _shownGain = 0;
    double _gainStart = -1.0; ///< real time of the latest rise; negative: no tag
};

} // namespace Twirlo::UI
