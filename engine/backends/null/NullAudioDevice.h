// NullAudioDevice: the headless sound backend. It plays nothing and keeps what would be heard.
//
// A voice lasts as long as its WAV file does (engine/audio/WavFile.h), on the real clock
// (Time::RealTimeSinceStartup(), virtual in tests), not counting the time it spends paused; looping voices
// last until stopped. Files that cannot be read are reported once, as errors, and play no voice.
//
// Tests read the record: Voice() for the state of one voice, ActiveVoices() for what sounds now, Started()
// for the latest voices started (bounded; StartCount() counts them all).
#pragma once

#include "engine/audio/AudioDevice.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Engine {

class NullAudioDevice final : public AudioDevice
{
public:
    /// The state of one voice as a listener would hear it.
    struct VoiceState
    {
        VoiceId Id = 0;
        std::string Clip;
        float Gain = 0.0f;
        bool Loop = false;
        bool Paused = false;
        bool Active = false;   ///< not yet ended or stopped
        double Position = 0.0; ///< seconds into the sound (grows past its length when looping)
        double Length = 0.0;   ///< seconds the sound lasts
    };

    /// How many started voices Started() keeps.
    static constexpr std::size_t StartRecordCapacity = 256;

    const char* Name() const override { return "null"; }
    VoiceId Start(const VoiceStart& start) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Stop(VoiceId voice) override;
    bool IsActive(VoiceId voice) const override;

    /// The voice as it is now; nullopt for ids it never started or whose record has been pruned.
    std::optional<VoiceState> Voice(VoiceId voice) const;
    /// Every active voice, oldest first.
    std::vector<VoiceState> ActiveVoices() const;
    /// The latest voices started, oldest first, as they were when started.
    const std::deque<VoiceState>& Started() const noexcept { return _started; }
    /// Voices started since the device was made.
    std::size_t StartCount() const noexcept { return _startCount; }

private:
    struct Entry
    {
        VoiceState State;
        double StartedAt = 0.0; ///< real time of the start
        double PausedAt = 0.0;  ///< real time the current pause began
        double PausedFor = 0.0; ///< real seconds spent paused before the current pause
        bool Stopped = false;
    };

    /// The file's length in seconds, read once per file; nullopt (reported once) when it is unreadable.
    std::optional<double> LengthOf(const VoiceStart& start);
    VoiceState StateOf(const Entry& entry) const;
    Entry* Find(VoiceId voice);
    const Entry* Find(VoiceId voice) const;
    /// Drops the entries of voices that have ended, so the live list stays as short as what sounds.
    void Prune();

    std::map<VoiceId, Entry> _voices;
    std::map<std::filesystem::path, double> _lengths;
    std::set<std::filesystem::path> _unreadable;
    std::deque<VoiceState> _started;
    std::size_t _startCount = 0;
};

} // namespace Engine
