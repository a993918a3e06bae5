/*
 * Formats a float with the fewest digits that read back as the same value, using std::to_chars or,
 * under Emscripten, a search over printf precisions.
 */
#include "engine/core/NumberText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace Engine {

#ifdef __EMSCRIPTEN__
std::string ShortestText(float value)
{
    char buffer[32];
    for (int precision = 1; precision <= 9; ++precision) // 9 significant digits always round-trip a float
    {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        // NaN equals nothing, so it runs through all nine passes and keeps the last text.
        if (std::strtof(buffer, nullptr) == value)
            break;
    }
    return buffer;
}
#else
std::string ShortestText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminator, so the length comes from result.ptr.
    return std::string(buffer, result.ptr);
}
#endif

} // namespace Engine
