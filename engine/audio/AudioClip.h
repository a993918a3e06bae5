// AudioClip: a sound the game can play, a config asset naming its sound file.
//
//   {"type": "Engine::AudioClip", "fields": {"File": "audio/Click.ogg"}}
//
// File is the sound file's path under the assets root. Clips are shared like every config asset: each path
// is loaded once per database.
#pragma once

#include "engine/core/ConfigAsset.h"

#include <string>

namespace Engine {

class AssetDatabase;

class AudioClip : public ConfigAsset
{
public:
    /// The sound file, relative to the assets root; empty for a clip without sound.
    std::string File;

    /// Why the clip cannot be played from `assets`: an empty, malformed or missing File. Empty when the
    /// file is there.
    std::string FileProblem(AssetDatabase& assets) const;
};

} // namespace Engine
