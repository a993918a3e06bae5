// The game's config assets: defaults, the shipped files, validation rules, round rewards, and MConfig's
// start-up checks.
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Time.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/configs/ConfigValidation.h"
#include "game/managers/configs/DynamicDifficultyConfig.h"
#include "game/managers/configs/SoundsConfig.h"
#include "game/managers/configs/VibrationsConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using namespace Twirlo;
using namespace Twirlo::Configs;
using Twirlo::AppManagers::MConfig;
using Vantor::Core::ManagersCore::Managers;

namespace {

/// A folder of asset files for one test, removed afterwards.
class TempAssets
{
public:
    // The folder name joins the running test's name and the process id, so test processes running
    // side by side don't share files. Two live instances in one test would get the same folder,
    // and the second constructor would wipe the first one's files, so create them one after
    // another.
    TempAssets()
    {
        // Null outside a running test, so an instance must be made inside a test body or a
        // fixture, not as a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-configs-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
    }
    ~TempAssets() { std::filesystem::remove_all(_root); }
    void Write(const std::string& path, const std::string& text) const
    {
        // An output stream doesn't create missing folders, so the parents come first. The
        // temporary stream closes at the end of its statement, which leaves the text on disk
        // before the next line can load it.
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path, std::ios::binary) << text;
    }
    const std::filesystem::path& Root() const { return _root; }

private:
    std::filesystem::path _root;
};

// Paths come back relative to the assets root, the form LoadConfig takes. Subfolders aren't
// searched, and the directory order is unspecified, so callers can't rely on it.
std::vector<std::filesystem::path> ShippedConfigs()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TWIRLO_ASSETS_DIR) / "configs"))
        if (entry.path().extension() == ".json")
            files.push_back(std::filesystem::path("configs") / entry.path().filename());
    return files;
}

} // namespace

TEST(Configs, NewAssetsHaveTheirDefaults)
{
    const LevelsConfig levels;
    EXPECT_EQ(levels.WhenAllLevelsCompletedChoose, OnAllCompletedChoose::RandomFromAll);
    EXPECT_EQ(levels.Interval, glm::ivec2(0, 0));
    EXPECT_EQ(levels.DefaultRoundReward, 50);
    EXPECT_EQ(levels.RoundRewardIncreasePerInterval, 10);
    // An interval of 0 turns reward growth off: GetRoundReward then returns the default for any
    // round, so the increase of 10 above has no effect until an asset sets an interval.
    EXPECT_EQ(levels.RoundRewardIncreaseInterval, 0);
    EXPECT_EQ(levels.MaxRoundReward, 500);
    EXPECT_TRUE(levels.Levels.empty());

    const DynamicDifficultyConfig difficulty;
    EXPECT_EQ(difficulty.MinMaxDifficulties, glm::vec2(0, 0));
    EXPECT_EQ(difficulty.MatchesCoundStartAfter, 0);
    EXPECT_EQ(difficulty.WinsInARowToIncreaseDifficulty, 1);
    EXPECT_EQ(difficulty.LosesInARowToDecreaseDifficulty, 1);

    const CoreConfig core;
    // Four zeros are not the identity rotation, which has w = 1, so an unset rotation can be told
    // from an authored one.
    EXPECT_EQ(core.CameraRotation.w, 0.0f) << "no rotation is set until the asset gives one";
    EXPECT_EQ(core.CameraRotation.x, 0.0f);
    EXPECT_EQ(core.CameraRotation.y, 0.0f);
    EXPECT_EQ(core.CameraRotation.z, 0.0f);
    EXPECT_EQ(core.CoinPickupFxColor, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(core.RingPickupFxColor, glm::vec4(0, 1, 0, 1));
    EXPECT_FALSE(core.CollectFx.IsValid());

    EXPECT_FLOAT_EQ(AudioClipParameters{}.Volume, 1.0f);
    EXPECT_EQ(AudioClipParameters{}.Clip, nullptr);
}

TEST(Configs, TheShippedConfigsLoadWithTheirAuthoredValues)
{
    Engine::AssetDatabase assets(TWIRLO_ASSETS_DIR);
    const auto files = ShippedConfigs();
    // Without a minimum count, an empty or misplaced folder would let the loop below pass without
    // checking anything.
    ASSERT_GE(files.size(), 7u);
    for (const auto& file : files)
    {
        Engine::ConfigAsset* config = nullptr;
        ASSERT_NO_THROW(config = assets.LoadConfig(file.generic_string())) << file;
        // Validate corrects the config in place and returns one entry for each field it had to
        // change, so an empty list means the file already obeyed the rules.
        EXPECT_TRUE(Validate(*config).empty()) << file << " breaks a validation rule";
    }

    const auto& levels = *assets.LoadConfig<LevelsConfig>("configs/Levels.json");
    // Two rounds are needed to show growth: with an interval of 0 both would give 50.
    EXPECT_EQ(levels.GetRoundReward(0), 50);
    EXPECT_EQ(levels.GetRoundReward(5), 60);

    // glm leaves a vector unchanged under the all-zero default rotation, so a file that omits the
    // rotation would keep y at 0 and fail the check below.
    const auto& core = *assets.LoadConfig<CoreConfig>("configs/Core.json");
    // Cameras look along their local -Z.
    EXPECT_LT((core.CameraRotation * glm::vec3(0, 0, -1)).y, 0.0f) << "the camera looks down";
    // Walking the enum instead of the config's own entries makes a colour added to LinkColor fail
    // here until materials are authored for it.
    for (const auto& entry : Engine::EnumNames<LinkColor>::All())
    {
        // The result is null for a colour without an entry. The fatal assertions stop the test
        // before either material is dereferenced.
        const LinkColorMaterials* materials = core.MaterialsOf(entry.Value);
        ASSERT_NE(materials, nullptr) << entry.Name;
        ASSERT_NE(materials->InTwirloMaterial, nullptr) << entry.Name;
        ASSERT_NE(materials->NotInTwirloMaterial, nullptr) << entry.Name;
        EXPECT_TRUE(materials->InTwirloMaterial->HasColor("_Color")) << entry.Name;
        EXPECT_TRUE(materials->NotInTwirloMaterial->HasColor("_Color")) << entry.Name;
    }

    // Every preset is authored; each runs from 0 to 1: an ease in and out, and a bounce that is the
    // piecewise parabola it was built from.
    const auto& curves = *assets.LoadConfig<CurvesConfig>("configs/Curves.json");
    for (const auto& entry : Engine::EnumNames<CurveType>::All())
    {
        const Engine::AnimationCurve* curve = curves.Curve(entry.Value);
        ASSERT_NE(curve, nullptr) << entry.Name;
        EXPECT_NEAR(curve->Evaluate(0), 0.0f, 1e-6f) << entry.Name;
        EXPECT_NEAR(curve->Evaluate(1), 1.0f, 1e-6f) << entry.Name;
    }
    // Four parabolas that meet at height 1. Since n equals d squared, the first reaches n / (d *
    // d) = 1 at t = 1/d. The second has its low point of 0.75 at 1.5/d and is back at 0.25 + 0.75
    // = 1 at both its ends. The later two dip to 0.9375 and 0.984375 in the same way.
    const auto bounce = [](float t) {
        const float n = 7.5625f, d = 2.75f;
        if (t < 1 / d)
            return n * t * t;
        if (t < 2 / d)
            return n * (t - 1.5f / d) * (t - 1.5f / d) + 0.75f;
        if (t < 2.5f / d)
            return n * (t - 2.25f / d) * (t - 2.25f / d) + 0.9375f;
        return n * (t - 2.625f / d) * (t - 2.625f / d) + 0.984375f;
    };
    // Adding 0.05 repeatedly gathers rounding error, so the last sample may miss t = 1. The loop
    // over the presets has already checked that end with a tighter tolerance.
    for (float t = 0; t <= 1.0f; t += 0.05f)
        EXPECT_NEAR(curves.Curve(CurveType::Preset2)->Evaluate(t), bounce(t), 2e-3f) << "t = " << t;
    EXPECT_NEAR(curves.Curve(CurveType::Preset1)->Evaluate(0.5f), 0.5f, 1e-6f)
        << "an ease in and out is symmetric";

    const auto& vibrations = *assets.LoadConfig<VibrationsConfig>("configs/Vibrations.json");
    // Duplicate keys are rejected on load, so equal counts mean that every vibration type has its
    // own entry.
    EXPECT_EQ(vibrations.Vibrations.size(), Engine::EnumNames<VibrationsTypes>::All().size());
    for (const auto& [type, v] : vibrations.Vibrations)
    {
        EXPECT_GE(v.Duration, 20);
        EXPECT_LE(v.Duration, 60);
    }
}

TEST(Configs, ABadFieldNamesTheFileAndThePath)
{
    // Path is a JSON pointer: list elements appear by index and map entries by key. Message is
    // only a fragment, searched for within the full text.
    struct Case
    {
        const char* File;
        const char* Text;
        const char* Path;
        const char* Message;
    };
    // A map can be written as an object or as a list of Key/Value pairs, where a key may be a name
    // or a number. In the duplicate case the number 1 stands for RoundWin, which is already taken,
    // so the path points to the second pair, index 1. For an unknown field, as in the DevConfig
    // case, the message lists the fields that do exist.
    const Case cases[] = {
        {"configs/Levels.json", R"({"type": "LevelsConfig", "fields": {"Interval": [1]}})",
         "/fields/Interval", "expected an array of 2 whole numbers"},
        {"configs/Levels.json",
         R"({"type": "LevelsConfig", "fields": {"WhenAllLevelsCompletedChoose": "Shuffle"}})",
         "/fields/WhenAllLevelsCompletedChoose",
         "unknown Twirlo::Configs::OnAllCompletedChoose value 'Shuffle'"},
        {"configs/Sounds.json", R"({"type": "SoundsConfig", "fields": {"Sounds": {"Boom": {}}}})",
         "/fields/Sounds/Boom", "unknown Twirlo::SoundTypes value 'Boom'"},
        {"configs/Vibrations.json",
         R"({"type": "VibrationsConfig", "fields": {"Vibrations": [{"Key": "RoundWin", "Value": {}}, {"Key": 1, "Value": {}}]}})",
         "/fields/Vibrations/1/Key", "duplicate key RoundWin"},
        {"configs/Vibrations.json",
         R"({"type": "VibrationsConfig", "fields": {"Vibrations": {"RoundWin": {"HapticType": "Buzz"}}}})",
         "/fields/Vibrations/RoundWin/HapticType", "unknown Twirlo::HapticTypes value 'Buzz'"},
        {"configs/Core.json",
         R"({"type": "CoreConfig", "fields": {"LinkColorsMaterials": {"Green": {"InTwirloMaterial": "configs/Levels.json"}}}})",
         "/fields/LinkColorsMaterials/Green/InTwirloMaterial", "expected Engine::Material or a subclass"},
        {"configs/Dev.json", R"({"type": "DevConfig", "fields": {"GodMode": true}})", "/fields/GodMode",
         "fields: EnableDevPanel, SkipTutorial, DisableAds, FreeBurst"},
    };
    for (const Case& c : cases)
    {
        TempAssets files;
        // The CoreConfig case refers to this file, which has to exist and load so that the error
        // is about its type and not about a missing asset. Cases that target Levels.json
        // themselves simply overwrite it with the next write.
        files.Write("configs/Levels.json", R"({"type": "LevelsConfig"})");
        files.Write(c.File, c.Text);
        // A new database for each case, because a database keeps what it has read. It is declared
        // after the folder and so is destroyed before the files are removed.
        Engine::AssetDatabase assets(files.Root());
        try
        {
            assets.LoadConfig(c.File);
            // Reached only when the load succeeds. An exception of another type isn't caught here
            // and fails the test on its own.
            ADD_FAILURE() << "loaded: " << c.Text;
        } catch (const Engine::AssetError& e)
        {
            EXPECT_EQ(e.File(), c.File) << e.what();
            EXPECT_EQ(e.JsonPath(), c.Path) << e.what();
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST(Configs, ValidationClampsAndTruncatesOutOfRangeValues)
{
    // Both parts of Interval are limited to 0 up to LevelCount - 1, each on its own. Their order
    // isn't checked: (4, 0) with five levels stays as it is.
    struct LevelsCase
    {
        std::size_t LevelCount;
        glm::ivec2 Interval;
        glm::ivec2 Expected;
        const char* Description; // empty: no change
    };
    // With five levels the last index is 4, so -2 becomes 0 and 9 becomes 4. With no levels the
    // upper limit is 0 and not -1, so (3, -1) becomes (0, 0).
    const LevelsCase levelCases[] = {
        {5, {-2, 9}, {0, 4}, "clamp (-2, 9) to (0, 4)"}, {5, {1, 3}, {1, 3}, ""}, {5, {4, 0}, {4, 0}, ""},
        {0, {3, -1}, {0, 0}, "clamp (3, -1) to (0, 0)"}, {1, {0, 0}, {0, 0}, ""},
    };
    for (const auto& c : levelCases)
    {
        LevelsConfig config;
        config.Levels.resize(c.LevelCount);
        config.Interval = c.Interval;
        // Passing the base type means the rules have to be found from the object's actual type, as
        // they are for configs loaded by path.
        const auto changes = Validate(static_cast<Engine::ConfigAsset&>(config));
        EXPECT_EQ(config.Interval, c.Expected) << c.LevelCount << " levels";
        if (*c.Description == '\0')
        {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        // Both parts of the vector were corrected, yet they count as one change to one field. The
        // fatal check also guards the indexing below.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].Field, "Interval");
        EXPECT_EQ(changes[0].Describe(), c.Description);
        EXPECT_EQ(changes[0].Value, nlohmann::json::array({c.Expected.x, c.Expected.y}));
    }

    DynamicDifficultyConfig difficulty;
    // Fractions are cut toward zero, not rounded down: 1.7 becomes 1 and -2.5 becomes -2, not -3.
    // The pair isn't reordered, even though its first value is the larger.
    difficulty.MinMaxDifficulties = {1.7f, -2.5f};
    difficulty.MatchesCoundStartAfter = -4;
    difficulty.WinsInARowToIncreaseDifficulty = 0;
    // The smallest int has no positive counterpart, so a rule that negated the value would
    // overflow. The expected result is the plain lower limit of 1.
    difficulty.LosesInARowToDecreaseDifficulty = std::numeric_limits<int>::min();
    const auto changes = Validate(difficulty);
    EXPECT_EQ(difficulty.MinMaxDifficulties, glm::vec2(1, -2));
    EXPECT_EQ(difficulty.MatchesCoundStartAfter, 0);
    EXPECT_EQ(difficulty.WinsInARowToIncreaseDifficulty, 1);
    EXPECT_EQ(difficulty.LosesInARowToDecreaseDifficulty, 1);
    std::vector<std::string> described;
    // Passing true gives the past tense, "clamped" where the plain call says "clamp". The
    // comparison below also fixes the order of the changes.
    for (const auto& change : changes)
        described.push_back(change.Field + ": " + change.Describe(true));
    EXPECT_EQ(described, (std::vector<std::string>{
                             "MinMaxDifficulties: truncated (1.7, -2.5) to (1, -2)",
                             "MatchesCoundStartAfter: clamped -4 to 0",
                             "WinsInARowToIncreaseDifficulty: clamped 0 to 1",
                             "LosesInARowToDecreaseDifficulty: clamped -2147483648 to 1",
                         }));
    EXPECT_EQ(changes[0].Value.dump(), "[1,-2]") << "whole numbers are written as integers";
    EXPECT_TRUE(Validate(difficulty).empty()) << "validated values pass again unchanged";

    // Cutting -0.5 gives negative zero, which compares equal to 0, so only the text can reveal a
    // stray minus sign. The 3 needs no correction but is still listed, since the change covers the
    // whole pair.
    difficulty.MinMaxDifficulties = {-0.5f, 3.0f};
    const auto towardZero = Validate(difficulty);
    ASSERT_EQ(towardZero.size(), 1u);
    EXPECT_EQ(towardZero[0].To, "(0, 3)") << "no negative zero";

    DevConfig dev;
    EXPECT_TRUE(Validate(static_cast<Engine::ConfigAsset&>(dev)).empty()) << "configs without rules";
}

// The reward is the default plus one increase for each interval begun, limited to the maximum.
// With an interval of 5, rounds 1 to 5 earn one increase and round 6 earns the second: 50, then
// 60, then 70.
TEST(Configs, RoundRewardsStepOncePerStartedIntervalUpToTheCap)
{
    struct Case
    {
        int Default, PerInterval, Interval, Max;
        int Round;
        int Expected;
    };
    // An increase of Big over Big rounds gives a product far beyond the range of int. The result
    // must still be the cap of 500, not a wrapped number.
    constexpr int Big = std::numeric_limits<int>::max();
    // Round 220 has begun 44 intervals, so it pays 50 + 440 = 490. Round 221 begins the 45th and
    // lands exactly on 500. A negative round counts as round 0, and an interval of 0 or less adds
    // nothing and must not be divided by. The cap also applies to the default itself: with a
    // maximum of 40, round 0 pays 40.
    const Case cases[] = {
        {50, 10, 5, 500, 0, 50},    {50, 10, 5, 500, 1, 60},     {50, 10, 5, 500, 5, 60},
        {50, 10, 5, 500, 6, 70},    {50, 10, 5, 500, 10, 70},    {50, 10, 5, 500, 220, 490},
        {50, 10, 5, 500, 221, 500}, {50, 10, 5, 500, -3, 50},    {50, 10, 5, 40, 0, 40},
        {50, 10, 5, 40, 7, 40},     {50, 10, 1, 500, 3, 80},     {50, 10, 0, 500, Big, 50},
        {50, 10, -2, 500, 12, 50},  {50, Big, 1, 500, Big, 500},
    };
    for (const auto& c : cases)
    {
        LevelsConfig config;
        config.DefaultRoundReward = c.Default;
        config.RoundRewardIncreasePerInterval = c.PerInterval;
        config.RoundRewardIncreaseInterval = c.Interval;
        config.MaxRoundReward = c.Max;
        EXPECT_EQ(config.GetRoundReward(c.Round), c.Expected)
            << "D=" << c.Default << " P=" << c.PerInterval << " I=" << c.Interval << " M=" << c.Max
            << " round " << c.Round;
    }
}

// --- MConfig ---------------------------------------------------------------------------------------------

namespace {

/// An application over a temporary assets folder holding the four configs and a template with an MConfig
/// whose fields name some of them.
class MConfigStartUp : public ::testing::Test
{
protected:
    MConfigStartUp()
    {
        Files.Write("configs/Dev.json", R"({"type": "DevConfig"})");
        // The one value that differs from an empty config, so a test can tell that the file's
        // contents reached the manager.
        Files.Write("configs/Core.json", R"({"type": "CoreConfig", "fields": {"PulseDuration": 0.5}})");
        Files.Write("configs/Levels.json", R"({"type": "LevelsConfig"})");
        Files.Write("configs/Curves.json", R"({"type": "CurvesConfig"})");
        Engine::ApplicationDef def;
        def.AssetsRoot = Files.Root();
        // Time moves with the frames that are run, so a wait of 30 seconds costs a test almost no
        // real time.
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
    }

    /// Instantiates an MConfig with the fields given (a JSON object's members).
    MConfig& Place(const std::string& fields)
    {
        // A file of its own each time: the database keeps what it has read.
        const std::string path = "templates/Managers" + std::to_string(++_placed) + ".json";
        // The fields are pasted between the braces unchanged, so they must be valid JSON members
        // separated by commas. An empty string gives an object with no fields.
        Files.Write(path, R"({"behaviours": [{"type": "Twirlo::AppManagers::MConfig", "fields": {)" + fields +
                              "}}]}");
        // The manager's start-up checks run as part of this call, so its errors or its
        // registration can be seen before any frame has run.
        Engine::SceneObject& root = App->Assets().Template(path).Instantiate(App->GetWorld());
        return *root.GetBehaviour<MConfig>();
    }

    // Returns error texts in the order they were logged, across the whole life of the recorder. A
    // test that places several managers has to clear the entries in between.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& e : Logs.Entries)
            if (e.Level == Engine::LogLevel::Error)
                out.push_back(e.Text);
        return out;
    }

    // Wraps the wait in a task that a test can hold and poll while it runs frames itself.
    static Engine::AsyncTask<MConfig*> Await() { co_return co_await Managers::ResolveAsync<MConfig>(); }

    // The order of these members matters: the application is destroyed first, while its folder and
    // the log recorder still exist.
    EngineTest::LogRecorder Logs;
    TempAssets Files;
    std::unique_ptr<Engine::Application> App;

private:
    int _placed = 0;
};

// These are JSON members without surrounding braces, so that Join can combine any subset into the
// text Place expects. Leaving one out is how a test makes a config missing.
constexpr const char* DevField = R"("_devConfig": {"asset": "configs/Dev.json"})";
constexpr const char* CoreField = R"("_coreConfig": {"asset": "configs/Core.json"})";
constexpr const char* LevelsField = R"("_levelsConfig": {"asset": "configs/Levels.json"})";
constexpr const char* CurvesField = R"("_curvesConfig": {"asset": "configs/Curves.json"})";

std::string Join(std::initializer_list<const char*> fields)
{
    std::string out;
    for (const char* f : fields)
        out += (out.empty() ? "" : ", ") + std::string(f);
    return out;
}

} // namespace

TEST_F(MConfigStartUp, MissingConfigsAreEachReportedAndTheManagerNeverRegisters)
{
    // Two configs are left out so that the test shows the checks carry on past the first failure.
    Place(Join({LevelsField, CurvesField}));
    // The wait has to begin before any frame runs, because the time check below measures the
    // timeout from start-up.
    auto waiting = Await();
    App->RunFrames(10);
    EXPECT_EQ(Managers::Resolve<MConfig>(), nullptr);
    // The exact list after ten frames also shows that the errors are logged once and not again on
    // each frame.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"<b>[MConfig]:</b> DevConfig is not stated",
                                                  "<b>[MConfig]:</b> CoreConfig is not stated",
                                                  "<b>[MConfig]:</b> Couldn't initialize due to errors"}));
    // The limit of 60 seconds lies well beyond the waiter's own timeout, so the loop ends because
    // the wait gave up.
    App->RunUntil([&] { return waiting.IsCompleted(); }, 60.0);
    ASSERT_TRUE(waiting.IsCompleted());
    // A wait that times out yields null instead of throwing, so code that awaits a manager has to
    // check the result.
    EXPECT_EQ(waiting.Result(), nullptr);
    EXPECT_NEAR(Engine::Time::RealTimeSinceStartup(), 30.0, 0.05) << "the waiter times out after 30 s";
    EXPECT_EQ(Managers::Resolve<MConfig>(), nullptr);
}

TEST_F(MConfigStartUp, EachRequiredConfigIsCheckedAndTheCurvesAreOptional)
{
    struct Case
    {
        const char* Name;
        std::string Fields;
        std::vector<std::string> Errors;
    };
    // All cases run in one application. The last one expects no errors and a registered manager,
    // which is what makes the curves optional.
    const Case cases[] = {
        {"only the levels config missing",
         Join({DevField, CoreField, CurvesField}),
         {"<b>[MConfig]:</b> LevelsConfig is not stated",
          "<b>[MConfig]:</b> Couldn't initialize due to errors"}},
        {"all missing",
         "",
         {"<b>[MConfig]:</b> DevConfig is not stated", "<b>[MConfig]:</b> CoreConfig is not stated",
          "<b>[MConfig]:</b> LevelsConfig is not stated",
          "<b>[MConfig]:</b> Couldn't initialize due to errors"}},
        {"the curves config missing", Join({DevField, CoreField, LevelsField}), {}},
    };
    for (const Case& c : cases)
    {
        // Errors() reads everything recorded so far, so the previous case's messages would
        // otherwise be counted again.
        Logs.Entries.clear();
        MConfig& manager = Place(c.Fields);
        App->RunFrames(2);
        EXPECT_EQ(Errors(), c.Errors) << c.Name;
        EXPECT_EQ(Managers::Resolve<MConfig>(), c.Errors.empty() ? &manager : nullptr) << c.Name;
        // A manager that stayed registered would be found by the next case's Resolve. The extra
        // frame lets the destruction take effect first.
        App->GetWorld().Destroy(manager.GetSceneObject());
        App->RunFrames(1);
    }
}

TEST_F(MConfigStartUp, ARegisteredManagerHandsOutTheConfigsItNames)
{
    MConfig& manager = Place(Join({DevField, CoreField, LevelsField, CurvesField}));
    // No frame runs between placing the manager and this check, so registration must not depend on
    // an update.
    ASSERT_EQ(Managers::Resolve<MConfig>(), &manager) << "start-up completes without waiting";
    EXPECT_TRUE(Errors().empty());
    Engine::AssetDatabase& assets = App->Assets();
    // These comparisons are of addresses: the database returns the same object for a path each
    // time, and the manager hands out that object and not a copy. The write to FreeBurst below
    // relies on this.
    EXPECT_EQ(manager.Dev(), assets.LoadConfig<DevConfig>("configs/Dev.json"));
    EXPECT_EQ(manager.Core(), assets.LoadConfig<CoreConfig>("configs/Core.json"));
    EXPECT_FLOAT_EQ(manager.Core()->PulseDuration, 0.5f);
    EXPECT_EQ(manager.Levels(), assets.LoadConfig<LevelsConfig>("configs/Levels.json"));
    EXPECT_EQ(manager.Curves(), assets.LoadConfig<CurvesConfig>("configs/Curves.json"));
    manager.Dev()->FreeBurst = true; // debug options write the dev switches
    EXPECT_TRUE(assets.LoadConfig<DevConfig>("configs/Dev.json")->FreeBurst);
}

TEST(ManagersInTheShippedScene, RegisterWithoutErrors)
{
    // Declared before the application so that messages from its construction and the scene load
    // are recorded too.
    EngineTest::LogRecorder logs;
    Engine::ApplicationDef def;
    def.AssetsRoot = TWIRLO_ASSETS_DIR;
    def.VirtualClock = true;
    Engine::Application app(def);
    app.LoadSceneNow("MainScene");
    app.RunFrames(120);
    MConfig* manager = Managers::Resolve<MConfig>();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->Core(), nullptr);
    EXPECT_NE(manager->Curves(), nullptr);
    // The task is checked without running further frames, so the 120 above must be enough for all
    // registrations.
    auto all = Managers::AllManagersRegistration();
    EXPECT_TRUE(all.IsCompleted()) << "every manager of the main scene has registered";
    EXPECT_NE(Managers::Resolve<Twirlo::AppManagers::MData>(), nullptr);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0u);
}
