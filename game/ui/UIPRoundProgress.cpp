#include "game/ui/UIPRoundProgress.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MGame.h"

namespace Twirlo::UI {

using Vantor::Core::ManagersCore::Managers;

Engine::AsyncTask<> UIPRoundProgress::OnCreation()
{
    if (Engine::Text* text = _progressText.Get())
        text->GetSceneObject().SetActive(_withText);
    _game = co_await Managers::ResolveAsync<AppManagers::MGame>();
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPRoundProgress, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_withText) ENGINE_FIELD(_fillImage) ENGINE_FIELD(_progressText))
