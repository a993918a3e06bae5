/*
 * Keeps the focus channel in the engine context's state, so a report fires the same channel that
 * subscribers get.
 */
#include "engine/platform/AppFocus.h"

#include "engine/core/EngineContext.h"

namespace Engine {
namespace {

struct FocusState
{
    EventChannel<bool> Changed;
};

const EventChannel<bool>& Channel()
{
    return ContextState<FocusState>().Changed;
}

} // namespace

const EventChannel<bool>& AppFocus::Changed()
{
    return Channel();
}

void AppFocus::Report(bool focused)
{
    Channel().Fire(focused);
}

} // namespace Engine
