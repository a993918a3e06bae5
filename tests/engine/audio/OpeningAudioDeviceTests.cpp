// The sound device opening in the background (Audio::OpenBackendInBackground), with an opener that waits
// at a gate the test opens: frames run while it opens; a one-shot started meanwhile is dropped and a loop
// waits, with its volume and pause, for the device; a missing device still gives its one warning and the
// game goes on silent.
#include "engine/platform/BackendRegistry.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <condition_variable>
#include <mutex>

using namespace Engine;
using AudioTest::AudioFixture;

namespace {

/// The opener's gate and what it opens.
struct Gate
{
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
    bool DeviceFound = true;
    NullAudioDevice* Device = nullptr; // the device handed out, owned by Audio
};
Gate TheGate;

std::unique_ptr<AudioDevice> OpenBehindTheGate(std::string& error)
{
    std::unique_lock lock(TheGate.Lock);
    TheGate.Opened.wait(lock, [] { return TheGate.Open; });
    if (!TheGate.DeviceFound)
    {
        error = "no card here";
        return nullptr;
    }
    auto device = std::make_unique<NullAudioDevice>();
    TheGate.Device = device.get();
    return device;
}

class OpeningAudioDeviceTest : public AudioFixture
{
protected:
    OpeningAudioDeviceTest() : _installed(BackendRegistry::Installed().OpenAudioDevice)
    {
        BackendRegistry::Installed().OpenAudioDevice = &OpenBehindTheGate;
        TheGate.Open = false;
        TheGate.Device = nullptr;
    }
    ~OpeningAudioDeviceTest() override
    {
        OpenTheGate(); // a device still opening is waited for when it closes
        Audio::UseBackend(AudioBackend::Null);
        BackendRegistry::Installed().OpenAudioDevice = _installed;
    }

    static void OpenTheGate()
    {
        {
            std::lock_guard lock(TheGate.Lock);
            TheGate.Open = true;
        }
        TheGate.Opened.notify_all();
    }

    /// Starts the background opening and, while the opener waits, plays a one-shot and a quiet, paused loop
    /// over a few frames.
    void PlayWhileOpening()
    {
        Audio::OpenBackendInBackground(AudioBackend::Mixer);
        EXPECT_TRUE(Audio::IsOpening());
        EXPECT_EQ(Audio::Null(), nullptr) << "no record of voices while opening";
        Source->PlayOneShot(*Tenth);
        EXPECT_EQ(Source->ActiveOneShots(), 0u) << "a one-shot heard late would not fit what made it";
        Source->SetClip(Half.get());
        Source->SetLoop(true);
        Source->Play();
        Source->SetVolume(0.25f);
        Source->Pause();
        Seconds(0.2); // frames go on: the opener still waits at its gate
        EXPECT_TRUE(Audio::IsOpening());
        Source->Resume();
        EXPECT_TRUE(Source->IsPlaying());
    }

private:
    BackendRegistry::AudioDeviceOpener _installed;
};

TEST_F(OpeningAudioDeviceTest, ALoopStartedWhileTheDeviceOpensPlaysOnItOnceOpen)
{
    TheGate.DeviceFound = true;
    PlayWhileOpening();
    OpenTheGate();
    EXPECT_EQ(Audio::WaitUntilOpened(), AudioBackend::Mixer);
    EXPECT_FALSE(Audio::IsOpening());
    ASSERT_NE(TheGate.Device, nullptr);
    const std::vector<NullAudioDevice::VoiceState> playing = TheGate.Device->ActiveVoices();
    ASSERT_EQ(playing.size(), 1u) << "the loop, not the dropped one-shot";
    EXPECT_TRUE(playing[0].Loop);
    EXPECT_FALSE(playing[0].Paused);
    EXPECT_NEAR(playing[0].Gain, 0.25f, 1e-6f);
    EXPECT_TRUE(Source->IsPlaying());

    // The source's voice is the device's now: volume, pause and stop reach it.
    Source->SetVolume(0.5f);
    EXPECT_NEAR(TheGate.Device->ActiveVoices().at(0).Gain, 0.5f, 1e-6f);
    Source->Stop();
    EXPECT_TRUE(TheGate.Device->ActiveVoices().empty());
    Source->PlayOneShot(*Tenth);
    EXPECT_EQ(TheGate.Device->StartCount(), 2u) << "once open, every sound plays";
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 0u);
}

TEST_F(OpeningAudioDeviceTest, WithoutASoundDeviceTheGameRunsSilentAfterOneWarning)
{
    TheGate.DeviceFound = false;
    Logs.Entries.clear();
    PlayWhileOpening();
    OpenTheGate();
    EXPECT_EQ(Audio::WaitUntilOpened(), AudioBackend::Null);
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(Logs.Contains("No sound device (no card here): the game runs silent."));
    ASSERT_NE(Audio::Null(), nullptr);
    EXPECT_FALSE(Source->IsPlaying()) << "the waiting loop went with the device that never opened";
    Source->Play();
    EXPECT_TRUE(Source->IsPlaying());
    EXPECT_EQ(Audio::Null()->StartCount(), 1u);
    Seconds(0.2);
    EXPECT_EQ(Logs.Count(LogLevel::Warning), 1u);
}

TEST_F(OpeningAudioDeviceTest, TheOutcomeIsTakenInByTheFramesWithoutWaiting)
{
    TheGate.DeviceFound = true;
    PlayWhileOpening();
    OpenTheGate();
    // No wait is asked for: a frame that finds the opening ended takes the device in.
    for (int frame = 0; frame < 100000 && Audio::IsOpening(); ++frame)
        Seconds(1.0 / 60.0);
    EXPECT_FALSE(Audio::IsOpening());
    EXPECT_EQ(Audio::Backend(), AudioBackend::Mixer);
    ASSERT_NE(TheGate.Device, nullptr);
    EXPECT_EQ(TheGate.Device->ActiveVoices().size(), 1u);
}

} // namespace
