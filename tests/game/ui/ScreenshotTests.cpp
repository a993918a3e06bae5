// The screens as drawn by the OpenGL renderer on an off-screen surface (no display needed): the main menu on
// a phone, a small window and a landscape desktop window, a round in play with the tutorial hint over the
// level, both round-end variants and the pause panel; the big controls show their colours where their
// rectangles say; the finish run at the follow camera's distance shows its multipliers on every step.
// Set TWIRLO_SAVE_SCREENS_DIR to a folder to keep the frames as PNG files for a person to look at.
// Every test fails where no OpenGL 3.3 context can be made: the machines that run them have Mesa's.
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CFinish.h"
#include "game/managers/LevelData.h"
#include "game/managers/MCamera.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIPPause.h"
#include "tests/game/ui/ScreensFixture.h"

#include <cstdlib>

using namespace ScreensTest;
using Engine::SceneObject;

namespace {

glm::vec3 Hex(unsigned rgb)
{
    return glm::vec3((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) / 255.0f;
}

/// How far a pixel is from `expected`, as the largest channel difference (0..1).
float Distance(glm::u8vec4 pixel, glm::vec3 expected)
{
    const glm::vec3 d = glm::abs(glm::vec3(pixel) / 255.0f - expected);
    return std::max({d.x, d.y, d.z});
}

class Screenshots : public OffscreenScreens
{
protected:
    /// The pixel at `where` (0..1 across and up) of the rectangle of the scene object `path` names below
    /// `entity` (names separated by '/', each looked for below the previous one).
    static glm::u8vec4 PixelOf(const Engine::FramePixels& frame, const Engine::Behaviour& entity,
                               const std::string& path, glm::vec2 where)
    {
        const SceneObject* part = &entity.GetSceneObject();
        for (std::size_t begin = 0; part && begin <= path.size();)
        {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            part = FindIn(*part, path.substr(begin, end - begin));
            begin = end + 1;
        }
        EXPECT_NE(part, nullptr) << path;
        if (!part)
            return {};
        const Engine::Rect2D r = part->GetBehaviour<Engine::RectTransform>()->ScreenRect();
        const glm::ivec2 p(r.Min + r.Size * where);
        return frame.At(p.x, p.y);
    }
    /// Checks that the part `path` of `entity` shows `rgb` at `where`.
    static void ExpectColour(const Engine::FramePixels& frame, const Engine::Behaviour& entity,
                             const std::string& path, glm::vec2 where, unsigned rgb)
    {
        const glm::u8vec4 pixel = PixelOf(frame, entity, path, where);
        EXPECT_LT(Distance(pixel, Hex(rgb)), 3.0f / 255.0f) << path << ": " << Describe(pixel);
    }
};

constexpr unsigned Green = 0x4CD964;
constexpr unsigned Orange = 0xFF9F43;
constexpr unsigned White = 0xFFFFFF;
constexpr unsigned Gold = 0xFFC93C;
constexpr unsigned Cream = 0xFFF3D1;
constexpr unsigned Unearned = 0xECE9F1;
constexpr unsigned Blue = 0x3FA9F5;
constexpr unsigned FinishGreen = 0x5DBB72;
// A face is sampled low on its left, away from its label and its gloss.
constexpr glm::vec2 OnFace{0.08f, 0.3f};

struct Shape
{
    int Width, Height;
    const char* Name;
};

} // namespace

TEST_F(Screenshots, TheMainMenuShowsItsBigPlayButtonAndTheHudOnEveryShape)
{
    for (const Shape shape :
         {Shape{1080, 1920, "phone"}, Shape{540, 960, "window"}, Shape{1280, 720, "landscape"}})
    {
        SCOPED_TRACE(shape.Name);
        if (!Open(shape.Width, shape.Height))
            FAIL() << "no OpenGL 3.3 context can be made here: " << Why;
        const Engine::FramePixels frame = Frame(std::string("menu-") + shape.Name);
        ASSERT_EQ(frame.Width, shape.Width);
        ExpectColour(frame, Entity<UIWMain>(), "Play/Face", OnFace, Green);
        ExpectColour(frame, Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill/Face", {0.06f, 0.5f}, White);
        ExpectColour(frame, Entity<Twirlo::UI::UIPMoneyIndicator>(), "Coin/Face", {0.5f, 0.1f}, Gold);
        ExpectColour(frame, Entity<UIWMain>(), "Stairs/Step5/Side", {0.5f, 0.1f}, FinishGreen);

        auto& settings = Entity<Twirlo::UI::UIPSettings>();
        Tap(settings, "SettingsButton");
        const Engine::FramePixels unfolded = Frame(std::string("menu-settings-") + shape.Name);
        ExpectColour(unfolded, settings, "SettingsButton/Face", OnFace, Blue);
        ExpectColour(unfolded, settings, "Sound/Face", OnFace, Blue);
        ExpectColour(unfolded, settings, "SoundIcon", {0.5f, 0.5f}, Green);
        ExpectColour(unfolded, settings, "RateUs/Face", OnFace, Gold);
        TearDown();
        App.reset();
    }
}

TEST_F(Screenshots, ARoundInPlayShowsTheLevelBehindTheHudAndTheHint)
{
    if (!Open(540, 960))
        FAIL() << "no OpenGL 3.3 context can be made here: " << Why;
    LaunchRound();
    Engine::Time::SetTimeScale(0.0f); // the tutorial holds the round while the hint shows
    Entity<UIWGameplay>().StartTutor();
    Frames(40); // faded in, pressing
    const Engine::FramePixels frame = Frame("round");
    Engine::Time::SetTimeScale(1.0f);
    ExpectColour(frame, Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill/Face", {0.06f, 0.5f}, White);
    ExpectColour(frame, Entity<UIWGameplay>(), "Finger", {0.5f, 0.5f}, White);
    // The level is drawn: somewhere in the lower half a step's peach shows, not only the sky.
    int peach = 0;
    for (int y = 0; y < frame.Height / 2; y += 4)
        for (int x = 0; x < frame.Width; x += 4)
        {
            const glm::vec3 c = glm::vec3(frame.At(x, y)) / 255.0f;
            peach += c.x > 0.8f && c.x > c.z + 0.15f && c.y > 0.55f;
        }
    EXPECT_GT(peach, 100) << "no step in sight";
}

TEST_F(Screenshots, TheRoundEndShowsItsVariantsButtonsAndReward)
{
    struct Case
    {
        bool Victory;
        const char* Name;
        const char* Button;
        unsigned Face;
        unsigned Pill; // the reward's pill: cream when earned, grey when not
    };
    for (const Shape shape : {Shape{540, 960, "window"}, Shape{1280, 720, "landscape"}})
        for (const Case c :
             {Case{true, "win", "Continue", Green, Cream}, Case{false, "lose", "Restart", Orange, Unearned}})
        {
            SCOPED_TRACE(std::string(shape.Name) + " " + c.Name);
            if (!Open(shape.Width, shape.Height))
                FAIL() << "no OpenGL 3.3 context can be made here: " << Why;
            LaunchRound();
            Managers::Resolve<Twirlo::AppManagers::MGame>()->FinishMultiplier = 3; // as the finish sets it
            (c.Victory ? Twirlo::Events::WinConditionReached : Twirlo::Events::LoseConditionReached).Fire();
            ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
            Frames(20); // the confetti is up
            const Engine::FramePixels frame = Frame(std::string("round-end-") + c.Name + "-" + shape.Name);
            const UIWRoundEnd& window = Entity<UIWRoundEnd>();
            ExpectColour(frame, window, std::string(c.Button) + "/Face", OnFace, c.Face);
            ExpectColour(frame, window, "RewardPill", {0.85f, 0.85f}, c.Pill);
            ExpectColour(frame, window, "Card/Face", {0.03f, 0.5f}, White);
            TearDown();
            App.reset();
        }
}

namespace {

/// White glyph pixels found on a world label, sampled over its rectangle in the world.
struct Ink
{
    int Samples = 0;
    int Inked = 0;
    int Height = 0; ///< screen pixels between the lowest and the highest inked sample
};

/// Samples `label`'s rectangle (on its world-space canvas) on a grid, projects each point through the main
/// camera and counts the white ones.
Ink InkOf(const Engine::FramePixels& frame, const Engine::Text& label)
{
    const Engine::Camera& camera = *Engine::Camera::Main();
    const glm::mat4 toClip =
        camera.ViewProjection(static_cast<float>(frame.Width) / static_cast<float>(frame.Height)) *
        label.GetTransform().LocalToWorldMatrix();
    const Engine::Rect2D rect = label.GetSceneObject().GetBehaviour<Engine::RectTransform>()->Rect();
    Ink ink;
    int low = frame.Height;
    int high = -1;
    for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 40; ++j)
        {
            const glm::vec2 at = rect.Min + rect.Size * glm::vec2((i + 0.5f) / 80.0f, (j + 0.5f) / 40.0f);
            const glm::vec4 clip = toClip * glm::vec4(at, 0, 1);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            const glm::ivec2 p((ndc * 0.5f + 0.5f) * glm::vec2(frame.Width, frame.Height));
            if (p.x < 0 || p.y < 0 || p.x >= frame.Width || p.y >= frame.Height)
                continue;
            ++ink.Samples;
            const glm::vec3 c = glm::vec3(frame.At(p.x, p.y)) / 255.0f;
            if (std::min({c.x, c.y, c.z}) > 0.85f)
            {
                ++ink.Inked;
                low = std::min(low, p.y);
                high = std::max(high, p.y);
            }
        }
    ink.Height = std::max(0, high - low);
    return ink;
}

/// The finish steps of the level in play, in hierarchy order.
std::vector<Twirlo::Components::CFinishStep*> FinishSteps()
{
    std::vector<Twirlo::Components::CFinishStep*> steps;
    auto* world = Managers::Resolve<Twirlo::AppManagers::MWorld>();
    if (const auto* level = world ? world->CurrentLevel.Value().Get() : nullptr)
        level->GetSceneObject().GetBehavioursInChildren(steps);
    return steps;
}

} // namespace

TEST_F(Screenshots, TheFinishRunShowsItsMultipliersOnTheStepsAtTheFollowCamerasDistance)
{
    struct Case
    {
        Shape Screen;
        int Followed;                // the step whose rest point the camera follows, one-based
        int FirstInView, LastInView; // the steps whose labels are then wholly on screen
    };
    for (const Case c : {Case{{1280, 720, "landscape"}, 3, 1, 5}, Case{{540, 960, "window"}, 2, 2, 4}})
    {
        SCOPED_TRACE(c.Screen.Name);
        ASSERT_TRUE(Open(c.Screen.Width, c.Screen.Height))
            << "no OpenGL 3.3 context can be made here: " << Why;
        LaunchRound();
        const auto steps = FinishSteps();
        ASSERT_EQ(steps.size(), 5u);
        for (std::size_t i = 0; i < steps.size(); ++i)
            for (const auto& label : {steps[i]->MultiplierText1, steps[i]->MultiplierText2})
            {
                ASSERT_TRUE(label) << "step " << i + 1;
                EXPECT_EQ(label->GetText(), "x" + std::to_string(i + 1));
                EXPECT_TRUE(label->GetSceneObject().GetBehaviour<Engine::Canvas>()->IsWorldSpace());
            }

        // The follow camera on a step's rest point, as when the coil stands there; it settles.
        auto* cameras = Managers::Resolve<Twirlo::AppManagers::MCamera>();
        ASSERT_NE(cameras, nullptr);
        cameras->StartFollow(steps[static_cast<std::size_t>(c.Followed - 1)]->FinishTwirloPosT);
        Frames(60);
        const Engine::FramePixels frame = Frame(std::string("finish-") + c.Screen.Name);

        for (int n = c.FirstInView; n <= c.LastInView; ++n)
        {
            const auto* step = steps[static_cast<std::size_t>(n - 1)];
            for (const auto& [label, where] : {std::pair{step->MultiplierText1.Get(), "front"},
                                               std::pair{step->MultiplierText2.Get(), "top"}})
            {
                SCOPED_TRACE("x" + std::to_string(n) + " " + where);
                const Ink ink = InkOf(frame, *label);
                EXPECT_EQ(ink.Samples, 80 * 40) << "the whole label is on screen";
                // Glyphs, not a white box: some ink, most of the label the step's own face.
                EXPECT_GT(ink.Inked, ink.Samples / 50) << ink.Inked;
                EXPECT_LT(ink.Inked, ink.Samples / 2) << ink.Inked;
                EXPECT_GE(ink.Height, frame.Height / 100) << "glyphs a hundredth of the screen tall at least";
            }
        }
        TearDown();
        App.reset();
    }
}

TEST_F(Screenshots, ThePausePanelShowsItsButtonsAndTheKeyboardFocusOverTheDimmedRound)
{
    constexpr unsigned Grey = 0xB8C0CC;
    constexpr unsigned Violet = 0x6C4BD8;
    for (const Shape shape : {Shape{540, 960, "window"}, Shape{1280, 720, "landscape"}})
    {
        SCOPED_TRACE(shape.Name);
        // The pause panel must be seen: without an OpenGL context this fails rather than skips.
        ASSERT_TRUE(Open(shape.Width, shape.Height)) << "no OpenGL 3.3 context can be made here: " << Why;
        LaunchRound();
        const Engine::FramePixels playing = Frame(std::string("pause-control-") + shape.Name);
        ExpectColour(playing, Entity<UIWGameplay>(), "PauseButton/Face", OnFace, Blue);
        Tap(Entity<UIWGameplay>(), "PauseButton");
        const auto& panel = Entity<Twirlo::UI::UIPPause>();
        ASSERT_TRUE(panel.GetSceneObject().ActiveInHierarchy());
        const Engine::FramePixels frame = Frame(std::string("pause-") + shape.Name);
        ExpectColour(frame, panel, "Card/Face", {0.03f, 0.5f}, White);
        ExpectColour(frame, panel, "Ribbon/Face", {0.05f, 0.3f}, Violet);
        ExpectColour(frame, panel, "Resume/Face", OnFace, Green);
        ExpectColour(frame, panel, "Restart/Face", OnFace, Blue);
        ExpectColour(frame, panel, "MainMenu/Face", OnFace, Orange);
        ExpectColour(frame, panel, "Quit/Face", OnFace, Grey);
        // The focus frame shows as a gold rim just above the focused Resume button.
        ExpectColour(frame, panel, "FocusFrame", {0.5f, 0.985f}, Gold);
        TearDown();
        App.reset();
    }
}
