// Fuzz target: the collector's reading of an upload's body (apps/twirlo-collector/Batch.h). A body that is
// not a batch is refused with the problem named; one that is gives events with an id and a name.
#include "apps/twirlo-collector/Batch.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto events = Twirlo::Collector::ParseBatch(body, problem);
    if (!events && problem.empty())
        __builtin_trap(); // a refusal always says why
    if (events)
        for (const auto& event : *events)
            if (event.Id.empty() || event.Name.empty() || !event.Params.is_array())
                __builtin_trap(); // what the store keeps is whole
    return 0;
}
