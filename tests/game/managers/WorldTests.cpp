// MWorld: which level a progress index plays, loading and unloading levels, and the analytics record.
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/LevelsConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <unistd.h>

using namespace Twirlo;
using Twirlo::AppManagers::LevelAnalyticsData;
using Twirlo::AppManagers::MData;
using Twirlo::AppManagers::MWorld;
using Twirlo::Configs::LevelsConfig;
using Twirlo::Configs::OnAllCompletedChoose;
using Twirlo::DataContainers::LevelData;
using Vantor::Core::ManagersCore::Managers;

namespace {

/// A level file: LevelData on the root naming a small coil below it.
std::string LevelFile(const std::string& name)
{
    // LevelFile("1") gives a root named "1" with a child "Coil_1", so a test can tell from the
    // scene which level was loaded. The root is turned by 90 degrees on purpose: a load must
    // replace that rotation. The id "coil" is the same in every file, and each reference must find
    // the coil of its own level.
    return R"({"name": ")" + name + R"(", "rotation": [0, 90, 0],
        "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
        "children": [{"name": "Coil_)" +
           name + R"(", "id": "coil", "position": [0, 0.5, 0], "behaviours": [{"type": "CTwirlo"}]}]})";
}

/// An application over a temporary assets folder with three small levels, a template whose root lacks
/// LevelData, and one object carrying MConfig, MData (kept in memory) and MWorld, started.
class WorldTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each gets its own folder, application and
    // configs, and may change them without restoring anything for the next test.
    WorldTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep test processes that run at the same time out of
        // each other's folders.
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-world-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Clears what an interrupted run may have left under the same name.
        std::filesystem::remove_all(_root);
        Write("configs/Dev.json", R"({"type": "DevConfig"})");
        Write("configs/Core.json", R"({"type": "CoreConfig"})");
        // These are the defaults the loading tests rely on: three levels, LoopAll, and a spawn
        // position away from the origin so that a level left at the origin is noticed.
        Write("configs/Levels.json", R"({"type": "LevelsConfig", "fields": {
            "WhenAllLevelsCompletedChoose": "LoopAll", "Interval": [0, 2], "LevelSpawnPosition": [1, 2, 3],
            "Levels": ["templates/levels/Level_0.json", "templates/levels/Level_1.json",
                       "templates/levels/Level_2.json"]}})");
        for (int i = 0; i < 3; ++i)
            Write("templates/levels/Level_" + std::to_string(i) + ".json", LevelFile(std::to_string(i)));
        // The child has a name of its own, so the failed-load test can search for it and show that
        // a half-built level was removed.
        Write("templates/levels/NoData.json", R"({"name": "NoData", "children": [{"name": "NoDataChild"}]})");
        Write("templates/Managers.json", R"({"name": "Managers", "behaviours": [
            {"type": "MConfig", "fields": {"_devConfig": {"asset": "configs/Dev.json"},
                "_coreConfig": {"asset": "configs/Core.json"}, "_levelsConfig": {"asset": "configs/Levels.json"}}},
            {"type": "MData"}, {"type": "MWorld"}, {"type": "Vantor::Core::OperationsCore::Operations"},
            {"type": "Twirlo::AppOperations::OnLevelLoadedOperation"}]})");
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        Engine::SceneObject& managers =
            App->Assets().Template("templates/Managers.json").Instantiate(World());
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor. If the manager does not register, the test goes on and is marked as failed.
        EXPECT_TRUE(App->RunUntil([] { return Managers::Resolve<MWorld>() != nullptr; }, 1.0));
        Manager = managers.GetBehaviour<MWorld>();
        Data = managers.GetBehaviour<MData>();
        // This is the same config object that MWorld reads, not a copy. Tests change its mode,
        // interval and level list directly, and the next choice follows.
        Levels = App->Assets().LoadConfig<LevelsConfig>("configs/Levels.json");
    }
    ~WorldTest() override
    {
        // The application goes before its asset folder is deleted.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    // Creates the parent folders when needed, and opens the file in binary mode so that the text
    // is written unchanged on every platform.
    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path, std::ios::binary) << text;
    }

    Engine::World& World() { return App->GetWorld(); }
    // A level that is marked for destruction but not yet freed is not counted, so this can read 0
    // in the same frame in which a level was unloaded.
    std::size_t LevelsInScene() { return World().FindObjectsOfType<LevelData>(true).size(); }

    /// `count` level entries named T0, T1, ... (files that need not exist: GetLevel only chooses).
    void UseTemplates(int count)
    {
        // Replaces the whole list of the shared config. A record's LevelName is the file name
        // without folder and extension, so entry 3 is expected as "T3".
        Levels->Levels.clear();
        for (int i = 0; i < count; ++i)
            Levels->Levels.emplace_back(App->Assets(), "templates/levels/T" + std::to_string(i) + ".json");
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& e : Logs.Entries)
            if (e.Level == Engine::LogLevel::Error)
                out.push_back(e.Text);
        return out;
    }

    // Declared before App, so the recorder outlives the application and is ready before the
    // managers start.
    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    // Manager and Data point to behaviours owned by the world, so they are valid only as long as
    // App is.
    MWorld* Manager = nullptr;
    MData* Data = nullptr;
    LevelsConfig* Levels = nullptr;

private:
    std::filesystem::path _root;
};

/// A record no choice produces, to see that GetLevel writes every field it owns.
LevelAnalyticsData Stale()
{
    // The values stand in the order number, name, difficulty, random flag, loop. 77 and 99 lie
    // outside what the tests' choices give, so a field left unwritten is noticed. The failure test
    // uses the same record the other way round: there it must come back unchanged.
    return {77, "stale", 0, true, 99};
}

} // namespace

TEST_F(WorldTest, ProgressPlaysTheConfiguredLevelsThenTheRepeatMode)
{
    // Index is the player's progress and may run past the list. Template is the zero-based entry
    // expected for it, while the record's LevelNumber counts from one, hence Template + 1 below.
    struct Case
    {
        const char* Name;
        int Count;
        OnAllCompletedChoose Mode;
        glm::ivec2 Interval;
        int Index;
        int Template;
        int Loop;
    };
    using M = OnAllCompletedChoose;
    // With N levels, LoopAll gives entry index % N and loop index / N: for 25 of 10 that is entry
    // 5, loop 2. LoopInterval counts from the end of the list: for index 14 and interval 6 to 9,
    // 14 - 10 = 4 steps over 4 levels lead back to entry 6, in loop 1 + 4 / 4 = 2. With the
    // one-level interval 4 to 4, index 15 is 5 steps on, so entry 4 in loop 6. The ends 9, 6 give
    // the same result as 6, 9.
    const Case cases[] = {
        {"first level", 10, M::LoopAll, {6, 9}, 0, 0, 0},
        {"last configured level", 10, M::LoopInterval, {6, 9}, 9, 9, 0},
        {"below N a random mode does not draw", 10, M::RandomFromAll, {6, 9}, 9, 9, 0},
        {"loop all, first repetition", 10, M::LoopAll, {6, 9}, 10, 0, 1},
        {"loop all, end of the first repetition", 10, M::LoopAll, {6, 9}, 19, 9, 1},
        {"loop all, second repetition", 10, M::LoopAll, {6, 9}, 25, 5, 2},
        {"loop interval, start", 10, M::LoopInterval, {6, 9}, 10, 6, 1},
        {"loop interval, end of the first pass", 10, M::LoopInterval, {6, 9}, 13, 9, 1},
        {"loop interval, second pass", 10, M::LoopInterval, {6, 9}, 14, 6, 2},
        {"loop all with one level, index 0", 1, M::LoopAll, {0, 0}, 0, 0, 0},
        {"loop all with one level, index 1", 1, M::LoopAll, {0, 0}, 1, 0, 1},
        {"loop all with one level, index 7", 1, M::LoopAll, {0, 0}, 7, 0, 7},
        {"one-level interval, first pass", 10, M::LoopInterval, {4, 4}, 10, 4, 1},
        {"one-level interval, one more win", 10, M::LoopInterval, {4, 4}, 11, 4, 2},
        {"one-level interval, later", 10, M::LoopInterval, {4, 4}, 15, 4, 6},
        {"interval given last end first", 10, M::LoopInterval, {9, 6}, 14, 6, 2},
    };
    for (const Case& c : cases)
    {
        UseTemplates(c.Count);
        Levels->WhenAllLevelsCompletedChoose = c.Mode;
        Levels->Interval = c.Interval;
        LevelAnalyticsData record = Stale();
        // Compared after the choice to show that neither the loop modes nor an index still inside
        // the list uses up a random number, which would shift later draws.
        const auto draws = Engine::Random::DrawCount();
        const Engine::ObjectTemplate& chosen = Manager->GetLevel(c.Index, record);
        // Compares addresses: GetLevel must return the config's own entry, not a copy. The
        // reference is therefore good only until the list is rebuilt by the next UseTemplates.
        EXPECT_EQ(&chosen, &Levels->Levels[c.Template]) << c.Name;
        EXPECT_EQ(record,
                  (LevelAnalyticsData{c.Template + 1, "T" + std::to_string(c.Template), 0, false, c.Loop}))
            << c.Name;
        EXPECT_EQ(Engine::Random::DrawCount(), draws) << c.Name;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorldTest, RandomModesDrawAgainOnEveryChoiceWithinTheirRange)
{
    UseTemplates(10);
    Levels->Interval = {6, 9};
    struct Case
    {
        OnAllCompletedChoose Mode;
        // The lowest and highest zero-based entry the mode may draw, both included.
        int Low, High;
    };
    for (const Case& c : {Case{OnAllCompletedChoose::RandomFromAll, 0, 9},
                          Case{OnAllCompletedChoose::RandomFromInterval, 6, 9}})
    {
        Levels->WhenAllLevelsCompletedChoose = c.Mode;
        // A fixed seed makes the 200 draws the same in every run, so the check that every level
        // turns up cannot fail by chance now and then.
        Engine::Random::Seed(12345);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i)
        {
            LevelAnalyticsData record = Stale();
            const auto draws = Engine::Random::DrawCount();
            // i % 3 * 20 gives 0, 20 or 40, so the indices are 10, 30 and 50. All of them lie past
            // the 10 configured levels, where the repeat mode is in charge.
            Manager->GetLevel(10 + i % 3 * 20, record); // the same few indices, replayed
            // Exactly one draw even for an index seen before: the choice is not remembered per
            // index.
            EXPECT_EQ(Engine::Random::DrawCount(), draws + 1) << "one draw per choice";
            ASSERT_GE(record.LevelNumber - 1, c.Low);
            ASSERT_LE(record.LevelNumber - 1, c.High);
            EXPECT_EQ(record.LevelName, "T" + std::to_string(record.LevelNumber - 1));
            EXPECT_TRUE(record.IsRandom);
            // Random modes have no passes to count, so the loop stays 0 however far the index is
            // past the list.
            EXPECT_EQ(record.LevelLoop, 0);
            seen.insert(record.LevelNumber - 1);
        }
        // The range includes both ends: 9 - 0 + 1 = 10 different levels for the whole list, 9 - 6
        // + 1 = 4 for the interval.
        EXPECT_EQ(static_cast<int>(seen.size()), c.High - c.Low + 1) << "every level of the range is drawn";
    }
}

TEST_F(WorldTest, ChoicesThatCannotBeMadeFailWithoutTouchingTheRecord)
{
    struct Case
    {
        const char* Name;
        int Count;
        // An int, so that a value without an enumerator, such as 7, can be cast into the config as
        // a damaged file might give it.
        int Mode;
        glm::ivec2 Interval;
        int Index;
        const char* Message;
    };
    // An interval must lie within 0 to count - 1, so an end of 10 is already one past a list of
    // 10. With an empty list the interval 0 to 0 would be outside as well, yet the message must be
    // the one about having no levels.
    const Case cases[] = {
        {"negative index", 10, 1, {0, 9}, -1, "level index is less than 0!"},
        {"unknown repeat mode", 10, 7, {0, 9}, 10, "no choice for the value 7"},
        {"no levels at all", 0, 1, {0, 0}, 0, "has no levels"},
        {"no levels, interval mode", 0, 3, {0, 0}, 4, "has no levels"},
        {"interval past the list", 10, 3, {6, 10}, 10, "Interval (6, 10) is outside the 10 levels"},
        {"interval before the list", 10, 2, {-1, 3}, 12, "Interval (-1, 3) is outside the 10 levels"},
    };
    for (const Case& c : cases)
    {
        Logs.Entries.clear();
        UseTemplates(c.Count);
        Levels->WhenAllLevelsCompletedChoose = static_cast<OnAllCompletedChoose>(c.Mode);
        Levels->Interval = c.Interval;
        LevelAnalyticsData record = Stale();
        try
        {
            Manager->GetLevel(c.Index, record);
            // Reached only when GetLevel returned normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const std::out_of_range& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
        // The record is written only after the choice has succeeded, so a caller's record survives
        // a failure whole.
        EXPECT_EQ(record, Stale()) << c.Name;
        const bool negative = c.Index < 0;
        // Only the negative index is logged as well as thrown. The other failures reach the caller
        // through the exception alone.
        EXPECT_EQ(Errors(), negative
                                ? std::vector<std::string>{"<b>[MWorld]:</b> level index is less than 0!"}
                                : std::vector<std::string>{})
            << c.Name;
    }

    // The repeat mode is read only once every configured level has been passed.
    Levels->WhenAllLevelsCompletedChoose = static_cast<OnAllCompletedChoose>(7);
    // Index 9 is the last of the 10 entries, so the choice succeeds and gives level number 10
    // although the mode is invalid. Index 10 with the same mode fails in the table above.
    UseTemplates(10);
    LevelAnalyticsData record;
    EXPECT_NO_THROW(Manager->GetLevel(9, record));
    EXPECT_EQ(record.LevelNumber, 10);
}

TEST_F(WorldTest, StartUpLoadsNoLevelAndTheRecordIsTheNewPlayersOne)
{
    const LevelAnalyticsData& record = Manager->CurrentLevelAnalyticsData();
    // 0 cannot be confused with a played level, since chosen levels are numbered from 1.
    EXPECT_EQ(record.LevelNumber, 0);
    EXPECT_EQ(record.LevelName, "new_player");
    EXPECT_EQ(record.LevelDifficulty, 0);
    EXPECT_FALSE(record.IsRandom);
    EXPECT_EQ(record.LevelLoop, 0);
    EXPECT_FALSE(Manager->LevelLoaded.Value());
    EXPECT_EQ(Manager->CurrentLevel.Value(), nullptr);
    EXPECT_EQ(Manager->Player.Value(), nullptr);
    EXPECT_EQ(LevelsInScene(), 0u);
    EXPECT_NE(Engine::TypeRegistry::Of<MWorld>(), nullptr) << "scenes can name it";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorldTest, ALoadReplacesTheOldLevelAndPublishesTheNewOneInOrder)
{
    // One list shared by the four subscriptions, so it records the order across the different
    // signals and not just within each.
    std::vector<std::string> trace;
    Engine::SubscriptionBag bag;
    bag.Add(Manager->LevelReloading.Subscribe(
        [&] { trace.push_back("reloading, levels in scene: " + std::to_string(LevelsInScene())); }));
    bag.Add(Manager->CurrentLevel.Subscribe([&](const Engine::Handle<LevelData>& level) {
        trace.push_back("level " + (level ? level->GetSceneObject().Name() : std::string("empty")));
    }));
    bag.Add(Manager->Player.Subscribe([&](const Engine::Handle<Components::CTwirlo>& coil) {
        trace.push_back("player " + (coil ? coil->GetSceneObject().Name() : std::string("empty")));
    }));
    bag.Add(Manager->LevelLoaded.Subscribe(
        [&](bool loaded) { trace.push_back("loaded " + std::to_string(loaded)); }));
    // Drops whatever was delivered while subscribing, so that the trace holds only what the load
    // itself publishes.
    trace.clear();

    auto first = Manager->LoadLevel();
    ASSERT_TRUE(first.IsCompleted()) << "a load completes without waiting";
    ASSERT_NO_THROW(first.Result());
    // LevelLoaded turns true last, after CurrentLevel and Player are set. A listener that waits
    // for it can read both at once.
    EXPECT_EQ(trace, (std::vector<std::string>{"reloading, levels in scene: 0", "level 0", "player Coil_0",
                                               "loaded 1"}));
    // Handles, not pointers: they are kept across the second load to see when the old level and
    // its coil are really freed.
    const Engine::Handle<LevelData> old = Manager->CurrentLevel.Value();
    const Engine::Handle<Components::CTwirlo> oldCoil = Manager->Player.Value();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(oldCoil, old->Player);
    App->RunFrames(2);

    trace.clear();
    // Progress counts from zero, so 2 asks for the third level, recorded as number 3.
    Data->Level = 2;
    auto second = Manager->LoadLevel();
    ASSERT_TRUE(second.IsCompleted());
    ASSERT_NO_THROW(second.Result());
    // The order of the teardown matters to listeners: LevelLoaded turns false before the level
    // handle is emptied, and LevelReloading fires after both. Player gets no empty value in
    // between, so a listener must not wait for one.
    EXPECT_EQ(trace, (std::vector<std::string>{"loaded 0", "level empty", "reloading, levels in scene: 0",
                                               "level 2", "player Coil_2", "loaded 1"}))
        << "the old level is gone before the reload is announced; the coil is replaced, never cleared";
    EXPECT_TRUE(old->GetSceneObject().IsDestroyPending()) << "destroyed, freed at the end of the frame";
    EXPECT_EQ(LevelsInScene(), 1u);

    const Engine::Handle<LevelData> level = Manager->CurrentLevel.Value();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Manager->Player.Value(), level->Player);
    // The coil belongs to the level's object tree, which is why destroying the level also removes
    // the coil. The level itself has no parent.
    EXPECT_EQ(level->Player->GetSceneObject().Parent(), &level->GetSceneObject());
    EXPECT_EQ(level->GetSceneObject().Parent(), nullptr);
    EXPECT_EQ(level->GetTransform().Position(), glm::vec3(1, 2, 3)) << "at LevelSpawnPosition";
    // LevelFile turns the root by 90 degrees, so the identity rotation here can only come from the
    // load.
    EXPECT_EQ(level->GetTransform().Rotation(), glm::quat(1, 0, 0, 0)) << "upright, whatever the file says";
    // The name is that of the template file, "Level_2"; the object in the scene is called "2",
    // after the name inside the file.
    EXPECT_EQ(Manager->CurrentLevelAnalyticsData(), (LevelAnalyticsData{3, "Level_2", 0, false, 0}));

    // The frame's end frees the old level. Only then do the two old handles read as null.
    App->RunFrames(1);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(oldCoil, nullptr);
    EXPECT_EQ(World().FindObject("Coil_0"), nullptr) << "the coil went with its level";
    EXPECT_EQ(LevelsInScene(), 1u);
    EXPECT_TRUE(level.IsAlive());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorldTest, AfterTheLastLevelTheRepeatModeDecidesAndTheRecordSaysSo)
{
    // 4 % 3 = 1 selects the second level, Level_1, recorded as number 2, and 4 / 3 = 1 makes it
    // the first repetition.
    Data->Level = 4; // LoopAll over three levels
    auto looped = Manager->LoadLevel();
    ASSERT_NO_THROW(looped.Result());
    EXPECT_EQ(Manager->CurrentLevelAnalyticsData(), (LevelAnalyticsData{2, "Level_1", 0, false, 1}));
    EXPECT_EQ(Manager->CurrentLevel.Value()->GetSceneObject().Name(), "1");

    // Random from all: every reload of the same progress index draws again.
    Levels->WhenAllLevelsCompletedChoose = OnAllCompletedChoose::RandomFromAll;
    // 3 is the first index past the three levels, so each load below is decided by the random
    // mode.
    Data->Level = 3;
    Engine::Random::Seed(7);
    std::set<std::string> played;
    for (int i = 0; i < 20; ++i)
    {
        auto load = Manager->LoadLevel();
        ASSERT_NO_THROW(load.Result());
        const LevelAnalyticsData& record = Manager->CurrentLevelAnalyticsData();
        EXPECT_TRUE(record.IsRandom);
        EXPECT_EQ(record.LevelLoop, 0);
        // Ties the record to the scene: the level that was drawn must also be the one that was
        // built, with no second draw between the two.
        EXPECT_EQ("Level_" + Manager->CurrentLevel.Value()->GetSceneObject().Name(), record.LevelName);
        EXPECT_EQ(LevelsInScene(), 1u);
        played.insert(record.LevelName);
        // Frees the level that this load replaced before the next load begins.
        App->RunFrames(1);
    }
    EXPECT_GT(played.size(), 1u) << "reloading the same index may play another level";
}

TEST_F(WorldTest, UnloadingRemovesTheLevelAndKeepsThePlayer)
{
    auto load = Manager->LoadLevel();
    ASSERT_NO_THROW(load.Result());
    const Engine::Handle<LevelData> level = Manager->CurrentLevel.Value();
    const Engine::Handle<Components::CTwirlo> coil = Manager->Player.Value();

    auto unload = Manager->UnloadLevel();
    ASSERT_TRUE(unload.IsCompleted());
    EXPECT_FALSE(Manager->LevelLoaded.Value());
    EXPECT_EQ(Manager->CurrentLevel.Value(), nullptr);
    // Unloading empties CurrentLevel but leaves Player pointing at the coil, which exists until
    // the frame ends. Code that runs in the same frame as an unload must not take a non-null
    // Player as a sign that a level is loaded.
    EXPECT_EQ(Manager->Player.Value(), coil) << "the coil handle is not cleared";
    EXPECT_EQ(LevelsInScene(), 0u);
    App->RunFrames(1);
    EXPECT_EQ(level, nullptr);
    // Nobody wrote to Player in the meantime; the handle itself stops resolving when its object is
    // freed.
    EXPECT_EQ(Manager->Player.Value(), nullptr) << "it reads empty once the coil is gone";

    auto again = Manager->UnloadLevel();
    EXPECT_TRUE(again.IsCompleted()) << "unloading with no level does nothing";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorldTest, ALevelDestroyedElsewhereLeavesNothingDangling)
{
    auto load = Manager->LoadLevel();
    ASSERT_NO_THROW(load.Result());
    // Goes past MWorld, which gets no UnloadLevel call and has to cope with its level vanishing.
    World().Destroy(Manager->CurrentLevel.Value()->GetSceneObject()); // as a scene unload would
    App->RunFrames(1);
    EXPECT_EQ(Manager->CurrentLevel.Value(), nullptr);
    EXPECT_EQ(Manager->Player.Value(), nullptr);

    // The manager still has to accept an unload, and then a normal load, when its level handle has
    // gone dead by itself.
    auto unload = Manager->UnloadLevel();
    EXPECT_TRUE(unload.IsCompleted());
    Data->Level = 1;
    auto reload = Manager->LoadLevel();
    ASSERT_NO_THROW(reload.Result());
    EXPECT_EQ(Manager->CurrentLevel.Value()->GetSceneObject().Name(), "1");
    EXPECT_EQ(LevelsInScene(), 1u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorldTest, AFailedLoadLeavesNoLevelAndLevelLoadedFalse)
{
    // The kind of exception tells the stages apart: out_of_range when no level could be chosen,
    // AssetError when the chosen file could not be built, invalid_argument when the chosen entry
    // names no template.
    enum class Error
    {
        OutOfRange,
        BadAsset,
        NoTemplate
    };
    struct Case
    {
        const char* Name;
        int Level;
        std::optional<Engine::ObjectTemplate> Template; ///< replaces the last level entry when given
        int Mode;
        Error Expected;
        const char* RecordName; ///< a failed choice leaves the fresh record, a failed build names its level
    };
    // The good load before each case leaves a record for Level_0, so "new_player" shows that
    // LoadLevel resets the record before choosing. When the choice works and the build fails, the
    // record already names the chosen file. The unknown mode needs level 3, because the mode is
    // not read below the end of the list.
    const Case cases[] = {
        {"negative progress", -1, std::nullopt, 1, Error::OutOfRange, "new_player"},
        {"unknown repeat mode", 3, std::nullopt, 9, Error::OutOfRange, "new_player"},
        {"a root without LevelData", 2, Engine::ObjectTemplate(App->Assets(), "templates/levels/NoData.json"),
         1, Error::BadAsset, "NoData"},
        {"a missing template file", 2, Engine::ObjectTemplate(App->Assets(), "templates/levels/Missing.json"),
         1, Error::BadAsset, "Missing"},
        {"an empty level entry", 2, Engine::ObjectTemplate(), 1, Error::NoTemplate, ""},
    };
    for (const Case& c : cases)
    {
        // Each case begins with a successful load of level 0, so that there is an old level for
        // the failing load to remove. The mode must be valid again by then.
        Levels->WhenAllLevelsCompletedChoose = OnAllCompletedChoose::LoopAll;
        Data->Level = 0;
        auto ok = Manager->LoadLevel();
        ASSERT_NO_THROW(ok.Result()) << c.Name;
        const Engine::Handle<LevelData> old = Manager->CurrentLevel.Value();

        if (c.Template)
            Levels->Levels[2] = *c.Template;
        Levels->WhenAllLevelsCompletedChoose = static_cast<OnAllCompletedChoose>(c.Mode);
        Data->Level = c.Level;
        int reloads = 0;
        auto counting = Manager->LevelReloading.Subscribe([&] { ++reloads; });
        auto failed = Manager->LoadLevel();
        // Ended at once, because the callback writes to a counter that lives only for this pass,
        // and the next pass makes a good load that must not be counted.
        counting.Dispose();
        ASSERT_TRUE(failed.IsCompleted()) << c.Name;
        // The failure is carried by the returned task and thrown again by Result, so a caller that
        // never asks for the result does not see the exception.
        EXPECT_TRUE(failed.IsFaulted()) << c.Name;
        if (c.Expected == Error::OutOfRange)
            EXPECT_THROW(failed.Result(), std::out_of_range) << c.Name;
        else if (c.Expected == Error::BadAsset)
            EXPECT_THROW(failed.Result(), Engine::AssetError) << c.Name;
        else
            EXPECT_THROW(failed.Result(), std::invalid_argument) << c.Name;
        // The reload is announced even when the load then fails. Listeners must not take
        // LevelReloading as a promise that a level follows; LevelLoaded is what tells them.
        EXPECT_EQ(reloads, 1) << c.Name;
        EXPECT_FALSE(Manager->LevelLoaded.Value()) << c.Name;
        EXPECT_EQ(Manager->CurrentLevel.Value(), nullptr) << c.Name;
        EXPECT_EQ(LevelsInScene(), 0u) << c.Name;
        EXPECT_EQ(Manager->CurrentLevelAnalyticsData().LevelName, c.RecordName) << c.Name;
        App->RunFrames(1);
        // A failed load does not bring the previous level back: it was unloaded before the new one
        // was tried.
        EXPECT_EQ(old, nullptr) << c.Name << ": the old level is gone";
        EXPECT_EQ(World().FindObject("NoDataChild"), nullptr) << c.Name << ": nothing of a bad level stays";
        // Puts the third entry back after a case has replaced it, so the next case starts from
        // three good levels.
        Levels->Levels[2] = App->Assets().Template("templates/levels/Level_2.json");
    }
}

TEST_F(WorldTest, LoadingBeforeStartUpIsRefused)
{
    // Built directly instead of being added to a scene object, so its start-up does not run and
    // both ways of asking for a level must fail.
    MWorld unstarted;
    EXPECT_THROW(unstarted.LoadLevel().Result(), std::logic_error);
    LevelAnalyticsData record;
    EXPECT_THROW(unstarted.GetLevel(0, record), std::logic_error);
}

TEST(WorldStartUp, WithoutTheConfigManagerTheWorldNeverRegisters)
{
    EngineTest::LogRecorder logs;
    Engine::ApplicationDef def;
    // The folder need not exist, because the managers are added in code and no template or config
    // is loaded.
    def.AssetsRoot = "no-assets-for-this-test";
    def.VirtualClock = true;
    Engine::Application app(def);
    Engine::SceneObject& managers = app.GetWorld().CreateObject("Managers");
    // MData is there and MConfig is not, so the report must name just the one that is missing.
    managers.AddBehaviour<MData>();
    managers.AddBehaviour<MWorld>();
    // Ends as soon as the failure is logged; 40 is only the limit. The result is not checked here,
    // since the last expectation fails if the message did not come.
    app.RunUntil([&] { return logs.Contains("Couldn't initialize"); }, 40.0);
    EXPECT_EQ(Managers::Resolve<MWorld>(), nullptr);
    EXPECT_TRUE(logs.Contains("<b>[MWorld]:</b> MConfig is not resolved"));
    EXPECT_FALSE(logs.Contains("MData is not resolved"));
    EXPECT_TRUE(logs.Contains("<b>[MWorld]:</b> Couldn't initialize due to errors"));
}

TEST(WorldInTheShippedScene, LoadsTheFirstShippedLevelAndRepeatsTheIntervalAfterTheLast)
{
    EngineTest::LogRecorder logs;
    Engine::ApplicationDef def;
    def.AssetsRoot = TWIRLO_ASSETS_DIR;
    def.VirtualClock = true;
    Engine::Application app(def);
    app.LoadSceneNow("MainScene");
    ASSERT_TRUE(app.RunUntil([] { return Managers::Resolve<MWorld>() != nullptr; }, 1.0));
    MWorld& world = *Managers::Resolve<MWorld>();
    MData& data = *Managers::Resolve<MData>();

    auto first = world.LoadLevel();
    ASSERT_NO_THROW(first.Result());
    EXPECT_EQ(world.CurrentLevelAnalyticsData(), (LevelAnalyticsData{1, "Level01_Stairs", 0, false, 0}));
    ASSERT_NE(world.Player.Value(), nullptr) << "the shipped level names its coil";

    // Read from the shipped config, so the index stays the first one past the list when levels are
    // added.
    const int count = static_cast<int>(Managers::Resolve<AppManagers::MConfig>()->Levels()->Levels.size());
    data.Level = count; // after the last shipped level, the last ten levels repeat
    auto looped = world.LoadLevel();
    ASSERT_NO_THROW(looped.Result());
    // The number is the place in the list and the name comes from the file, so 14 and Level18 need
    // not agree. Changing the shipped order or the repeat interval means updating this
    // expectation.
    EXPECT_EQ(world.CurrentLevelAnalyticsData(), (LevelAnalyticsData{14, "Level18_Switchback", 0, false, 1}));
    // Gives the replaced level time to be freed, so the count that follows shows that the shipped
    // scene keeps just one.
    app.RunFrames(2);
    EXPECT_EQ(app.GetWorld().FindObjectsOfType<LevelData>().size(), 1u);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0u);
}
