#include "engine/backends/mixer/MixerAudioDevice.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace Engine {

namespace {

constexpr int OutputRate = 44100;
constexpr int OutputChannels = 2;
constexpr int BufferFrames = 1024;
constexpr int FirstChannelCount = 32;
constexpr int MaxChannelCount = 256;

class MixerAudioDevice final : public AudioDevice
{
public:
    MixerAudioDevice() { _channelVoices.assign(static_cast<std::size_t>(Mix_AllocateChannels(-1)), 0); }

    ~MixerAudioDevice() override
    {
        // After an SDL_Quit elsewhere the device is closed already; the chunks are still ours to free.
        const bool open = SDL_WasInit(SDL_INIT_AUDIO) != 0;
        if (open)
            Mix_HaltChannel(-1);
        for (auto& [file, chunk] : _chunks)
            if (chunk)
                Mix_FreeChunk(chunk);
        if (!open)
            return;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* Name() const override { return "SDL2_mixer"; }

    VoiceId Start(const VoiceStart& start) override
    {
        Mix_Chunk* chunk = ChunkFor(start);
        if (!chunk)
            return 0;
        const int channel = FreeChannel();
        if (channel < 0)
        {
            Log::Warning("Sound '" + start.Clip + "' skipped: all " + std::to_string(MaxChannelCount) +
                         " mixer channels are playing");
            return 0;
        }
        // The volume goes on before the sound starts, so no sample plays at the channel's old volume.
        Mix_Volume(channel, ToMixerVolume(start.Gain));
        if (Mix_PlayChannel(channel, chunk, start.Loop ? -1 : 0) < 0)
        {
            Log::Error("Sound '" + start.Clip + "' can't be played: " + std::string(Mix_GetError()));
            return 0;
        }
        ForgetChannel(channel);
        const VoiceId voice = Audio::NewVoiceId();
        _channelVoices[static_cast<std::size_t>(channel)] = voice;
        _voiceChannels[voice] = channel;
        return voice;
    }

    void SetGain(VoiceId voice, float gain) override
    {
        if (const int channel = ChannelOf(voice); channel >= 0)
            Mix_Volume(channel, ToMixerVolume(gain));
    }

    void SetPaused(VoiceId voice, bool paused) override
    {
        const int channel = ChannelOf(voice);
        if (channel < 0)
            return;
        if (paused)
            Mix_Pause(channel);
        else
            Mix_Resume(channel);
    }

    void Stop(VoiceId voice) override
    {
        if (const int channel = ChannelOf(voice); channel >= 0)
        {
            Mix_HaltChannel(channel);
            ForgetChannel(channel);
        }
    }

    bool IsActive(VoiceId voice) const override { return ChannelOf(voice) >= 0; }

private:
    static int ToMixerVolume(float gain)
    {
        const float g = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
        return static_cast<int>(std::lround(g * MIX_MAX_VOLUME));
    }

    /// The loaded sound of the voice's file; nullptr (reported once per file) when it cannot be loaded.
    Mix_Chunk* ChunkFor(const VoiceStart& start)
    {
        const std::string file = start.File.string();
        if (const auto it = _chunks.find(file); it != _chunks.end())
            return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk)
            Log::Error("Sound '" + start.Clip + "' can't be played: " + file + ": " + Mix_GetError());
        _chunks.emplace(file, chunk);
        return chunk;
    }

    /// A channel that plays nothing (a paused channel still counts as playing), growing the mixer's
    /// channel count when all are busy; -1 when the maximum is reached.
    int FreeChannel()
    {
        const int count = static_cast<int>(_channelVoices.size());
        for (int channel = 0; channel < count; ++channel)
            if (!Mix_Playing(channel))
                return channel;
        if (count >= MaxChannelCount)
            return -1;
        const int grown =
            Mix_AllocateChannels(std::min(MaxChannelCount, std::max(FirstChannelCount, count * 2)));
        _channelVoices.resize(static_cast<std::size_t>(grown), 0);
        return grown > count ? count : -1;
    }

    /// The channel still playing `voice`, or -1 once it has ended, been stopped or lost its channel.
    int ChannelOf(VoiceId voice) const
    {
        const auto it = _voiceChannels.find(voice);
        if (it == _voiceChannels.end())
            return -1;
        const int channel = it->second;
        return Mix_Playing(channel) ? channel : -1;
    }

    void ForgetChannel(int channel)
    {
        VoiceId& owner = _channelVoices[static_cast<std::size_t>(channel)];
        _voiceChannels.erase(owner);
        owner = 0;
    }

    std::map<std::string, Mix_Chunk*> _chunks;
    std::vector<VoiceId> _channelVoices;             // by channel: the voice it last started, or 0
    std::unordered_map<VoiceId, int> _voiceChannels; // voices that may still be playing
};

} // namespace

namespace {

// ALSA prints its own lines to stderr while SDL probes for a device; the outcome is reported once, as a
// warning of ours, so its chatter is kept quiet.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::unique_ptr<AudioDevice> OpenMixerAudioDevice(std::string& error)
{
    snd_lib_error_set_handler(QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(OutputRate, MIX_DEFAULT_FORMAT, OutputChannels, BufferFrames) != 0)
    {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(FirstChannelCount);
    return std::make_unique<MixerAudioDevice>();
}

} // namespace Engine
