// The subscriber list behind channels and observable values.
//
// Handlers run in subscription order. The list is re-entrant: a handler may subscribe (the newcomer gets
// the next firing, not the current one), dispose itself or others (they get nothing more, even later in the
// current firing), or fire the same list again (nested firings run to completion inside the handler).
// The vector never reallocates while a firing runs, and a disposed handler is destroyed only once no firing
// is running, so the function being called is never moved or freed under its own feet.
//
// A handler that throws is logged (Log::Exception) and the firing goes on with the next handler; the list
// stays fully usable, since the firing count is kept by a scope that ends however the firing does.
#pragma once

#include "engine/core/Log.h"
#include "engine/reactive/Subscription.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace Engine::detail {

template <class T>
class HandlerList final : public SubscriptionSource
{
public:
    using Handler = std::function<void(const T&)>;

    /// `role` names the handlers in the log when one throws ("an event handler").
    explicit HandlerList(const char* role = "an event handler") noexcept : _role(role) {}

    std::uint64_t Add(Handler handler)
    {
        const std::uint64_t id = _nextId++;
        if (_firing > 0)
            _pending.push_back(Slot{id, std::move(handler)});
        else
            _slots.push_back(Slot{id, std::move(handler)});
        ++_live;
        return id;
    }

    void Unsubscribe(std::uint64_t id) noexcept override
    {
        if (Slot* s = Find(id))
        {
            s->Id = 0;
            --_live;
            if (_firing == 0)
                Compact();
            else
                _dirty = true;
        }
    }

    void Fire(const T& value)
    {
        if (_live == 0)
            return;
        RefPtr<HandlerList> keepAlive(this); // a handler may drop the last outside reference
        FiringScope firing(*this);
        const std::size_t n = _slots.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            if (_slots[i].Id == 0)
                continue;
            try
            {
                _slots[i].Fn(value);
            } catch (...)
            {
                Log::Exception(std::current_exception(), _role);
            }
        }
    }

    std::size_t Count() const noexcept { return _live; }

    /// Drops every handler (the owner is going away); subscriptions disposed later find nothing.
    void Clear() noexcept
    {
        for (auto& s : _slots)
            s.Id = 0;
        for (auto& s : _pending)
            s.Id = 0;
        _live = 0;
        if (_firing == 0)
            Compact();
        else
            _dirty = true;
    }

private:
    struct Slot
    {
        std::uint64_t Id;
        Handler Fn;
    };

    /// Counts one firing for as long as it runs; the outermost one tidies up when it ends.
    class FiringScope
    {
    public:
        explicit FiringScope(HandlerList& list) noexcept : _list(list) { ++_list._firing; }
        FiringScope(const FiringScope&) = delete;
        FiringScope& operator=(const FiringScope&) = delete;
        ~FiringScope()
        {
            if (--_list._firing == 0 && (_list._dirty || !_list._pending.empty()))
                _list.Compact();
        }

    private:
        HandlerList& _list;
    };

    Slot* Find(std::uint64_t id) noexcept
    {
        // Ids grow with every Add, so both vectors are sorted by id.
        auto byId = [](const Slot& s, std::uint64_t v) { return s.Id < v; };
        for (auto* v : {&_slots, &_pending})
        {
            auto it = std::lower_bound(v->begin(), v->end(), id, byId);
            // Dead slots have id 0 and break the order, so fall back to a scan when the search misses.
            if (it != v->end() && it->Id == id)
                return &*it;
        }
        for (auto* v : {&_slots, &_pending})
            for (auto& s : *v)
                if (s.Id == id)
                    return &s;
        return nullptr;
    }

    void Compact() noexcept
    {
        std::erase_if(_slots, [](const Slot& s) { return s.Id == 0; });
        for (auto& s : _pending)
            if (s.Id != 0)
                _slots.push_back(std::move(s));
        _pending.clear();
        _dirty = false;
    }

    std::vector<Slot> _slots;
    std::vector<Slot> _pending;
    std::uint64_t _nextId = 1;
    std::size_t _live = 0;
    const char* _role;
    std::uint32_t _firing = 0;
    bool _dirty = false;
};

} // namespace Engine::detail
