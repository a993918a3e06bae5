/*
 * Gives the four link colours the text names that EnumNames looks up, in both data and log
 * messages.
 */
#include "game/gameplay/components/LinkColor.h"

#include "engine/core/EnumNames.h"

ENGINE_REGISTER_ENUM(Twirlo::LinkColor, {{"Purple", Twirlo::LinkColor::Purple},
                                         {"Green", Twirlo::LinkColor::Green},
                                         {"Blue", Twirlo::LinkColor::Blue},
                                         {"Yellow", Twirlo::LinkColor::Yellow}})
