// SystemDeclarations: what a system class declares about itself, and the registration that records it.
//
//   VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESTwirloMovement, Vantor::Core::ECS::OnEntitySystem,
//       .RegisterAutomatically(7)
//       .OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
//
// Editor fields of a system are declared in the same list: .Field("UseStaticJoystick",
// &T::UseStaticJoystick).
//
// Declarations may be given several times and a class inherits those of its base classes. The
// registration also registers the class in the engine's type registry (so scenes can place it) and works
// out, at compile time, which engine reactions the class hides with methods of its own.
#pragma once

#include "engine/core/TypeRegistration.h"

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace Vantor::Core::ECS {

class BaseSystem;

struct SystemDeclarations
{
    bool RegisterAutomatically = false;
    int AutomaticOrder = 0; ///< creation order among automatic systems (then by name)
    std::vector<std::type_index> RequiredComponents; ///< OnEntitiesWithComponents
    std::vector<std::type_index> ExcludedComponents; ///< OnEntitiesWithoutComponents
    std::vector<std::string> Tags;                   ///< SystemTags
    std::vector<std::type_index> RequiredSystems;    ///< RequireAnotherSystems
    std::vector<const char*> HiddenReactions;        ///< for the "Prohibited method declared!" report

    /// The declarations of `type` merged with those of its registered bases (bases first).
    static SystemDeclarations Of(std::type_index type);
    /// Every concrete system class declared for automatic creation, in creation order.
    static std::vector<const Engine::TypeInfo*> AutomaticSystems();

    static SystemDeclarations& Own(std::type_index type); ///< the class's own declarations (registration)
};

template <class T>
class SystemDeclarationBuilder
{
public:
    SystemDeclarationBuilder(SystemDeclarations& d, Engine::TypeRegistry::Builder<T> type)
        : _d(&d), _type(type)
    {
    }

    /// An editor field of the system, read from data like any behaviour's (TypeRegistry::Builder::Field).
    template <class M>
    SystemDeclarationBuilder& Field(std::string name, M T::*member)
    {
        _type.Field(std::move(name), member);
        return *this;
    }

    SystemDeclarationBuilder& RegisterAutomatically(int order = 0)
    {
        _d->RegisterAutomatically = true;
        _d->AutomaticOrder = order;
        return *this;
    }
    template <class... C>
    SystemDeclarationBuilder& OnEntitiesWithComponents()
    {
        (_d->RequiredComponents.push_back(typeid(C)), ...);
        return *this;
    }
    template <class... C>
    SystemDeclarationBuilder& OnEntitiesWithoutComponents()
    {
        (_d->ExcludedComponents.push_back(typeid(C)), ...);
        return *this;
    }
    SystemDeclarationBuilder& SystemTags(std::initializer_list<const char*> tags)
    {
        for (const char* t : tags)
            _d->Tags.emplace_back(t);
        return *this;
    }
    template <class... S>
    SystemDeclarationBuilder& RequireAnotherSystems()
    {
        (_d->RequiredSystems.push_back(typeid(S)), ...);
        return *this;
    }

private:
    SystemDeclarations* _d;
    Engine::TypeRegistry::Builder<T> _type;
};

namespace detail {
template <class T, class Base>
SystemDeclarationBuilder<T> DeclareSystem(const char* qualifiedName)
{
    auto type = Engine::TypeRegistry::Register<T, Base>(qualifiedName);
    SystemDeclarations& d = SystemDeclarations::Own(typeid(T));
    d.HiddenReactions = T::template HiddenReactionsOf<T>();
    return SystemDeclarationBuilder<T>(d, type);
}
} // namespace detail

} // namespace Vantor::Core::ECS

/// Registers system TYPE (derived from BASE) with its declarations.
#define VANTOR_REGISTER_SYSTEM(TYPE, BASE, ...)                                                              \
    namespace {                                                                                              \
    [[maybe_unused]] const bool ENGINE_DETAIL_CONCAT(vantorSystemRegistered_, __LINE__) =                    \
        (::Vantor::Core::ECS::detail::DeclareSystem<TYPE, BASE>(#TYPE) __VA_ARGS__, true);                   \
    }
