#include "game/gameplay/components/LinkColor.h"

#include "engine/core/EnumNames.h"

ENGINE_REGISTER_ENUM(Twirlo::LinkColor, {{"Default", Twirlo::LinkColor::Default},
                                         {"Red", Twirlo::LinkColor::Red},
                                         {"Green", Twirlo::LinkColor::Green},
                                         {"Blue", Twirlo::LinkColor::Blue},
                                         {"Yellow", Twirlo::LinkColor::Yellow},
                                         {"Purple", Twirlo::LinkColor::Purple}})
