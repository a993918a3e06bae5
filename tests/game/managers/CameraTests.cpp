// MCamera, CameraDepth and OnLevelLoadedOperation: start-up, the aspect correction, the follow and its
// smoothing, the end of a follow, and the camera following the coil of a loaded level.
#include "engine/core/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "game/app/operations/OnLevelLoadedOperation.h"
#include "game/managers/CameraDepth.h"
#include "game/managers/MCamera.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/CoreConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace Twirlo;
using Twirlo::AppManagers::MCamera;
using Twirlo::AppManagers::MWorld;
using Twirlo::AppOperations::OnLevelLoadedOperation;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;

namespace {

using Engine::Screen;

const glm::vec3 Offset{1.0f, 2.0f, 10.0f};

/// Starts a follow from inside a per-frame tick, before the frame's tick subscribers run, and then moves
/// the target on within the same frame, as a walking coil would.
class FollowStarter final : public Engine::Behaviour
{
public:
    Engine::Handle<Engine::SceneObject> Target;

protected:
    void OnTick() override
    {
        if (!Target)
            return;
        Managers::Resolve<MCamera>()->StartFollow(Target);
        Engine::Transform& t = Target->GetTransform();
        t.SetPosition(t.Position() + glm::vec3(1, 0, 0));
        Target = nullptr;
    }
};

/// An application over a temporary assets folder: the configs MConfig needs (the core config places the
/// camera at Offset, turned by CameraRotation), a one-level list whose coil has a camera focus, and a scene
/// template holding the managers, a main camera, the operations and a free target object.
class CameraTest : public ::testing::Test
{
protected:
    CameraTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-camera-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        Write("configs/Dev.json", R"({"type": "DevConfig"})");
        Write("configs/Core.json", R"({"type": "CoreConfig", "fields": {"CameraOffset": [1, 2, 10],
            "CameraRotation": [-15, 0, 0]}})");
        Write("configs/Levels.json", R"({"type": "LevelsConfig", "fields": {
            "Levels": ["templates/levels/Level.json"], "LevelSpawnPosition": [0, 0, 0]}})");
        Write("templates/levels/Level.json", R"({"name": "Level",
            "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
            "children": [{"name": "Coil", "id": "coil", "position": [2, 1, 0],
                "behaviours": [{"type": "CTwirlo", "fields": {"CameraFocus": {"ref": "focus"}}}],
                "children": [{"name": "CameraFocus", "id": "focus", "position": [0.5, 0.25, 0]}]}]})");
    }
    ~CameraTest() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }
    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path, std::ios::binary) << text;
    }

    /// Builds the scene; `cameraFields` are MCamera's fields. Runs until the camera manager registers.
    void Start(const std::string& cameraFields = R"({"_mainCamera": {"ref": "cam"}})",
               bool expectRegistered = true)
    {
        const std::string managers = R"({"name": "Managers", "behaviours": [
            {"type": "MConfig", "fields": {"_devConfig": {"asset": "configs/Dev.json"},
                "_coreConfig": {"asset": "configs/Core.json"},
                "_levelsConfig": {"asset": "configs/Levels.json"}}},
            {"type": "MData"}, {"type": "MWorld"}, {"type": "MCamera", "fields": )" +
                                     cameraFields + "}]}";
        Write("templates/Scene.json", R"({"name": "Scene", "children": [)" + managers + R"(,
            {"name": "Main Camera", "id": "cam", "position": [0, 0, 5], "behaviours": [
                {"type": "Engine::Camera", "fields": {"Projection": "Orthographic", "OrthographicSize": 6}},
                {"type": "Twirlo::CameraDepth"}]},
            {"name": "Operations", "behaviours": [
                {"type": "OnLevelLoadedOperation"}, {"type": "Operations"}]},
            {"name": "Target", "id": "target", "position": [3, -1, 0]}]})");
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        Screen::SetSize(ScreenSize.x, ScreenSize.y); // as a window attached before the scene would
        Engine::SceneObject& scene =
            App->Assets().Template("templates/Scene.json").Instantiate(App->GetWorld());
        const bool registered =
            App->RunUntil([] { return Managers::Resolve<MCamera>() && Managers::Resolve<MWorld>(); }, 1.0);
        EXPECT_EQ(registered, expectRegistered);
        Cam = scene.GetTransform().Child(1)->Owner().GetBehaviour<Engine::Camera>();
        TargetObject = &scene.GetTransform().Child(3)->Owner();
        Camera = Managers::Resolve<MCamera>();
    }

    glm::vec3 CamPos() const { return Cam->GetTransform().Position(); }
    Engine::Transform& Target() const { return TargetObject->GetTransform(); }

    EngineTest::LogRecorder Logs;
    glm::ivec2 ScreenSize{1080, 1920}; ///< the screen of the application Start makes
    std::unique_ptr<Engine::Application> App;
    Engine::Camera* Cam = nullptr;
    Engine::SceneObject* TargetObject = nullptr;
    MCamera* Camera = nullptr;

private:
    std::filesystem::path _root;
};

TEST_F(CameraTest, StartUpSwitchesTheCameraToDepthAndCachesItsTransform)
{
    Start();
    ASSERT_NE(Camera, nullptr);
    EXPECT_EQ(Camera->MainCamera(), Cam);
    EXPECT_EQ(Camera->CamT(), &Cam->GetTransform());
    EXPECT_EQ(Cam->DepthMode, Engine::DepthTextureMode::Depth);
    EXPECT_FLOAT_EQ(Cam->OrthographicSize, 6.0f) << "the correction is off unless asked for";
    EXPECT_FALSE(Camera->IsFollowing());
    EXPECT_EQ(Camera->FollowedTarget(), nullptr);

    // CameraDepth switches the main camera again each time it is enabled.
    auto* depth = Cam->GetSceneObject().GetBehaviour<CameraDepth>();
    ASSERT_NE(depth, nullptr);
    depth->SetEnabled(false);
    Cam->DepthMode = Engine::DepthTextureMode::None;
    depth->SetEnabled(true);
    EXPECT_EQ(Cam->DepthMode, Engine::DepthTextureMode::Depth);
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(CameraTest, AMissingMainCameraIsReportedAndTheManagerNeverRegisters)
{
    Start(R"({})", false);
    EXPECT_EQ(Camera, nullptr);
    std::size_t reports = 0;
    for (const auto& e : Logs.Entries)
        reports +=
            e.Level == Engine::LogLevel::Error && e.Text == "[CameraManager]: Main camera is not stated";
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(Cam->DepthMode, Engine::DepthTextureMode::Depth) << "CameraDepth still switches it";
}

TEST_F(CameraTest, TheOrthographicCorrectionKeepsTheWidthOfAPortraitReferenceScreen)
{
    struct Case
    {
        int Width;
        int Height;
        float Size;
    };
    const Case cases[] = {
        {1080, 1920, 6.0f}, {1080, 3840, 12.0f},      {2160, 3840, 6.0f},
        {1440, 1920, 4.5f}, {1920, 1080, 1.8984375f},
    };
    for (const Case& c : cases)
    {
        App.reset();
        ScreenSize = {c.Width, c.Height};
        Start(R"({"_mainCamera": {"ref": "cam"}, "_applyReferenceOrthographicSize": true})");
        ASSERT_NE(Camera, nullptr);
        EXPECT_NEAR(Cam->OrthographicSize, c.Size, 1e-5f) << c.Width << " x " << c.Height;

        // Starting up again corrects from the authored size, not the corrected one.
        Camera->SetEnabled(false);
        Camera->SetEnabled(true);
        App->RunFrames(1);
        EXPECT_NEAR(Cam->OrthographicSize, c.Size, 1e-5f) << c.Width << " x " << c.Height << " again";
    }
}

TEST_F(CameraTest, StartFollowPlacesTheCameraExactlyAtTargetPlusOffsetTheFrameTheSetUpCompletes)
{
    Start();
    Camera->StartFollow(TargetObject);
    EXPECT_TRUE(Camera->IsFollowing());
    EXPECT_EQ(Camera->FollowedTarget(), &Target());
    EXPECT_EQ(CamPos(), Target().Position() + Offset);
    const glm::quat authored =
        App->Assets().LoadConfig<Configs::CoreConfig>("configs/Core.json")->CameraRotation;
    EXPECT_NEAR(glm::dot(Cam->GetTransform().Rotation(), authored), 1.0f, 1e-6f);

    // Leave the camera moving, so its velocity carries into the next follow...
    Target().SetPosition(Target().Position() + glm::vec3(4, 0, 0));
    App->RunFrames(3);
    EXPECT_NE(CamPos(), Target().Position() + Offset);

    // ...which is set up inside a per-frame tick, before the frame's tick subscribers: the frame still ends
    // with the camera exactly in place, and the smoothing runs from the next frame on.
    Engine::SceneObject& other = App->GetWorld().CreateObject("Other");
    other.GetTransform().SetPosition({-5, 3, 1});
    App->GetWorld().CreateObject("Starter").AddBehaviour<FollowStarter>().Target = &other;
    App->RunFrames(1);
    EXPECT_EQ(Camera->FollowedTarget(), &other.GetTransform());
    EXPECT_EQ(CamPos(), glm::vec3(-5, 3, 1) + Offset);
    App->RunFrames(1);
    EXPECT_GT(CamPos().x, -5.0f + Offset.x);
    EXPECT_LT(CamPos().x, -4.0f + Offset.x);

    // The rotation is the follow's to set once; the follow leaves it alone.
    Cam->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    other.GetTransform().SetPosition({-4, 3, 1});
    App->RunFrames(5);
    EXPECT_EQ(Cam->GetTransform().Rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(CameraTest, TheFollowClosesAJumpSmoothlyAndNeverPassesTheTargetAtEveryFrameRate)
{
    Start();
    for (float fps : {24.0f, 30.0f, 60.0f, 90.0f, 144.0f})
    {
        Target().SetPosition({0, 0, 0});
        Camera->StartFollow(TargetObject);
        App->RunFrames(1, 1.0f / fps);
        Target().SetPosition({1, 0, 0});
        const glm::vec3 desired = Target().Position() + Offset;

        float before = glm::length(desired - CamPos());
        float elapsed = 0.0f;
        float gapAtTenth = -1.0f;
        while (elapsed < 0.3f - 1e-4f)
        {
            App->RunFrames(1, 1.0f / fps);
            elapsed += 1.0f / fps;
            const glm::vec3 gap = desired - CamPos();
            EXPECT_GE(gap.x, 0.0f) << fps << " fps at " << elapsed << " s: passed the target";
            EXPECT_FLOAT_EQ(gap.y, 0.0f);
            EXPECT_FLOAT_EQ(gap.z, 0.0f);
            EXPECT_LE(glm::length(gap), before) << fps << " fps at " << elapsed << " s";
            before = glm::length(gap);
            if (gapAtTenth < 0.0f && elapsed >= 0.1f - 1e-4f)
                gapAtTenth = gap.x;
        }
        EXPECT_GT(gapAtTenth, 0.2f) << fps << " fps: smoothed, not snapped";
        EXPECT_LT(before, 0.05f) << fps << " fps: most of the gap is closed after 0.3 s";
        App->RunFrames(static_cast<int>(fps));
        EXPECT_NEAR(glm::length(desired - CamPos()), 0.0f, 1e-4f) << fps << " fps: arrives";
    }
}

TEST_F(CameraTest, DestroyingTheTargetEndsTheFollowOnTheNextFrameAndTheCameraStays)
{
    Start();
    Camera->StartFollow(TargetObject);
    Target().SetPosition({10, 0, 0});
    App->RunFrames(2);
    App->GetWorld().Destroy(*TargetObject);
    App->RunFrames(1); // the target is freed at the end of this frame
    const glm::vec3 stayed = CamPos();
    EXPECT_TRUE(Camera->IsFollowing());
    App->RunFrames(1);
    EXPECT_FALSE(Camera->IsFollowing());
    EXPECT_EQ(Camera->FollowedTarget(), nullptr);
    EXPECT_EQ(CamPos(), stayed);
    App->RunFrames(30);
    EXPECT_EQ(CamPos(), stayed);

    // A target that is gone before the set-up runs is never followed.
    Engine::SceneObject& gone = App->GetWorld().CreateObject("Gone");
    Engine::Handle<Engine::SceneObject> handle(&gone);
    App->GetWorld().Destroy(gone);
    App->RunFrames(1);
    Camera->StartFollow(handle);
    EXPECT_FALSE(Camera->IsFollowing());
    EXPECT_EQ(CamPos(), stayed);
}

TEST_F(CameraTest, BelowTheFollowFloorTheCameraFollowsOnlySideways)
{
    Start();
    Camera->FollowFloorY = -2.0f;
    Camera->StartFollow(TargetObject);
    App->RunFrames(1);
    Target().SetPosition({20, -40, 0}); // a coil falling far below the level and on
    App->RunFrames(120);
    EXPECT_NEAR(CamPos().x, 20 + 1, 1e-3f) << "sideways it keeps following";
    EXPECT_NEAR(CamPos().y, -2 + 2, 1e-3f) << "down it stops at the floor";
}

TEST_F(CameraTest, OnLevelLoadedOperationStartsTheFollowOnceAPlayerIsSet)
{
    Start();
    MWorld* world = Managers::Resolve<MWorld>();
    ASSERT_NE(world, nullptr);

    // Before any level there is no coil: the operation waits, and the camera does not follow.
    Engine::AsyncTask<> waiting = Operations::Run<OnLevelLoadedOperation>();
    App->RunFrames(10);
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_FALSE(Camera->IsFollowing());

    Engine::AsyncTask<> load = world->LoadLevel();
    ASSERT_TRUE(load.IsCompleted());
    load.Result();
    Components::CTwirlo* coil = world->Player.Value().Get();
    ASSERT_NE(coil, nullptr);
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(Camera->FollowedTarget(), &coil->CameraFocus->GetTransform());
    EXPECT_EQ(CamPos(), coil->CameraFocus->GetTransform().Position() + Offset);
    EXPECT_EQ(CamPos(), glm::vec3(2.5f, 1.25f, 0.0f) + Offset);

    // With the coil there already, a run completes at once and follows the coil it finds.
    Camera->StartFollow(TargetObject);
    Engine::AsyncTask<> again = Operations::Run<OnLevelLoadedOperation>();
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_EQ(Camera->FollowedTarget(), &coil->CameraFocus->GetTransform());

    // Unloading the level ends the follow on the next frame; the camera stays.
    world->UnloadLevel().Result();
    App->RunFrames(2);
    EXPECT_FALSE(Camera->IsFollowing());
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

/// Where `world` lands in normalised device coordinates for `camera` at `aspect` (width / height).
glm::vec3 Project(const Engine::Camera& camera, float aspect, const glm::vec3& world)
{
    const glm::vec4 clip = camera.ViewProjection(aspect) * glm::vec4(world, 1.0f);
    return glm::vec3(clip) / clip.w;
}

TEST(ShippedCamera, LooksAtTheCoilFromTheSideSlightlyAboveWithTheStepsAheadInView)
{
    // The shipped placement and the shipped camera, as the main scene authors them.
    Engine::AssetDatabase assets(TWIRLO_ASSETS_DIR);
    const auto* core = assets.LoadConfig<Configs::CoreConfig>("configs/Core.json");
    const nlohmann::json* authored = nullptr;
    for (const auto& object : assets.ReadJson("scenes/MainScene.json").at("objects"))
        if (object.at("name") == "Main Camera")
            authored = &object.at("behaviours").at(0).at("fields");
    ASSERT_NE(authored, nullptr);

    EngineTest::LogRecorder logs;
    Engine::Application app;
    Engine::SceneObject& object = app.GetWorld().CreateObject("Main Camera");
    auto& camera = object.AddBehaviour<Engine::Camera>();
    camera.FieldOfView = authored->at("FieldOfView").get<float>();
    camera.NearClip = authored->at("NearClip").get<float>();
    camera.FarClip = authored->at("FarClip").get<float>();
    const glm::vec3 focus(-0.4f, 0.8f, 0.0f); // about where the first level's coil stands
    object.GetTransform().SetPosition(focus + core->CameraOffset);
    object.GetTransform().SetRotation(core->CameraRotation);

    const glm::vec3 forward = object.GetTransform().Rotation() * glm::vec3(0, 0, -1);
    EXPECT_LT(forward.z, -0.8f) << "looks at the walking plane from the side";
    EXPECT_LT(forward.y, 0.0f) << "from slightly above";
    EXPECT_GT(core->CameraOffset.y, 0.0f);
    // The steps go down by 0.5 every 1.6 towards +X.
    const glm::vec3 twoStepsAhead = focus + glm::vec3(3.2f, -1.6f, 0.0f);
    for (float aspect : {540.0f / 960.0f, 16.0f / 9.0f})
    {
        const glm::vec3 coil = Project(camera, aspect, focus);
        const glm::vec3 ahead = Project(camera, aspect, twoStepsAhead);
        EXPECT_LT(coil.x, -0.1f) << "aspect " << aspect << ": the coil stands left of the middle";
        EXPECT_GT(coil.x, -0.8f) << "aspect " << aspect;
        EXPECT_LT(std::abs(coil.y), 0.5f) << "aspect " << aspect;
        EXPECT_GT(ahead.x, coil.x + 0.2f) << "aspect " << aspect;
        EXPECT_LT(std::abs(ahead.x), 0.9f) << "aspect " << aspect << ": two steps ahead are in view";
        EXPECT_LT(std::abs(ahead.y), 0.9f) << "aspect " << aspect;
        for (const glm::vec3& p : {coil, ahead})
            EXPECT_TRUE(p.z > -1.0f && p.z < 1.0f) << "aspect " << aspect << ": within the clip range";
    }
}

} // namespace
