// twirlo-sound.so: the sound device (SDL2_mixer and the libraries it plays formats with), loaded by the game
// on the thread that opens the device (BackendModules.h), so neither a headless run nor a window's first
// frame waits for them.
#include "engine/backends/mixer/MixerAudioDevice.h"
#include "engine/platform/BackendRegistry.h"

/// The opener of the sound device.
extern "C" Engine::BackendRegistry::AudioDeviceOpener TwirloSoundDeviceOpener()
{
    return &Engine::OpenMixerAudioDevice;
}
