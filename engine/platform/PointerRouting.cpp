// The delivery of raw pointer events: a developer panel, when one was started, takes the events that fall on
// it (engine/debug/DebugPanel.h); the UI event system takes every queued event (PointerInput.h), hits
// the element under the pointer and sends it the UI events; pointer surfaces receive their gestures that way.
#include "engine/debug/DebugPanel.h"
#include "engine/platform/PointerInput.h"
#include "engine/ui/EventSystem.h"

namespace Engine {

void RoutePointerInput()
{
    DebugPanel::FilterPointerInput(); // a developer panel over the game takes its own events first
    EventSystem::ProcessPendingInput();
}

} // namespace Engine
