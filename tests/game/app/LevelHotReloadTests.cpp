// LevelHotReload (`twirlo --watch`) in the shipped main scene, on the virtual clock: an edit of the level's
// template file shows in the next frame, a round in play restarts on it, and a broken edit keeps the level.
#include "engine/app/Application.h"
#include "engine/core/SceneObject.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/app/LevelHotReload.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Twirlo::AppManagers::MWorld;
using Vantor::Core::ManagersCore::Managers;

constexpr const char* LevelFile = "templates/levels/Level01_Stairs.json";

/// The game on a copy of the shipped data, with the first level loaded and watched.
class WatchedGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _assets = fs::temp_directory_path() /
                  ("twirlo-hot-reload-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(::getpid()));
        fs::remove_all(_assets);
        fs::copy(TWIRLO_ASSETS_DIR, _assets, fs::copy_options::recursive);
        std::ostringstream text;
        text << std::ifstream(_assets / LevelFile).rdbuf();
        _original = text.str();
        Engine::ApplicationDef def;
        def.AssetsRoot = _assets;
        def.VirtualClock = true;
        App.emplace(def);
        App->LoadSceneNow("MainScene");
        ASSERT_TRUE(App->RunUntil([] { return Managers::Resolve<MWorld>() != nullptr; }, 2.0));
        World = Managers::Resolve<MWorld>();
        auto load = World->LoadLevel();
        ASSERT_NO_THROW(load.Result());
        ASSERT_EQ(World->CurrentTemplate().Path(), LevelFile);
        App->GetWorld().CreateObject("LevelHotReload").AddBehaviour<Twirlo::App::LevelHotReload>();
        App->RunFrames(1); // the watch starts from the file as it is
    }

    void TearDown() override
    {
        App.reset();
        fs::remove_all(_assets);
    }

    /// Moves the tread `name` of the level file to `position`.
    void MoveInFile(const std::string& name, const Json& position) const
    {
        Json level = Json::parse(std::ifstream(_assets / LevelFile));
        for (Json& child : level.at("children"))
            if (child.value("name", "") == name)
                child["position"] = position;
        std::ofstream(_assets / LevelFile) << level.dump(2);
    }

    void Overwrite(const std::string& text) const { std::ofstream(_assets / LevelFile) << text; }

    /// Where the level on show has the object `name`.
    glm::vec3 PositionInLevel(const std::string& name) const
    {
        const auto* level = World->CurrentLevel.Value().Get();
        if (!level)
            return glm::vec3(NAN);
        for (const Engine::Transform* child : level->GetSceneObject().GetTransform().Children())
            if (child->Owner().Name() == name)
                return child->Position();
        return glm::vec3(NAN);
    }

    EngineTest::LogRecorder Logs;
    std::optional<Engine::Application> App;
    MWorld* World = nullptr;
    std::string _original; ///< the shipped level file

private:
    fs::path _assets;
};

TEST_F(WatchedGame, AnEditedTreadStandsWhereTheFileSaysInTheNextFrame)
{
    EXPECT_EQ(PositionInLevel("Step02"), glm::vec3(1.6f, -0.5f, 0));
    MoveInFile("Step02", {1.6, -0.2, 0});
    App->RunFrames(1);
    EXPECT_EQ(PositionInLevel("Step02"), glm::vec3(1.6f, -0.2f, 0));
    ASSERT_NE(World->Player.Value().Get(), nullptr) << "the rebuilt level publishes its coil";
    EXPECT_EQ(App->GetWorld().FindObjectsOfType<Twirlo::DataContainers::LevelData>().size(), 1u);
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(WatchedGame, ABrokenEditKeepsTheLevelAndIsReportedOnceNamingTheFile)
{
    MoveInFile("Step02", {1.6, -0.2, 0});
    App->RunFrames(1);
    const auto* shown = World->CurrentLevel.Value().Get();
    Overwrite(R"({"name": "Level01_Stairs", "children": [)");
    App->RunFrames(10);
    EXPECT_EQ(World->CurrentLevel.Value().Get(), shown) << "the last good level stays";
    EXPECT_EQ(PositionInLevel("Step02"), glm::vec3(1.6f, -0.2f, 0));
    ASSERT_EQ(Logs.Count(Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(Logs.Contains(LevelFile));

    Overwrite(_original); // mended: the level follows the file again
    App->RunFrames(1);
    EXPECT_EQ(PositionInLevel("Step02"), glm::vec3(1.6f, -0.5f, 0));
}

TEST_F(WatchedGame, ARoundInPlayStartsAgainOnTheEditedLevel)
{
    int roundsStarted = 0;
    Engine::SubscriptionBag bag;
    Twirlo::Events::RoundStarted.Subscribe([&roundsStarted] { ++roundsStarted; }).AddTo(bag);
    auto* game = Managers::Resolve<Twirlo::AppManagers::MGame>();
    ASSERT_NE(game, nullptr);
    auto launch = game->LaunchRound();
    ASSERT_TRUE(App->RunUntil([&] { return roundsStarted == 1; }, 5.0));
    App->RunFrames(30); // the coil is on its way

    MoveInFile("Step03", {3.2, -0.8, 0});
    App->RunFrames(1);
    EXPECT_EQ(PositionInLevel("Step03"), glm::vec3(3.2f, -0.8f, 0));
    EXPECT_TRUE(App->RunUntil([&] { return roundsStarted == 2; }, 5.0)) << "the round starts again";
    EXPECT_EQ(PositionInLevel("Step03"), glm::vec3(3.2f, -0.8f, 0));
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
    bag.Clear();
}

} // namespace
