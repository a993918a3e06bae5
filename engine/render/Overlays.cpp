#include "engine/render/Overlays.h"

#include "engine/core/EngineContext.h"

#include <utility>
#include <vector>

namespace Engine {
namespace {

struct Entry
{
    int Id;
    Overlays::Producer Produce;
};

std::vector<Entry>& Producers()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<Entry> Value;
    };
    return ContextState<Slot>().Value;
}

} // namespace

int Overlays::Add(Producer producer)
{
    struct Slot // the last id handed out in this context
    {
        int Value = 0;
    };
    const int id = ++ContextState<Slot>().Value;
    Producers().push_back({id, std::move(producer)});
    return id;
}

void Overlays::Remove(int id)
{
    std::erase_if(Producers(), [id](const Entry& e) { return e.Id == id; });
}

void Overlays::BuildAll(DrawList2D& list)
{
    list.Clear();
    for (const Entry& e : Producers())
        e.Produce(list);
}

} // namespace Engine
