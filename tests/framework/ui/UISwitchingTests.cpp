// Window and panel switching: the lifecycle calls each operation makes, in order, and what the history,
// the current window and the shown panels are afterwards. WA lists PP and PQ, WB lists PQ and PR, WSolo
// lists none; all are window-dependent panels except PSelf and PPop.
#include "tests/framework/ui/UIFrameworkTestSupport.h"

using namespace Engine;
using namespace UIFrameworkTest;
using Names = std::vector<std::string>;

namespace {

class UISwitching : public UIFrameworkTestBase
{
protected:
    UISwitching() { StartStandardUI(); }

    /// Opens `window` and expects the operation to complete within the call (no animation waits).
    void Open(Vantor::Core::UI::UIWindow& window)
    {
        // With no animation times set, the whole switch runs inside the call, so the task can be
        // dropped on return. A failed assertion leaves only this helper, and the test itself
        // carries on.
        auto task = M().OpenWindow(&window);
        ASSERT_TRUE(task.IsCompleted());
    }
    // Leaves WA and WB in the history, WB current, PQ and PR shown, and an empty trace, so a test
    // sees only the calls it makes afterwards.
    void OpenAThenB()
    {
        Open(E<WA>());
        Open(E<WB>());
        TakeTrace();
    }
};

// The panel calls are nested inside those of the window: WindowShown puts them after the window
// has become visible and ahead of its animation.
TEST_F(UISwitching, OpeningAWindowShowsItThenItsPanelsInListOrderBeforeItsAnimation)
{
    Open(E<WA>());
    EXPECT_EQ(TakeTrace(), WindowShown("WA", Concat({Shown("PP"), Shown("PQ")})));
    EXPECT_EQ(History(), (Names{"WA"}));
    EXPECT_EQ(Current(), "WA");
    EXPECT_EQ(ShownPanels(), (Names{"PP", "PQ"}));
    EXPECT_EQ(E<PP>().GetSceneObject().Parent()->Name(), "WindowDependentPanels");
}

// Only the difference between the two panel lists is acted on. From PP, PQ to PQ, PR this means PP
// is hidden, PR is shown and PQ gets no calls at all. The outgoing window animates, its dropped
// panel does not.
TEST_F(UISwitching, OpeningBHidesAWithItsAnimationDropsPAndKeepsQUntouched)
{
    Open(E<WA>());
    TakeTrace();
    Open(E<WB>());
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WA", true), Hidden("PP", false), WindowShown("WB", Shown("PR"))}));
    EXPECT_EQ(History(), (Names{"WA", "WB"}));
    EXPECT_EQ(Current(), "WB");
    EXPECT_EQ(ShownPanels(), (Names{"PQ", "PR"}));
    EXPECT_FALSE(E<PP>().GetSceneObject().ActiveSelf());
    EXPECT_TRUE(E<PQ>().GetSceneObject().ActiveSelf());
}

TEST_F(UISwitching, TheCurrentWindowIsHiddenWithoutAnimationWhenAsked)
{
    Open(E<WA>());
    TakeTrace();
    // The flag concerns only the window being left; WSolo still runs its own show sequence. As
    // WSolo lists no panels, both PQ and PP have to go.
    auto task = M().OpenWindow(&E<WSolo>(), false);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WA", false), Hidden("PQ", false), Hidden("PP", false),
                                   WindowShown("WSolo", {})}))
        << "unwanted panels hide from the last displayed to the first";
}

TEST_F(UISwitching, OpeningTheCurrentWindowAgainHidesAndShowsItAndDoublesTheHistory)
{
    Open(E<WA>());
    TakeTrace();
    Open(E<WA>());
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WA", true), WindowShown("WA", {})}))
        << "its panels stay shown without new calls";
    EXPECT_EQ(History(), (Names{"WA", "WA"}));
    EXPECT_EQ(ShownPanels(), (Names{"PP", "PQ"}));
}

// Closing removes WB and then opens WA by the normal route, which adds it again: WA, WB becomes WA
// and then WA, WA. The panels go from PQ, PR to PQ and then PQ, PP, so PP now stands behind PQ.
TEST_F(UISwitching, ClosingBReopensAWhichThenHoldsTheTopOfTheHistoryTwice)
{
    OpenAThenB();
    auto task = M().CloseWindow(&E<WB>());
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WB", true), Hidden("PR", false), WindowShown("WA", Shown("PP"))}));
    EXPECT_EQ(History(), (Names{"WA", "WA"}));
    EXPECT_EQ(Current(), "WA");
    EXPECT_EQ(ShownPanels(), (Names{"PQ", "PP"}));
}

// With no earlier window to return to, the dependent panels are hidden as if the next window
// listed none. PSelf and PPop are not tied to windows and stay, in their display order.
TEST_F(UISwitching, ClosingTheOnlyWindowHidesWindowDependentPanelsButNoOthers)
{
    auto self = M().DisplayPanel(&E<PSelf>());
    auto popUp = M().DisplayPanel<PPop>();
    Open(E<WA>());
    TakeTrace();
    auto task = E<WA>().Close(false);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WA", false), Hidden("PQ", false), Hidden("PP", false)}));
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Current(), "<none>");
    EXPECT_EQ(ShownPanels(), (Names{"PSelf", "PPop"}));
}

// The panels start as PSelf, PQ, PR. Closing WB hides PR and reopens WA, which appends PP, giving
// PSelf, PQ, PP; hiding from the last to the first then yields PP, PQ, PSelf. WA itself stays open
// and current.
TEST_F(UISwitching, HideAllUIReopensThePreviousWindowThenHidesEveryPanelItJustDisplayed)
{
    auto self = M().DisplayPanel(&E<PSelf>());
    OpenAThenB();
    M().HideAllUI();
    EXPECT_EQ(TakeTrace(), Concat({Hidden("WB", false), Hidden("PR", false), WindowShown("WA", Shown("PP")),
                                   Hidden("PP", false), Hidden("PQ", false), Hidden("PSelf", false)}));
    EXPECT_EQ(History(), (Names{"WA", "WA"}));
    EXPECT_EQ(Current(), "WA");
    EXPECT_TRUE(ShownPanels().empty());
}

TEST_F(UISwitching, HideWindowLeavesTheHistoryAndOnlyAnimatesWhenAsked)
{
    Record::Get().HideSeconds["WA"] = 1.0;
    for (const bool withAnimation : {false, true})
    {
        SCOPED_TRACE(withAnimation);
        // Completes at once on the second pass too, because the first pass left no current window
        // whose one-second hide animation would have to run first.
        Open(E<WA>());
        TakeTrace();
        auto task = M().HideWindow(&E<WA>(), withAnimation);
        if (withAnimation)
        {
            EXPECT_FALSE(task.IsCompleted());
            EXPECT_EQ(Current(), "WA") << "still current while its hide animation runs";
            App->RunUntil([&] { return task.IsCompleted(); }, 2.0);
        }
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_EQ(TakeTrace(), Hidden("WA", withAnimation));
        EXPECT_EQ(Current(), "<none>");
        // Hiding is not closing: the entry remains, so the history grows by one WA on each pass
        // and only its last element is compared.
        EXPECT_EQ(History().back(), "WA");
    }
}

// Only the window on top of the history may be hidden or closed. WA is tried before it has been
// opened, and then again while it lies below WB; the history carries over from the hide case to
// the close case.
TEST_F(UISwitching, SwitchesOfWindowsNotOnTopOfTheHistoryWarnAndDoNothing)
{
    struct Case
    {
        const char* Label;
        std::function<AsyncTask<>(UIManager&, Vantor::Core::UI::UIWindow&)> Run;
        const char* Warning;
    };
    const Case cases[] = {
        {"hide", [](UIManager& m, Vantor::Core::UI::UIWindow& w) { return m.HideWindow(&w, true); },
         "[UIManager]: Couldn't hide UIFrameworkTest::WA window. It is not opened."},
        {"close", [](UIManager& m, Vantor::Core::UI::UIWindow& w) { return m.CloseWindow(&w); },
         "[UIManager]: Couldn't close UIFrameworkTest::WA window. It is not opened."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        for (const bool afterB : {false, true})
        {
            if (afterB)
                OpenAThenB();
            // Cleared after the windows are opened, so the single warning counted below belongs to
            // the refused call.
            Logs.Entries.clear();
            auto task = c.Run(M(), E<WA>());
            EXPECT_TRUE(task.IsCompleted());
            EXPECT_TRUE(Trace().empty());
            ASSERT_EQ(Logs.Count(LogLevel::Warning), 1u);
            EXPECT_TRUE(Logs.Contains(c.Warning));
        }
        EXPECT_EQ(Current(), "WB");
    }
}

TEST_F(UISwitching, ClosingWithAnEmptyHistoryWarns)
{
    auto task = M().CloseCurrentWindow(true);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(Logs.Contains("[UIManager]: Nothing to close. There is no open window."));
    EXPECT_TRUE(Trace().empty());
}

// The calls match closing WB by pointer, except that the flag leaves out its hide animation.
TEST_F(UISwitching, CloseCurrentWindowClosesTheTopOfTheHistory)
{
    OpenAThenB();
    auto task = M().CloseCurrentWindow(false);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(TakeTrace(),
              Concat({Hidden("WB", false), Hidden("PR", false), WindowShown("WA", Shown("PP"))}));
}

// Both operations can be repeated without harm: whether a panel is in the shown list decides if
// anything happens. Neither a second display nor a second hide logs a warning, unlike the same
// mistake with a window.
TEST_F(UISwitching, APanelShowsOnceAndHidingOneThatIsNotShownIsSilent)
{
    auto first = E<PSelf>().Display();
    auto second = M().DisplayPanel(&E<PSelf>());
    EXPECT_EQ(TakeTrace(), Shown("PSelf")) << "the second display calls nothing";
    auto hide = E<PSelf>().Hide(true);
    auto again = M().HidePanel(&E<PSelf>());
    EXPECT_TRUE(hide.IsCompleted() && again.IsCompleted());
    EXPECT_EQ(TakeTrace(), Hidden("PSelf", true));
    EXPECT_TRUE(Logs.Entries.empty());
}

// The list follows the order of the display calls, whatever layer a panel belongs to and whichever
// overload displayed it.
TEST_F(UISwitching, PanelsAppendInDisplayOrderAndHideAllHidesLastFirst)
{
    auto a = M().DisplayPanel<PPop>();
    auto b = M().DisplayPanel<PP>();
    auto c = M().DisplayPanel(std::type_index(typeid(PSelf)));
    EXPECT_EQ(ShownPanels(), (Names{"PPop", "PP", "PSelf"}));
    TakeTrace();
    M().HideAllPanels();
    EXPECT_EQ(TakeTrace(), Concat({Hidden("PSelf", false), Hidden("PP", false), Hidden("PPop", false)}));
    EXPECT_TRUE(ShownPanels().empty());
}

// The window and its panel both animate for one second. Run one after the other they would take 2
// seconds; the expected total of 1 shows that they overlap.
TEST_F(UISwitching, AccompanyingPanelsAnimateAlongsideTheirWindow)
{
    Record::Get().ShowSeconds["WA"] = 1.0;
    Record::Get().ShowSeconds["PP"] = 1.0;
    auto task = M().OpenWindow(&E<WA>());
    EXPECT_EQ(Current(), "WA") << "current from before its show animation";
    App->RunUntil([&] { return task.IsCompleted(); }, 3.0);
    EXPECT_NEAR(Time::Now(), 1.0, 1.0 / 30.0) << "the panel's animation runs at the same time";
    const Names trace = TakeTrace();
    // Gives the position of the first match, or the length of the trace when there is none, so a
    // missing PP.OnShowEnd fails the second comparison.
    const auto at = [&](const std::string& s) {
        return std::find(trace.begin(), trace.end(), s) - trace.begin();
    };
    EXPECT_LT(at("WA.ShowAnimation"), at("PP.OnShowEnd"));
    EXPECT_LT(at("PP.OnShowEnd"), at("WA.OnShowEnd"));
}

// A hide that was overtaken by a new display must not finish its work. If it still deactivated the
// object after its one second, the panel would be listed as shown but be invisible.
TEST_F(UISwitching, ADisplayDuringTheHideAnimationShowsThePanelAgainAndTheOldHideLeavesItShown)
{
    Record::Get().HideSeconds["PSelf"] = 1.0;
    auto shown = M().DisplayPanel(&E<PSelf>());
    auto hiding = M().HidePanel(&E<PSelf>(), true);
    EXPECT_TRUE(ShownPanels().empty()) << "the panel leaves the list before its animation";
    TakeTrace();
    auto again = M().DisplayPanel(&E<PSelf>());
    EXPECT_EQ(TakeTrace(),
              (Names{"PSelf.OnShowBegin", "PSelf.ShowAnimation", "PSelf.~ShowAnim", "PSelf.OnShowEnd"}))
        << "already active: no activation";
    App->RunUntil([&] { return hiding.IsCompleted(); }, 2.0);
    EXPECT_TRUE(hiding.IsCompleted());
    EXPECT_TRUE(E<PSelf>().GetSceneObject().ActiveSelf());
    EXPECT_EQ(ShownPanels(), (Names{"PSelf"}));
    EXPECT_TRUE(Trace().empty()) << "the old hide ends without OnHideEnd";
}

TEST_F(UISwitching, AnEntityDestroyedDuringItsAnimationEndsTheSwitchQuietly)
{
    Record::Get().ShowSeconds["WSolo"] = 1.0;
    auto task = M().OpenWindow(&E<WSolo>());
    Frames(10);
    World().Destroy(E<WSolo>().GetSceneObject());
    // Together with the 10 frames before, this passes the 60 frames of the animation, so a
    // continuation that still touched the destroyed window would run within the test.
    Frames(70);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "WSolo.OnShowEnd"), 0);
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
    // The history is not pruned when a window is destroyed; code that reads it must expect entries
    // whose window is gone.
    EXPECT_EQ(History(), (Names{"<destroyed>"}));
}

// Kept apart from UISwitching, whose constructor already starts the standard set; these tests
// choose which entities exist.
class UISwitchingByClass : public UIFrameworkTestBase
{
};

// The open request is made before WB is registered and is held until it is. After 30 frames, half
// of the one-second creation, it must still be pending.
TEST_F(UISwitchingByClass, OpenWindowByClassWaitsForADeferredWindowToRegister)
{
    Record::Get().CreationSeconds["WB"] = 1.0;
    StartUI({{"PQ"}, {"PR"}, {"WB", false}}, R"("_startFaded": false)");
    auto task = Vantor::Core::UI::UIM::OpenWindow<WB>();
    Frames(30);
    EXPECT_FALSE(task.IsCompleted());
    App->RunUntil([&] { return task.IsCompleted(); }, 2.0);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(Current(), "WB");
    EXPECT_EQ(ShownPanels(), (Names{"PQ", "PR"}));
}

// The third case differs from the others: WMissing itself is registered, but it lists PMissing,
// which is not. The wait for the panel runs out while the window opens all the same.
TEST_F(UISwitchingByClass, EntitiesThatNeverRegisterTimeOutAfterThirtySecondsAndChangeNothing)
{
    StartUI({{"WMissing"}}, R"("_startFaded": false)");
    struct Case
    {
        const char* Label;
        std::function<AsyncTask<>()> Run;
        const char* Error;
    };
    const Case cases[] = {
        {"window", [this] { return M().OpenWindow<WA>(); },
         "[UIManager]: Awaiting for UI Entity (UIFrameworkTest::WA) registration timed out!"},
        {"panel", [this] { return M().DisplayPanel<PP>(); },
         "[UIManager]: Awaiting for UI Entity (UIFrameworkTest::PP) registration timed out!"},
        {"accompanying panel", [this] { return M().OpenWindow<WMissing>(); },
         "[UIManager]: Awaiting for UI Entity (UIFrameworkTest::PMissing) registration timed out!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        Logs.Entries.clear();
        const double start = Time::RealTimeSinceStartup();
        auto task = c.Run();
        // At 60 frames per second the limit is 1800 frames. After 1798 no error may have appeared,
        // and after 1801, about 30.02 s, it must have, which is within the 0.05 s allowed below.
        Frames(30 * 60 - 2);
        EXPECT_FALSE(Logs.Contains(c.Error));
        Frames(3);
        EXPECT_TRUE(Logs.Contains(c.Error));
        EXPECT_NEAR(Time::RealTimeSinceStartup() - start, 30.0, 0.05);
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_TRUE(ShownPanels().empty());
    }
    EXPECT_EQ(Current(), "WMissing") << "a missing accompanying panel does not stop its window";
}

} // namespace
