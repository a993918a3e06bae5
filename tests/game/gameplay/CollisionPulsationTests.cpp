// The collision flash of the coil's links on the virtual clock: the in-coil link materials fade to the pulse
// colours and back, a second collision restarts from the colours showing, time scale 0 holds the flash,
// disabling the system restores the resting colours, a paid collision starts it, and a running flash adds
// no allocation to a frame.
#include "engine/core/AssetDatabase.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "game/gameplay/systems/ESLinksOnCollisionPulsation.h"
#include "game/managers/configs/CoreConfig.h"
#include "tests/game/gameplay/CoilLevelFixture.h"
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <string>
#include <vector>

using Engine::Material;
using Twirlo::Configs::CoreConfig;
using Twirlo::Systems::ESLinksOnCollisionPulsation;

namespace {

constexpr float Eps = 1e-4f;
constexpr int HalfFrames = 30; // PulseDuration 0.5 s at 60 frames a second
const glm::vec4 PulseMain{1.0f, 0.2f, 0.1f, 1.0f};
const glm::vec4 PulseEmission{0.1f, 0.6f, 0.9f, 1.0f};

/// Both colours of a material at one moment.
struct Colors
{
    glm::vec4 Main, Emission;
    friend bool operator==(const Colors&, const Colors&) = default;
};

Colors Read(const Material& m)
{
    return {m.DrawnColor(Material::MainColorName), m.DrawnColor(Material::EmissionColorName)};
}

/// How far `value` has come from `from` towards `to` (0 at `from`, 1 at `to`), measured along the line.
float Progress(glm::vec4 value, glm::vec4 from, glm::vec4 to)
{
    const glm::vec4 d = to - from;
    return glm::dot(value - from, d) / glm::dot(d, d);
}

/// True when `value` lies on the line from `from` to `to` (no colour wanders off the blend).
bool OnBlend(glm::vec4 value, glm::vec4 from, glm::vec4 to)
{
    const float t = Progress(value, from, to);
    return glm::length(value - glm::mix(from, to, t)) < Eps;
}

/// The coil fixture level with the system's pulse tuned to known colours and a half of 0.5 s; the coil
/// stands still (no round is started), so nothing but the flash changes the link materials.
class CollisionPulsation : public CoilTest::CoilLevel
{
protected:
    CollisionPulsation()
    {
        // The very config object MConfig hands out: the system reads the pulse from it at each collision.
        CoreConfig& core = *App->Assets().LoadConfig<CoreConfig>("configs/Core.json");
        core.PulseColor1 = PulseMain;
        core.PulseColor2 = PulseEmission;
        core.PulseDuration = 0.5f;
        for (const auto& [color, materials] : core.LinkColorsMaterials)
        {
            Materials.push_back(materials.InTwirloMaterial);
            Resting.push_back(Read(*materials.InTwirloMaterial));
        }
        PlaceCoil({0, 0, 0});
        System = App->GetWorld().FindObjectsOfType<ESLinksOnCollisionPulsation>().front();
        EXPECT_TRUE(App->RunUntil([this] { return System->Initialized().Value(); }, 1.0));
    }

    void Collide() { Coil->ActivateDamagePulsation.Fire(); }
    void Frames(int n) { App->RunFrames(n); }

    /// Every in-coil material is `t` of the way from `from` (its own colours) to `to` (the pulse's).
    void ExpectBlend(const std::vector<Colors>& from, const Colors& to, float t, const std::string& when)
    {
        for (std::size_t i = 0; i < Materials.size(); ++i)
        {
            SCOPED_TRACE(when + ", " + Materials[i]->AssetPath());
            const Colors now = Read(*Materials[i]);
            EXPECT_LT(glm::length(now.Main - glm::mix(from[i].Main, to.Main, t)), Eps);
            EXPECT_LT(glm::length(now.Emission - glm::mix(from[i].Emission, to.Emission, t)), Eps);
        }
    }
    void ExpectResting(const std::string& when)
    {
        for (std::size_t i = 0; i < Materials.size(); ++i)
            EXPECT_EQ(Read(*Materials[i]), Resting[i]) << when << ", " << Materials[i]->AssetPath();
    }
    std::vector<Colors> Now() const
    {
        std::vector<Colors> now;
        for (const Material* m : Materials)
            now.push_back(Read(*m));
        return now;
    }

    const Colors Pulse{PulseMain, PulseEmission};
    std::vector<Material*> Materials; ///< the in-coil material of each link colour
    std::vector<Colors> Resting;      ///< their colours before any flash
    ESLinksOnCollisionPulsation* System = nullptr;
};

} // namespace

TEST_F(CollisionPulsation, EveryInCoilMaterialFadesToThePulseColoursAndBackToItsOwn)
{
    ASSERT_EQ(Materials.size(), 4u) << "one in-coil material per link colour";
    EXPECT_EQ(System->RecordedMaterials().size(), Materials.size());
    for (const Colors& c : Resting)
        EXPECT_EQ(c.Emission, glm::vec4(0, 0, 0, 1)) << "links rest without a glow";

    Collide();
    ExpectBlend(Resting, Pulse, 0.0f, "start");
    Frames(HalfFrames / 2);
    ExpectBlend(Resting, Pulse, 0.5f, "middle of the way out");
    Frames(HalfFrames / 2);
    ExpectBlend(Resting, Pulse, 1.0f, "height of the flash");

    // The way back: straight along the blend, never further from home than the frame before.
    const Material& purple = *Materials.front();
    float before = 1.0f;
    for (int frame = 0; frame < HalfFrames + 4; ++frame)
    {
        Frames(1);
        const glm::vec4 main = purple.DrawnColor(Material::MainColorName);
        ASSERT_TRUE(OnBlend(main, Resting.front().Main, PulseMain)) << frame;
        const float progress = Progress(main, Resting.front().Main, PulseMain);
        EXPECT_LE(progress, before + Eps) << frame;
        before = progress;
    }
    ExpectResting("end");
    Frames(30);
    ExpectResting("after the end");
}

TEST_F(CollisionPulsation, ASecondCollisionRestartsFromTheHalfReturnedColoursAndStillEndsOnTheDefaults)
{
    Collide();
    Frames(HalfFrames + HalfFrames / 2 + 1); // half-way back
    const std::vector<Colors> halfReturned = Now();
    const float progress =
        Progress(halfReturned.front().Main, Resting.front().Main, PulseMain); // 1 at the height
    ASSERT_GT(progress, 0.3f);
    ASSERT_LT(progress, 0.7f);

    Collide();
    EXPECT_EQ(Now(), halfReturned) << "the new flash starts from the colours showing";
    Frames(HalfFrames / 2);
    ExpectBlend(halfReturned, Pulse, 0.5f, "middle of the second way out");
    Frames(HalfFrames / 2);
    ExpectBlend(halfReturned, Pulse, 1.0f, "height of the second flash");
    Frames(HalfFrames + 4);
    ExpectResting("end of the second flash");
}

TEST_F(CollisionPulsation, TimeScaleZeroHoldsARunningFlashUntilTimeResumes)
{
    Collide();
    Frames(HalfFrames / 3);
    Engine::Time::SetTimeScale(0.0f);
    const std::vector<Colors> held = Now();
    Frames(120);
    EXPECT_EQ(Now(), held);

    Engine::Time::SetTimeScale(1.0f);
    Frames(HalfFrames / 2 - HalfFrames / 3);
    ExpectBlend(Resting, Pulse, 0.5f, "resumed where it was held");
    Frames(HalfFrames * 3 / 2 + 4);
    ExpectResting("end");
}

TEST_F(CollisionPulsation, DisablingTheSystemStopsTheFlashAndRestoresTheRestingColoursExactly)
{
    Collide();
    Frames(HalfFrames / 2);
    ASSERT_NE(Now(), Resting);
    System->SetEnabled(false);
    ExpectResting("at once");
    for (int frame = 0; frame < HalfFrames * 2 && !HasFailure(); ++frame)
    {
        Frames(1);
        ExpectResting("the stopped flash does not come back, frame " + std::to_string(frame));
    }
    Collide();
    Frames(HalfFrames / 2);
    ExpectResting("a disabled system does not flash");

    // Enabled again, it records the same resting colours and flashes as before.
    System->SetEnabled(true);
    ASSERT_TRUE(App->RunUntil([this] { return Coil->ActivateDamagePulsation.SubscriberCount() > 0; }, 1.0));
    Collide();
    Frames(HalfFrames / 2);
    ExpectBlend(Resting, Pulse, 0.5f, "enabled again");
    System->SetEnabled(false);
    ExpectResting("disabled again");
}

TEST_F(CollisionPulsation, ACollisionTheCoilPaysForFlashesItsLinks)
{
    Box({-5, -1}, {20, 0});
    Box({0.7f, 0}, {3, 2.5f}); // a wall in the lifting path
    StartRound();
    ASSERT_TRUE(App->RunUntil([&] { return Count("recovery") == 1; }, 5));
    Frames(HalfFrames / 2);
    const float progress = Progress(Now().front().Main, Resting.front().Main, PulseMain);
    EXPECT_GT(progress, 0.3f);
    EXPECT_LT(progress, 0.7f);
}

TEST_F(CollisionPulsation, ARunningFlashAddsNoAllocationToAFrame)
{
    constexpr int Sampled = HalfFrames - 4;
    // The main loop's own allocations: the game's worker threads (the connectivity probe, analytics) allocate
    // at moments of their own.
    // Warm up: a whole flash, so the scheduler's and the bag's lists have grown to their working size.
    Collide();
    Frames(HalfFrames * 2 + 4);
    ExpectResting("after the warm-up");
    Frames(10);

    const std::uint64_t idleStart = EngineTest::AllocationCountOnThisThread();
    Frames(Sampled);
    const std::uint64_t idle = EngineTest::AllocationCountOnThisThread() - idleStart;

    Collide(); // starting a flash makes its routines; the frames after it must not allocate
    Frames(2);
    const std::uint64_t flashStart = EngineTest::AllocationCountOnThisThread();
    Frames(Sampled);
    const std::uint64_t flashing = EngineTest::AllocationCountOnThisThread() - flashStart;
    ASSERT_NE(Now(), Resting) << "the flash was running";
    EXPECT_EQ(flashing, idle);
}
