/*
 * Holds the current sound device in the engine context's state and switches it between a silent
 * null device and a mixer device, opened either during the call or in the background. The
 * functions below reach that state through State(), which first takes in a background opening that
 * has ended, so its outcome shows at the next call. Device is non-null between calls, and a failed
 * opening ends in the null device plus a warning.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/OpeningAudioDevice.h"
#include "engine/backends/null/NullAudioDevice.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine {

namespace {

// Opening, when set, points into the object Device owns, so it is cleared before Device is
// replaced. Backend stays Null until an opening succeeds.
struct AudioState
{
    std::unique_ptr<AudioDevice> Device = std::make_unique<NullAudioDevice>();
    AudioBackend Backend = AudioBackend::Null;
    OpeningAudioDevice* Opening = nullptr; // the Device while it opens in the background
    VoiceId LastVoice = 0;
};

void WarnSilent(const std::string& error)
{
    Log::Warning("No sound device (" + error + "): the game runs silent.");
}

/// Takes in a background opening that has ended: the device plays, or the null device takes over.
void TakeOpening(AudioState& s, OpeningAudioDevice::State state)
{
    if (state == OpeningAudioDevice::State::Opening)
        return;
    s.Opening = nullptr;
    if (state == OpeningAudioDevice::State::Open)
    {
        // The opening device stays in place as Device; only the reported backend changes.
        s.Backend = AudioBackend::Mixer;
        return;
    }
    // Copied out first, because replacing Device destroys the object that holds the error.
    const std::string error = static_cast<OpeningAudioDevice&>(*s.Device).Error();
    s.Device = std::make_unique<NullAudioDevice>();
    WarnSilent(error);
}

AudioState& State()
{
    AudioState& s = ContextState<AudioState>();
    if (s.Opening)
        TakeOpening(s, s.Opening->Settle());
    return s;
}

BackendRegistry::AudioDeviceOpener MixerOpener(std::string& error)
{
    const BackendRegistry::AudioDeviceOpener open = BackendRegistry::Installed().OpenAudioDevice;
    if (!open)
        error = BackendRegistry::Missing("sound", "engine_mixer", "Engine::Mixer::Install()");
    return open;
}

} // namespace

AudioDevice& Audio::Device()
{
    return *State().Device;
}

NullAudioDevice* Audio::Null()
{
    AudioState& s = State();
    // During an opening Backend is also Null, but Device is then no NullAudioDevice and the cast
    // would be wrong.
    return s.Backend == AudioBackend::Null && !s.Opening ? static_cast<NullAudioDevice*>(s.Device.get())
                                                         : nullptr;
}

AudioBackend Audio::Backend()
{
    return State().Backend;
}

AudioBackend Audio::UseBackend(AudioBackend backend)
{
    AudioState& s = State();
    // The old device closes first: a sound device is opened once per process at a time.
    s.Opening = nullptr;
    s.Device = std::make_unique<NullAudioDevice>();
    s.Backend = AudioBackend::Null;
    if (backend == AudioBackend::Mixer)
    {
        std::string error;
        std::unique_ptr<AudioDevice> device;
        // Either step may fill the error: the lookup when no opener is installed, or the opener
        // itself.
        if (const BackendRegistry::AudioDeviceOpener open = MixerOpener(error))
            device = open(error);
        if (device)
        {
            s.Device = std::move(device);
            s.Backend = AudioBackend::Mixer;
        }
        else
            WarnSilent(error);
    }
    return s.Backend;
}

void Audio::OpenBackendInBackground(AudioBackend backend)
{
    std::string error;
    const BackendRegistry::AudioDeviceOpener open =
        backend == AudioBackend::Mixer ? MixerOpener(error) : nullptr;
    if (!open)
    {
        // Without an opener nothing can run in the background; for Mixer, UseBackend repeats the
        // lookup and gives the warning.
        UseBackend(backend);
        return;
    }
    AudioState& s = State();
    s.Opening = nullptr;
    s.Device = std::make_unique<NullAudioDevice>(); // the old device closes first
    s.Backend = AudioBackend::Null;
    auto opening = std::make_unique<OpeningAudioDevice>(open);
    s.Opening = opening.get();
    s.Device = std::move(opening);
}

bool Audio::IsOpening()
{
    return State().Opening != nullptr;
}

AudioBackend Audio::WaitUntilOpened()
{
    AudioState& s = State();
    if (s.Opening)
        TakeOpening(s, s.Opening->WaitUntilOpened());
    return s.Backend;
}

VoiceId Audio::NewVoiceId() noexcept
{
    // Ids start at 1 and keep counting across device switches.
    return ++State().LastVoice;
}

} // namespace Engine
