// The joystick-steered character over a floor: camera-relative direction, speed, vertical velocity, the
// stop on release and leaving the system, with real Bullet physics on the virtual clock.
//
// The joystick is driven through the input surface on a 1920 × 1080 screen, where MInput's distances are
// as configured: the static stick is anchored at the press point, dead zone 10, full deflection 150.
#include "engine/app/Application.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/PointerEvents.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CControlledCharacterMovement3D.h"
#include "game/gameplay/systems/ESControlledCharacterMovement3D.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <unistd.h>
#include <vector>

using Twirlo::Components::CControlledCharacterMovement3D;
using Twirlo::Systems::ESControlledCharacterMovement3D;

namespace {

constexpr glm::vec2 kAnchor{600, 500};

/// A floor, a camera, the input and camera managers, the movement system and one character standing
/// `height` above the floor (in the air, a step lands nothing and friction plays no part).
class ControlledCharacter : public ::testing::Test
{
protected:
    explicit ControlledCharacter(float height = 0.0f)
    {
        _root = std::filesystem::temp_directory_path() / ("twirlo-character-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root / "scenes");
        std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / "project.json",
                              _root / "project.json");
        std::ofstream(_root / "scenes/Test.json") << R"({"objects": [
            {"name": "Surface", "id": "surface", "behaviours": [{"type": "Engine::PointerSurface"},
                {"type": "Vantor::Modules::Input::MInput", "fields": {"_inputImage": {"ref": "surface"}}}]},
            {"name": "Camera", "id": "camera", "position": [0, 5, -10],
             "behaviours": [{"type": "Engine::Camera", "fields": {"IsMain": true}}]},
            {"name": "Managers", "behaviours": [{"type": "Twirlo::AppManagers::MCamera",
                "fields": {"_mainCamera": {"ref": "camera"}}}]},
            {"name": "Systems", "behaviours": [{"type": "Twirlo::Systems::ESControlledCharacterMovement3D"}]},
            {"name": "Floor", "position": [0, -0.5, 0],
             "behaviours": [{"type": "Engine::BoxCollider", "fields": {"Size": [200, 1, 200]}}]},
            {"name": "Character", "position": [0, )"
                                                  << 0.9f + height << R"(, 0], "behaviours": [
                {"type": "Engine::CapsuleCollider", "fields": {"Radius": 0.4, "Height": 1.8}},
                {"type": "Engine::Rigidbody", "fields": {"FreezeRotationX": true, "FreezeRotationY": true,
                                                         "FreezeRotationZ": true}},
                {"type": "Twirlo::Components::CControlledCharacterMovement3D"}]}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        Engine::Screen::SetSize(1920, 1080);
        App->LoadSceneNow("Test");
        App->RunFrames(3); // managers register, the system starts and takes the character on
        Character = App->GetWorld().FindObjectsOfType<CControlledCharacterMovement3D>().front();
        Body = Character->RB.Get();
        Camera = &App->GetWorld().FindObjectsOfType<Engine::Camera>().front()->GetTransform();
    }
    ~ControlledCharacter() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }

    Engine::PointerSurface& Surface()
    {
        return *App->GetWorld().FindObjectsOfType<Engine::PointerSurface>().front();
    }
    /// Presses at the anchor and drags to anchor + `offset` (past the drag threshold, so the stick is
    /// active).
    void Push(glm::vec2 offset)
    {
        Surface().Press(kAnchor);
        Surface().Move(kAnchor + offset);
    }
    void Lift() { Surface().Release(kAnchor); }
    glm::vec3 Horizontal(glm::vec3 v) const { return {v.x, 0, v.z}; }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    CControlledCharacterMovement3D* Character = nullptr;
    Engine::Rigidbody* Body = nullptr;
    Engine::Transform* Camera = nullptr;

private:
    std::filesystem::path _root;
};

class ControlledCharacterInTheAir : public ControlledCharacter
{
protected:
    ControlledCharacterInTheAir() : ControlledCharacter(50.0f) {}
};

glm::vec3 Flat(glm::vec3 v)
{
    v.y = 0;
    return glm::normalize(v);
}

} // namespace

TEST(ControlledCharacterDeclarations, TheSystemIsPlacedByScenesNotCreatedAutomatically)
{
    EXPECT_FALSE(Vantor::Core::ECS::SystemDeclarations::Of(typeid(ESControlledCharacterMovement3D))
                     .RegisterAutomatically);
    CControlledCharacterMovement3D defaults;
    EXPECT_EQ(defaults.BaseVelocity, 10.0f);
    EXPECT_EQ(defaults.MaxVelocity, 0.0f);
    EXPECT_TRUE(defaults.RotateInMovememntDirection);
    EXPECT_EQ(defaults.ConstatntDownwardForce, 30.0f);
    EXPECT_TRUE(defaults.VelocityMultipliers.empty());
}

TEST_F(ControlledCharacter, MovesAlongTheCameraViewFlattenedOnTheFloorAndFacesItsMotion)
{
    // The camera looks along its -Z; screen up on the floor is where it looks, screen right its right.
    struct Case
    {
        glm::vec3 CameraEuler; // degrees; a negative pitch looks down
        glm::vec2 Stick;       // unit screen direction
        bool AlongView;        // expected: the view direction (up on screen) or the camera's right, flattened
        float Sign;
    };
    for (const Case c : {Case{{-30, 0, 0}, {0, 1}, true, 1}, Case{{-30, 90, 0}, {0, 1}, true, 1},
                         Case{{-60, -135, 0}, {0, 1}, true, 1}, Case{{-30, 90, 0}, {1, 0}, false, 1},
                         Case{{-45, 20, 0}, {-1, 0}, false, -1}, Case{{-80, 0, 0}, {0, -1}, true, -1},
                         Case{{-90, 30, 0}, {0, 1}, true, 1}})
    {
        SCOPED_TRACE(std::to_string(c.CameraEuler.x) + "," + std::to_string(c.CameraEuler.y) + " stick " +
                     std::to_string(c.Stick.x) + "," + std::to_string(c.Stick.y));
        Camera->SetLocalEulerAngles(c.CameraEuler);
        // Looking straight down the view has no floor direction: up on screen is then the camera's up.
        const glm::vec3 view = c.CameraEuler.x == -90 ? Camera->Up() : -Camera->Forward();
        const glm::vec3 expected = c.Sign * Flat(c.AlongView ? view : Camera->Right());
        const glm::vec3 start = Character->GetTransform().Position();
        Push(c.Stick * 160.0f);
        App->RunFrames(30);
        const glm::vec3 moved = Character->GetTransform().Position() - start;
        EXPECT_GT(glm::length(Horizontal(moved)), 1.0f);
        EXPECT_GT(glm::dot(Flat(moved), expected), 0.999f);
        EXPECT_GT(glm::dot(Flat(Character->GetTransform().Forward()), expected), 0.9999f);
        Lift();
        App->RunFrames(1);
        EXPECT_EQ(Horizontal(Body->Velocity()), glm::vec3(0.0f)) << "a release stops the character at once";
    }
}

TEST_F(ControlledCharacter, ACameraLookingAlongTheFloorGivesNoDirectionForUp)
{
    Camera->SetLocalEulerAngles({0, 0, 0}); // level: screen up is the floor's normal
    const glm::vec3 start = Character->GetTransform().Position();
    Push({0, 160});
    App->RunFrames(20);
    EXPECT_LT(glm::length(Horizontal(Character->GetTransform().Position() - start)), 1e-3f);
    EXPECT_FALSE(glm::any(glm::isnan(Character->GetTransform().Position())));
}

TEST_F(ControlledCharacterInTheAir, SpeedIsStrengthTimesBaseTimesEachMultiplierUnderTheCap)
{
    Camera->SetLocalEulerAngles({-30, 0, 0});
    struct Case
    {
        float Push; // pixels from the anchor: 160 is full strength, 80 half ((80 - 10) / 140)
        std::vector<float> Multipliers;
        float Max;
        float Speed;
    };
    for (const Case& c : {Case{160, {}, 0, 10}, Case{160, {0.5f, 2}, 0, 10}, Case{80, {0.5f, 2}, 0, 5},
                          Case{160, {0.25f}, 0, 2.5f}, Case{160, {}, 4, 4}, Case{80, {}, 8, 5},
                          Case{160, {3}, -1, 30}, Case{160, {0}, 0, 0}})
    {
        SCOPED_TRACE(std::to_string(c.Push) + " max " + std::to_string(c.Max));
        Character->VelocityMultipliers = c.Multipliers;
        Character->MaxVelocity = c.Max;
        Push({0, c.Push});
        App->RunFrames(2);
        EXPECT_NEAR(glm::length(Horizontal(Body->Velocity())), c.Speed, 1e-4f);
        Lift();
        App->RunFrames(1);
    }
}

TEST_F(ControlledCharacterInTheAir, VerticalVelocityIsKeptAndReleaseStopsOnlyUpwardMotion)
{
    Camera->SetLocalEulerAngles({-30, 0, 0});
    Push({160, 0});
    App->RunFrames(10);
    // Falling: gravity plus the downward force (30 on a body of mass 1) act each step, steering does not.
    const float vy = Body->Velocity().y;
    EXPECT_LT(vy, 0.0f);
    App->RunFrames(1);
    const float step = Engine::Time::FixedDeltaTime();
    EXPECT_NEAR(Body->Velocity().y, vy - (9.81f + 30.0f) * step, 0.05f);
    EXPECT_NEAR(glm::length(Horizontal(Body->Velocity())), 10.0f, 1e-4f);

    // Released while falling the fall goes on; released while rising the rise stops. The release reaches
    // the system in the next frame's reading, after that frame's physics step has moved vy by one step.
    for (const float rising : {-3.0f, 4.0f})
    {
        SCOPED_TRACE(rising);
        Push({160, 0});
        App->RunFrames(2);
        Body->SetVelocity(Horizontal(Body->Velocity()) + glm::vec3(0, rising, 0));
        Lift();
        App->RunFrames(1);
        const float afterStep = rising - (9.81f + 30.0f) * step;
        EXPECT_EQ(Horizontal(Body->Velocity()), glm::vec3(0.0f));
        EXPECT_NEAR(Body->Velocity().y, std::min(afterStep, 0.0f), 0.02f);
    }
}

TEST_F(ControlledCharacter, LeavingTheSystemKeepsOnlyVerticalVelocity)
{
    Camera->SetLocalEulerAngles({-30, 0, 0});
    Push({0, 160});
    App->RunFrames(10);
    ASSERT_GT(glm::length(Horizontal(Body->Velocity())), 1.0f);
    Character->Disable();
    App->RunFrames(1); // the entity announces the change in its late tick; the system lets it go
    EXPECT_EQ(Horizontal(Body->Velocity()), glm::vec3(0.0f));
    const glm::vec3 stopped = Character->GetTransform().Position();
    App->RunFrames(20); // the stick is still held: nothing moves it any more
    EXPECT_LT(glm::length(Horizontal(Character->GetTransform().Position() - stopped)), 1e-3f);
}

TEST_F(ControlledCharacter, ResetFreezesTheBodysRotationSoOnlyTheSystemTurnsIt)
{
    EXPECT_EQ(Character->RB.Get(), Character->GetSceneObject().GetBehaviour<Engine::Rigidbody>());
    Body->FreezeRotationX = Body->FreezeRotationY = Body->FreezeRotationZ = false;
    Character->Reset();
    EXPECT_TRUE(Body->FreezeRotationX && Body->FreezeRotationY && Body->FreezeRotationZ);
}
