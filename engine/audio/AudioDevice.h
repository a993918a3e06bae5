// AudioDevice: the narrow surface every sound backend offers, and Audio, the process's current device.
//
// A device plays voices: one playing of one sound file, from its start, at a gain, once or looping. Audio
// sources (AudioSource.h) are the only callers in the game; each source keeps the voices it started.
//
// Backends (engine/backends):
//   null   NullAudioDevice: plays nothing and records every voice with its gain, pause and end; the
//          default, and what headless runs and tests use.
//   mixer  the system's sound device through SDL2_mixer. Without a sound device Audio falls back to the
//          null backend after one warning, so the game runs silent.
//
// Voice ids are unique for the whole process (never reused, also across devices), so a source that still
// holds a voice of a device that has since been replaced only ever finds it inactive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Engine {

class NullAudioDevice;

/// One playing of a sound; 0 is no voice.
using VoiceId = std::uint64_t;

/// What a voice plays.
struct VoiceStart
{
    std::string Clip;           ///< the sound's asset path, as data names it (for records and messages)
    std::filesystem::path File; ///< the file on disk
    float Gain = 1.0f;          ///< 0 silent .. 1 as recorded
    bool Loop = false;          ///< repeat until stopped
};

class AudioDevice
{
public:
    virtual ~AudioDevice() = default;

    /// The backend's name, for messages ("null", "SDL2_mixer").
    virtual const char* Name() const = 0;
    /// Starts a voice, unpaused, from the sound's start; 0 when the file cannot be played (each such file
    /// is reported once, as an error).
    virtual VoiceId Start(const VoiceStart& start) = 0;
    /// The voice's gain, 0..1; unknown and ended voices are ignored (as in every call below).
    virtual void SetGain(VoiceId voice, float gain) = 0;
    /// Holds the voice where it is, or lets it go on from there.
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    /// Ends the voice at once.
    virtual void Stop(VoiceId voice) = 0;
    /// True until the voice has played to its end (never, when looping) or been stopped; paused voices
    /// are active.
    virtual bool IsActive(VoiceId voice) const = 0;
};

/// The sound backends Audio can use.
enum class AudioBackend
{
    Null,  ///< records only (engine/backends/null)
    Mixer, ///< the system's sound device (engine/backends/mixer)
};

class Audio
{
public:
    /// The current device: a NullAudioDevice until UseBackend chooses another.
    static AudioDevice& Device();
    /// The current device when it is the null backend (tests read its record), else nullptr.
    static NullAudioDevice* Null();
    /// The backend in use.
    static AudioBackend Backend();

    /// Closes the current device and opens `backend`'s; always opens a fresh null device. When Mixer
    /// finds no sound device it logs one warning naming the reason and uses the null backend. Returns
    /// the backend now in use. Voices of the old device end with it.
    static AudioBackend UseBackend(AudioBackend backend);

    /// Like UseBackend(Mixer), but the device opens on a thread of its own (OpeningAudioDevice.h), so that
    /// a window's first frames need not wait for it: Device() is at once a device whose one-shots are
    /// dropped and whose looping voices wait until it is open. Backend() says Null and Null() nullptr
    /// until then; without a sound device the null backend takes over with the same one warning.
    /// `Null` opens the null device at once, as UseBackend does.
    static void OpenBackendInBackground(AudioBackend backend);
    /// Whether a background opening has not ended yet (as far as the main thread has seen).
    static bool IsOpening();
    /// Waits for a background opening to end; the backend now in use.
    static AudioBackend WaitUntilOpened();

    /// A voice id never handed out before; devices take theirs from here.
    static VoiceId NewVoiceId() noexcept;
};

} // namespace Engine
