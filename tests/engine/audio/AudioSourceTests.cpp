// AudioSource on the null backend: mute, volume, one-shots, pause and resume, looping, stopping, playing
// from data, and clips that cannot play.
#include "engine/core/ObjectTemplate.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <cmath>
#include <limits>

using namespace Engine;
using AudioTest::AudioFixture;

namespace {

// Plays short clips through one AudioSource on the null device and reads back the gain, position
// and flags of its voices as time is moved on with Seconds(). The clips Tenth, Half and Second are
// named for their length in seconds. LatestVoice() must be read straight after a start, before
// another voice begins. Mute, volume and pause act on voices already playing, while the loop flag
// counts only at the next Play. Positions are compared within this tolerance, in seconds.
constexpr double Tolerance = 1e-4;

using AudioSourceTest = AudioFixture;

TEST_F(AudioSourceTest, MuteSilencesWithoutStoppingAndUnmuteIsHeardWhereTheSoundHasGot)
{
    Source->SetClip(Second.get());
    Source->SetVolume(0.6f);
    Source->Play();
    const VoiceId voice = LatestVoice();
    Seconds(0.25);

    Source->SetMute(true);
    EXPECT_TRUE(Source->IsPlaying());
    EXPECT_EQ(VoiceOf(voice).Gain, 0.0f);
    Seconds(0.25);
    EXPECT_TRUE(VoiceOf(voice).Active);
    // Two quarters of a second, one heard and one muted: the position moves on while the gain is
    // 0.
    EXPECT_NEAR(VoiceOf(voice).Position, 0.5, Tolerance);

    // A one-shot started while muted is silent too, and both are heard again on unmute.
    Source->PlayOneShot(*Tenth, 0.5f);
    const VoiceId shot = LatestVoice();
    EXPECT_EQ(VoiceOf(shot).Gain, 0.0f);
    Source->SetMute(false);
    EXPECT_FLOAT_EQ(VoiceOf(voice).Gain, 0.6f);
    // The source's volume times the shot's own scale, 0.6 x 0.5 = 0.3. The scale given while muted
    // was kept.
    EXPECT_FLOAT_EQ(VoiceOf(shot).Gain, 0.3f);
    EXPECT_NEAR(VoiceOf(voice).Position, 0.5, Tolerance);
    // Still the two original starts, so unmuting changed the gain and did not start the sounds
    // again.
    EXPECT_EQ(Device().StartCount(), 2u);
}

TEST_F(AudioSourceTest, VolumeClampsAndReachesEveryPlayingVoice)
{
    struct Case
    {
        float Volume;
        float OneShotScale;
        float Expected;        // Volume() after setting
        float ExpectedOneShot; // the one-shot's gain
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A one-shot's gain is clamped after multiplying: 0.5 x 3 is 1.5 and gives 1, where clamping
    // the scale first would give 0.5. Negative and NaN inputs end at 0, whether they come from the
    // volume or the scale.
    const Case cases[] = {
        {0.3f, 1.0f, 0.3f, 0.3f},  {1.5f, 1.0f, 1.0f, 1.0f},  {-0.2f, 1.0f, 0.0f, 0.0f},
        {nan, 1.0f, 0.0f, 0.0f},   {0.5f, 0.5f, 0.5f, 0.25f}, {0.5f, 3.0f, 0.5f, 1.0f},
        {0.8f, -1.0f, 0.8f, 0.0f}, {0.8f, nan, 0.8f, 0.0f},
    };
    Source->SetClip(Second.get());
    for (const Case& c : cases)
    {
        // Every row starts its voices at full volume, so the change below has to reach voices that
        // are already playing.
        Source->SetVolume(1.0f);
        Source->Play();
        const VoiceId main = LatestVoice();
        Source->PlayOneShot(*Second, c.OneShotScale);
        const VoiceId shot = LatestVoice();

        Source->SetVolume(c.Volume);
        EXPECT_FLOAT_EQ(Source->Volume(), c.Expected) << "volume " << c.Volume;
        EXPECT_FLOAT_EQ(VoiceOf(main).Gain, c.Expected) << "volume " << c.Volume;
        EXPECT_FLOAT_EQ(VoiceOf(shot).Gain, c.ExpectedOneShot)
            << "volume " << c.Volume << ", scale " << c.OneShotScale;

        // A voice started after the change starts at the new gain.
        Source->PlayOneShot(*Second, c.OneShotScale);
        EXPECT_FLOAT_EQ(VoiceOf(LatestVoice()).Gain, c.ExpectedOneShot);
        // Ends this row's voices so that they do not play on into the next.
        Source->Stop();
    }
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheMainClipAndEndOnTheirOwn)
{
    Source->SetClip(Second.get());
    Source->Play();
    const VoiceId main = LatestVoice();
    Source->PlayOneShot(*Half);
    // The starts are staggered so that the ends can be told apart: the first Half ends at 0.5 s,
    // the Tenth started at 0.2 ends at 0.3, and the second Half ends at 0.7.
    Seconds(0.2);
    Source->PlayOneShot(*Half);
    Source->PlayOneShot(*Tenth);
    // The main clip, two of Half and one of Tenth.
    EXPECT_EQ(Device().ActiveVoices().size(), 4u);
    EXPECT_EQ(Source->ActiveOneShots(), 3u);

    Seconds(0.35); // t = 0.55: the first half-second one-shot and the tenth have ended
    EXPECT_EQ(Source->ActiveOneShots(), 1u);
    EXPECT_TRUE(Source->IsPlaying());
    Seconds(0.2); // t = 0.75: the second half-second one-shot has ended
    EXPECT_EQ(Source->ActiveOneShots(), 0u);
    EXPECT_TRUE(Device().IsActive(main));
    Seconds(0.3); // t = 1.05: the main clip has ended
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_TRUE(Device().ActiveVoices().empty());
}

TEST_F(AudioSourceTest, PauseHoldsEveryVoiceAndResumeGoesOnFromThere)
{
    Source->SetClip(Half.get());
    Source->Play();
    const VoiceId main = LatestVoice();
    Source->PlayOneShot(*Half);
    const VoiceId shot = LatestVoice();
    Seconds(0.2);

    Source->Pause();
    EXPECT_FALSE(Source->IsPlaying());
    // Four times the clip's length, so a voice that was not held would have ended long before.
    Seconds(2.0);
    for (VoiceId v : {main, shot})
    {
        EXPECT_TRUE(VoiceOf(v).Active);
        EXPECT_TRUE(VoiceOf(v).Paused);
        EXPECT_NEAR(VoiceOf(v).Position, 0.2, Tolerance);
    }

    Source->Resume();
    EXPECT_TRUE(Source->IsPlaying());
    Seconds(0.2);
    EXPECT_NEAR(VoiceOf(main).Position, 0.4, Tolerance);
    EXPECT_FALSE(VoiceOf(shot).Paused);
    // Played time is now 0.2 + 0.2 + 0.15 = 0.55 s, past the end of both half-second voices. The
    // two paused seconds do not count.
    Seconds(0.15);
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_FALSE(Device().IsActive(shot));

    // Pausing and resuming with nothing playing changes nothing.
    Source->Pause();
    Source->Resume();
    EXPECT_FALSE(Source->IsPlaying());
}

TEST_F(AudioSourceTest, LoopingPlaysUntilStoppedAndLoopAppliesAtTheNextPlay)
{
    Source->SetClip(Tenth.get());
    Source->SetLoop(true);
    Source->Play();
    const VoiceId looping = LatestVoice();
    Seconds(1.0);
    EXPECT_TRUE(Source->IsPlaying());
    EXPECT_TRUE(VoiceOf(looping).Loop);
    // The position of a looping voice is the total time played and does not wrap: after ten passes
    // of the tenth-second clip it reads 1.0.
    EXPECT_NEAR(VoiceOf(looping).Position, 1.0, Tolerance);

    Source->SetLoop(false);
    Seconds(0.5);
    EXPECT_TRUE(Source->IsPlaying()) << "the loop flag of a playing voice stays as it was started";
    // Replaces the looping voice with one that takes the flag as it is now, so the 0.2 s below are
    // enough for it to end.
    Source->Play();
    EXPECT_FALSE(Device().IsActive(looping));
    Seconds(0.2);
    EXPECT_FALSE(Source->IsPlaying());

    // One-shots never loop, whatever the source's flag.
    Source->SetLoop(true);
    Source->PlayOneShot(*Tenth);
    EXPECT_FALSE(VoiceOf(LatestVoice()).Loop);
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipFromItsStart)
{
    Source->SetClip(Half.get());
    Source->Play();
    const VoiceId first = LatestVoice();
    Seconds(0.3);
    Source->Pause();
    // Play on a paused source does not resume at 0.3 s: it ends the held voice and starts a new,
    // unpaused one from 0.
    Source->Play();
    const VoiceId second = LatestVoice();
    EXPECT_NE(first, second);
    EXPECT_FALSE(Device().IsActive(first));
    EXPECT_TRUE(Source->IsPlaying());
    EXPECT_NEAR(VoiceOf(second).Position, 0.0, Tolerance);

    // A new clip stops the one playing.
    Source->SetClip(Second.get());
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_FALSE(Device().IsActive(second));
}

TEST_F(AudioSourceTest, StopAndDisablingEndEveryVoiceOfTheSource)
{
    // A second source shares the device, so ending too many voices would show.
    AudioSource& other = App->GetWorld().CreateObject("Other").AddBehaviour<AudioSource>();
    other.PlayOneShot(*Second);
    const VoiceId others = LatestVoice();

    Source->SetClip(Second.get());
    Source->Play();
    Source->PlayOneShot(*Second);
    Source->Stop();
    EXPECT_FALSE(Source->IsPlaying());
    EXPECT_EQ(Source->ActiveOneShots(), 0u);
    EXPECT_TRUE(Device().IsActive(others)) << "another source's voices are not touched";

    Source->Play();
    Source->PlayOneShot(*Second);
    Source->GetSceneObject().SetActive(false);
    // The one left belongs to the other source. Deactivating the object ended both the main clip
    // and the one-shot of this one.
    EXPECT_EQ(Device().ActiveVoices().size(), 1u);

    // A source that is not enabled on an active object refuses to play, with a warning.
    Source->Play();
    EXPECT_EQ(Device().ActiveVoices().size(), 1u);
    EXPECT_TRUE(Logs.Contains("is disabled: it cannot play 'sounds/second.wav'"));
}

TEST_F(AudioSourceTest, PlayOnEnableStartsTheClipFromDataEachTimeTheSourceIsEnabled)
{
    WriteText("audio/Half.json", R"({"type": "Engine::AudioClip", "fields": {"File": "sounds/half.wav"}})");
    WriteText("templates/Music.json", R"({"name": "Music", "behaviours": [{"type": "Engine::AudioSource",
        "fields": {"Clip": {"asset": "audio/Half.json"}, "Volume": 0.4, "Mute": false, "Loop": true,
                   "PlayOnEnable": true}}]})");
    // Instantiating enables the source, and with PlayOnEnable set that starts the clip without a
    // call to Play.
    SceneObject& music = ObjectTemplate(App->Assets(), "templates/Music.json").Instantiate(App->GetWorld());
    auto* source = music.GetBehaviour<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    // Copied, so the later starts in this test cannot change or invalidate it.
    const NullAudioDevice::VoiceState started = Device().Started().back();
    // A clip loaded as an asset is known to the device by its asset path, not by the sound file it
    // names.
    EXPECT_EQ(started.Clip, "audio/Half.json");
    EXPECT_FLOAT_EQ(started.Gain, 0.4f);
    EXPECT_TRUE(started.Loop);

    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying());
    // One start when the object was instantiated and one when the source was enabled again;
    // disabling adds none.
    EXPECT_EQ(Device().StartCount(), 2u);

    // A volume out of range in data is clamped like one set in code.
    WriteText("templates/Loud.json", R"({"name": "Loud", "behaviours": [{"type": "Engine::AudioSource",
        "fields": {"Clip": {"asset": "audio/Half.json"}, "Volume": 3, "PlayOnEnable": true}}]})");
    SceneObject& loud = ObjectTemplate(App->Assets(), "templates/Loud.json").Instantiate(App->GetWorld());
    EXPECT_FLOAT_EQ(loud.GetBehaviour<AudioSource>()->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(Device().Started().back().Gain, 1.0f);
}

TEST_F(AudioSourceTest, ClipsThatCannotPlayAreReportedOncePerFileAndPlayNothing)
{
    WriteText("sounds/text.wav", "this is not a sound");
    struct Case
    {
        const char* File;
        // A fragment looked for in the log, not the whole text of the entry.
        const char* Message;
    };
    const Case cases[] = {
        {"sounds/missing.wav", "cannot open the sound file"},
        {"sounds/text.wav", "not a RIFF/WAVE file"},
        {"../outside.wav", "leaves the assets root"},
        {"", "the clip names no sound file"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the count and the message below belong to this file alone.
        Logs.Entries.clear();
        const auto clip = MakeClip(c.File);
        Source->SetClip(clip.get());
        Source->Play();
        Source->PlayOneShot(*clip);
        EXPECT_FALSE(Source->IsPlaying()) << c.File;
        EXPECT_EQ(Source->ActiveOneShots(), 0u) << c.File;
        ASSERT_GE(Logs.Count(LogLevel::Error), 1u) << c.File;
        EXPECT_TRUE(Logs.Contains(c.Message)) << c.File << ": " << Logs.Entries.front().Text;
        // The clip is destroyed at the end of this pass while the source lives on, so the source
        // must let go of it first.
        Source->SetClip(nullptr);
    }
    // A device reports each unreadable file once, however often it is asked for.
    Logs.Entries.clear();
    // A new clip object for a file already reported in the loop. The silence that follows shows
    // that the report is tied to the file and not to the clip object.
    const auto missing = MakeClip("sounds/missing.wav");
    Source->PlayOneShot(*missing);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);

    Source->SetClip(nullptr);
    Source->Play();
    EXPECT_TRUE(Logs.Contains("has no clip to play"));
    // Covers the whole test: none of the attempts above started a voice.
    EXPECT_EQ(Device().StartCount(), 0u);
}

} // namespace
