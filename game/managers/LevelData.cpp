#include "game/managers/LevelData.h"

#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Twirlo::DataContainers::LevelData, Engine::Behaviour,
                     .Field("Player", &Twirlo::DataContainers::LevelData::Player))
