// UseSoundAndHapticsBackend: the one switch an executable turns to choose where sound and vibrations go.
//
//   Engine::UseSoundAndHapticsBackend(Engine::SoundAndHapticsBackend::System);  // a windowed game
//
// Null, the state every process starts in, is what headless runs and tests use: nothing is heard or felt,
// and both services keep their records (NullAudioDevice, Haptics::Recorded). System opens the sound device
// (SDL2_mixer) and game controllers' rumble (SDL2); without a sound device the game runs silent after one
// warning. Choosing Null closes the devices again: do so before shutting SDL down.
#pragma once

namespace Engine {

enum class SoundAndHapticsBackend
{
    Null,   ///< record only
    System, ///< the machine's sound device and game controllers
};

/// When the system's sound device opens: before UseSoundAndHapticsBackend returns, or on a thread of its
/// own while the game goes on (Audio::OpenBackendInBackground), so a window's first frame need not wait.
enum class SoundOpening
{
    Now,
    InBackground,
};

/// Opens `backend` for both Audio (engine/audio/AudioDevice.h) and Haptics (engine/platform/Haptics.h).
void UseSoundAndHapticsBackend(SoundAndHapticsBackend backend, SoundOpening opening = SoundOpening::Now);

} // namespace Engine
