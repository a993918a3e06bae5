// LinkColor: the colour of a link of the coil, which picks the link's materials (CoreConfig).
//
// Data names the values by their names ("Red"); they are registered in LinkColor.cpp.
#pragma once

namespace Twirlo {

enum class LinkColor
{
    Default = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    Yellow = 4,
    Purple = 5
};

} // namespace Twirlo
