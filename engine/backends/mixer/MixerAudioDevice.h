// The SDL2_mixer sound backend: voices are mixer channels playing sound files loaded once per file.
//
// Implements: Start (a free channel, allocating more when every one is busy), SetGain (channel volume),
// SetPaused (pause and resume of the channel), Stop (halt), IsActive (the channel still plays this voice).
// Files load through SDL2_mixer, so any format it reads plays; the game ships WAV. All calls come from
// the main thread; the mixer's own thread only mixes.
#pragma once

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <string>

namespace Engine {

/// Opens the system's default sound device; nullptr, with the reason in `error`, when there is none.
std::unique_ptr<AudioDevice> OpenMixerAudioDevice(std::string& error);

} // namespace Engine
