#include "engine/render/FrameOverlays.h"

#include "engine/render/ProducerList.h"

#include <utility>

namespace Engine {
namespace {

/// A hook's two calls as one callable, so the hooks share a ProducerList of their own.
struct HookCall
{
    FrameOverlays::Hook Hook;

    void operator()(const FrameOverlayView* view) const
    {
        if (view)
        {
            if (Hook.Draw)
                Hook.Draw(*view);
        }
        else if (Hook.ReleaseGraphics)
            Hook.ReleaseGraphics();
    }
};

} // namespace

int FrameOverlays::Add(Hook hook)
{
    return ProducerList<HookCall>::Add(HookCall{std::move(hook)});
}

void FrameOverlays::Remove(int id)
{
    ProducerList<HookCall>::Remove(id);
}

void FrameOverlays::DrawAll(const FrameOverlayView& view)
{
    const FrameOverlayView* drawn = &view;
    ProducerList<HookCall>::ProduceAll(drawn);
}

void FrameOverlays::ReleaseAllGraphics()
{
    const FrameOverlayView* none = nullptr;
    ProducerList<HookCall>::ProduceAll(none);
}

} // namespace Engine
