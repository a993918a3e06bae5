/*
 * Registers AppParameters so that scene data can set its _loadLevelInMenu field.
 */
#include "game/app/AppParameters.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppCore {

} // namespace Twirlo::AppCore

ENGINE_REGISTER_TYPE(Twirlo::AppCore::AppParameters, Engine::Behaviour, ENGINE_FIELD(_loadLevelInMenu))
