// EnumNames<E>: the names data files may use for the values of an enum.
//
// Field codecs accept an enum value as its integer, or as a name once names are registered; with names
// registered, integers that name no value are rejected. Register once, in a source file:
//
//   ENGINE_REGISTER_ENUM(Twirlo::LinkColor, {{"Red", 0}, {"Green", 1}, {"Blue", Twirlo::LinkColor::Blue}})
//
// Names must be string literals (they are kept as views).
#pragma once

#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

template <class E>
class EnumNames
{
    static_assert(std::is_enum_v<E>, "EnumNames takes an enum type");

public:
    using Underlying = std::underlying_type_t<E>;

    struct Entry
    {
        Entry(std::string_view name, E value) : Name(name), Value(value) {}
        Entry(std::string_view name, Underlying value) : Name(name), Value(static_cast<E>(value)) {}
        std::string_view Name;
        E Value;
    };

    /// Adds names for values of E (ENGINE_REGISTER_ENUM calls this at start-up).
    static void Register(std::initializer_list<Entry> entries)
    {
        auto& all = Storage();
        all.insert(all.end(), entries.begin(), entries.end());
    }
    /// Every registered name with its value, in registration order.
    static const std::vector<Entry>& All() { return Storage(); }
    static bool HasNames() { return !Storage().empty(); }
    /// The value with this name, or nullptr.
    static const E* Find(std::string_view name)
    {
        for (const Entry& e : Storage())
            if (e.Name == name)
                return &e.Value;
        return nullptr;
    }
    /// The first name of this value; empty when it has none.
    static std::string_view NameOf(E value)
    {
        for (const Entry& e : Storage())
            if (e.Value == value)
                return e.Name;
        return {};
    }

private:
    static std::vector<Entry>& Storage()
    {
        static std::vector<Entry> entries;
        return entries;
    }
};

} // namespace Engine

#define ENGINE_DETAIL_ENUM_CONCAT2(a, b) a##b
#define ENGINE_DETAIL_ENUM_CONCAT(a, b) ENGINE_DETAIL_ENUM_CONCAT2(a, b)

/// Registers names for the values of ENUM: a braced list of {"Name", value} pairs follows.
#define ENGINE_REGISTER_ENUM(ENUM, ...)                                                                      \
    namespace {                                                                                              \
    [[maybe_unused]] const bool ENGINE_DETAIL_ENUM_CONCAT(engineEnumRegistered_, __LINE__) =                 \
        (::Engine::EnumNames<ENUM>::Register(__VA_ARGS__), true);                                            \
    }
