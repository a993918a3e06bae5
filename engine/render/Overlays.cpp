#include "engine/render/Overlays.h"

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
    static std::vector<Entry> producers;
    return producers;
}

} // namespace

int Overlays::Add(Producer producer)
{
    static int nextId = 0;
    Producers().push_back({++nextId, std::move(producer)});
    return nextId;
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
