/*
 * Registers the type by name; its Run is in the header.
 */
#include "game/app/operations/PreloadOperation.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::PreloadOperation, Engine::Behaviour)
