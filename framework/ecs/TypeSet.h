// TypeSet: a small set of classes (component or system types), kept sorted in a vector.
//
// Entities hold a handful of component classes and systems test them many times per frame, so a flat
// sorted vector beats a node-based set; rebuilding it reuses its storage.
#pragma once

#include <algorithm>
#include <typeindex>
#include <vector>

namespace Vantor::Core::ECS {

class TypeSet
{
public:
    using const_iterator = std::vector<std::type_index>::const_iterator;

    bool contains(std::type_index t) const { return std::binary_search(_types.begin(), _types.end(), t); }
    void insert(std::type_index t)
    {
        const auto it = std::lower_bound(_types.begin(), _types.end(), t);
        if (it == _types.end() || *it != t)
            _types.insert(it, t);
    }
    void erase(std::type_index t)
    {
        const auto it = std::lower_bound(_types.begin(), _types.end(), t);
        if (it != _types.end() && *it == t)
            _types.erase(it);
    }
    void clear() noexcept { _types.clear(); }
    std::size_t size() const noexcept { return _types.size(); }
    bool empty() const noexcept { return _types.empty(); }
    const_iterator begin() const noexcept { return _types.begin(); }
    const_iterator end() const noexcept { return _types.end(); }
    bool operator==(const TypeSet&) const = default;

private:
    std::vector<std::type_index> _types;
};

} // namespace Vantor::Core::ECS
