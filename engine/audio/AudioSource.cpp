/*
 * Turns a source's settings into voices on the current audio device. Play and PlayOneShot both go
 * through StartVoice, which checks the source and the clip, resolves the path and works out the
 * gain; the source then keeps the returned id, in _main or in _oneShots. Later calls fetch
 * Audio::Device() afresh and address voices by those ids, so after a change of device the old ids
 * match nothing and are ignored.
 */
#include "engine/audio/AudioSource.h"

#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

float Clamp01(float v)
{
    // std::clamp would hand NaN back, because comparisons with it are false, so NaN is turned into
    // silence first.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void AudioSource::SetClip(const AudioClip* clip)
{
    // Setting the same clip again returns early and so leaves its voice playing.
    if (clip == _clip)
        return;
    Audio::Device().Stop(_main);
    _main = 0;
    _clip = clip;
}

void AudioSource::SetVolume(float volume)
{
    _volume = Clamp01(volume);
    ApplyGains();
}

void AudioSource::SetMute(bool mute)
{
    _mute = mute;
    ApplyGains();
}

void AudioSource::Play()
{
    AudioDevice& device = Audio::Device();
    device.Stop(_main);
    _main = 0;
    _mainPaused = false;
    if (!_clip)
    {
        Log::Warning("AudioSource on '" + Name() + "' has no clip to play", this);
        return;
    }
    _main = StartVoice(*_clip, 1.0f, _loop);
}

void AudioSource::Pause()
{
    AudioDevice& device = Audio::Device();
    device.SetPaused(_main, true);
    // The flag is raised only when a main voice id is held, so pausing an idle source leaves it
    // false.
    _mainPaused = _main != 0;
    for (const OneShot& shot : _oneShots)
        device.SetPaused(shot.Voice, true);
}

void AudioSource::Resume()
{
    AudioDevice& device = Audio::Device();
    device.SetPaused(_main, false);
    _mainPaused = false;
    for (const OneShot& shot : _oneShots)
        device.SetPaused(shot.Voice, false);
}

void AudioSource::Stop()
{
    AudioDevice& device = Audio::Device();
    device.Stop(_main);
    _main = 0;
    _mainPaused = false;
    for (const OneShot& shot : _oneShots)
        device.Stop(shot.Voice);
    _oneShots.clear();
}

bool AudioSource::IsPlaying() const
{
    return _main != 0 && !_mainPaused && Audio::Device().IsActive(_main);
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale)
{
    // Without this the list would grow with each one-shot until the next Stop.
    PruneOneShots();
    // A scale above 1 is kept, since only its product with the volume is clamped: volume 0.4 at
    // scale 2 sounds at 0.8.
    const float scale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
    if (const VoiceId voice = StartVoice(clip, scale, false))
        _oneShots.push_back({voice, scale});
}

std::size_t AudioSource::ActiveOneShots() const
{
    const AudioDevice& device = Audio::Device();
    return static_cast<std::size_t>(
        std::count_if(_oneShots.begin(), _oneShots.end(),
                      [&device](const OneShot& shot) { return device.IsActive(shot.Voice); }));
}

void AudioSource::OnCreate()
{
    // Registered fields are filled without going through SetVolume, so a volume from data gets its
    // clamping here.
    _volume = Clamp01(_volume);
}

void AudioSource::OnEnable()
{
    if (_playOnEnable && _clip)
        Play();
}

void AudioSource::OnDisable()
{
    Stop();
}

VoiceId AudioSource::StartVoice(const AudioClip& clip, float scale, bool loop) const
{
    if (!IsActiveAndEnabled())
    {
        Log::Warning("AudioSource on '" + Name() + "' is disabled: it cannot play '" + clip.File + "'", this);
        return 0;
    }
    if (clip.File.empty())
    {
        Log::Error("Sound '" + clip.AssetPath() + "' can't be played: the clip names no sound file", this);
        return 0;
    }
    VoiceStart start;
    // A clip without an asset path of its own is named by its sound file, so messages still have
    // something to show.
    start.Clip = clip.AssetPath().empty() ? clip.File : clip.AssetPath();
    start.Gain = GainFor(scale);
    start.Loop = loop;
    try
    {
        AssetDatabase& assets = Application::Current().Assets();
        start.File = assets.Root() / assets.NormalizePath(clip.File);
    } catch (const AssetError& e)
    {
        Log::Error("Sound '" + start.Clip + "' can't be played: " + e.Message(), this);
        return 0;
    }
    return Audio::Device().Start(start);
}

float AudioSource::GainFor(float scale) const
{
    return _mute ? 0.0f : Clamp01(_volume * scale);
}

void AudioSource::ApplyGains() const
{
    AudioDevice& device = Audio::Device();
    device.SetGain(_main, GainFor(1.0f));
    // Each gain is worked out again from the stored scale, not from the last gain, so repeated
    // volume changes do not compound and unmuting restores the right level.
    for (const OneShot& shot : _oneShots)
        device.SetGain(shot.Voice, GainFor(shot.Scale));
}

void AudioSource::PruneOneShots()
{
    const AudioDevice& device = Audio::Device();
    // Paused voices count as active, so held one-shots stay in the list and Resume can still reach
    // them.
    std::erase_if(_oneShots, [&device](const OneShot& shot) { return !device.IsActive(shot.Voice); });
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::AudioSource, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_clip) ENGINE_PUBLIC_FIELD(_volume) ENGINE_PUBLIC_FIELD(_mute)
                         ENGINE_PUBLIC_FIELD(_loop) ENGINE_PUBLIC_FIELD(_playOnEnable))
