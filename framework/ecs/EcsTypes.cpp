// Registers the system bases, so declarations are inherited along the registered class chain.
#include "engine/core/TypeRegistration.h"
#include "framework/ecs/OnEntitySystem.h"

ENGINE_REGISTER_TYPE(Vantor::Core::ECS::BaseSystem, Engine::Behaviour)
ENGINE_REGISTER_TYPE(Vantor::Core::ECS::OnEntitySystem, Vantor::Core::ECS::BaseSystem)
