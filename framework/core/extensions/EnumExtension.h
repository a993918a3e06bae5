// Enumeration helpers: the number of names and uniformly random values.
//
// C++ enums carry no list of their values, so these work on enums whose names are registered with
// ENGINE_REGISTER_ENUM (the same registration that lets data files name the values).
#pragma once

#include "engine/core/EnumNames.h"
#include "framework/core/extensions/IEnumerableExtension.h"

#include <algorithm>
#include <vector>

namespace Vantor::Core::Extensions {

struct EnumExtension
{
    /// The number of names registered for T.
    template <class T>
    static int EntriesCount()
    {
        return static_cast<int>(Engine::EnumNames<T>::All().size());
    }

    /// A uniformly chosen value of T.
    template <class T>
    static T RandomFrom()
    {
        return IEnumerableExtension::GetRandomElement(Values<T>());
    }

    /// A uniformly chosen value of T other than `excludeValue`; logs and throws when no other value exists.
    template <class T>
    static T RandomFromWithExclude(T excludeValue)
    {
        std::vector<T> values = Values<T>();
        std::erase(values, excludeValue);
        return IEnumerableExtension::GetRandomElement(values);
    }

    /// Every distinct value of T in ascending numeric order.
    template <class T>
    static std::vector<T> Values()
    {
        std::vector<T> values;
        for (const auto& entry : Engine::EnumNames<T>::All())
            values.push_back(entry.Value);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    }
};

} // namespace Vantor::Core::Extensions
