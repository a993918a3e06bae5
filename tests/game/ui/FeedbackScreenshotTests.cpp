// What the player sees of the round, drawn by the OpenGL renderer off screen: the links, coins and progress
// on the HUD, a burst with its cue, the settings icons in both states, and a round on a landscape, a phone
// and a very tall window with the coil (and at the end the finish) in frame and every HUD part on screen.
// Set TWIRLO_SAVE_SCREENS_DIR to a folder to keep the frames as PNG files for a person to look at.
// Every test fails where no OpenGL 3.3 context can be made: the machines that run them have Mesa's.
#include "engine/render/Camera.h"
#include "game/gameplay/components/CFinish.h"
#include "game/managers/LevelData.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIPRoundProgress.h"
#include "game/ui/UIPRoundStatus.h"
#include "tests/game/ui/ScreensFixture.h"

using namespace ScreensTest;
using Engine::SceneObject;
using Twirlo::Components::CTwirlo;

namespace {

glm::vec3 Hex(unsigned rgb)
{
    return glm::vec3((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) / 255.0f;
}

class FeedbackShots : public OffscreenScreens
{
protected:
    CTwirlo& Coil() const { return *Managers::Resolve<Twirlo::AppManagers::MWorld>()->Player.Value().Get(); }

    static const SceneObject* At(const Engine::Behaviour& entity, const std::string& path)
    {
        const SceneObject* part = &entity.GetSceneObject();
        for (std::size_t begin = 0; part && begin <= path.size();)
        {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            part = FindIn(*part, path.substr(begin, end - begin));
            begin = end + 1;
        }
        EXPECT_NE(part, nullptr) << path;
        return part;
    }
    static Engine::Rect2D RectOf(const Engine::Behaviour& entity, const std::string& path)
    {
        const SceneObject* part = At(entity, path);
        return part ? part->GetBehaviour<Engine::RectTransform>()->ScreenRect() : Engine::Rect2D{};
    }
    /// Checks that the part `path` of `entity` shows `rgb` at `where` (0..1 across and up it).
    static void ExpectColour(const Engine::FramePixels& frame, const Engine::Behaviour& entity,
                             const std::string& path, glm::vec2 where, unsigned rgb)
    {
        const Engine::Rect2D r = RectOf(entity, path);
        const glm::ivec2 p(r.Min + r.Size * where);
        const glm::u8vec4 pixel = frame.At(p.x, p.y);
        const glm::vec3 d = glm::abs(glm::vec3(pixel) / 255.0f - Hex(rgb));
        EXPECT_LT(std::max({d.x, d.y, d.z}), 4.0f / 255.0f) << path << ": " << Describe(pixel);
    }
    /// Where the main camera shows `world` on a `frame`-sized screen, in pixels (bottom-left origin).
    static glm::vec2 OnScreen(const Engine::FramePixels& frame, glm::vec3 world)
    {
        const glm::vec4 clip =
            Engine::Camera::Main()->ViewProjection(float(frame.Width) / float(frame.Height)) *
            glm::vec4(world, 1);
        return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(frame.Width, frame.Height);
    }
    static void ExpectInFrame(const Engine::FramePixels& frame, glm::vec3 world, const std::string& what)
    {
        const glm::vec2 p = OnScreen(frame, world);
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x <= frame.Width && p.y <= frame.Height)
            << what << " at " << p.x << ", " << p.y << " of " << frame.Width << " x " << frame.Height;
    }
    static void ExpectOnScreen(const Engine::FramePixels& frame, const Engine::Rect2D& r,
                               const std::string& what)
    {
        EXPECT_TRUE(r.Min.x >= 0 && r.Min.y >= 0 && r.Max().x <= frame.Width + 0.5f &&
                    r.Max().y <= frame.Height + 0.5f)
            << what << " " << r.Min.x << "," << r.Min.y << " .. " << r.Max().x << "," << r.Max().y;
    }
    void Open(int width, int height, const std::string& why)
    {
        if (!OffscreenScreens::Open(width, height))
            FAIL() << "no OpenGL 3.3 context can be made here: " << Why << " (" << why << ")";
    }
};

constexpr unsigned Plum = 0x3A1F5C;  // the HUD pills
constexpr unsigned Green = 0x4CD964; // the progress fill, the enabled icon
constexpr unsigned Grey = 0xB8C0CC;  // the disabled icon
constexpr unsigned BurstBlue = 0x1C6BC7;

} // namespace

TEST_F(FeedbackShots, ARoundShowsTheLinksTheCoinsAndTheProgressAndABurstItsCue)
{
    Open(540, 960, "round");
    LaunchRound();
    for (int i = 0; i < 20; ++i) // enough for a long burst
        Coil().AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Yellow);
    Frames(30); // the pop has settled
    const Engine::FramePixels frame = Frame("hud-round");
    const auto& status = Entity<Twirlo::UI::UIPRoundStatus>();
    ExpectColour(frame, status, "LinksPill/Face", {0.8f, 0.15f}, Plum);
    ExpectColour(frame, status, "CoinsPill/Face", {0.8f, 0.15f}, Plum);
    const auto& progress = Entity<Twirlo::UI::UIPRoundProgress>();
    ASSERT_GT(progress.Progress(), 0.02f);
    ExpectColour(frame, progress, "Fill", {0.5f, 0.5f}, Green);

    // The press bursts the coil: the cue shows and both ends stay in frame far into the flight.
    int bursts = 0;
    Engine::SubscriptionBag bag;
    Coil().BurstStarted.Subscribe([&bursts] { ++bursts; }).AddTo(bag);
    Engine::EventSystem::PointerDown(2, {270, 300}, Engine::PointerKind::Touch);
    ASSERT_TRUE(RunUntil([&bursts] { return bursts > 0; }, 5.0)) << "the held press never burst";
    Frames(20);
    const Engine::FramePixels burst = Frame("hud-burst");
    EXPECT_EQ(status.ShownCue(), Twirlo::UI::UIPRoundStatus::Cue::Burst);
    ExpectColour(burst, status, "Cue/Face", {0.06f, 0.5f}, BurstBlue);
    ExpectInFrame(burst, Coil().LeadEndPos(), "the lead end");
    ExpectInFrame(burst, Coil().FollowingEndPos(), "the following end");
    Frames(80); // far into a long flight
    const Engine::FramePixels far = Frame("hud-long-burst");
    ASSERT_GT(Coil().ConsumableLinks.size(), 0u) << "still bursting";
    ExpectInFrame(far, Coil().LeadEndPos(), "the lead end far into the burst");
    ExpectInFrame(far, Coil().FollowingEndPos(), "the following end far into the burst");
    Engine::EventSystem::PointerUp(2, {270, 300}, Engine::PointerKind::Touch);
}

TEST_F(FeedbackShots, TheSettingsIconsShowBothStatesOfEachToggle)
{
    Open(1080, 1920, "settings"); // icons large enough to sample inside their strokes
    auto& settings = Entity<Twirlo::UI::UIPSettings>();
    Tap(settings, "SettingsButton");
    struct Case
    {
        const char* Button;
        const char* Icon;
        const char* Name;
        glm::vec2 Inked; // a point both looks of the icon draw (0..1 across and up it)
    };
    for (const Case c : {Case{"Sound", "SoundIcon", "sound", {0.5f, 0.5f}},
                         Case{"Vibration", "VibrationIcon", "vibration", {0.36f, 0.3f}}})
    {
        SCOPED_TRACE(c.Name);
        const Engine::FramePixels on = Frame(std::string("settings-") + c.Name + "-on");
        ExpectColour(on, settings, c.Icon, c.Inked, Green);
        Tap(settings, c.Button);
        const Engine::FramePixels off = Frame(std::string("settings-") + c.Name + "-off");
        ExpectColour(off, settings, c.Icon, c.Inked, Grey);
        Tap(settings, c.Button);
    }
}

TEST_F(FeedbackShots, EveryWindowShapeFramesTheCoilAndTheFinishWithTheHudOnScreen)
{
    struct Shape
    {
        int Width, Height;
        const char* Name;
    };
    for (const Shape shape :
         {Shape{1280, 720, "landscape"}, Shape{540, 960, "portrait"}, Shape{360, 1000, "tall"}})
    {
        SCOPED_TRACE(shape.Name);
        Open(shape.Width, shape.Height, shape.Name);
        Data().TutorialCompleted = true; // a returning player: the first level's lesson does not stop the walk
        LaunchRound();
        Frames(30);
        const Engine::FramePixels start = Frame(std::string("shape-start-") + shape.Name);
        ExpectInFrame(start, Coil().LeadEndPos(), "the lead end");
        ExpectInFrame(start, Coil().FollowingEndPos(), "the following end");
        ExpectOnScreen(start, RectOf(Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill"), "level");
        ExpectOnScreen(start, RectOf(Entity<Twirlo::UI::UIPMoneyIndicator>(), "Pill"), "money");
        ExpectOnScreen(start, RectOf(Entity<UIWGameplay>(), "PauseControl"), "pause");
        ExpectOnScreen(start, RectOf(Entity<Twirlo::UI::UIPRoundStatus>(), "LinksPill"), "links");
        ExpectOnScreen(start, RectOf(Entity<Twirlo::UI::UIPRoundStatus>(), "CoinsPill"), "coins");
        ExpectOnScreen(start, RectOf(Entity<Twirlo::UI::UIPRoundProgress>(), "Bar"), "progress");

        // The first level walks itself to the finish: the coil and the step it rests on are in frame.
        auto* game = Managers::Resolve<Twirlo::AppManagers::MGame>();
        ASSERT_TRUE(RunUntil([game] { return game->FinishMultiplier.Value() > 0; }, 30.0));
        Frames(40);
        const Engine::FramePixels finish = Frame(std::string("shape-finish-") + shape.Name);
        ExpectInFrame(finish, Coil().LeadEndPos(), "the lead end on the finish");
        ExpectInFrame(finish, Coil().FollowingEndPos(), "the following end on the finish");
        TearDown();
        App.reset();
    }
}
