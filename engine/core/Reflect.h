// Reflect<T>: where a type's registration is written (ENGINE_REGISTER_TYPE in TypeRegistry.h). A class whose
// data fields are private lets its registration read them:
//
//   template <class> friend struct ::Engine::Reflect;
#pragma once

#include "engine/core/Reflect.h"

namespace Engine {

template <class T>
struct Reflect;

} // namespace Engine
