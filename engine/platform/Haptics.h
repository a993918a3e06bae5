// Haptics: vibrations of a duration and an amplitude, and the record of every request.
//
// Every request is recorded, whatever the backend, with the values it was played at (duration clamped to
// at least 0, amplitude to 0..1) and whether a device rendered it. The record keeps the latest
// RecordCapacity requests in a fixed ring, so requesting never allocates; RequestCount() counts them all.
//
// Backends:
//   Null            records only: headless runs, tests, machines without a rumble device (the default).
//   GameController  the rumble motors of every attached game controller (engine/backends/sdl), both at the
//                   requested amplitude; controllers plugged in later are found at the next request. No
//                   controller is no error: the request is recorded as not rendered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

/// One vibration as requested and played.
struct VibrationRequest
{
    double Time = 0.0;      ///< real seconds since start-up (Time::RealTimeSinceStartup) of the request
    float Duration = 0.0f;  ///< seconds
    float Amplitude = 0.0f; ///< 0 (nothing) .. 1 (strongest)
    bool Rendered = false;  ///< a device vibrated for it

    bool operator==(const VibrationRequest&) const = default;
};

/// A device that renders vibrations.
class HapticsDevice
{
public:
    virtual ~HapticsDevice() = default;
    virtual const char* Name() const = 0;
    /// Vibrates for `duration` seconds at `amplitude` (0..1); false when nothing could vibrate.
    virtual bool Vibrate(float duration, float amplitude) = 0;
};

enum class HapticsBackend
{
    Null,           ///< records only
    GameController, ///< game controllers' rumble (SDL2)
    Custom,         ///< a device handed in with UseDevice
};

class Haptics
{
public:
    static constexpr std::size_t RecordCapacity = 256;

    /// Vibrates for `durationSeconds` at `amplitude` and records the request. Non-finite values are
    /// refused with an error log and not recorded; finite ones are clamped. A request of zero duration or
    /// amplitude is recorded and renders nothing.
    static void Vibrate(float durationSeconds, float amplitude);

    /// The recorded requests, oldest first (at most RecordCapacity).
    static std::vector<VibrationRequest> Recorded();
    /// The latest request; a default request when there is none.
    static VibrationRequest Last();
    /// Requests since start-up or the last ClearRecord, also those the ring no longer holds.
    static std::uint64_t RequestCount();
    static void ClearRecord();

    /// Closes the current device and opens `backend`'s. GameController falls back to Null (with an
    /// information entry in the log) when the platform has no controller support. Returns the backend now
    /// in use.
    static HapticsBackend UseBackend(HapticsBackend backend);
    /// Renders on `device` from now on (Backend() is Custom); nullptr is the Null backend.
    static void UseDevice(std::unique_ptr<HapticsDevice> device);
    static HapticsBackend Backend();
};

} // namespace Engine
