/*
 * Registers the SDL2_mixer opener as the audio device factory; no device is opened here.
 */
#include "engine/backends/mixer/MixerBackend.h"

#include "engine/backends/mixer/MixerAudioDevice.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Mixer {

void Install()
{
    BackendRegistry::Installed().OpenAudioDevice = &OpenMixerAudioDevice;
}

} // namespace Engine::Mixer
