#include "engine/backends/mixer/MixerBackend.h"

#include "engine/backends/mixer/MixerAudioDevice.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Mixer {

void Install()
{
    BackendRegistry::InstallAudioDevice(&OpenMixerAudioDevice);
}

} // namespace Engine::Mixer
