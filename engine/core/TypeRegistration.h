// The definitions behind ENGINE_REGISTER_TYPE; include this in the source file that registers a type.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/ConfigAsset.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeRegistry.h"

#include <type_traits>

namespace Engine {
namespace detail {

/// `root` is a Behaviour* or ConfigAsset* (as void*) for those categories, else a T*.
template <class T>
T* FromRoot(void* root)
{
    // A void* must be cast back to the exact pointer type it was made from, so the root is
    // restored as its base first. dynamic_cast then finds T, even where T's address differs from
    // the base's.
    if constexpr (std::is_base_of_v<Behaviour, T>)
        return dynamic_cast<T*>(static_cast<Behaviour*>(root));
    else if constexpr (std::is_base_of_v<ConfigAsset, T>)
        return dynamic_cast<T*>(static_cast<ConfigAsset*>(root));
    else
        return static_cast<T*>(root);
}

} // namespace detail

template <class T, class Base>
TypeRegistry::Builder<T> TypeRegistry::Register(std::string qualifiedName)
{
    static_assert(std::is_same_v<Base, void> || std::is_base_of_v<Base, T>, "Base must be a base of T");
    TypeInfo info;
    info.QualifiedName = std::move(qualifiedName);
    info.Type = typeid(T);
    info.BaseType =
        std::is_same_v<Base, void> ? std::type_index(typeid(void)) : std::type_index(typeid(Base));
    if constexpr (std::is_base_of_v<Behaviour, T>)
    {
        info.Category = TypeCategory::Behaviour;
        // Abstract types and those without an accessible default constructor are still registered,
        // with an empty factory, so callers must test it before calling.
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.CreateBehaviour = [] { return std::unique_ptr<Behaviour>(new T()); };
    }
    else if constexpr (std::is_base_of_v<ConfigAsset, T>)
    {
        info.Category = TypeCategory::ConfigAsset;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.CreateAsset = [] { return std::unique_ptr<ConfigAsset>(new T()); };
    }
    // The Builder points at the record Add stored, so fields chained after this call land in that
    // record.
    return Builder<T>(Add(std::move(info)));
}

template <class T>
template <class M>
TypeRegistry::Builder<T>& TypeRegistry::Builder<T>::Field(std::string name, M T::*member)
{
    FieldInfo f;
    f.Name = std::move(name);
    // M picks the codec at compile time, and the member pointer is captured by value. The instance
    // must really be a T, as FromRoot's result is dereferenced without a check.
    f.Read = [member](void* instance, const nlohmann::json& value, LoadContext& context) {
        FieldCodec<M>::Read(value, detail::FromRoot<T>(instance)->*member, context);
    };
    _info->Fields.push_back(std::move(f));
    return *this;
}

} // namespace Engine
