// MSound and MVibrations: the player's settings, the button-click sound, music by type, the fixed pulse's
// throttle, custom vibrations, the static entry point, and the messages for what is missing.
#include "engine/backends/null/NullAudioDevice.h"
#include "engine/ui/Button.h"
#include "game/managers/MSound.h"
#include "game/managers/MVibrations.h"
#include "tests/game/app/GameFlowFixture.h"

#include <optional>

using namespace GameFlowTest;
using Twirlo::MusicTypes;
using Twirlo::SoundTypes;
using Twirlo::VibrationsTypes;
using Twirlo::AppManagers::MSound;
using Twirlo::AppManagers::MVibrations;
using Twirlo::AppManagers::Vibrations;

namespace {

/// A sounds config with a click, a music and an entry of each kind without its clip.
constexpr const char* SoundsConfig = R"({"type": "Twirlo::Configs::SoundsConfig", "fields": {
    "Music": {"DefaultMusic": {"Clip": {"asset": "audio/Win.json"}, "Volume": 0.5}},
    "Sounds": {"UIButtonClick": {"Clip": {"asset": "audio/Click.json"}, "Volume": 0.8},
               "PlaceHolder1": {"Volume": 1}}}})";

/// The whole game's services with SoundsConfig: sound through the UI manager's button clicks.
class Sound : public GameFlow
{
protected:
    // The sounds file is written before Start, so the game's services already find the click, the
    // music and the clip-less entry when they load their configs.
    Sound()
    {
        Assets.Write("configs/Sounds.json", SoundsConfig);
        Start(false);
    }

    // Dereferences the resolved pointer without a check, so a test may call it only once MSound
    // has registered; a manager that failed to initialize resolves to null.
    MSound& Manager() { return *Managers::Resolve<MSound>(); }
    // Looks the object up by its scene name, "MusicSource" or "SoundSource" in these tests.
    // Renaming either object in the scene makes this dereference null.
    Engine::AudioSource& Source(const char* name)
    {
        return *App->GetWorld().FindObject(name)->GetBehaviour<Engine::AudioSource>();
    }
    // The null device records voices instead of playing them. Its start count keeps growing, so
    // tests read it before an action and compare the difference afterwards.
    static Engine::NullAudioDevice& Device() { return *Engine::Audio::Null(); }
    /// A click of a button of a UI entity: the round-end window's, whose own handler is not bound while it
    /// is hidden, so the click does nothing but what every click does.
    void ClickAButton() { Screen<Twirlo::UI::UIWRoundEnd>().Buttons().at(0)->OnClick.Fire(); }
};

/// MData and MVibrations alone, with a vibrations config of a fixed pulse for button clicks and a custom
/// vibration for a win (none for a loss).
class Vibration : public ::testing::Test
{
protected:
    // The application is torn down first, while the asset folder and the log recorder it may still
    // use exist.
    ~Vibration() override { App.reset(); }

    // Builds the application and instantiates the managers but runs no frame, so a test must run
    // frames before MVibrations can resolve. Tests call it themselves, which lets one of them pass
    // fields without a config.
    void Start(const std::string& managerFields =
                   R"({"_vibrationsConfig": {"asset": "configs/TestVibrations.json"}, "_enableLog": true})")
    {
        // The click entry asks for 500 and 255 but has UseCustom false, so a pulse of 10 ms at
        // 10/255 proves that its own numbers are ignored. The win entry has UseCustom true, and
        // its 60 and 200 come out as 0.060 s and 200/255.
        Assets.Write("configs/TestVibrations.json",
                     R"({"type": "Twirlo::Configs::VibrationsConfig", "fields": {
            "Vibrations": {"UIButtonClick": {"HapticType": "Selection", "UseCustom": false, "Duration": 500, "Strength": 255},
                           "RoundWin": {"HapticType": "Success", "UseCustom": true, "Duration": 60, "Strength": 200}}}})");
        // managerFields is pasted in as raw JSON, so it has to be a complete object with its
        // braces.
        Assets.Write("templates/Vibrations.json", R"({"name": "Feedback", "behaviours": [
            {"type": "Twirlo::AppManagers::MData"},
            {"type": "Twirlo::AppManagers::MVibrations", "fields": )" +
                                                      managerFields + "}]}");
        Engine::ApplicationDef def;
        def.AssetsRoot = Assets.Root();
        App = std::make_unique<Engine::Application>(def);
        App->Assets().Template("templates/Vibrations.json").Instantiate(App->GetWorld());
    }
    // Null until MVibrations has registered, and it stays null when its start-up fails; tests wait
    // for a non-null result before using it.
    MVibrations* Manager() { return Managers::Resolve<MVibrations>(); }

    // Declared before App, so it is recording when the application is built and outlives it.
    EngineTest::LogRecorder Logs;
    GameAssets Assets;
    std::unique_ptr<Engine::Application> App;
};

// Keeps the error texts in the order they were logged. Comparing the whole vector therefore checks
// the order and also that no further error appeared.
std::vector<std::string> Errors(const EngineTest::LogRecorder& logs)
{
    std::vector<std::string> out;
    for (const auto& e : logs.Entries)
        if (e.Level == Engine::LogLevel::Error)
            out.push_back(e.Text);
    return out;
}

} // namespace

TEST_F(Sound, AButtonClickPlaysTheClickSoundAtItsVolume)
{
    ASSERT_TRUE(Data().SoundEnabled.Value()) << "sound is on by default";
    EXPECT_TRUE(Manager().SoundEnabled.Value());
    EXPECT_TRUE(Manager().MusicEnabled.Value());
    // Taken before the clicks, because voices started earlier would otherwise be counted too.
    const std::size_t started = Device().StartCount();
    ClickAButton();
    ClickAButton(); // one-shots overlap
    // An ASSERT, since the next line takes the last started voice and needs one to exist.
    ASSERT_EQ(Device().StartCount(), started + 2);
    const Engine::NullAudioDevice::VoiceState& click = Device().Started().back();
    EXPECT_EQ(click.Clip, "audio/Click.json");
    EXPECT_FLOAT_EQ(click.Gain, 0.8f);
    // No frame runs between the clicks and this check, so both one-shots are still active on the
    // source.
    EXPECT_EQ(Source("SoundSource").ActiveOneShots(), 2u);
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(Sound, WithTheSoundSettingOffBothSourcesAreMutedAndNothingStarts)
{
    Manager().PlayMusic(MusicTypes::DefaultMusic);
    Engine::AudioSource& music = Source("MusicSource");
    ASSERT_TRUE(music.IsPlaying());

    // Writing the setting in MData is enough: both manager flags and both sources follow at once,
    // with no frame run in between.
    Data().SoundEnabled = false;
    EXPECT_FALSE(Manager().SoundEnabled.Value());
    EXPECT_FALSE(Manager().MusicEnabled.Value());
    EXPECT_TRUE(music.Mute());
    EXPECT_TRUE(Source("SoundSource").Mute());
    EXPECT_TRUE(music.IsPlaying()) << "muted, not stopped";
    const std::size_t started = Device().StartCount();
    ClickAButton();
    // The music is stopped first. Otherwise it would still be playing, muted, and the check below
    // could not tell a refused PlayMusic from the old playback.
    music.Stop();
    Manager().PlayMusic(MusicTypes::DefaultMusic);
    EXPECT_EQ(Device().StartCount(), started) << "no click and no music";
    EXPECT_FALSE(music.IsPlaying());

    Data().SoundEnabled = true;
    EXPECT_FALSE(music.Mute());
    EXPECT_FALSE(Source("SoundSource").Mute());
    ClickAButton();
    // The count is still compared with the one taken while sound was off. Exactly one more start
    // means that the refused click and music were dropped, not kept and played when the setting
    // came back.
    EXPECT_EQ(Device().StartCount(), started + 1);
}

TEST_F(Sound, MusicLoopsAndKeepsItsVolumeWhenTheSameClipIsAskedForAgain)
{
    Engine::AudioSource& music = Source("MusicSource");
    Manager().PlayMusic(MusicTypes::DefaultMusic);
    ASSERT_NE(music.Clip(), nullptr);
    // The config names the clip asset audio/Win.json, and File is the wave file which that asset
    // points to.
    EXPECT_EQ(music.Clip()->File, "sounds/win.wav");
    EXPECT_TRUE(music.Loop());
    EXPECT_FLOAT_EQ(music.Volume(), 0.5f);
    EXPECT_TRUE(Device().Started().back().Loop);

    // 0.3 differs from the configured 0.5, so a second PlayMusic that applied the config again
    // would show up as 0.5.
    music.SetVolume(0.3f);
    Manager().PlayMusic(MusicTypes::DefaultMusic);
    EXPECT_FLOAT_EQ(music.Volume(), 0.3f);
    EXPECT_TRUE(music.IsPlaying());

    Manager().PauseMusic();
    EXPECT_FALSE(music.IsPlaying());
    Manager().ResumeMusic();
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(Sound, MissingEntriesAndClipsAreReported)
{
    struct Case
    {
        std::function<void(MSound&)> Play;
        const char* Error;
    };
    // PlaceHolder2 has no entry in SoundsConfig, while PlaceHolder1 has an entry with a volume but
    // no clip. The two lookups fail at different points and must give different messages.
    const Case cases[] = {
        {[](MSound& m) { m.PlaySound(SoundTypes::PlaceHolder2); },
         "[SoundManager]: PlaceHolder2 sound is missing"},
        {[](MSound& m) { m.PlaySound(SoundTypes::PlaceHolder1); },
         "[SoundManager]: sound audio clip is missing"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the comparison below sees only the errors of this one call.
        Logs.Entries.clear();
        const std::size_t started = Device().StartCount();
        c.Play(Manager());
        EXPECT_EQ(Errors(Logs), std::vector<std::string>{c.Error});
        EXPECT_EQ(Device().StartCount(), started);
    }
}

TEST(SoundManager, MissingReferencesAreReportedInOrderAndTheManagerNeverRegisters)
{
    struct Case
    {
        const char* Fields;
        std::vector<std::string> Errors;
    };
    const std::string failed = "[SoundManager]: Couldn't initialize due to errors";
    // Start-up checks every reference before giving up: with no fields it reports three missing
    // ones, then the failure line. With the config and the sound source given, only the music
    // source is reported before that line.
    const Case cases[] = {
        {"{}",
         {"[SoundManager]: SoundConfig is not stated", "[SoundManager]: MusicSource is not stated",
          "[SoundManager]: SoundSource is not stated", failed}},
        {R"({"_soundsConfig": {"asset": "configs/Sounds.json"}, "_soundSource": {"ref": "source"}})",
         {"[SoundManager]: MusicSource is not stated", failed}},
    };
    GameAssets assets;
    for (const Case& c : cases)
    {
        EngineTest::LogRecorder logs;
        // The root's id is "source", so the second case's reference resolves to the AudioSource on
        // this same object. The template is overwritten on each pass.
        assets.Write("templates/Sound.json", std::string(R"({"name": "Sound", "id": "source", "behaviours": [
            {"type": "Engine::AudioSource"}, {"type": "Twirlo::AppManagers::MSound", "fields": )") +
                                                 c.Fields + "}]}");
        Engine::ApplicationDef def;
        def.AssetsRoot = assets.Root();
        Engine::Application app(def);
        app.Assets().Template("templates/Sound.json").Instantiate(app.GetWorld());
        // Instantiating alone is not enough; the frames let the manager's start-up run and log its
        // errors.
        app.RunFrames(3);
        EXPECT_EQ(Errors(logs), c.Errors) << c.Fields;
        EXPECT_EQ(Managers::Resolve<MSound>(), nullptr) << c.Fields;
    }
}

TEST_F(Vibration, FixedPulsesAreThrottledByTheLatestRequestAndCustomOnesNeverAre)
{
    Start();
    ASSERT_TRUE(App->RunUntil([this] { return Manager() != nullptr; }, 1.0));
    App->RunFrames(1); // well past game time 0, where the throttle starts counting
    // One request in a sequence. Steps depend on the times left by the steps before them, so they
    // cannot be reordered or removed on their own.
    struct Step
    {
        float Advance; // game seconds before the request
        VibrationsTypes Type;
        std::optional<Engine::VibrationRequest> Played;
    };
    const Engine::VibrationRequest pulse{0, 0.010f, 10.0f / 255.0f, false};
    const Engine::VibrationRequest win{0, 0.060f, 200.0f / 255.0f, false};
    using V = VibrationsTypes;
    // Counted from the first pulse, the clicks come at 0, 0, 0.006, 0.012 and 0.024 s. The one at
    // 0.012 is refused because the refused request at 0.006 still moved the throttle's reference;
    // the one at 0.024 is 0.012 after the latest and plays. The wins at 0.024 then block the click
    // at 0.030, and the click at 0.042 plays.
    const Step steps[] = {
        {0.0f, V::UIButtonClick, pulse},
        {0.0f, V::UIButtonClick, std::nullopt},   // same moment
        {0.006f, V::UIButtonClick, std::nullopt}, // 0.006 s after the latest request
        {0.006f, V::UIButtonClick,
         std::nullopt}, // 0.012 s after the pulse, but 0.006 s after the latest request
        {0.012f, V::UIButtonClick, pulse},
        {0.0f, V::RoundWin, win}, // custom: never throttled
        {0.0f, V::RoundWin, win},
        {0.006f, V::UIButtonClick, std::nullopt}, // a custom request counts as the latest request
        {0.012f, V::UIButtonClick, pulse},
    };
    int index = 0;
    for (const Step& s : steps)
    {
        // An advance of 0 runs no frame, so the request falls on the same game time as the
        // previous one. Otherwise a single frame carries the whole advance.
        if (s.Advance > 0)
            App->RunFrames(1, s.Advance);
        const auto before = Engine::Haptics::RequestCount();
        Manager()->PlayVibration(s.Type);
        // Stops at the first wrong step, because the later expectations would rest on a broken
        // sequence.
        ASSERT_EQ(Engine::Haptics::RequestCount(), before + (s.Played ? 1 : 0)) << "step " << index;
        if (s.Played)
        {
            EXPECT_FLOAT_EQ(Engine::Haptics::Last().Duration, s.Played->Duration) << "step " << index;
            EXPECT_FLOAT_EQ(Engine::Haptics::Last().Amplitude, s.Played->Amplitude) << "step " << index;
        }
        ++index;
    }
    EXPECT_TRUE(Logs.Contains("<b>[MVibrations]:</b> Played UIButtonClick vibration"));
    EXPECT_TRUE(Logs.Contains("<b>[MVibrations]:</b> Played RoundWin vibration"));
}

TEST_F(Vibration, NothingPlaysWithTheSettingOffAndAMissingEntryIsReported)
{
    Start();
    ASSERT_TRUE(App->RunUntil([this] { return Manager() != nullptr; }, 1.0));
    Managers::Resolve<MData>()->VibrationEnabled = false;
    EXPECT_FALSE(Manager()->VibrationsEnabled.Value());
    // Drops what start-up logged, so an empty log below speaks only for the two requests.
    Logs.Entries.clear();
    Vibrations::PlayVibration(VibrationsTypes::RoundWin);
    // RoundLose has no entry in the config. That no error appears shows that the setting is
    // checked before the entry is looked up.
    Vibrations::PlayVibration(VibrationsTypes::RoundLose);
    EXPECT_EQ(Engine::Haptics::RequestCount(), 0u);
    EXPECT_TRUE(Logs.Entries.empty()) << "nothing is logged or recorded while off";

    // The same two requests with the setting on: the loss now reports its missing entry and
    // records no haptic request, and the win plays.
    Managers::Resolve<MData>()->VibrationEnabled = true;
    Vibrations::PlayVibration(VibrationsTypes::RoundLose);
    EXPECT_EQ(Errors(Logs), std::vector<std::string>{"<b>[MVibrations]:</b> RoundLose vibration is missing"});
    EXPECT_EQ(Engine::Haptics::RequestCount(), 0u);
    Vibrations::PlayVibration(VibrationsTypes::RoundWin);
    EXPECT_EQ(Engine::Haptics::RequestCount(), 1u);
}

TEST_F(Vibration, TheStaticEntryReportsAManagerThatHasNotRegisteredWithoutWaiting)
{
    Vibrations::PlayVibration(VibrationsTypes::RoundWin); // no application, no manager
    // Leaves out _vibrationsConfig, so MVibrations starts, reports the missing config and does not
    // register.
    Start(R"({"_enableLog": true})");
    App->RunFrames(2);
    Vibrations::PlayVibration(VibrationsTypes::RoundWin);
    const std::string notReady = "[MVibration]: Action failed. Vibration Manager is not initialized yet.";
    // The first and last messages come from the two static calls, before any application exists
    // and after a failed start-up. The two in between are the manager's own, logged while the
    // frames ran.
    EXPECT_EQ(Errors(Logs), (std::vector<std::string>{
                                notReady, "<b>[MVibrations]:</b> VibrationsConfig is not stated",
                                "<b>[MVibrations]:</b> Couldn't initialize due to errors", notReady}));
    EXPECT_EQ(Engine::Haptics::RequestCount(), 0u);
}
