// NumberText: a float as the shortest decimal text that reads back as the same float, for messages.
#pragma once

#include <string>

namespace Engine {

/// "0.1", "2", "1e+30": the fewest digits that round-trip. The web build's libc++ has no floating-point
/// std::to_chars; there the digits are found by widening printf precision, with the same result.
std::string ShortestText(float value);

} // namespace Engine
