// AudioSource: a behaviour that plays audio clips through the current audio device (AudioDevice.h).
//
//   {"type": "Engine::AudioSource",
//    "fields": {"Clip": {"asset": "audio/Click.json"}, "Volume": 0.8, "Mute": false, "Loop": false,
//               "PlayOnEnable": false}}
//
// A source has one main clip (Play, Pause, Resume, Stop, IsPlaying) and any number of one-shots
// (PlayOneShot) that overlap each other and the main clip. Rules, for every voice of the source:
//   - each sounds at Volume × its scale (1 for the main clip), clamped to 0..1;
//   - Mute silences without stopping: voices go on and are heard again, where they have got to, on unmute;
//   - Volume and Mute changes apply at once to the voices already playing;
//   - Pause holds every voice of the source where it is; Resume lets the held ones go on;
//   - Stop ends every voice of the source, as does disabling it;
//   - Loop applies to the next Play of the main clip; one-shots never loop.
// Playing needs a source that is enabled on an active object; otherwise the request is dropped with a
// warning. A clip whose file cannot be played is reported by the device, once per file.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

#include <vector>

namespace Engine {

class AudioSource : public Behaviour
{
public:
    const AudioClip* Clip() const noexcept { return _clip; }
    /// Changes the main clip; the one playing stops.
    void SetClip(const AudioClip* clip);
    float Volume() const noexcept { return _volume; }
    /// Clamped to 0..1 (NaN is 0), as is a volume read from data.
    void SetVolume(float volume);
    bool Mute() const noexcept { return _mute; }
    void SetMute(bool mute);
    bool Loop() const noexcept { return _loop; }
    void SetLoop(bool loop) noexcept { _loop = loop; }
    bool PlayOnEnable() const noexcept { return _playOnEnable; }
    void SetPlayOnEnable(bool play) noexcept { _playOnEnable = play; }

    /// Plays the main clip from its start, replacing the main clip's earlier playing.
    void Play();
    /// Holds every voice of the source where it is.
    void Pause();
    /// Lets the held voices go on from where they were held.
    void Resume();
    /// Ends every voice of the source.
    void Stop();
    /// The main clip is sounding: started, not paused, not yet ended or stopped (muted still counts).
    bool IsPlaying() const;
    /// Plays `clip` once at Volume × `volumeScale` (negative scales are 0), overlapping whatever plays.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    /// One-shots of this source that are still sounding or held.
    std::size_t ActiveOneShots() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    struct OneShot
    {
        VoiceId Voice = 0;
        float Scale = 1.0f;
    };

    /// Starts `clip` on the current device; 0 when nothing plays.
    VoiceId StartVoice(const AudioClip& clip, float scale, bool loop) const;
    float GainFor(float scale) const;
    void ApplyGains() const;
    /// Forgets the one-shots that have ended.
    void PruneOneShots();

    const AudioClip* _clip = nullptr;
    float _volume = 1.0f;
    bool _mute = false;
    bool _loop = false;
    bool _playOnEnable = false;
    VoiceId _main = 0;
    bool _mainPaused = false;
    std::vector<OneShot> _oneShots;
};

} // namespace Engine
