/*
 * Maps one choice onto the audio and haptics services, so both switch together. The opening mode
 * affects audio only; haptics are switched before the call returns in either case.
 */
#include "engine/platform/SoundAndHaptics.h"

#include "engine/audio/AudioDevice.h"
#include "engine/platform/Haptics.h"

namespace Engine {

void UseSoundAndHapticsBackend(SoundAndHapticsBackend backend, SoundOpening opening)
{
    const bool system = backend == SoundAndHapticsBackend::System;
    const AudioBackend audio = system ? AudioBackend::Mixer : AudioBackend::Null;
    if (opening == SoundOpening::InBackground)
        Audio::OpenBackendInBackground(audio);
    else
        Audio::UseBackend(audio);
    Haptics::UseBackend(system ? HapticsBackend::GameController : HapticsBackend::Null);
}

} // namespace Engine
