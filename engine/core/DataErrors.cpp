/*
 * Keeps the stop flag and the first reported error in a slot of the current EngineContext, so a
 * fresh context starts with the flag off and no error.
 */
#include "engine/core/DataErrors.h"

#include "engine/core/EngineContext.h"

#include <optional>

namespace Engine::DataErrors {
namespace {

struct DataErrorState
{
    bool StopOnDataError = false;
    std::optional<AssetError> First;
};

} // namespace

bool Stop(const AssetError& error)
{
    auto& state = ContextState<DataErrorState>();
    if (!state.StopOnDataError)
        return false;
    if (!state.First)
        state.First = error;
    return true;
}

const AssetError* First() noexcept
{
    auto& state = ContextState<DataErrorState>();
    // Points into the context's slot, so it must not outlive that context.
    return state.First ? &*state.First : nullptr;
}

void SetStopOnDataError(bool stop) noexcept
{
    ContextState<DataErrorState>().StopOnDataError = stop;
}

} // namespace Engine::DataErrors
