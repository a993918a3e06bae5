/*
 * Registers the ad manager, which adds nothing to its Manager base.
 */
#include "game/managers/MAds.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MAds, Engine::Behaviour)
