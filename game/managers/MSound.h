// MSound: music and sound effects by kind, obeying the player's sound setting.
//
//   {"type": "Twirlo::AppManagers::MSound",
//    "fields": {"_soundsConfig": {"asset": "configs/Sounds.json"},
//               "_musicSource": {"ref": "musicSource"}, "_soundSource": {"ref": "soundSource"}}}
//
// Two audio sources: the music source plays one looping clip, the sound source any number of overlapping
// one-shots. SoundEnabled mutes both sources while false and keeps sounds from starting; MusicEnabled keeps
// music from starting. Both follow MData::SoundEnabled, the player's one sound setting, once the manager
// has started. Every click of a button of a UI entity plays the UIButtonClick sound.
//
// Start-up without the config or either source logs "[SoundManager]: SoundConfig is not stated",
// "[SoundManager]: MusicSource is not stated", "[SoundManager]: SoundSource is not stated" for each one
// missing, then "[SoundManager]: Couldn't initialize due to errors", and gives up registration.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/configs/SoundsConfig.h"

namespace Twirlo::AppManagers {

class MSound final : public Vantor::Core::ManagersCore::Manager<MSound>
{
public:
    /// Sounds may play; false mutes both sources.
    Engine::ObservableValue<bool> SoundEnabled{false};
    /// Music may start.
    Engine::ObservableValue<bool> MusicEnabled{false};

    /// Plays the config's sound of `type` once; a type without an entry is logged as missing.
    void PlaySound(SoundTypes type) { PlaySoundImplementation(type); }
    /// Plays `clip` once at `volume` (a scale of the sound source's volume).
    void PlaySound(const Engine::AudioClip& clip, float volume) { PlaySoundImplementation(clip, volume); }
    /// Loads the config's music of `type` into the music source, looping, and plays it from its start.
    void PlayMusic(MusicTypes type) { PlayMusicImplementation(type); }
    /// Holds the music where it is.
    void PauseMusic();
    /// Lets held music go on from where it was held.
    void ResumeMusic();

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    void PlaySoundImplementation(SoundTypes type);
    void PlaySoundImplementation(const Engine::AudioClip& clip, float volume);
    void PlayMusicImplementation(MusicTypes type);
    void PlaySound(const Configs::AudioClipParameters& parameters);
    void PlayMusic(const Configs::AudioClipParameters& parameters);
    /// Both sources muted exactly when `muted`.
    void SetMuted(bool muted);

    const Configs::SoundsConfig* _soundsConfig = nullptr;
    Engine::Handle<Engine::AudioSource> _musicSource;
    Engine::Handle<Engine::AudioSource> _soundSource;
};

} // namespace Twirlo::AppManagers
