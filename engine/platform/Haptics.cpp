/*
 * Plays vibration requests on the current device, if there is one, and records them in a ring held
 * in the engine context's state. A request is checked, clamped, played and then stored, so its
 * record already carries the device's answer. Choosing a backend or handing in a device replaces
 * the device but leaves the record alone.
 */
#include "engine/platform/Haptics.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/BackendRegistry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

struct HapticsState
{
    std::unique_ptr<HapticsDevice> Device;
    HapticsBackend Backend = HapticsBackend::Null;
    std::array<VibrationRequest, Haptics::RecordCapacity> Ring{};
    std::size_t Next = 0;  // where the next request goes
    std::size_t Count = 0; // requests held, up to the capacity
    std::uint64_t Total = 0;
};

HapticsState& State()
{
    return ContextState<HapticsState>();
}

} // namespace

void Haptics::Vibrate(float durationSeconds, float amplitude)
{
    // Clamping alone would let an infinite duration through to the device.
    if (!std::isfinite(durationSeconds) || !std::isfinite(amplitude))
    {
        Log::Error("Haptics::Vibrate: duration and amplitude must be finite numbers, got " +
                   std::to_string(durationSeconds) + " s at " + std::to_string(amplitude));
        return;
    }
    VibrationRequest request;
    request.Time = Time::RealTimeSinceStartup();
    request.Duration = std::max(0.0f, durationSeconds);
    request.Amplitude = std::clamp(amplitude, 0.0f, 1.0f);
    HapticsState& s = State();
    // Without a device, or with nothing to play, Rendered keeps its default of false.
    if (s.Device && request.Duration > 0.0f && request.Amplitude > 0.0f)
        request.Rendered = s.Device->Vibrate(request.Duration, request.Amplitude);
    // Next is the slot after the latest request; once the ring is full it is also the oldest,
    // which this overwrites.
    s.Ring[s.Next] = request;
    s.Next = (s.Next + 1) % RecordCapacity;
    s.Count = std::min(s.Count + 1, RecordCapacity);
    ++s.Total;
}

std::vector<VibrationRequest> Haptics::Recorded()
{
    const HapticsState& s = State();
    std::vector<VibrationRequest> out;
    out.reserve(s.Count);
    // After 300 requests Next is 44 and Count 256, so reading starts at slot 44. Adding the
    // capacity before subtracting keeps the unsigned value from wrapping below zero.
    const std::size_t first = (s.Next + RecordCapacity - s.Count) % RecordCapacity;
    for (std::size_t i = 0; i < s.Count; ++i)
        out.push_back(s.Ring[(first + i) % RecordCapacity]);
    return out;
}

VibrationRequest Haptics::Last()
{
    const HapticsState& s = State();
    // With Next at 0 the latest request sits in slot 255.
    return s.Count == 0 ? VibrationRequest{} : s.Ring[(s.Next + RecordCapacity - 1) % RecordCapacity];
}

std::uint64_t Haptics::RequestCount()
{
    return State().Total;
}

void Haptics::ClearRecord()
{
    // Old requests stay in the ring's slots, but a Count of 0 hides them.
    HapticsState& s = State();
    s.Next = 0;
    s.Count = 0;
    s.Total = 0;
}

HapticsBackend Haptics::UseBackend(HapticsBackend backend)
{
    HapticsState& s = State();
    // The old device is destroyed before another is opened, and Null stands unless the opening
    // succeeds. Asking for Custom here also ends in Null, as that needs a device from UseDevice.
    s.Device.reset();
    s.Backend = HapticsBackend::Null;
    if (backend == HapticsBackend::GameController)
    {
        std::string error;
        const BackendRegistry::HapticsDeviceOpener open = BackendRegistry::Installed().OpenHapticsDevice;
        if (open)
            s.Device = open(error);
        else
            error = BackendRegistry::Missing("game-controller", "engine_sdl", "Engine::Sdl::Install()");
        if (s.Device)
            s.Backend = HapticsBackend::GameController;
        else
            Log::Info("Game controller rumble is unavailable (" + error + "); vibrations are only recorded.");
    }
    return s.Backend;
}

void Haptics::UseDevice(std::unique_ptr<HapticsDevice> device)
{
    HapticsState& s = State();
    s.Device = std::move(device);
    // Tests the stored pointer, since the parameter is empty after the move.
    s.Backend = s.Device ? HapticsBackend::Custom : HapticsBackend::Null;
}

HapticsBackend Haptics::Backend()
{
    return State().Backend;
}

} // namespace Engine
