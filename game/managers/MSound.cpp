/*
 * Maps sound and music kinds to clips through the config and plays them on two audio sources. A
 * request goes from the kind to its config entry, then to the clip check, and the enabled flags
 * are consulted last, right before a source starts. The player's setting in MData drives
 * SoundEnabled and MusicEnabled, and SoundEnabled in turn drives the mute of both sources. The
 * sources are looked up through their handles at each use, and one that is gone is skipped.
 */
#include "game/managers/MSound.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIManager.h"
#include "game/managers/MData.h"

#include <string>

namespace Twirlo::AppManagers {

using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::UI::Manager::UIManager;

namespace {

constexpr const char* Tag = "[SoundManager]: ";

template <class E>
std::string NameOf(E value)
{
    const std::string_view name = Engine::EnumNames<E>::NameOf(value);
    // A value without a registered name is shown as its number, so the log line still identifies
    // it: an unnamed 7 becomes "7".
    return name.empty() ? std::to_string(static_cast<int>(value)) : std::string(name);
}

void Error(const std::string& message)
{
    Engine::Log::Error(Tag + message);
}

} // namespace

Engine::AsyncTask<> MSound::ManagerInitialization()
{
    bool failed = false;
    // Collects the failures instead of stopping at the first, so one start-up reports each missing
    // reference.
    const auto require = [&failed](bool present, const char* message) {
        if (present)
            return;
        Error(message);
        failed = true;
    };
    require(_soundsConfig != nullptr, "SoundConfig is not stated");
    require(static_cast<bool>(_musicSource), "MusicSource is not stated");
    require(static_cast<bool>(_soundSource), "SoundSource is not stated");
    if (failed)
    {
        Error("Couldn't initialize due to errors");
        AbortRegistration();
        co_return;
    }
    // Bound before the first wait, so muting follows the flag even if MData never resolves.
    LifetimeDisposables.Add(SoundEnabled.Subscribe([this](bool on) { SetMuted(!on); }));

    MData* data = co_await Managers::ResolveAsync<MData>();
    if (data)
        LifetimeDisposables.Add(data->SoundEnabled.Subscribe([this](bool on) {
            SoundEnabled = on;
            MusicEnabled = on;
        }));
    else
        Error("MData is not resolved: sound stays off");

    // Neither MData nor UIManager is a condition for starting: without one, its error is logged
    // and registration is not given up.
    UIManager* ui = co_await Managers::ResolveAsync<UIManager>();
    if (ui)
        LifetimeDisposables.Add(
            ui->UiButtonClicked.Subscribe([this] { PlaySound(SoundTypes::UIButtonClick); }));
    else
        Error("UIManager is not resolved: buttons play no sound");
}

void MSound::PauseMusic()
{
    if (Engine::AudioSource* source = _musicSource.Get())
        source->Pause();
}

void MSound::ResumeMusic()
{
    if (Engine::AudioSource* source = _musicSource.Get())
        source->Resume();
}

void MSound::PlaySoundImplementation(SoundTypes type)
{
    if (!_soundsConfig)
        return;
    const auto entry = _soundsConfig->Sounds.find(type);
    if (entry == _soundsConfig->Sounds.end())
    {
        Error(NameOf(type) + " sound is missing");
        return;
    }
    PlaySound(entry->second);
}

void MSound::PlaySound(const Configs::AudioClipParameters& parameters)
{
    if (!parameters.Clip)
    {
        Error("sound audio clip is missing");
        return;
    }
    PlaySoundImplementation(*parameters.Clip, parameters.Volume);
}

void MSound::PlaySoundImplementation(const Engine::AudioClip& clip, float volume)
{
    // The flag keeps a one-shot from starting at all, while SetMuted silences those already
    // playing.
    Engine::AudioSource* source = _soundSource.Get();
    if (SoundEnabled.Value() && source)
        source->PlayOneShot(clip, volume);
}

void MSound::PlayMusicImplementation(MusicTypes type)
{
    if (!_soundsConfig)
        return;
    const auto entry = _soundsConfig->Music.find(type);
    if (entry == _soundsConfig->Music.end())
    {
        Error(NameOf(type) + " music is missing");
        return;
    }
    PlayMusic(entry->second);
}

void MSound::PlayMusic(const Configs::AudioClipParameters& parameters)
{
    if (!parameters.Clip)
    {
        Error("music audio clip is missing");
        return;
    }
    Engine::AudioSource* source = _musicSource.Get();
    if (!source)
        return;
    // Asking again for the clip already loaded keeps the volume the source has now.
    if (source->Clip() != parameters.Clip)
    {
        // Volume and looping are set only together with a new clip. If two kinds share a clip, at
        // 0.4 and 0.8, asking for the second while the first is loaded leaves the source at 0.4.
        source->SetClip(parameters.Clip);
        source->SetVolume(parameters.Volume);
        source->SetLoop(true);
    }
    // With music off the clip is loaded but not started; a later request for the same clip skips
    // the loading above and only starts it.
    if (MusicEnabled.Value())
        source->Play();
}

void MSound::SetMuted(bool muted)
{
    if (Engine::AudioSource* music = _musicSource.Get())
        music->SetMute(muted);
    if (Engine::AudioSource* sound = _soundSource.Get())
        sound->SetMute(muted);
}

} // namespace Twirlo::AppManagers

// These member names are also the keys under "fields" in the scene data, so renaming one means
// changing the data with it.
ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MSound, Engine::Behaviour,
                     ENGINE_FIELD(_soundsConfig) ENGINE_FIELD(_musicSource) ENGINE_FIELD(_soundSource))
