// Sequence helpers: walking with an action, a uniformly random element, and subset tests.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <stdexcept>

namespace Vantor::Core::Extensions {

struct IEnumerableExtension
{
    /// Calls `action` on every element of `source`, in order.
    template <std::ranges::input_range R, class F>
    static void ForEach(R&& source, F&& action)
    {
        for (auto&& element : source)
            action(element);
    }

    /// A uniformly chosen element; one draw of the random generator. Logs and throws std::out_of_range on
    /// an empty sequence.
    template <std::ranges::forward_range R>
    static std::ranges::range_value_t<R> GetRandomElement(const R& source)
    {
        const int n = Count(source);
        if (n == 0)
        {
            Engine::Log::Error("Couldn't get random element. Source IEnumerable is empty.");
            throw std::out_of_range("Couldn't get random element. Source IEnumerable is empty.");
        }
        const int k = Engine::Random::Range(0, n);
        int position = 0;
        for (const auto& element : source)
            if (position++ == k)
                return element;
        // Only reachable if the sequence shrank between counting and walking.
        Engine::Log::Error("Couldn't get random element. Reason = unknown.");
        throw std::out_of_range("Couldn't get random element. Reason = unknown.");
    }

    /// True when every element of `target` is in `source` (true for an empty target).
    template <std::ranges::input_range S, std::ranges::input_range T>
    static bool ContainsAllItems(const S& source, const T& target)
    {
        for (const auto& element : target)
            if (!Contains(source, element))
                return false;
        return true;
    }

    /// True when at least one element of `target` is in `source` (false for an empty target).
    template <std::ranges::input_range S, std::ranges::input_range T>
    static bool ContainsAnyItems(const S& source, const T& target)
    {
        for (const auto& element : target)
            if (Contains(source, element))
                return true;
        return false;
    }

private:
    // The iterator forms of the algorithms: the libc++ of the web build has few of the range ones.
    template <std::ranges::forward_range R>
    static int Count(const R& source)
    {
        if constexpr (std::ranges::sized_range<const R>)
            return static_cast<int>(std::ranges::size(source));
        else
            return static_cast<int>(std::distance(std::ranges::begin(source), std::ranges::end(source)));
    }

    template <class S, class E>
    static bool Contains(const S& source, const E& element)
    {
        if constexpr (requires { source.contains(element); })
            return source.contains(element); // sets and maps: a look-up, not a walk
        else
            return std::find(std::ranges::begin(source), std::ranges::end(source), element) !=
                   std::ranges::end(source);
    }
};

} // namespace Vantor::Core::Extensions
