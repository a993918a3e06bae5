// FieldCodec<T>: how a field of type T is read from a JSON value.
//
// The type registry reads every declared field through FieldCodec<M>::Read(value, member, context); a codec
// checks the value, stores it, and reports bad data with context.Fail() so the error names the field.
// Supported out of the box:
//   bool; integral types (whole numbers in range); float, double; std::string;
//   glm::vec2 / vec3 / vec4 as arrays of numbers (a vec4 also as a colour "#RRGGBB" / "#RRGGBBAA");
//   glm::ivec2 as an array of two whole numbers [x, y];
//   glm::quat as Euler degrees [x, y, z] (applied Z, then X, then Y, like Transform) or {"x","y","z","w"};
//   enums as integers, or as names registered with ENGINE_REGISTER_ENUM (EnumNames.h);
//   std::vector<T> of any supported T;
//   std::map<K, V> keyed by an enum or std::string: {"key": value, ...} (enum keys by registered name or as
//     integers) or a list of {"Key": k, "Value": v} entries; a key given twice is an error;
//   plain value structs registered with ENGINE_REGISTER_TYPE(T, void, .Field(...)): an object of their
//     fields; absent fields keep their values, unknown ones are errors;
//   Handle<SceneObject> and Handle<B> for behaviour types B: {"ref": "id"} or {"ref": "id/innerId"} naming
//     an object of the same template or scene (for B, its first behaviour of type B), or null;
//   T* and const T* for config assets T: "configs/Core.json" or {"asset": "configs/Core.json"}, or null;
//   ObjectTemplate: "templates/Step.json" or {"template": "templates/Step.json"}, or null.
// Other types get a codec by specialising Engine::FieldCodec<T> with the same static Read.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/ConfigAsset.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Handle.h"
#include "engine/core/LoadContext.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

#include <concepts>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Engine {

template <class T>
struct FieldCodec
{
    static_assert(sizeof(T) == 0, "no FieldCodec for this field type: specialise Engine::FieldCodec<T>");
};

namespace detail {

/// A whole number read from JSON, before its range is checked against the field's type.
struct IntegerValue
{
    bool Negative = false;
    std::int64_t Signed = 0;
    std::uint64_t Unsigned = 0;
};

/// A short description of a JSON value for messages: `the string "tall"`, `an array`, `2.5`.
std::string DescribeJson(const nlohmann::json& value);
/// Fails with "expected <expected>, got <value>".
[[noreturn]] void FailExpected(LoadContext& context, std::string_view expected, const nlohmann::json& value);
/// A whole number (integers, or floating values without a fraction).
IntegerValue ReadIntegerValue(const nlohmann::json& value, LoadContext& context);
/// Fails with "<value> is out of range [<min>, <max>]".
[[noreturn]] void FailRange(LoadContext& context, const nlohmann::json& value, std::string_view min,
                            std::string_view max);
/// The path of a reference value {"ref": "id/innerId"}; nullopt for null.
std::optional<std::string_view> ReadReferencePath(const nlohmann::json& value, LoadContext& context);
/// The config asset a value names ("path" or {"asset": "path"}), loaded through the database; null for null.
ConfigAsset* ReadConfigReference(const nlohmann::json& value, LoadContext& context);
/// Fails with "<asset> is of type <actual>, expected <wanted> or a subclass".
[[noreturn]] void FailConfigType(LoadContext& context, const ConfigAsset& asset,
                                 const std::type_info& wanted);

/// The registration of the plain value type `type`; fails at the current value when it has none.
const TypeInfo& ValueTypeInfo(std::type_index type, LoadContext& context);
/// Reads the JSON object `value` field by field into `instance`, an object of the value type `info`.
void ReadValueFields(const TypeInfo& info, const nlohmann::json& value, void* instance, LoadContext& context);
/// Checks that a map entry of the list form is {"Key": k, "Value": v} with no other keys.
void CheckMapEntry(const nlohmann::json& entry, LoadContext& context);
/// The JSON value a key of the object form stands for when the key is an enum: the integer for integer
/// text ("3", "-1"), else the name as a string.
nlohmann::json EnumKeyJson(const std::string& text);

} // namespace detail

template <>
struct FieldCodec<bool>
{
    static void Read(const nlohmann::json& value, bool& out, LoadContext& context);
};

template <class T>
requires(std::integral<T> && !std::same_as<T, bool>) struct FieldCodec<T>
{
    static void Read(const nlohmann::json& value, T& out, LoadContext& context)
    {
        const detail::IntegerValue v = detail::ReadIntegerValue(value, context);
        if (v.Negative ? !std::in_range<T>(v.Signed) : !std::in_range<T>(v.Unsigned))
            detail::FailRange(context, value, std::to_string(std::numeric_limits<T>::min()),
                              std::to_string(std::numeric_limits<T>::max()));
        out = v.Negative ? static_cast<T>(v.Signed) : static_cast<T>(v.Unsigned);
    }
};

template <>
struct FieldCodec<float>
{
    static void Read(const nlohmann::json& value, float& out, LoadContext& context);
};

template <>
struct FieldCodec<double>
{
    static void Read(const nlohmann::json& value, double& out, LoadContext& context);
};

template <>
struct FieldCodec<std::string>
{
    static void Read(const nlohmann::json& value, std::string& out, LoadContext& context);
};

template <>
struct FieldCodec<glm::vec2>
{
    static void Read(const nlohmann::json& value, glm::vec2& out, LoadContext& context);
};

template <>
struct FieldCodec<glm::vec3>
{
    static void Read(const nlohmann::json& value, glm::vec3& out, LoadContext& context);
};

template <>
struct FieldCodec<glm::vec4>
{
    static void Read(const nlohmann::json& value, glm::vec4& out, LoadContext& context);
};

template <>
struct FieldCodec<glm::ivec2>
{
    static void Read(const nlohmann::json& value, glm::ivec2& out, LoadContext& context);
};

template <>
struct FieldCodec<glm::quat>
{
    static void Read(const nlohmann::json& value, glm::quat& out, LoadContext& context);
};

template <>
struct FieldCodec<ObjectTemplate>
{
    static void Read(const nlohmann::json& value, ObjectTemplate& out, LoadContext& context);
};

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E>
{
    static void Read(const nlohmann::json& value, E& out, LoadContext& context)
    {
        using Names = EnumNames<E>;
        if (value.is_string())
        {
            const auto& name = value.get_ref<const std::string&>();
            if (!Names::HasNames())
                context.Fail(TypeName() + " has no registered value names; write the value as an integer");
            const E* found = Names::Find(name);
            if (!found)
                context.Fail("unknown " + TypeName() + " value '" + name + "'; values: " + ValueList());
            out = *found;
            return;
        }
        if (!value.is_number())
            detail::FailExpected(context, "a name or an integer of " + TypeName(), value);
        typename Names::Underlying raw{};
        FieldCodec<typename Names::Underlying>::Read(value, raw, context);
        const E e = static_cast<E>(raw);
        if (Names::HasNames() && Names::NameOf(e).empty())
            context.Fail(value.dump() + " is not a value of " + TypeName() + "; values: " + ValueList());
        out = e;
    }

private:
    static std::string TypeName() { return TypeRegistry::QualifiedNameOf(typeid(E)); }
    static std::string ValueList()
    {
        std::string out;
        for (const auto& entry : EnumNames<E>::All())
        {
            if (!out.empty())
                out += ", ";
            out += std::string(entry.Name) + " (" +
                   std::to_string(static_cast<typename EnumNames<E>::Underlying>(entry.Value)) + ")";
        }
        return out;
    }
};

template <class T, class A>
struct FieldCodec<std::vector<T, A>>
{
    static void Read(const nlohmann::json& value, std::vector<T, A>& out, LoadContext& context)
    {
        if (!value.is_array())
            detail::FailExpected(context, "an array", value);
        std::vector<T, A> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            auto guard = context.Enter(i);
            T item{};
            FieldCodec<T>::Read(value[i], item, context);
            items.push_back(std::move(item));
        }
        out = std::move(items);
    }
};

template <class K, class V, class C, class A>
struct FieldCodec<std::map<K, V, C, A>>
{
    static_assert(std::is_enum_v<K> || std::is_same_v<K, std::string>,
                  "map fields are keyed by an enum or by std::string");

    static void Read(const nlohmann::json& value, std::map<K, V, C, A>& out, LoadContext& context)
    {
        std::map<K, V, C, A> items;
        std::map<K, std::string, C> firstSeen; // the JSON path each key was first given at
        const auto remember = [&](const K& key) {
            if (auto it = firstSeen.find(key); it != firstSeen.end())
                context.Fail("duplicate key " + KeyText(key) + " (first given at " + it->second + ")");
            firstSeen.emplace(key, context.JsonPath());
        };
        if (value.is_object())
        {
            for (const auto& [text, item] : value.items())
            {
                auto guard = context.Enter(text);
                K key = ReadObjectKey(text, context);
                remember(key);
                V entry{};
                FieldCodec<V>::Read(item, entry, context);
                items.emplace(std::move(key), std::move(entry));
            }
        }
        else if (value.is_array())
        {
            for (std::size_t i = 0; i < value.size(); ++i)
            {
                auto guard = context.Enter(i);
                const nlohmann::json& pair = value[i];
                detail::CheckMapEntry(pair, context);
                K key{};
                {
                    auto keyGuard = context.Enter("Key");
                    FieldCodec<K>::Read(pair.at("Key"), key, context);
                    remember(key);
                }
                V entry{};
                {
                    auto valueGuard = context.Enter("Value");
                    FieldCodec<V>::Read(pair.at("Value"), entry, context);
                }
                items.emplace(std::move(key), std::move(entry));
            }
        }
        else
            detail::FailExpected(
                context, "an object of entries by key or a list of {\"Key\": ..., \"Value\": ...}", value);
        out = std::move(items);
    }

private:
    static K ReadObjectKey(const std::string& text, LoadContext& context)
    {
        if constexpr (std::is_enum_v<K>)
        {
            K key{};
            FieldCodec<K>::Read(detail::EnumKeyJson(text), key, context);
            return key;
        }
        else
        {
            (void)context;
            return text;
        }
    }
    static std::string KeyText(const K& key)
    {
        if constexpr (std::is_enum_v<K>)
        {
            const std::string_view name = EnumNames<K>::NameOf(key);
            if (!name.empty())
                return std::string(name);
            return std::to_string(static_cast<std::underlying_type_t<K>>(key));
        }
        else
            return "'" + key + "'";
    }
};

/// Plain value structs: registered with ENGINE_REGISTER_TYPE(T, void, .Field(...)) and read field by field.
/// Whether T is registered is only known at run time; an unregistered T fails at the value that uses it.
template <class T>
requires(std::is_class_v<T> && !std::derived_from<T, Object> && !std::derived_from<T, ConfigAsset> &&
         std::copyable<T>) struct FieldCodec<T>
{
    static void Read(const nlohmann::json& value, T& out, LoadContext& context)
    {
        const TypeInfo& info = detail::ValueTypeInfo(typeid(T), context);
        T read = out;
        detail::ReadValueFields(info, value, static_cast<void*>(&read), context);
        out = std::move(read);
    }
};

template <class T>
struct FieldCodec<Handle<T>>
{
    static_assert(std::is_same_v<T, SceneObject> || std::is_base_of_v<Behaviour, T>,
                  "reference fields are Handle<SceneObject> or Handle<a behaviour type>");

    static void Read(const nlohmann::json& value, Handle<T>& out, LoadContext& context)
    {
        const std::optional<std::string_view> path = detail::ReadReferencePath(value, context);
        if (!path)
        {
            out = nullptr;
            return;
        }
        if constexpr (std::is_same_v<T, SceneObject>)
        {
            Object* target = context.ResolveReference(*path, ReferenceQuery{});
            out = Handle<T>(static_cast<SceneObject*>(target));
        }
        else
        {
            const ReferenceQuery query{
                [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; }, &typeid(T)};
            Object* target = context.ResolveReference(*path, query);
            out = Handle<T>(target ? dynamic_cast<T*>(static_cast<Behaviour*>(target)) : nullptr);
        }
    }
};

template <class T>
requires std::derived_from<std::remove_const_t<T>, ConfigAsset>
struct FieldCodec<T*>
{
    static void Read(const nlohmann::json& value, T*& out, LoadContext& context)
    {
        ConfigAsset* asset = detail::ReadConfigReference(value, context);
        if (!asset)
        {
            out = nullptr;
            return;
        }
        auto* typed = dynamic_cast<std::remove_const_t<T>*>(asset);
        if (!typed)
            detail::FailConfigType(context, *asset, typeid(std::remove_const_t<T>));
        out = typed;
    }
};

} // namespace Engine
