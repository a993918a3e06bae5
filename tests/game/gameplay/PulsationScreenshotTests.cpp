// The collision flash as the OpenGL renderer draws it on an off-screen surface (EGL, no display needed): a
// round of the real MainScene whose coil is held in one pose, drawn resting, at the height of a flash and
// after it. The link pixels change to the flash colours and come back; the steps around them do not.
// Set TWIRLO_SAVE_SCREENS_DIR to a folder to keep the frames as PNG files for a person to look at.
// Without an OpenGL 3.3 context the test fails: it cannot show what it is for.
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MConfig.h"
#include "game/managers/MWorld.h"
#include "tests/game/ui/ScreensFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace ScreensTest;
using Twirlo::Components::CTwirlo;

namespace {

constexpr int Width = 540;
constexpr int Height = 960;

glm::vec3 ToUnit(glm::u8vec4 pixel)
{
    return glm::vec3(pixel) / 255.0f;
}

/// The largest channel difference of two pixels (0..1).
float Distance(glm::u8vec4 a, glm::u8vec4 b)
{
    const glm::vec3 d = glm::abs(ToUnit(a) - ToUnit(b));
    return std::max({d.x, d.y, d.z});
}

class PulsationScreenshot : public OffscreenScreens
{
protected:
    /// Where `world` shows on the screen, through the main camera.
    static glm::ivec2 OnScreen(const glm::vec3& world)
    {
        const glm::vec4 clip = Engine::Camera::Main()->ViewProjection(static_cast<float>(Width) / Height) *
                               glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * Width),
                static_cast<int>((ndc.y * 0.5f + 0.5f) * Height)};
    }

    /// The screen point of the front of each active link's tube (the ring's local +Z side).
    static std::vector<glm::ivec2> LinkPixels(const CTwirlo& coil)
    {
        constexpr float LinkRadius = 0.3f; // templates/level/Coil.json
        std::vector<glm::ivec2> points;
        for (const auto* link : coil.ActiveLinks)
            points.push_back(OnScreen(link->GetTransform().TransformPoint({0, 0, LinkRadius})));
        return points;
    }
};

} // namespace

TEST_F(PulsationScreenshot, TheLinksOfAFlashingCoilShowTheFlashColoursAndThenTheirOwnAgain)
{
    ASSERT_TRUE(Open(Width, Height)) << "no OpenGL 3.3 context can be made here: " << Why;
    LaunchRound();
    CTwirlo* coil = Managers::Resolve<Twirlo::AppManagers::MWorld>()->Player.Value().Get();
    ASSERT_NE(coil, nullptr);
    // The coil stops where it is and the camera settles on it, so every frame shows it in one pose.
    coil->StepDisposable.Clear();
    Frames(120);
    const std::vector<glm::ivec2> links = LinkPixels(*coil);
    const Engine::FramePixels resting = Frame("coil-resting");

    const auto* core = Managers::Resolve<Twirlo::AppManagers::MConfig>()->Core();
    const int half = static_cast<int>(std::lround(core->PulseDuration * 60.0f));
    coil->ActivateDamagePulsation.Fire();
    Frames(half - 1);
    const Engine::FramePixels flashing = Frame("coil-flashing");
    ASSERT_EQ(LinkPixels(*coil), links) << "the coil held still";

    // At the height of the flash the links take the flash's main colour plus its glow: brighter than
    // the resting purple in every channel, and far from it.
    const glm::vec3 flash =
        glm::min(glm::vec3(core->PulseColor1) * 0.6f + glm::vec3(core->PulseColor2), 1.0f);
    int changed = 0;
    for (const glm::ivec2 p : links)
    {
        const glm::u8vec4 before = resting.At(p.x, p.y);
        const glm::u8vec4 during = flashing.At(p.x, p.y);
        SCOPED_TRACE(Describe(before) + " -> " + Describe(during));
        EXPECT_GT(Distance(before, during), 0.25f);
        const glm::vec3 seen = ToUnit(during);
        EXPECT_GT(std::min({seen.x, seen.y, seen.z}), std::min({flash.x, flash.y, flash.z}) - 0.25f);
        changed += Distance(before, during) > 0.25f;
    }
    EXPECT_EQ(changed, static_cast<int>(links.size()));

    // The steps below the coil are drawn with their own materials: unchanged by the flash.
    const glm::ivec2 below = OnScreen(coil->FollowingEndPos() + glm::vec3(0.0f, -0.3f, 0.9f));
    EXPECT_LT(Distance(resting.At(below.x, below.y), flashing.At(below.x, below.y)), 2.0f / 255.0f)
        << Describe(resting.At(below.x, below.y)) << " -> " << Describe(flashing.At(below.x, below.y));

    Frames(half + 4);
    const Engine::FramePixels after = Frame("coil-after-flash");
    for (const glm::ivec2 p : links)
        EXPECT_LT(Distance(resting.At(p.x, p.y), after.At(p.x, p.y)), 2.0f / 255.0f)
            << Describe(resting.At(p.x, p.y)) << " -> " << Describe(after.At(p.x, p.y));
}
