#include "engine/platform/SoundAndHaptics.h"

#include "engine/audio/AudioDevice.h"
#include "engine/platform/Haptics.h"

namespace Engine {

void UseSoundAndHapticsBackend(SoundAndHapticsBackend backend)
{
    const bool system = backend == SoundAndHapticsBackend::System;
    Audio::UseBackend(system ? AudioBackend::Mixer : AudioBackend::Null);
    Haptics::UseBackend(system ? HapticsBackend::GameController : HapticsBackend::Null);
}

} // namespace Engine
