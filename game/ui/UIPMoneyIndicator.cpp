#include "game/ui/UIPMoneyIndicator.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Ticks.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MData.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Twirlo::UI {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

void UIPMoneyIndicator::OnShowBegin()
{
    _bound = false;
    _gainStart = -1.0;
    _gain = _gainFrom = 0;
    ShowGain(0, 0.0f);
    AsyncTaskExtension::RunParallel(BindMoney());
}

Engine::AsyncTask<> UIPMoneyIndicator::BindMoney()
{
    AppManagers::MData* data = co_await Managers::ResolveAsync<AppManagers::MData>();
    // Hidden while waiting: the next showing binds again.
    if (!data || !GetSceneObject().ActiveInHierarchy())
        co_return;
    data->Money.Subscribe([this](int money) { OnMoney(money); }).AddTo(ShowtimeDisposables);
    Engine::Ticks::EveryFrame().Subscribe([this] { AnimateGain(); }).AddTo(ShowtimeDisposables);
}

void UIPMoneyIndicator::OnMoney(int money)
{
    if (Engine::Text* text = _currentMoneyText.Get())
        text->SetText(std::to_string(money));
    const long long rise = money - _money;
    const bool counts = _bound && rise > 0 && _gainTag;
    _bound = true;
    _money = money;
    if (!counts)
        return;
    // A rise during the count adds to it, from the figure showing.
    _gainFrom = _gainStart >= 0.0 ? _shownGain : 0;
    _gain = (_gainStart >= 0.0 ? _gain : 0) + rise;
    _gainStart = Engine::Time::RealTimeSinceStartup();
    AnimateGain(); // the tag moves in the frame the money is paid
}

void UIPMoneyIndicator::AnimateGain()
{
    if (_gainStart < 0.0)
        return;
    const double since = Engine::Time::RealTimeSinceStartup() - _gainStart;
    if (since >= _countUpDuration + GainFadeDuration)
    {
        _gainStart = -1.0;
        ShowGain(0, 0.0f);
        return;
    }
    if (since >= _countUpDuration)
    {
        ShowGain(_gain, 1.0f - static_cast<float>(since - _countUpDuration) / GainFadeDuration);
        return;
    }
    // Ease out, and at least one up on the first step so the payment shows at once.
    const double t = since / _countUpDuration;
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    const auto step = static_cast<long long>(std::floor(static_cast<double>(_gain - _gainFrom) * eased));
    ShowGain(std::clamp(_gainFrom + std::max(step, 1LL), _gainFrom, _gain), 1.0f);
}

void UIPMoneyIndicator::ShowGain(long long gain, float alpha)
{
    if (Engine::CanvasGroup* tag = _gainTag.Get())
        tag->SetAlpha(alpha);
    if (gain == _shownGain)
        return;
    _shownGain = gain;
    if (Engine::Text* text = _gainText.Get())
        text->SetText("+" + std::to_string(gain));
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPMoneyIndicator, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_currentMoneyText) ENGINE_FIELD(_gainTag) ENGINE_FIELD(_gainText)
                         ENGINE_FIELD(_countUpDuration))
