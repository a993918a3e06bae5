/*
 * Keeps the entries in a map and recycles the storage of the last removed one through _removed.
 */
#include "engine/platform/MemoryKeyValueStore.h"

namespace Engine {

const KeyValueStore::Value* MemoryKeyValueStore::Find(std::string_view key) const
{
    const auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void MemoryKeyValueStore::Put(std::string_view key, Value value)
{
    // Searching first lets an existing entry take the new value without building a key string.
    const auto it = _entries.find(key);
    if (it != _entries.end())
        it->second = std::move(value);
    else
        _entries.emplace(std::string(key), std::move(value));
}

void MemoryKeyValueStore::PutText(std::string_view key, std::string_view text)
{
    WriteText(_entries, _entries.find(key), _removed, key, text);
}

void MemoryKeyValueStore::Remove(std::string_view key)
{
    const auto it = _entries.find(key);
    // extract unlinks the node without freeing it; the node held in _removed before is released by
    // this assignment.
    if (it != _entries.end())
        _removed = _entries.extract(it);
}

} // namespace Engine
