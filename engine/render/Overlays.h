// Overlays: the producers of screen-space geometry drawn over the world every frame (the UI canvases,
// debug overlays). The renderer builds one DrawList2D from all of them, in the order they were added, and
// draws it after the world; headless runs may build it too (tests read what would be drawn).
#pragma once

#include "engine/render/DrawList2D.h"

#include <functional>

namespace Engine {

class Overlays
{
public:
    using Producer = std::function<void(DrawList2D&)>;

    /// Adds a producer; returns its id for Remove.
    static int Add(Producer producer);
    static void Remove(int id);
    /// Clears `list` and lets every producer add to it, in order.
    static void BuildAll(DrawList2D& list);
};

} // namespace Engine
