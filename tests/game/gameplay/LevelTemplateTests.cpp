// The shipped levels: each builds, names its coil, stands the coil on ground and ends in a finish run whose
// steps show their multipliers on their treads.
#include "engine/core/AssetDatabase.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/gameplay/components/CFinish.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/LevelData.h"
#include "game/managers/configs/LevelsConfig.h"
#include "tests/support/EngineTestSupport.h"

#include <array>

using namespace Engine;

namespace {

int CountAt(const glm::vec3& p, const char* layer)
{
    std::array<Collider*, 10> hits{};
    return Physics::OverlapSphere(p, 0.01f, hits, LayerMask::GetMask({layer}));
}

/// Both multiplier labels read "x<n>" on a world-space canvas that lies on a face of the step's tread and
/// faces out of it, where the camera can see it.
void ExpectLabelsOnTheTread(const Twirlo::Components::CFinishStep& step, int n)
{
    const SceneObject& object = step.GetSceneObject();
    const Transform* tread = nullptr;
    const BoxCollider* box = nullptr;
    for (const Transform* child : object.GetTransform().Children())
        if ((box = child->Owner().GetBehaviour<BoxCollider>()))
        {
            tread = child;
            break;
        }
    ASSERT_NE(box, nullptr) << object.Name();
    for (const auto& label : {step.MultiplierText1, step.MultiplierText2})
    {
        ASSERT_TRUE(label) << object.Name();
        EXPECT_EQ(label->GetText(), "x" + std::to_string(n)) << object.Name();
        const auto* canvas = label->GetSceneObject().GetBehaviour<Canvas>();
        ASSERT_NE(canvas, nullptr) << object.Name();
        EXPECT_TRUE(canvas->IsWorldSpace()) << object.Name();
        const glm::vec3 normal = label->GetTransform().Forward();
        const glm::vec3 fromCentre = label->GetTransform().Position() - tread->Position();
        const float halfDepth = glm::dot(glm::abs(normal), box->Size() * 0.5f);
        EXPECT_NEAR(glm::dot(fromCentre, normal), halfDepth, 0.01f)
            << object.Name() << " " << label->GetSceneObject().Name() << ": on a face, facing out";
    }
}

} // namespace

TEST(ShippedLevels, EachStandsItsCoilOnGroundAndEndsInAFinishRun)
{
    EngineTest::LogRecorder logs;
    ApplicationDef def;
    def.AssetsRoot = TWIRLO_ASSETS_DIR;
    Application app(def);
    const auto* levels = app.Assets().LoadConfig<Twirlo::Configs::LevelsConfig>("configs/Levels.json");
    ASSERT_GE(levels->Levels.size(), 3u);
    for (const ObjectTemplate& t : levels->Levels)
    {
        SceneObject& level = t.Instantiate(app.GetWorld(), levels->LevelSpawnPosition, glm::quat(1, 0, 0, 0));
        auto* data = level.GetBehaviour<Twirlo::DataContainers::LevelData>();
        ASSERT_NE(data, nullptr) << t.Path();
        Twirlo::Components::CTwirlo* coil = data->Player.Get();
        ASSERT_NE(coil, nullptr) << t.Path();
        EXPECT_GE(coil->ActiveLinks.size(), 2u) << t.Path();
        EXPECT_FALSE(coil->InactiveLinks.empty()) << t.Path() << ": spare links for pickups";

        const glm::vec3 start = coil->GetTransform().Position();
        EXPECT_EQ(CountAt(start - glm::vec3(0, 0.011f, 0), "Ground"), 1)
            << t.Path() << ": ground right below the coil";
        EXPECT_EQ(CountAt(start + glm::vec3(0, 0.011f, 0), "Ground"), 0)
            << t.Path() << ": and not above its start";

        // The finish: one object whose steps are numbered 1 to 5 along the run, each with its tread on the
        // FinishStep layer and a rest point on top of it.
        const Transform* finish = nullptr;
        for (const Transform* child : level.GetTransform().Children())
            if (child->Owner().GetBehaviour<Twirlo::Components::CFinish>())
                finish = child;
        ASSERT_NE(finish, nullptr) << t.Path();
        int finishSteps = 0;
        for (const Transform* child : finish->Children())
            if (auto* step = child->Owner().GetBehaviour<Twirlo::Components::CFinishStep>())
            {
                EXPECT_EQ(step->Multiplier, ++finishSteps) << child->Owner().Name();
                ASSERT_TRUE(step->FinishTwirloPosT) << child->Owner().Name();
                const glm::vec3 rest = step->FinishTwirloPosT->GetTransform().Position();
                EXPECT_EQ(CountAt(rest - glm::vec3(0, 0.011f, 0), "FinishStep"), 1) << child->Owner().Name();
                ExpectLabelsOnTheTread(*step, finishSteps);
            }
        EXPECT_EQ(finishSteps, 5) << t.Path();
        app.GetWorld().Destroy(level);
        app.RunFrames(1);
    }
    EXPECT_EQ(logs.Count(LogLevel::Error), 0u);
}
