// OpeningAudioDevice: a sound device that opens on a thread of its own, so that opening the system's
// device (a tenth of a second and more) never holds up the frames.
//
// Until the opening has ended, voices wait: a one-shot started meanwhile is dropped (Start returns 0, as
// for a sound that cannot be played: heard late it would no longer match what made it), a looping voice
// is kept with its gain and pause and starts on the device when it opens, under the id it was given.
// Once open, every call goes to the device. Settle() (called by Audio on the main thread) takes the
// outcome in without waiting; WaitUntilOpened() waits for it.
#pragma once

#include "engine/audio/AudioDevice.h"

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>

namespace Engine {

class OpeningAudioDevice final : public AudioDevice
{
public:
    /// Opens the device with `open` on a new thread.
    using Opener = std::unique_ptr<AudioDevice> (*)(std::string& error);
    explicit OpeningAudioDevice(Opener open);
    /// Waits for the opening to end, then closes the device.
    ~OpeningAudioDevice() override;
    OpeningAudioDevice(const OpeningAudioDevice&) = delete;
    OpeningAudioDevice& operator=(const OpeningAudioDevice&) = delete;

    enum class State
    {
        Opening,
        Open,
        Failed, ///< Error() says why; every voice is dropped
    };
    /// Takes in the opening's outcome once it has ended; never waits.
    State Settle();
    /// Waits for the opening to end and takes its outcome in.
    State WaitUntilOpened();
    const std::string& Error() const noexcept { return _error; }

    /// The device's name once open, "opening" before.
    const char* Name() const override;
    VoiceId Start(const VoiceStart& start) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Stop(VoiceId voice) override;
    bool IsActive(VoiceId voice) const override;

private:
    struct WaitingVoice
    {
        VoiceStart Start;
        bool Paused = false;
    };

    void TakeOutcome();
    /// The device's id of `voice`: itself, or the voice that a waiting loop became.
    VoiceId DeviceVoice(VoiceId voice) const;

    std::thread _thread;
    std::atomic<bool> _ended{false};
    std::unique_ptr<AudioDevice> _device; // written by the thread until _ended
    std::string _error;                   // written by the thread until _ended
    State _state = State::Opening;
    std::unordered_map<VoiceId, WaitingVoice> _waiting;
    std::unordered_map<VoiceId, VoiceId> _carried; // a waiting loop's id -> its voice on the device
};

} // namespace Engine
