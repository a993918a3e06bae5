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

/// The private editor fields of UIPRoundProgress, for its registration.
struct UIPRoundProgressFields
{
    static constexpr auto WithText = &UIPRoundProgress::_withText;
    static constexpr auto FillImage = &UIPRoundProgress::_fillImage;
    static constexpr auto ProgressText = &UIPRoundProgress::_progressText;
};

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPRoundProgress, Vantor::Core::UI::UIWindowDependentPanel,
                     .Field("_withText", Twirlo::UI::UIPRoundProgressFields::WithText)
                         .Field("_fillImage", Twirlo::UI::UIPRoundProgressFields::FillImage)
                         .Field("_progressText", Twirlo::UI::UIPRoundProgressFields::ProgressText))
