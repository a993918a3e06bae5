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

void MemoryKeyValueStore::Remove(std::string_view key)
{
    const auto it = _entries.find(key);
    if (it != _entries.end())
        _entries.erase(it);
}

} // namespace Engine
