// SoundsConfig: the music and sound effects of the game, by kind, with their volumes.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/ConfigAsset.h"

#include <map>

namespace Twirlo {

enum class MusicTypes
{
    DefaultMusic = 0
};

enum class SoundTypes
{
    UIButtonClick = 0,
    PlaceHolder1 = 1,
    PlaceHolder2 = 2,
    PlaceHolder3 = 3
};

} // namespace Twirlo

namespace Twirlo::Configs {

/// A clip to play and how loud.
struct AudioClipParameters
{
    const Engine::AudioClip* Clip = nullptr;
    float Volume = 1.0f; ///< 0 silent .. 1 as recorded
};

class SoundsConfig : public Engine::ConfigAsset
{
public:
    std::map<MusicTypes, AudioClipParameters> Music;
    std::map<SoundTypes, AudioClipParameters> Sounds;
};

} // namespace Twirlo::Configs
