#include "engine/platform/MemoryKeyValueStore.h"

namespace Engine {

const KeyValueStore::Value* MemoryKeyValueStore::Find(std::string_view key) const
{
    const auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void MemoryKeyValueStore::Put(std::string_view key, Value value)
{
    const auto it = _entries.find(key);
    if (it != _entries.end())
        it->second = std::move(value);
    else
        _entries.emplace(std::string(key), std::move(value));
}

void MemoryKeyValueStore::PutText(std::string_view key, std::string_view text)
{
    auto it = _entries.find(key);
    if (it == _entries.end() && !_removed.empty())
    {
        _removed.key().assign(key);
        it = _entries.insert(std::move(_removed)).position;
    }
    if (it == _entries.end())
        it = _entries.emplace(std::string(key), Value(std::in_place_type<std::string>)).first;
    auto* held = std::get_if<std::string>(&it->second);
    if (!held)
        held = &it->second.emplace<std::string>();
    if (held->capacity() < TextRoom) // a record rewritten with a few more digits stays where it is
        held->reserve(TextRoom);
    held->assign(text);
}

void MemoryKeyValueStore::Remove(std::string_view key)
{
    const auto it = _entries.find(key);
    if (it != _entries.end())
        _removed = _entries.extract(it);
}

} // namespace Engine
