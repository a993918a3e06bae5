#include "game/app/AppParameters.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppCore {

/// The editor fields of AppParameters, for its registration.
struct AppParametersFields
{
    static constexpr auto LoadLevelInMenu = &AppParameters::_loadLevelInMenu;
};

} // namespace Twirlo::AppCore

ENGINE_REGISTER_TYPE(Twirlo::AppCore::AppParameters, Engine::Behaviour,
                     .Field("_loadLevelInMenu", Twirlo::AppCore::AppParametersFields::LoadLevelInMenu))
