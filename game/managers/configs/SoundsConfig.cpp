/*
 * Registers the sound tables together with what they are built from: the enums that key the two
 * maps and the clip-and-volume pair they hold.
 */
#include "game/managers/configs/SoundsConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::Configs::AudioClipParameters;
using Twirlo::Configs::SoundsConfig;

// Each text is paired with its enumerator by hand, so a new kind of music or sound needs an entry
// here too.
ENGINE_REGISTER_ENUM(Twirlo::MusicTypes, {{"DefaultMusic", Twirlo::MusicTypes::DefaultMusic}})
ENGINE_REGISTER_ENUM(Twirlo::SoundTypes, {{"UIButtonClick", Twirlo::SoundTypes::UIButtonClick},
                                          {"PlaceHolder1", Twirlo::SoundTypes::PlaceHolder1},
                                          {"PlaceHolder2", Twirlo::SoundTypes::PlaceHolder2},
                                          {"PlaceHolder3", Twirlo::SoundTypes::PlaceHolder3}})

ENGINE_REGISTER_TYPE(Twirlo::Configs::AudioClipParameters, void, ENGINE_FIELD(Clip) ENGINE_FIELD(Volume))

ENGINE_REGISTER_TYPE(Twirlo::Configs::SoundsConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(Music) ENGINE_FIELD(Sounds))
