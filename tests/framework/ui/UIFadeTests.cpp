// The screen fade and the UIM facade: cover alpha over game time, when the cover blocks touches, fades
// that interrupt each other, the time scale, the fade colour, and the facade's waits and errors.
#include "framework/core/managers/ManagersContainer.h"
#include "tests/framework/ui/UIFrameworkTestSupport.h"

using namespace Engine;
using namespace UIFrameworkTest;
using Vantor::Core::UI::UIM;

namespace {

// Starts each test uncovered, with WSolo open below the cover, so that a tap shows directly
// whether the cover is in the way.
class UIFade : public UIFrameworkTestBase
{
protected:
    UIFade()
    {
        StartStandardUI();
        auto opening = M().OpenWindow(&E<WSolo>()); // its button sits at the centre, under the cover
        _clicks.Add(E<WSolo>().Buttons().front()->OnClick.Subscribe([this] { ++Clicks; }));
    }
    // The time scale is global and a failed ASSERT leaves a test early, so it is put back here and
    // not only in the test that changes it.
    ~UIFade() override { Time::SetTimeScale(1.0f); }

    float Alpha() { return M().FadeCanvasGroup()->Alpha(); }
    /// Whether a tap at the centre is caught by the cover (it then reaches no button).
    bool Blocks()
    {
        // A tap that gets through raises Clicks, so the count is compared with its value just
        // before. The raycast must agree: the topmost hit is the cover exactly when no click
        // arrived.
        const int before = Clicks;
        Tap(Centre);
        const bool blocked = Clicks == before;
        EXPECT_EQ(blocked, EventSystem::Raycast(Centre) == &M().FadeImage()->GetSceneObject());
        return blocked;
    }
    // Adding 0.5 rounds to the nearest frame, so a product that falls just under a whole number
    // does not lose one. 0.25 s gives 15.5, which is cut to 15.
    static int FramesOf(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

    int Clicks = 0;
    SubscriptionBag _clicks;
};

TEST_F(UIFade, ZeroDurationsCoverAndUncoverWithinTheCall)
{
    EXPECT_FALSE(Blocks());
    auto cover = UIM::Fade(0.0f);
    EXPECT_TRUE(cover.IsCompleted());
    EXPECT_EQ(Alpha(), 1.0f);
    EXPECT_TRUE(Blocks());
    auto uncover = UIM::FadeOut(0.0f);
    EXPECT_TRUE(uncover.IsCompleted());
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(Blocks());
}

TEST_F(UIFade, AFadeRisesOverGameTimeAndCompletesOneFrameAfterItsEnd)
{
    auto cover = UIM::Fade(0.5f);
    // The alpha is still 0 here, so blocking does not depend on the cover being visible.
    EXPECT_TRUE(Blocks()) << "blocking from the start";
    Frames(15);
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4f);
    // The fade lasts 30 frames. This reaches frame 29, the next one brings the alpha to 1, and the
    // task completes on frame 31.
    Frames(FramesOf(0.25) - 1);
    EXPECT_FALSE(cover.IsCompleted());
    Frames(1);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4f);
    EXPECT_FALSE(cover.IsCompleted()) << "the delay has ended; one more frame";
    Frames(1);
    EXPECT_TRUE(cover.IsCompleted());
    EXPECT_EQ(Alpha(), 1.0f);
    EXPECT_TRUE(Blocks());
}

TEST_F(UIFade, UncoveringBlocksUntilItsAnimationHasEndedAlsoWhenNearlyTransparent)
{
    auto cover = UIM::Fade(0.0f);
    auto uncover = UIM::FadeOut(1.0f);
    Frames(FramesOf(0.5));
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4f);
    EXPECT_TRUE(Blocks());
    Frames(FramesOf(0.5) - 1);
    // After 59 of 60 frames the alpha is 1/60, about 0.017, and the cover must still catch the
    // tap.
    EXPECT_LT(Alpha(), 0.02f);
    EXPECT_TRUE(Blocks());
    App->RunUntil([&] { return uncover.IsCompleted(); }, 1.0);
    ASSERT_TRUE(uncover.IsCompleted());
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(Blocks()) << "the animation ended before the task did";
}

TEST_F(UIFade, AnUncoverStartedMidFadeContinuesFromTheAlphaReachedOverItsFullDuration)
{
    auto cover = UIM::Fade(0.5f);
    Frames(FramesOf(0.3));
    const float reached = Alpha();
    EXPECT_NEAR(reached, 0.6f, 1e-4f);
    auto uncover = UIM::FadeOut(1.0f);
    Frames(FramesOf(0.5));
    // The uncover runs from 0.6 to 0 over the whole second, so half a second in the alpha is 0.3.
    // The duration is not shortened for the lower start.
    EXPECT_NEAR(Alpha(), reached * 0.5f, 1e-4f);
    EXPECT_TRUE(cover.IsCompleted()) << "the interrupted fade still completes after its own delay";
    EXPECT_TRUE(Blocks());
    App->RunUntil([&] { return uncover.IsCompleted(); }, 1.0);
    // 18 frames of cover, 60 of uncover and the one extra frame make 79 frames, about 1.317 s.
    EXPECT_NEAR(Time::Now(), 1.3 + 1.0 / 60.0, 1e-6);
    EXPECT_EQ(Alpha(), 0.0f) << "the later fade decides the final alpha";
    EXPECT_FALSE(Blocks());
}

TEST_F(UIFade, AnUncoverInterruptedByACoverNeverUnblocks)
{
    auto cover = UIM::Fade(0.0f);
    auto uncover = UIM::FadeOut(0.5f);
    Frames(FramesOf(0.25));
    auto recover = UIM::Fade(1.0f);
    Frames(FramesOf(0.5));
    EXPECT_TRUE(uncover.IsCompleted());
    EXPECT_TRUE(Blocks()) << "the stopped uncover's completion step does not run";
    // The new cover starts at the 0.5 the uncover had reached and is halfway to 1. By now the
    // uncover's own delay is over, so its task has completed although its animation was stopped.
    EXPECT_NEAR(Alpha(), 0.75f, 1e-4f);
}

TEST_F(UIFade, TimeScaleZeroHoldsAFadeAndItsTaskUntilTimeRunsAgain)
{
    Time::SetTimeScale(0.0f);
    auto cover = UIM::Fade(0.5f);
    Frames(120);
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(cover.IsCompleted());
    EXPECT_TRUE(Blocks());
    Time::SetTimeScale(1.0f);
    // The two seconds of frames spent at scale 0 count for nothing: 0.25 s of running time gives
    // half of the 0.5 s fade.
    Frames(FramesOf(0.25));
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4f);
    App->RunUntil([&] { return cover.IsCompleted(); }, 1.0);
    EXPECT_TRUE(cover.IsCompleted());
}

TEST_F(UIFade, TheCoverTakesTheHueOfAColourButIsOpaqueOnceCovered)
{
    UIM::SetFadeColor(glm::vec4(1.0f, 0.5f, 0.0f, 0.5f));
    auto cover = UIM::Fade(0.0f);
    // The given alpha of 0.5 is replaced by 1 on the image. How far the screen is covered is held
    // by the canvas group, so a translucent colour cannot leave a finished cover see-through.
    EXPECT_EQ(M().FadeImage()->Color, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    DrawList2D list;
    Canvas::BuildDrawList(list);
    ASSERT_GE(list.Vertices.size(), 4u);
    const Vertex2D& last = list.Vertices.back(); // the cover draws over everything
    EXPECT_EQ(last.Color, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST_F(UIFade, ANegativeDurationActsAtOnce)
{
    auto cover = M().Fade(-1.0f);
    EXPECT_TRUE(cover.IsCompleted());
    EXPECT_EQ(Alpha(), 1.0f);
    auto uncover = M().FadeOut(-1.0f);
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(Blocks());
}

// Kept apart from UIFade, whose constructor already starts a manager with the start fade off.
class UIStartFade : public UIFrameworkTestBase
{
};

TEST_F(UIStartFade, TheFirstFrameShowsTheStartColourAtFullAlphaOrNothing)
{
    for (const bool startFaded : {true, false})
    {
        SCOPED_TRACE(startFaded);
        Restart();
        // The colour's own alpha is 0, yet the cover has to draw with alpha 1, as it does for
        // SetFadeColor.
        StartUI({{"WSolo"}}, std::string(R"("_startFadeColor": [0.2, 0.4, 0.6, 0], "_startFaded": )") +
                                 (startFaded ? "true" : "false"));
        Frames(1);
        EXPECT_EQ(M().FadeCanvasGroup()->Alpha(), startFaded ? 1.0f : 0.0f);
        EXPECT_EQ(M().FadeImage()->RaycastTarget, startFaded);
        DrawList2D list;
        Canvas::BuildDrawList(list);
        if (startFaded)
        {
            // One quad is four vertices. WSolo is loaded but never opened, so it adds none.
            ASSERT_EQ(list.Vertices.size(), 4u) << "only the cover draws";
            EXPECT_EQ(list.Vertices.back().Color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
            EXPECT_EQ(list.Vertices.front().Position, glm::vec2(0.0f, 0.0f));
            // Vertices 0 and 2 are opposite corners, which shows that the cover spans the whole
            // screen.
            EXPECT_EQ(list.Vertices[2].Position, glm::vec2(1080.0f, 1920.0f));
        }
    }
}

class UIMFacade : public UIFrameworkTestBase
{
protected:
    template <class T>
    AsyncTask<T*> Resolve(float timeOut)
    {
        co_return co_await UIM::ResolveUIEntityAsync<T>(timeOut);
    }
};

TEST_F(UIMFacade, SetFadeColorBeforeTheManagerRegistersLogsAndDoesNothing)
{
    // The fixture starts no manager by itself. This call is synchronous and cannot wait for one,
    // unlike the calls in the next test.
    UIM::SetFadeColor(glm::vec4(1.0f));
    ASSERT_EQ(Logs.Entries.size(), 1u);
    EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Error);
    EXPECT_EQ(Logs.Entries[0].Text, "[MUI]: Action failed. UI Manager is not initialized yet.");
}

TEST_F(UIMFacade, AsynchronousCallsWaitForTheManagerAndThenForTheEntity)
{
    auto resolving = Resolve<WA>(30.0f);
    auto opening = UIM::OpenWindow<WA>();
    auto covering = UIM::Fade(0.0f);
    Frames(10);
    EXPECT_FALSE(resolving.IsCompleted() || opening.IsCompleted() || covering.IsCompleted());
    // PP and PQ are listed because WA names them as its accompanying panels. The three waiting
    // calls finish inside StartUI, with no frame in between.
    StartUI({{"WA"}, {"PP"}, {"PQ"}}, R"("_startFaded": false)");
    ASSERT_TRUE(resolving.IsCompleted() && opening.IsCompleted() && covering.IsCompleted());
    EXPECT_EQ(resolving.Result(), &E<WA>());
    EXPECT_EQ(Current(), "WA");
    EXPECT_EQ(M().FadeCanvasGroup()->Alpha(), 1.0f);
}

TEST_F(UIMFacade, WithoutAManagerTheCallsEndAfterTheRegistrysTimeOutWithoutEffect)
{
    auto covering = UIM::Fade(1.0f);
    auto resolving = Resolve<WA>(30.0f);
    App->RunUntil([&] { return covering.IsCompleted() && resolving.IsCompleted(); }, 31.0);
    ASSERT_TRUE(covering.IsCompleted() && resolving.IsCompleted());
    // Both calls wait for the manager first. Ending at 30 s and not 60 shows that Resolve does not
    // begin its own 30 s for the entity after that wait has failed.
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 30.0, 0.05);
    EXPECT_EQ(resolving.Result(), nullptr);
    // Each of the two calls logs its own time-out.
    EXPECT_EQ(Logs.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(Logs.Contains(
        "[ManagersContainer]: Awaiting for Vantor::Core::UI::Manager::UIManager Manager timed out!"));
}

TEST_F(UIMFacade, ResolvingAnEntityThatNeverRegistersYieldsNullAfterItsTimeOut)
{
    // The manager is there from the start, so the 5 s are spent on the entity alone.
    StartUI({{"WB"}}, R"("_startFaded": false)");
    auto resolving = Resolve<WA>(5.0f);
    App->RunUntil([&] { return resolving.IsCompleted(); }, 6.0);
    ASSERT_TRUE(resolving.IsCompleted());
    EXPECT_NEAR(Time::RealTimeSinceStartup(), 5.0, 0.05);
    EXPECT_EQ(resolving.Result(), nullptr);
    EXPECT_TRUE(
        Logs.Contains("[UIManager]: Awaiting for UI Entity (UIFrameworkTest::WA) registration timed out!"));
}

} // namespace
