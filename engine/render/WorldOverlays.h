// WorldOverlays: the producers of flat UI panels that live in the world (world-space canvases). The
// renderer builds one WorldDrawList from all of them every frame it draws, for the camera it draws from,
// and draws it after the opaque meshes. Nothing else builds it: a headless run never lays these panels out.
#pragma once

#include "engine/render/WorldDrawList.h"

#include <functional>

namespace Engine {

class WorldOverlays
{
public:
    using Producer = std::function<void(WorldDrawList&, const WorldView&)>;

    /// Adds a producer; returns its id for Remove.
    static int Add(Producer producer);
    static void Remove(int id);
    /// Clears `list`, lets every producer add its batches for `view`, in order, then sorts the batches
    /// farthest first (equal depths keep their order).
    static void BuildAll(WorldDrawList& list, const WorldView& view);
};

} // namespace Engine
