#include "game/ui/UIPLevelIndicator.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MData.h"

#include <cstdint>
#include <string>

namespace Twirlo::UI {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

void UIPLevelIndicator::OnShowBegin()
{
    AsyncTaskExtension::RunParallel(BindLevel());
}

Engine::AsyncTask<> UIPLevelIndicator::BindLevel()
{
    AppManagers::MData* data = co_await Managers::ResolveAsync<AppManagers::MData>();
    // Hidden while waiting: the next showing binds again.
    if (!data || !GetSceneObject().ActiveInHierarchy())
        co_return;
    data->LevelIndicator
        .Subscribe([this](int level) {
            if (Engine::Text* text = _currentLevelText.Get())
                text->SetText("LEVEL " + std::to_string(std::int64_t{level} + 1)); // no wrap at any int
        })
        .AddTo(ShowtimeDisposables);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPLevelIndicator, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_currentLevelText))
