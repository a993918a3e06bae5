#include "engine/audio/AudioDevice.h"
#include "engine/backends/null/NullAudioDevice.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine {

namespace {

struct AudioState
{
    std::unique_ptr<AudioDevice> Device = std::make_unique<NullAudioDevice>();
    AudioBackend Backend = AudioBackend::Null;
    VoiceId LastVoice = 0;
};

AudioState& State()
{
    return ContextState<AudioState>();
}

} // namespace

AudioDevice& Audio::Device()
{
    return *State().Device;
}

NullAudioDevice* Audio::Null()
{
    AudioState& s = State();
    return s.Backend == AudioBackend::Null ? static_cast<NullAudioDevice*>(s.Device.get()) : nullptr;
}

AudioBackend Audio::Backend()
{
    return State().Backend;
}

AudioBackend Audio::UseBackend(AudioBackend backend)
{
    AudioState& s = State();
    // The old device closes first: a sound device is opened once per process at a time.
    s.Device = std::make_unique<NullAudioDevice>();
    s.Backend = AudioBackend::Null;
    if (backend == AudioBackend::Mixer)
    {
        std::string error;
        std::unique_ptr<AudioDevice> device;
        if (const BackendRegistry::AudioDeviceOpener open = BackendRegistry::Installed().OpenAudioDevice)
            device = open(error);
        else
            error = BackendRegistry::Missing("sound", "engine_mixer", "Engine::Mixer::Install()");
        if (device)
        {
            s.Device = std::move(device);
            s.Backend = AudioBackend::Mixer;
        }
        else
            Log::Warning("No sound device (" + error + "): the game runs silent.");
    }
    return s.Backend;
}

VoiceId Audio::NewVoiceId() noexcept
{
    return ++State().LastVoice;
}

} // namespace Engine
