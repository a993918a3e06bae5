// Registers the roots of the engine's type hierarchy, so "is same or subclass" questions reach them.
#include "engine/core/TypeRegistration.h"

ENGINE_REGISTER_TYPE(Engine::Behaviour, void)
ENGINE_REGISTER_TYPE(Engine::ConfigAsset, void)
