/*
 * Simulates playback without sound: a voice is a start time, a length and pause bookkeeping, and
 * StateOf works out its position and activity from the real clock when asked. Nothing ticks in
 * between, so the setters only edit an entry. Ended voices stay in the map until a later Start
 * prunes them.
 */
#include "engine/backends/null/NullAudioDevice.h"

#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// NaN is caught first because std::clamp would hand it back unchanged.
float ClampGain(float gain)
{
    return std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
}

} // namespace

VoiceId NullAudioDevice::Start(const VoiceStart& start)
{
    // The length comes first, so an unreadable file uses up no voice id and leaves no trace in the
    // record.
    const std::optional<double> length = LengthOf(start);
    if (!length)
        return 0;
    Prune();
    Entry entry;
    entry.State.Id = Audio::NewVoiceId();
    entry.State.Clip = start.Clip;
    entry.State.Gain = ClampGain(start.Gain);
    entry.State.Loop = start.Loop;
    entry.State.Length = *length;
    entry.StartedAt = Time::RealTimeSinceStartup();
    const VoiceId id = entry.State.Id;
    _voices.emplace(id, entry);
    // The record holds a copy, so later gain changes, pauses and stops do not show in it.
    _started.push_back(StateOf(entry));
    if (_started.size() > StartRecordCapacity)
        _started.pop_front();
    ++_startCount;
    return id;
}

void NullAudioDevice::SetGain(VoiceId voice, float gain)
{
    if (Entry* e = Find(voice))
        e->State.Gain = ClampGain(gain);
}

void NullAudioDevice::SetPaused(VoiceId voice, bool paused)
{
    Entry* e = Find(voice);
    // A second pause must not move PausedAt forward, or the time already held would count as
    // played.
    if (!e || e->State.Paused == paused)
        return;
    const double now = Time::RealTimeSinceStartup();
    if (paused)
        e->PausedAt = now;
    else
        e->PausedFor += now - e->PausedAt;
    e->State.Paused = paused;
}

void NullAudioDevice::Stop(VoiceId voice)
{
    if (Entry* e = Find(voice))
        e->Stopped = true;
}

bool NullAudioDevice::IsActive(VoiceId voice) const
{
    const Entry* e = Find(voice);
    return e && StateOf(*e).Active;
}

std::optional<NullAudioDevice::VoiceState> NullAudioDevice::Voice(VoiceId voice) const
{
    if (const Entry* e = Find(voice))
        return StateOf(*e);
    return std::nullopt;
}

std::vector<NullAudioDevice::VoiceState> NullAudioDevice::ActiveVoices() const
{
    std::vector<VoiceState> out;
    for (const auto& [id, entry] : _voices)
        if (VoiceState s = StateOf(entry); s.Active)
            out.push_back(std::move(s));
    return out;
}

std::optional<double> NullAudioDevice::LengthOf(const VoiceStart& start)
{
    if (const auto it = _lengths.find(start.File); it != _lengths.end())
        return it->second;
    if (_unreadable.contains(start.File))
        return std::nullopt;
    try
    {
        const double length = WavFile::ReadFormat(start.File).Duration();
        _lengths.emplace(start.File, length);
        return length;
    } catch (const AudioFileError& e)
    {
        // Remembering the failure keeps later starts from reading the file, and logging it, again.
        _unreadable.insert(start.File);
        Log::Error("Sound '" + start.Clip + "' can't be played: " + e.what());
    }
    return std::nullopt;
}

NullAudioDevice::VoiceState NullAudioDevice::StateOf(const Entry& entry) const
{
    VoiceState s = entry.State;
    // Started at 10, paused from 12 to 15 and asked at 18, a voice is at 18 - 10 - 3 = 5 seconds.
    // While paused, PausedAt stands in for the clock and the position stays put.
    const double heldUntil = s.Paused ? entry.PausedAt : Time::RealTimeSinceStartup();
    s.Position = std::max(0.0, heldUntil - entry.StartedAt - entry.PausedFor);
    s.Active = !entry.Stopped && (s.Loop || s.Position < s.Length);
    if (!s.Loop)
        s.Position = std::min(s.Position, s.Length);
    return s;
}

NullAudioDevice::Entry* NullAudioDevice::Find(VoiceId voice)
{
    const auto it = _voices.find(voice);
    return it == _voices.end() ? nullptr : &it->second;
}

const NullAudioDevice::Entry* NullAudioDevice::Find(VoiceId voice) const
{
    const auto it = _voices.find(voice);
    return it == _voices.end() ? nullptr : &it->second;
}

void NullAudioDevice::Prune()
{
    std::erase_if(_voices, [this](const auto& item) { return !StateOf(item.second).Active; });
}

} // namespace Engine
