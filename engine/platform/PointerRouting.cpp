// The delivery of raw pointer events: the UI event system takes every queued event (PointerInput.h), hits
// the element under the pointer and sends it the UI events; pointer surfaces receive their gestures that way.
#include "engine/platform/PointerInput.h"
#include "engine/ui/EventSystem.h"

namespace Engine {

void RoutePointerInput()
{
    EventSystem::ProcessPendingInput();
}

} // namespace Engine
