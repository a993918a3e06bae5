/*
 * Forwards to ProducerList<Producer>, which holds the producers; BuildAll empties the list first,
 * so no geometry carries over from an earlier build.
 */
#include "engine/render/Overlays.h"

#include "engine/render/ProducerList.h"

#include <utility>

namespace Engine {

int Overlays::Add(Producer producer)
{
    return ProducerList<Producer>::Add(std::move(producer));
}

void Overlays::Remove(int id)
{
    ProducerList<Producer>::Remove(id);
}

void Overlays::BuildAll(DrawList2D& list)
{
    list.Clear();
    ProducerList<Producer>::ProduceAll(list);
}

} // namespace Engine
