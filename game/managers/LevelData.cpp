/*
 * Registers the behaviour with Player as its one field to load.
 */
#include "game/managers/LevelData.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::DataContainers::LevelData, Engine::Behaviour, ENGINE_FIELD(Player))
