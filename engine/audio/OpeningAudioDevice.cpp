/*
 * Runs the opener on a thread of its own and passes calls on to the resulting device once its
 * outcome is taken in. Until then looping voices sit in _waiting; TakeOutcome starts them on the
 * device and records in _carried which device voice each became. Only _ended is atomic: the state
 * and both maps have no lock, so calls must come from one thread.
 */
#include "engine/audio/OpeningAudioDevice.h"

namespace Engine {

OpeningAudioDevice::OpeningAudioDevice(Opener open)
{
    _thread = std::thread([this, open] {
        _device = open(_error);
        // Set last, with release order, so that a caller who reads true in Settle knows the opener
        // has returned and the join will not hold it up.
        _ended.store(true, std::memory_order_release);
    });
}

OpeningAudioDevice::~OpeningAudioDevice()
{
    // Destroying a joinable std::thread terminates the program. After TakeOutcome the thread is
    // already joined and this is skipped.
    if (_thread.joinable())
        _thread.join();
}

OpeningAudioDevice::State OpeningAudioDevice::Settle()
{
    if (_state == State::Opening && _ended.load(std::memory_order_acquire))
        TakeOutcome();
    return _state;
}

OpeningAudioDevice::State OpeningAudioDevice::WaitUntilOpened()
{
    if (_state == State::Opening)
        TakeOutcome();
    return _state;
}

void OpeningAudioDevice::TakeOutcome()
{
    // The join makes the thread's writes to _device and _error visible here; for WaitUntilOpened
    // it is also the wait itself.
    _thread.join();
    _state = _device ? State::Open : State::Failed;
    if (_device)
        for (auto& [voice, waiting] : _waiting)
            if (const VoiceId started = _device->Start(waiting.Start))
            {
                _device->SetPaused(started, waiting.Paused);
                // The source still holds the id from before the opening. If 7 was waiting and the
                // device started it as 12, SetGain(7) now reaches 12.
                _carried[voice] = started;
            }
    _waiting.clear();
}

VoiceId OpeningAudioDevice::DeviceVoice(VoiceId voice) const
{
    const auto it = _carried.find(voice);
    return it == _carried.end() ? voice : it->second;
}

const char* OpeningAudioDevice::Name() const
{
    return _device && _state == State::Open ? _device->Name() : "opening";
}

VoiceId OpeningAudioDevice::Start(const VoiceStart& start)
{
    if (Settle() == State::Open)
        return _device->Start(start);
    if (_state == State::Failed || !start.Loop)
        return 0;
    const VoiceId voice = Audio::NewVoiceId();
    _waiting[voice] = {start, false};
    return voice;
}

void OpeningAudioDevice::SetGain(VoiceId voice, float gain)
{
    if (Settle() == State::Open)
        _device->SetGain(DeviceVoice(voice), gain);
    else if (const auto it = _waiting.find(voice); it != _waiting.end())
        it->second.Start.Gain = gain;
}

void OpeningAudioDevice::SetPaused(VoiceId voice, bool paused)
{
    if (Settle() == State::Open)
        _device->SetPaused(DeviceVoice(voice), paused);
    else if (const auto it = _waiting.find(voice); it != _waiting.end())
        it->second.Paused = paused;
}

void OpeningAudioDevice::Stop(VoiceId voice)
{
    if (Settle() == State::Open)
    {
        _device->Stop(DeviceVoice(voice));
        _carried.erase(voice);
    }
    else
        _waiting.erase(voice);
}

bool OpeningAudioDevice::IsActive(VoiceId voice) const
{
    // Being const, this cannot call Settle, so after the opening has ended it still answers from
    // _waiting until another call takes the outcome in.
    if (_state == State::Open)
        return _device->IsActive(DeviceVoice(voice));
    return _waiting.count(voice) > 0;
}

} // namespace Engine
