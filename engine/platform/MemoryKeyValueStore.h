// MemoryKeyValueStore: entries in memory only; they end with the store. The fallback when no data directory
// can be used, and the store of applications without one.
#pragma once

#include "engine/platform/KeyValueStore.h"

#include <functional>
#include <map>

namespace Engine {

class MemoryKeyValueStore final : public KeyValueStore
{
public:
    MemoryKeyValueStore() = default;

    bool IsPersistent() const noexcept override { return false; }
    std::filesystem::path Location() const override { return {}; }

protected:
    const Value* Find(std::string_view key) const override;
    void Put(std::string_view key, Value value) override;
    void PutText(std::string_view key, std::string_view text) override;
    void Remove(std::string_view key) override;
    void RemoveAll() override { _entries.clear(); }
    void DoFlush() override {}

private:
    Entries _entries;
    // The entry removed last, kept with its storage: a record written and removed over and over (a round's
    // unpaid reward) comes back into it without allocating.
    Entries::node_type _removed;
};

} // namespace Engine
