// The application operations: the pause of the gameplay-finish operation, the three ways back to the main
// menu, and the rate-us operation's store page from the build settings, recorded and not launched.
#include "framework/core/operations/Operations.h"
#include "game/app/operations/OnGameplayFinishOperation.h"
#include "game/app/operations/OnGameplayStartOperation.h"
#include "game/app/operations/OpenMainMenuOperation.h"
#include "game/app/operations/PreloadOperation.h"
#include "game/app/operations/ShowRateUsOperation.h"
#include "tests/game/app/GameFlowFixture.h"

using namespace GameFlowTest;
using Twirlo::AppOperations::OnGameplayFinishOperation;
using Twirlo::AppOperations::OnGameplayStartOperation;
using Twirlo::AppOperations::OpenMainMenuOperation;
using Twirlo::AppOperations::PreloadOperation;
using Twirlo::AppOperations::ShowRateUsOperation;
using Twirlo::UI::UIWMain;
using Vantor::Core::OperationsCore::Operations;

namespace {

using AppOperations = GameFlow;

} // namespace

// The finish operation is checked on both sides of its half second: one frame short of it the
// operation must still be running, and two frames later, one past the boundary, it must be done.
// The other two are checked with no frame run after them, so they have to complete inside Run
// itself.
TEST_F(AppOperations, PreloadAndGameplayStartCompleteAtOnceAndGameplayFinishPausesHalfASecond)
{
    Start(false);
    EXPECT_TRUE(Operations::Run<PreloadOperation>().IsCompleted());
    EXPECT_TRUE(Operations::Run<OnGameplayStartOperation>().IsCompleted());
    auto finish = Operations::Run<OnGameplayFinishOperation>();
    Frames(FramesOf(0.5) - 1);
    EXPECT_FALSE(finish.IsCompleted());
    Frames(2);
    EXPECT_TRUE(finish.IsCompleted());
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u) << "every operation is registered";
}

// Each case starts the application again, loads a level, puts it in the state the case asks for
// and goes back to the menu. The cover's alpha is followed frame by frame, which tells a fade from
// a plain switch of windows.
TEST_F(AppOperations, ReturningToTheMenuShowsTheLevelBehindItOnlyWhenConfiguredTo)
{
    struct Case
    {
        const char* Name;
        bool LoadLevelInMenu;
        bool LevelStillLoaded; // false: a round has been played on it
        bool Fades;
        bool LevelAfter;     // a level is in the scene afterwards
        bool SameLevelAfter; // and it is the one there before
    };
    const Case cases[] = {
        {"level behind the menu, still loaded: only the window opens", true, true, false, true, true},
        {"level behind the menu, played: fade, load, uncover", true, false, true, true, false},
        {"no level behind the menu: it is unloaded", false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Start(c.LoadLevelInMenu);
        auto load = World().LoadLevel();
        Frames(2);
        ASSERT_TRUE(load.IsCompleted()) << c.Name;
        // Only the flag is cleared. The level object stays in the scene, so the operation finds a
        // used level to replace and the value read next still identifies it.
        if (!c.LevelStillLoaded)
            World().LevelLoaded = false;
        const auto before = World().CurrentLevel.Value();

        auto back = Operations::Run<OpenMainMenuOperation>();
        // Read once before any frame runs, so a case that completes at once has a reading too.
        float highestCover = CoverAlpha();
        int frames = 0;
        // The three-second limit turns an operation that never completes into a failed assertion
        // instead of an endless loop. A case that completes at once leaves the counter at 0.
        for (; frames < FramesOf(3.0) && !back.IsCompleted(); ++frames)
        {
            Frames(1);
            highestCover = std::max(highestCover, CoverAlpha());
        }
        ASSERT_TRUE(back.IsCompleted()) << c.Name;
        back.Result();
        EXPECT_EQ(CurrentWindow(), &Screen<UIWMain>()) << c.Name;
        EXPECT_FLOAT_EQ(highestCover, c.Fades ? 1.0f : 0.0f) << c.Name;
        EXPECT_FLOAT_EQ(CoverAlpha(), 0.0f) << c.Name;
        if (c.Fades)
            EXPECT_NEAR(frames, FramesOf(1.0), 3) << c.Name << ": 0.5 s to cover and 0.5 s to uncover";
        else
            EXPECT_EQ(frames, 0) << c.Name << ": completes at once";
        EXPECT_EQ(LevelsInScene(), c.LevelAfter ? 1u : 0u) << c.Name;
        // The second operand keeps two empty values from passing as the same level.
        EXPECT_EQ(World().CurrentLevel.Value() == before && before, c.SameLevelAfter) << c.Name;
        EXPECT_EQ(World().LevelLoaded.Value(), c.LevelAfter) << c.Name;
        // The application goes away before the next case, so no level, window or cover state
        // carries over into it.
        App.reset();
    }
}

TEST_F(AppOperations, RateUsOpensTheStorePageOfTheBuildSettings)
{
    Start(false);
    auto run = Operations::Run<ShowRateUsOperation>();
    EXPECT_TRUE(run.IsCompleted());
    const auto opened = Engine::Platform::OpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].URL, "https://play.google.com/store/apps/details?id=com.vantor.twirlo")
        << "project.json's application/storeAddress and application/identifier";
    EXPECT_FALSE(opened[0].Launched) << "a run on the virtual clock launches nothing";
}

// The first case must open a page and log no error; the others must open nothing and log the
// stated error. The slash that ends the first address must not be doubled in the page's URL. The
// ampersand in the fourth identifier would otherwise begin a second query parameter, x=1.
TEST_F(AppOperations, RateUsOpensNothingWithoutAUsableAddressOrIdentifier)
{
    struct Case
    {
        const char* Name;
        const char* Application;
        const char* Page;  // empty: nothing opened
        const char* Error; // part of the logged error
    };
    const Case cases[] = {
        {"a trailing slash on the address",
         R"({"identifier": "a.b_c", "storeAddress": "https://s.example/"})",
         "https://s.example/store/apps/details?id=a.b_c", ""},
        {"no identifier", R"({"storeAddress": "https://s.example"})", "",
         "application identifier is not set"},
        {"no store address", R"({"identifier": "a.b"})", "", "store address is not set"},
        {"an identifier that would add to the query",
         R"({"identifier": "a.b&x=1", "storeAddress": "https://s.example"})", "", "is not a package name"},
        {"an address that is not a web address", R"({"identifier": "a.b", "storeAddress": "file:///tmp"})",
         "", "only http and https"},
    };
    for (const Case& c : cases)
    {
        // Written before Start, so that the application created there is configured with this
        // case's values.
        Assets.Write("project.json", std::string(R"({"scenes": ["Boot", "MainScene"], "layers": {"UI": 5},
            "application": )") + c.Application +
                                         "}");
        Start(false);
        // Cleared after Start and before the operation, so the counts below cover the operation
        // alone, not the start-up or an earlier case.
        Engine::Platform::ClearOpenedURLs();
        Logs.Entries.clear();
        Operations::Run<ShowRateUsOperation>().Result();
        const auto opened = Engine::Platform::OpenedURLs();
        // An empty page text, recognised by its terminating zero, marks a case in which nothing
        // may open.
        if (*c.Page)
        {
            ASSERT_EQ(opened.size(), 1u) << c.Name;
            EXPECT_EQ(opened[0].URL, c.Page) << c.Name;
            EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u) << c.Name;
        }
        else
        {
            EXPECT_TRUE(opened.empty()) << c.Name;
            EXPECT_TRUE(Logs.Contains(c.Error)) << c.Name;
        }
        App.reset();
    }
}
