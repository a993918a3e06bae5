// Finding methods that hide an engine reaction, without run-time reflection.
//
// Framework bases make the engine reactions final, so a concrete class cannot override one. What it can
// still do is declare a method of the same name with other parameters, which hides the reaction and
// suggests it will be called. Where `&T::Name` does not name the member T inherits from the framework base,
// T declared its own. The checks must run inside a member of the framework base, where the reactions
// (protected in Engine::Behaviour) may be named through T.
#pragma once

#include "engine/core/Behaviour.h"

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

/// True when T declares a method named NAME itself, rather than inheriting BASE's.
#define VANTOR_HIDES_REACTION(T, BASE, NAME)                                                                 \
    ([]() constexpr {                                                                                        \
        if constexpr (requires { &T::NAME; })                                                                \
            return !std::is_same_v<decltype(&T::NAME), decltype(&BASE::NAME)>;                               \
        else                                                                                                 \
            return true; /* overloaded or private in T: declared there */                                    \
    }())

/// The names of the five lifecycle reactions T hides: first frame, creation, enabling, disabling,
/// destruction.
#define VANTOR_HIDDEN_LIFECYCLE_REACTIONS(T, BASE)                                                           \
    ::Vantor::Utilities::NamesWhere({{"OnFirstFrame", VANTOR_HIDES_REACTION(T, BASE, OnFirstFrame)},         \
                                     {"OnCreate", VANTOR_HIDES_REACTION(T, BASE, OnCreate)},                 \
                                     {"OnEnable", VANTOR_HIDES_REACTION(T, BASE, OnEnable)},                 \
                                     {"OnDisable", VANTOR_HIDES_REACTION(T, BASE, OnDisable)},               \
                                     {"OnDestroy", VANTOR_HIDES_REACTION(T, BASE, OnDestroy)}})

/// The names of all eight reactions T hides: the five lifecycle ones and the three ticks.
#define VANTOR_HIDDEN_REACTIONS(T, BASE)                                                                     \
    ::Vantor::Utilities::Concat(                                                                             \
        VANTOR_HIDDEN_LIFECYCLE_REACTIONS(T, BASE),                                                          \
        ::Vantor::Utilities::NamesWhere({{"OnTick", VANTOR_HIDES_REACTION(T, BASE, OnTick)},                 \
                                         {"OnLateTick", VANTOR_HIDES_REACTION(T, BASE, OnLateTick)},         \
                                         {"OnPhysicsTick", VANTOR_HIDES_REACTION(T, BASE, OnPhysicsTick)}}))

namespace Vantor::Utilities {

inline std::vector<const char*> NamesWhere(std::initializer_list<std::pair<const char*, bool>> items)
{
    std::vector<const char*> names;
    for (const auto& [name, hit] : items)
        if (hit)
            names.push_back(name);
    return names;
}

inline std::vector<const char*> Concat(std::vector<const char*> a, const std::vector<const char*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace Vantor::Utilities
