/*
 * Registers the field-less component under its qualified name for scene data.
 */
#include "game/managers/ads/ApplovinMaxController.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::Ads::ApplovinMaxController, Engine::Behaviour)
