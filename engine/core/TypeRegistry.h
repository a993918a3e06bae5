// TypeRegistry: run-time type information for behaviours and config assets.
//
// Each registered class has a qualified name ("Vantor::Core::ManagersCore::ManagersContainer"), a simple
// name (the part after the last "::"), its base class, a factory and its editor fields, which the loaders
// of scenes, templates and config assets use to build objects from data. "Is same or subclass" questions
// are answered here, never by name comparison.
//
// Register a class once, in its own source file, at global scope:
//
//   ENGINE_REGISTER_TYPE(Twirlo::Components::CTwirlo, Engine::Behaviour,
//       ENGINE_FIELD(XVelocity)
//       ENGINE_FIELD(LinksParent))
//
// ENGINE_FIELD names a field once: data reads it under the member's own name. A class whose fields are
// private lets the registration see them with `template <class> friend struct ::Engine::Reflect;`. A field
// stored under another name than its member's is declared with .Field("Name", &Self::Member); the engine's
// own types store private fields under their public spelling with ENGINE_PUBLIC_FIELD(_member).
//
// Libraries holding registrations are linked whole (see cmake), so no registration is dropped.
#pragma once

#include "engine/core/Reflect.h"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Engine {

/// The registration of T that ENGINE_REGISTER_TYPE writes (as a specialisation); befriended by classes
/// with private fields.
template <class T>
struct Reflect;

class Behaviour;
class ConfigAsset;
class LoadContext;

/// One editor field: how to read it from data into an instance.
struct FieldInfo
{
    std::string Name;
    /// Reads `value` into the field of `instance` (a Behaviour* or ConfigAsset* passed as void*, or the
    /// object itself for other types); throws AssetError (with the JSON path) on bad data.
    std::function<void(void* instance, const nlohmann::json& value, LoadContext& context)> Read;
};

enum class TypeCategory
{
    Behaviour,
    ConfigAsset,
    Other
};

struct TypeInfo
{
    std::string QualifiedName;
    std::string SimpleName;
    std::type_index Type = typeid(void);
    std::type_index BaseType = typeid(void);
    TypeCategory Category = TypeCategory::Other;
    std::function<std::unique_ptr<Behaviour>()> CreateBehaviour; ///< set for concrete behaviours
    std::function<std::unique_ptr<ConfigAsset>()> CreateAsset;   ///< set for concrete config assets
    std::vector<FieldInfo> Fields;                               ///< declared on this class only

    const TypeInfo* Base() const; ///< nullptr at the top or if unregistered
    bool IsSameOrSubclassOf(const TypeInfo& other) const;
    /// The field by name, searching this class, then its bases.
    const FieldInfo* FindField(std::string_view name) const;
    /// All field names, bases first (for messages and tools).
    std::vector<std::string> AllFieldNames() const;
};

class TypeRegistry
{
public:
    template <class T>
    class Builder;

    /// Registers T under `qualifiedName` with base class Base; returns a builder for its fields.
    template <class T, class Base>
    static Builder<T> Register(std::string qualifiedName);

    /// By qualified name, or by simple name when exactly one registered class has it.
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Of()
    {
        return Find(std::type_index(typeid(T)));
    }
    /// Registered qualified name, or the demangled C++ name for unregistered classes.
    static std::string QualifiedNameOf(const std::type_info& type);
    static std::string QualifiedNameOf(std::type_index type);
    /// The part of the qualified name after its last "::".
    static std::string SimpleNameOf(const std::type_info& type);
    static std::string_view SimpleNameOf(std::string_view qualifiedName);

    /// True if `type` is `base` or derives from it (both registered, or identical).
    static bool IsSameOrSubclass(std::type_index type, std::type_index base);

    static const std::vector<const TypeInfo*>& All(); ///< in registration order

private:
    static TypeInfo& Add(TypeInfo info);
};

template <class T>
class TypeRegistry::Builder
{
public:
    explicit Builder(TypeInfo& info) : _info(&info) {}

    /// Declares an editor field read from data by the field codec of its type (FieldCodec.h).
    template <class M>
    Builder& Field(std::string name, M T::*member);

    const TypeInfo& Info() const { return *_info; }

private:
    TypeInfo* _info;
};

namespace detail {
std::string Demangle(const char* mangled);
/// "_anchorMin" -> "AnchorMin": the leading underscores dropped, the first letter upper-case.
std::string PublicFieldName(std::string_view member);
} // namespace detail

} // namespace Engine

#define ENGINE_DETAIL_CONCAT2(a, b) a##b
#define ENGINE_DETAIL_CONCAT(a, b) ENGINE_DETAIL_CONCAT2(a, b)

/// Registers TYPE (derived from BASE) with its qualified C++ name; optional field declarations follow.
#define ENGINE_REGISTER_TYPE(TYPE, BASE, ...)                                                                \
    template <>                                                                                              \
    struct Engine::Reflect<TYPE>                                                                             \
    {                                                                                                        \
        using Self = TYPE;                                                                                   \
        static bool Register()                                                                               \
        {                                                                                                    \
            (::Engine::TypeRegistry::Register<TYPE, BASE>(#TYPE) __VA_ARGS__);                               \
            return true;                                                                                     \
        }                                                                                                    \
    };                                                                                                       \
    namespace {                                                                                              \
    [[maybe_unused]] const bool ENGINE_DETAIL_CONCAT(engineTypeRegistered_,                                  \
                                                     __LINE__) = ::Engine::Reflect<TYPE>::Register();        \
    }

/// Inside ENGINE_REGISTER_TYPE: the field MEMBER of the registered type, read from data under that name.
#define ENGINE_FIELD(MEMBER) .Field(#MEMBER, &Self::MEMBER)
/// Inside ENGINE_REGISTER_TYPE: the private field MEMBER read from data under its public spelling
/// (_anchorMin as "AnchorMin"), as the engine's own types store their fields.
#define ENGINE_PUBLIC_FIELD(MEMBER) .Field(::Engine::detail::PublicFieldName(#MEMBER), &Self::MEMBER)
