// LinkColor: the colour of a link of the coil, which picks the link's materials (CoreConfig).
//
// Data names the values by their names ("Purple"); they are registered in LinkColor.cpp. There is no zero
// member: the starting links of a coil are Purple.
#pragma once

#include <cstdint>

namespace Twirlo {

enum class LinkColor : std::int32_t
{
    Purple = 1,
    Green = 2,
    Blue = 3,
    Yellow = 4
};

} // namespace Twirlo
