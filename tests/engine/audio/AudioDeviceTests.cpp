// Choosing the sound backend: a machine without a sound device runs silent after one warning, and the
// SDL2_mixer backend plays, pauses and stops voices on SDL's dummy driver.
#include "engine/platform/SoundAndHaptics.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <cstdlib>
#include <optional>

using namespace Engine;
using AudioTest::AudioFixture;

namespace {

using EngineTest::ScopedEnv;

using AudioDeviceTest = AudioFixture;

TEST_F(AudioDeviceTest, NoSoundDeviceRunsSilentOnTheNullBackendWithExactlyOneWarning)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "twirlo-no-such-driver");
    Logs.Entries.clear();
    UseSoundAndHapticsBackend(SoundAndHapticsBackend::System);
    EXPECT_EQ(Audio::Backend(), AudioBackend::Null);
    ASSERT_NE(Audio::Null(), nullptr);
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(Logs.Contains("No sound device (")) << Logs.Entries.front().Text;
    EXPECT_TRUE(Logs.Contains("the game runs silent"));

    // The game goes on: sources play on the null backend, without another word.
    Source->SetClip(Half.get());
    Source->Play();
    Source->PlayOneShot(*Tenth);
    EXPECT_TRUE(Source->IsPlaying());
    EXPECT_EQ(Audio::Null()->StartCount(), 2u);
    Seconds(0.6);
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
    UseSoundAndHapticsBackend(SoundAndHapticsBackend::Null);
}

TEST_F(AudioDeviceTest, TheMixerBackendPlaysPausesAndStopsVoicesOnARealDevice)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    if (Audio::UseBackend(AudioBackend::Mixer) != AudioBackend::Mixer)
        FAIL() << "SDL has no dummy audio driver here";
    EXPECT_EQ(Audio::Null(), nullptr);
    EXPECT_STREQ(Audio::Device().Name(), "SDL2_mixer");

    Source->SetClip(Second.get());
    Source->SetLoop(true);
    Source->Play();
    EXPECT_TRUE(Source->IsPlaying());
    Source->SetVolume(0.5f);
    Source->SetMute(true);
    EXPECT_TRUE(Source->IsPlaying()) << "muting does not stop";
    Source->Pause();
    EXPECT_FALSE(Source->IsPlaying());
    Source->Resume();
    EXPECT_TRUE(Source->IsPlaying());

    // More overlapping one-shots than the mixer starts with channels for: it grows.
    for (int i = 0; i < 40; ++i)
        Source->PlayOneShot(*Second);
    EXPECT_EQ(Source->ActiveOneShots(), 40u);
    Source->Stop();
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_EQ(Source->ActiveOneShots(), 0u);

    // A file the mixer cannot load is reported once and plays nothing.
    WriteText("sounds/text.wav", "this is not a sound");
    const auto broken = MakeClip("sounds/text.wav");
    Logs.Entries.clear();
    Source->PlayOneShot(*broken);
    Source->PlayOneShot(*broken);
    EXPECT_EQ(Source->ActiveOneShots(), 0u);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);

    // Voices of a closed device read as ended on the next one.
    Source->Play();
    EXPECT_EQ(Audio::UseBackend(AudioBackend::Null), AudioBackend::Null);
    EXPECT_FALSE(Source->IsPlaying());
}

} // namespace
