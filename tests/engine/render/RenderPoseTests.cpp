// Poses between physics steps on the virtual clock: objects that physics moves are drawn on a smooth path
// one step behind, at any display rate; objects that are placed (per-frame layout, teleports, pool spawns)
// are drawn exactly where they are, never smeared from where they were.
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPose.h"
#include "tests/support/EngineTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <vector>

using namespace Engine;

namespace {

/// Moves its object one unit along x every physics step.
class StepMover : public Behaviour
{
protected:
    void OnPhysicsTick() override
    {
        Transform& t = GetTransform();
        t.SetPosition(t.Position() + glm::vec3(1, 0, 0));
    }
};

/// Lays its object out every frame at x = 10 × scaled time.
class FramePlacer : public Behaviour
{
protected:
    void OnTick() override { GetTransform().SetPosition({10.0 * Time::Now(), 0, 0}); }
};

class RenderPoseTest : public EngineTest::EngineTestBase
{
protected:
    RenderPoseTest() { InstallHooks(); }

    /// What a renderer would draw each frame, recorded by stand-ins of the window's hooks. The recorder
    /// hears the physics steps of the application current when it is made, so each application gets one.
    void InstallHooks()
    {
        Recorder = std::make_unique<RenderPoseRecorder>();
        App->Hooks().PollEvents = [this] { Recorder->BeginFrame(); };
        App->Hooks().Render = [this] {
            Drawn.clear();
            for (MeshRenderer* r : MeshRenderer::Visible())
                Drawn.push_back(glm::vec3(
                    r->Pose().Resolve(r->GetTransform().LocalToWorldMatrix(), Recorder->StepFraction())[3]));
        };
    }

    MeshRenderer& Renderer(SceneObject& object) { return object.AddBehaviour<MeshRenderer>(); }

    std::unique_ptr<RenderPoseRecorder> Recorder;
    std::vector<glm::vec3> Drawn;
};

} // namespace

TEST(RenderPose, DrawsBetweenTheLastTwoStepsAndRestartsWhereAnObjectIsPlaced)
{
    const glm::mat4 a = glm::translate(glm::mat4(1), {0, 0, 0});
    const glm::mat4 b = glm::translate(glm::mat4(1), {2, 0, 0});
    const glm::mat4 placed = glm::translate(glm::mat4(1), {0, 5, 0});
    RenderPose pose;
    EXPECT_EQ(pose.Resolve(b, 0.5f), b) << "nothing recorded yet: where it is";
    pose.RecordStep(a);
    pose.RecordStep(b);
    EXPECT_EQ(glm::vec3(pose.Resolve(b, 0.25f)[3]), glm::vec3(0.5f, 0, 0));
    EXPECT_EQ(glm::vec3(pose.Resolve(b, 1.0f)[3]), glm::vec3(2, 0, 0));
    EXPECT_EQ(pose.Resolve(placed, 0.25f), placed) << "moved outside a step: drawn where it is";
    EXPECT_EQ(pose.Resolve(placed, 0.75f), placed) << "and it stays there until a step moves it";
    pose.RecordStep(b);
    EXPECT_EQ(glm::vec3(pose.Resolve(b, 0.5f)[3]), glm::vec3(1, 2.5f, 0)) << "moving on from the placement";
    pose.Reset();
    EXPECT_EQ(pose.Resolve(a, 0.5f), a);
}

TEST(RenderPose, InterpolationTurnsAlongTheArcAndKeepsScale)
{
    const glm::mat4 from = glm::scale(glm::translate(glm::mat4(1), {0, 0, 0}), glm::vec3(2));
    const glm::mat4 to = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1), {4, 0, 0}), glm::radians(90.0f), glm::vec3(0, 0, 1)),
        glm::vec3(2));
    const glm::mat4 half = InterpolatePose(from, to, 0.5f);
    EXPECT_NEAR(half[3].x, 2.0f, 1e-5f);
    // The x axis has turned 45 degrees and is still twice as long (a matrix blend would shorten it).
    EXPECT_NEAR(glm::length(glm::vec3(half[0])), 2.0f, 1e-5f);
    EXPECT_NEAR(half[0].x, 2.0f * std::cos(glm::radians(45.0f)), 1e-5f);
    EXPECT_NEAR(half[0].y, 2.0f * std::sin(glm::radians(45.0f)), 1e-5f);

    const glm::mat4 mirrored = glm::scale(glm::mat4(1), {-1, 1, 1});
    const glm::mat4 same = InterpolatePose(mirrored, mirrored, 0.3f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(same[c][r], mirrored[c][r], 1e-6f) << c << "," << r;
}

TEST_F(RenderPoseTest, ObjectsMovedByPhysicsAreDrawnOneStepBehindOnASmoothPathAtAnyRate)
{
    for (const int hertz : {60, 120, 144, 50})
    {
        SCOPED_TRACE(std::to_string(hertz) + " Hz");
        App = nullptr;
        App = std::make_unique<Application>(MakeDef());
        InstallHooks();
        SceneObject& object = World().CreateObject("Moved");
        object.AddBehaviour<StepMover>();
        Renderer(object);

        const float delta = 1.0f / static_cast<float>(hertz);
        std::optional<float> last;
        for (int frame = 0; frame < hertz; ++frame)
        {
            App->RunFrame(delta);
            ASSERT_EQ(Drawn.size(), 1u);
            const float moved = object.GetTransform().Position().x; // one unit per step it ticked in
            if (moved < 2.0f)
                continue; // a history of two moves is needed to draw between them
            const double stepTime = static_cast<double>(Time::PhysicsStepCount()) * Time::FixedDeltaTime();
            const double intoNextStep = (Time::Now() - stepTime) / Time::FixedDeltaTime();
            EXPECT_NEAR(Drawn[0].x, moved - 1.0 + intoNextStep, 1e-3) << "frame " << frame;
            if (last)
            {
                EXPECT_GE(Drawn[0].x, *last) << "never backwards";
                EXPECT_LE(Drawn[0].x - *last, static_cast<float>(60.0 / hertz) + 1e-3f) << "no jumps";
            }
            last = Drawn[0].x;
        }
    }
}

TEST_F(RenderPoseTest, PlacedObjectsAreDrawnWhereTheyAreAtOnce)
{
    SceneObject& laidOut = World().CreateObject("LaidOut");
    laidOut.AddBehaviour<FramePlacer>();
    Renderer(laidOut);
    SceneObject& moved = World().CreateObject("Moved");
    moved.AddBehaviour<StepMover>();
    MeshRenderer& movedRenderer = Renderer(moved);

    for (int i = 0; i < 9; ++i)
    {
        App->RunFrame(1.0f / 144.0f);
        EXPECT_NEAR(Drawn[0].x, 10.0 * Time::Now(), 1e-4) << "laid out each frame: no lag, no blend";
    }

    // A teleport from outside the steps shows at once; the next steps move on from there.
    moved.GetTransform().SetPosition({100, 0, 0});
    for (int i = 0; i < 7; ++i) // frames with a step and frames without: never smeared back towards x = 2
    {
        App->RunFrame(1.0f / 144.0f);
        EXPECT_GE(Drawn[1].x, 100.0f);
        EXPECT_LE(Drawn[1].x, moved.GetTransform().Position().x);
    }

    // Moved while disabled (an object back from a pool): drawn at its new place on its first frame.
    movedRenderer.SetEnabled(false);
    moved.GetTransform().SetPosition({-50, 0, 0});
    App->RunFrames(3);
    movedRenderer.SetEnabled(true);
    App->RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(Drawn[1].x, moved.GetTransform().Position().x, 1.0f)
        << "at most the step of this frame behind, never from the old place";
    EXPECT_LT(Drawn[1].x, 0.0f);
}
