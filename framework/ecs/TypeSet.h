// TypeSet: a small set of classes (component or system types), kept sorted in a vector.
//
// Entities hold a handful of component classes and systems test them many times per frame, so a flat
// sorted vector beats a node-based set; rebuilding it reuses its storage. The order is that of the type
// names' addresses: each type has one name object in the (statically linked) program, so comparing
// addresses is exact and avoids comparing the name strings.
#pragma once

#include <algorithm>
#include <functional>
#include <typeindex>
#include <vector>

namespace Vantor::Core::ECS {

class TypeSet
{
public:
    using const_iterator = std::vector<std::type_index>::const_iterator;

    bool contains(std::type_index t) const
    {
        const auto it = std::lower_bound(_types.begin(), _types.end(), t, Before);
        return it != _types.end() && !Before(t, *it) && *it == t;
    }
    void insert(std::type_index t)
    {
        const auto it = std::lower_bound(_types.begin(), _types.end(), t, Before);
        if (it == _types.end() || *it != t)
            _types.insert(it, t);
    }
    void erase(std::type_index t)
    {
        const auto it = std::lower_bound(_types.begin(), _types.end(), t, Before);
        if (it != _types.end() && *it == t)
            _types.erase(it);
    }
    void clear() noexcept { _types.clear(); }
    /// Makes room for `count` classes, so rebuilding the set up to that size never allocates.
    void reserve(std::size_t count) { _types.reserve(count); }
    std::size_t size() const noexcept { return _types.size(); }
    bool empty() const noexcept { return _types.empty(); }
    const_iterator begin() const noexcept { return _types.begin(); }
    const_iterator end() const noexcept { return _types.end(); }
    bool operator==(const TypeSet&) const = default;

private:
    static bool Before(std::type_index a, std::type_index b) noexcept
    {
        return std::less<const char*>()(a.name(), b.name());
    }
    std::vector<std::type_index> _types;
};

} // namespace Vantor::Core::ECS
