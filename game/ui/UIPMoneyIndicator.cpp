#include "game/ui/UIPMoneyIndicator.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MData.h"

#include <string>

namespace Twirlo::UI {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

void UIPMoneyIndicator::OnShowBegin()
{
    AsyncTaskExtension::RunParallel(BindMoney());
}

Engine::AsyncTask<> UIPMoneyIndicator::BindMoney()
{
    AppManagers::MData* data = co_await Managers::ResolveAsync<AppManagers::MData>();
    // Hidden while waiting: the next showing binds again.
    if (!data || !GetSceneObject().ActiveInHierarchy())
        co_return;
    data->Money
        .Subscribe([this](int money) {
            if (Engine::Text* text = _currentMoneyText.Get())
                text->SetText(std::to_string(money));
        })
        .AddTo(ShowtimeDisposables);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPMoneyIndicator, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_currentMoneyText))
