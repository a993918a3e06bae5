// Registers the framework's core behaviours, so scene and template data can name them.
#include "engine/core/TypeRegistration.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"

ENGINE_REGISTER_TYPE(Vantor::Utilities::DontDestroyOnSceneLoad, Engine::Behaviour)
