/*
 * Checks keys and values and sorts entries by kind, leaving storage to the virtual methods of the
 * implementation. Each keyed public call validates its key first, so Find, Put, PutText and Remove
 * get only valid keys from here. WriteText is a helper for stores that keep their entries in a
 * map.
 */
#include "engine/platform/KeyValueStore.h"

#include "engine/app/Application.h"

#include <cmath>

namespace Engine {

KeyValueStore& KeyValueStore::Current()
{
    if (!Application::HasCurrent())
        throw std::logic_error("KeyValueStore::Current: no Application exists, so there is no player store");
    return Application::Current().Store();
}

void KeyValueStore::CheckKey(std::string_view key)
{
    if (key.empty())
        throw std::invalid_argument("KeyValueStore: the key is empty");
    if (key.find('\0') != std::string_view::npos)
        throw std::invalid_argument("KeyValueStore: the key contains a NUL character");
}

bool KeyValueStore::HasKey(std::string_view key) const
{
    CheckKey(key);
    return Find(key) != nullptr;
}

std::optional<KeyValueKind> KeyValueStore::KindOf(std::string_view key) const
{
    CheckKey(key);
    const Value* v = Find(key);
    if (!v)
        return std::nullopt;
    return KindOfValue(*v);
}

std::int64_t KeyValueStore::GetInt(std::string_view key, std::int64_t defaultValue) const
{
    CheckKey(key);
    const Value* v = Find(key);
    // The pointer is null for an absent entry and for one of another kind, so both take the
    // default; a float 3.0 is not converted to 3.
    const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

double KeyValueStore::GetFloat(std::string_view key, double defaultValue) const
{
    CheckKey(key);
    const Value* v = Find(key);
    const auto* f = v ? std::get_if<double>(v) : nullptr;
    return f ? *f : defaultValue;
}

// Returns a copy, so the result stays valid when the entry is later changed or removed.
std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const
{
    CheckKey(key);
    const Value* v = Find(key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, std::int64_t value)
{
    CheckKey(key);
    // Naming the alternative fixes the entry's kind, which is read from the variant's index.
    Put(key, Value(std::in_place_type<std::int64_t>, value));
}

void KeyValueStore::SetFloat(std::string_view key, double value)
{
    CheckKey(key);
    // Checked before Put, so a refused value leaves the old entry in place.
    if (std::isnan(value))
        throw std::invalid_argument("KeyValueStore: the float for key \"" + std::string(key) +
                                    "\" is not a number");
    // -0.0 compares equal to 0.0, so it takes the literal's positive zero.
    Put(key, Value(std::in_place_type<double>, value == 0.0 ? 0.0 : value)); // one zero: files keep no -0.0
}

void KeyValueStore::SetString(std::string_view key, std::string_view value)
{
    CheckKey(key);
    PutText(key, value);
}

void KeyValueStore::DeleteKey(std::string_view key)
{
    CheckKey(key);
    Remove(key);
}

void KeyValueStore::DeleteAll()
{
    RemoveAll();
}

// `at` must be the result of looking up `key` in `entries`; end means a new entry. The returned
// iterator points to the written entry.
KeyValueStore::Entries::iterator KeyValueStore::WriteText(Entries& entries, Entries::iterator at,
                                                          Entries::node_type& spare, std::string_view key,
                                                          std::string_view text)
{
    // The spare node brings its key and value storage along, and inserting it leaves `spare`
    // empty. Its old value is still there until the text is assigned below.
    if (at == entries.end() && !spare.empty())
    {
        spare.key().assign(key);
        at = entries.insert(std::move(spare)).position;
    }
    if (at == entries.end())
        at = entries.emplace(std::string(key), Value(std::in_place_type<std::string>)).first;
    auto* held = std::get_if<std::string>(&at->second);
    // An entry or spare node of another kind turns into text here, which replaces its old value.
    if (!held)
        held = &at->second.emplace<std::string>();
    // A 10-byte text gets room for at least 64, so a later rewrite with 60 bytes needs no new
    // storage.
    if (held->capacity() < TextRoom)
        held->reserve(TextRoom);
    held->assign(text);
    return at;
}

} // namespace Engine
