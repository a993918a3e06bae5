// ProducerList<Producer>: the draw-list producers of one kind (screen overlays, world canvases), registered
// by id in the running application's engine context, called in the order they were added.
#pragma once

#include "engine/core/EngineContext.h"

#include <utility>
#include <vector>

namespace Engine {

template <class Producer>
class ProducerList
{
public:
    /// Adds `producer`; the id removes it again.
    static int Add(Producer producer)
    {
        State& s = ContextState<State>();
        const int id = ++s.LastId;
        s.Entries.push_back({id, std::move(producer)});
        return id;
    }
    static void Remove(int id)
    {
        std::erase_if(ContextState<State>().Entries, [id](const Entry& e) { return e.Id == id; });
    }
    /// Calls every producer with `args`, in the order they were added.
    template <class... Args>
    static void ProduceAll(Args&... args)
    {
        for (const Entry& e : ContextState<State>().Entries)
            e.Produce(args...);
    }

private:
    struct Entry
    {
        int Id;
        Producer Produce;
    };
    struct State // this kind's own slot of the engine context
    {
        std::vector<Entry> Entries;
        int LastId = 0;
    };
};

} // namespace Engine
