// Fuzz target: a scenario script (apps/twirlo/ScenarioScript.h). A bad script ends in ScriptError.
#include "apps/twirlo/ScenarioScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        Twirlo::Scenarios::ParseScenarioScript(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Twirlo::Scenarios::ScriptError&)
    {
        // refused with the entry named: the contract
    }
    return 0;
}
