/*
 * Registers the marker behaviour under its type name, with no fields to load.
 */
#include "game/managers/CameraPresetSaver.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::Utilities::CameraPresetSaver, Engine::Behaviour)
