// The pointer event system: which element the pointer hits, the order and targets of press, release, click
// and drag events, the drag threshold, canvas groups, several pointers, and the pointer surface as a target.
#include "engine/platform/PointerInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerEvents.h"
#include "tests/engine/ui/UITestSupport.h"

#include <functional>
#include <stdexcept>

using namespace Engine;
using Strings = std::vector<std::string>;

namespace {

// Feeds pointer positions in screen pixels straight into EventSystem and checks who is hit and
// which events follow, in order. Elements made with Target record what they receive in Events as
// "name:event", so one list shows both the receivers and the sequence across elements. That list
// grows through a test, and a test that checks a second gesture exactly clears it first. On the
// 1080 x 1920 screen a canvas unit is a pixel and the centre is {540, 960}, so an element at
// {-200, 0} is centred on x = 340.
class EventSystemTest : public UITest::UITestBase
{
protected:
    // Presses and releases at one point with no move between, so the gesture cannot turn into a
    // drag.
    void Tap(glm::vec2 p, int id = 0)
    {
        EventSystem::PointerDown(id, p);
        EventSystem::PointerUp(id, p);
    }
};

// One row of the hit table: a scene to build, and the name of the object that a pointer at the
// screen centre must hit.
struct HitCase
{
    // Also turned into the test's name by CaseName, so it must differ from the other rows.
    const char* Name;
    /// Builds the scene; every element covers the screen centre unless the case says otherwise.
    std::function<void(EventSystemTest&)> Build;
    const char* Expected;
};

// The using declarations make the scene helpers public. The table's lambdas are not members, so
// they cast the fixture they are given to HitOrder to reach them; the cast is valid because Build
// is called with a HitOrder test.
class HitOrder : public EventSystemTest, public ::testing::WithParamInterface<HitCase>
{
public:
    using EventSystemTest::Box;
    using EventSystemTest::MakeCanvas;
    using EventSystemTest::Target;
    using EventSystemTest::World;
};

// Elements are parented to a canvas's scene object, not to the Canvas behaviour itself.
SceneObject& Root(Canvas& c)
{
    return c.GetSceneObject();
}

// The order of creation inside each scene is part of the case: elements expected to lose are often
// made last, or given another advantage, so that just the rule under test can decide.
const HitCase HitCases[] = {
    {"higher sorting order is on top",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         // The winner is made first. If the later canvas won regardless of its order, "below"
         // would be hit.
         self.Target(Root(self.MakeCanvas("top", 5)), "onTop", {0, 0}, {300, 300});
         self.Target(Root(self.MakeCanvas("bottom", 1)), "below", {0, 0}, {300, 300});
     },
     "onTop"},
    {"equal sorting orders: the canvas enabled later is on top",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         self.Target(Root(self.MakeCanvas("a", 0)), "first", {0, 0}, {300, 300});
         // With both orders at 0 the tie goes to the canvas made last.
         self.Target(Root(self.MakeCanvas("b", 0)), "second", {0, 0}, {300, 300});
     },
     "second"},
    {"later sibling is on top",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& root = Root(self.MakeCanvas("c"));
         self.Target(root, "early", {0, 0}, {300, 300});
         self.Target(root, "late", {0, 0}, {300, 300});
     },
     "late"},
    {"a child is over its parent",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& parent = self.Target(Root(self.MakeCanvas("c")), "parent", {0, 0}, {300, 300});
         self.Target(parent, "child", {0, 0}, {100, 100});
         // Made after the parent, but it spans x 890 to 990 and so misses the centre. The child
         // must win over its own parent with another branch present in the canvas.
         self.Target(Root(*self.World().FindObjectOfType<Canvas>()), "sibling", {400, 0}, {100, 100});
     },
     "child"},
    {"raycast target off lets the pointer through",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& root = Root(self.MakeCanvas("c"));
         self.Target(root, "under", {0, 0}, {300, 300});
         // Being the later sibling, "glass" would win if its image still took raycasts.
         self.Target(root, "glass", {0, 0}, {300, 300}).GetBehaviour<Image>()->RaycastTarget = false;
     },
     "under"},
    {"disabled graphics and inactive objects are not hit",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& root = Root(self.MakeCanvas("c"));
         self.Target(root, "under", {0, 0}, {300, 300});
         // This element and the inactive one both lie over "under", so either of them being hit
         // would change the result.
         self.Target(root, "disabled", {0, 0}, {300, 300}).GetBehaviour<Image>()->SetEnabled(false);
         self.Target(root, "inactive", {0, 0}, {300, 300}).SetActive(false);
     },
     "under"},
    {"a group that does not block raycasts hides its subtree",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& root = Root(self.MakeCanvas("c"));
         self.Target(root, "under", {0, 0}, {300, 300});
         SceneObject& group = self.Box(root, "group", {0, 0}, {300, 300});
         // The flag is set on the group, yet it is the child "ghost", the topmost graphic here,
         // that must be skipped.
         group.AddBehaviour<CanvasGroup>().SetBlocksRaycasts(false);
         self.Target(group, "ghost", {0, 0}, {300, 300});
     },
     "under"},
    {"an element away from the point is missed",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         SceneObject& root = Root(self.MakeCanvas("c"));
         self.Target(root, "under", {0, 0}, {300, 300});
         // Centred on x = 840 and 200 wide, it covers 740 to 940 and not 540.
         self.Target(root, "aside", {300, 0}, {200, 200});
     },
     "under"},
    {"canvas elements cover a loose pointer surface",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         self.World().CreateObject("surface").AddBehaviour<PointerSurface>();
         // Even a canvas with a negative sorting order comes before a surface that is on no
         // canvas.
         self.Target(Root(self.MakeCanvas("c", -10)), "button", {0, 0}, {300, 300});
     },
     "button"},
    {"a loose pointer surface catches what no element does",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         self.World().CreateObject("surface").AddBehaviour<PointerSurface>();
         // Covers x 890 to 990, which leaves the centre to the surface.
         self.Target(Root(self.MakeCanvas("c")), "aside", {400, 0}, {100, 100});
     },
     "surface"},
    {"nothing at all",
     [](EventSystemTest& t) {
         auto& self = static_cast<HitOrder&>(t);
         // A box without a graphic gives the pointer nothing to hit, although its rectangle covers
         // the point.
         self.Box(Root(self.MakeCanvas("c")), "noGraphic", {0, 0}, {300, 300});
     },
     "<none>"},
};

} // namespace

TEST_P(HitOrder, TheTopMostRaycastTargetUnderThePointerIsHit)
{
    GetParam().Build(*this);
    // The centre of the 1080 x 1920 screen, where the scenes place their competing elements.
    EXPECT_EQ(HitName({540, 960}), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitOrder, ::testing::ValuesIn(HitCases),
                         [](const ::testing::TestParamInfo<HitCase>& c) {
                             return UITest::CaseName(c.param.Name);
                         });

TEST_F(EventSystemTest, PressReleaseAndClickGoToTheElementThatWasPressed)
{
    SceneObject& root = Root(MakeCanvas("c"));
    // Spans x 290 to 390, and "b" spans 690 to 790, so the points 340 and 740 below are their
    // centres.
    Target(root, "a", {-200, 0}, {100, 100});
    Target(root, "b", {200, 0}, {100, 100});

    Tap({340, 960});
    EXPECT_EQ(Events, (Strings{"a:press", "a:release", "a:click"}));

    Events.clear();
    EventSystem::PointerDown(0, {340, 960});
    // "b" hears nothing of a press that began on "a". The 400 pixel jump comes with the release
    // itself, not with a move, and no drag events are expected from it.
    EventSystem::PointerUp(0, {740, 960}); // lifted over another element
    EXPECT_EQ(Events, (Strings{"a:press", "a:release"})) << "no click when released elsewhere";

    Events.clear();
    EventSystem::PointerDown(0, {340, 960});
    EventSystem::PointerUp(0, {10, 10}); // lifted over nothing
    EXPECT_EQ(Events, (Strings{"a:press", "a:release"}));
}

TEST_F(EventSystemTest, EventsBubbleUpToTheFirstObjectThatHandlesThem)
{
    SceneObject& root = Root(MakeCanvas("c"));
    SceneObject& card = Target(root, "card", {0, 0}, {400, 400});
    // The image makes the label the element hit. With no handler on it, all three events climb to
    // the card.
    Box(card, "label", {0, 0}, {100, 100}).AddBehaviour<Image>(); // hit, but handles nothing
    Tap({540, 960});
    EXPECT_EQ(Events, (Strings{"card:press", "card:release", "card:click"}));
}

TEST_F(EventSystemTest, DragBeginsOnlyBeyondTheThresholdAndEndsBeforeTheRelease)
{
    SceneObject& root = Root(MakeCanvas("c"));
    auto& pad = *Target(root, "pad", {0, 0}, {800, 800}).GetBehaviour<UITest::Recorder>();

    EventSystem::PointerDown(0, {540, 960});
    // The distance must exceed the threshold, so a move equal to it leaves the gesture a plain
    // press.
    EventSystem::PointerMove(0, {550, 960}); // exactly 10 px: not yet
    EXPECT_EQ(Events, (Strings{"pad:press"}));
    // At 11 pixels the same move both begins the drag and delivers its first drag event.
    EventSystem::PointerMove(0, {551, 960});
    EXPECT_EQ(Events, (Strings{"pad:press", "pad:begin", "pad:drag"}));
    EXPECT_EQ(pad.Last.Delta, glm::vec2(11, 0)) << "the first drag covers everything since the press";
    // Later deltas count from the previous drag event: 561 - 551 = 10 and 970 - 960 = 10.
    EventSystem::PointerMove(0, {561, 970});
    EXPECT_EQ(pad.Last.Delta, glm::vec2(10, 10));
    // The pointer has not moved since the last drag, so no further drag is sent. The pad is still
    // under the pointer and took both the press and the drag, so the click follows the release.
    EventSystem::PointerUp(0, {561, 970});
    EXPECT_EQ(Events, (Strings{"pad:press", "pad:begin", "pad:drag", "pad:drag", "pad:end", "pad:release",
                               "pad:click"}));
}

TEST_F(EventSystemTest, TheDragThresholdScalesWithTheScreen)
{
    // Half of 1080 x 1920 in both directions, which halves the 10 pixel threshold to 5.
    Screen::SetSize(540, 960);
    EXPECT_FLOAT_EQ(EventSystem::DragThresholdPixels(), 5.0f);
    Target(Root(MakeCanvas("c")), "pad", {0, 0}, {800, 800});
    EventSystem::PointerDown(0, {270, 480});
    // 6 pixels is beyond the scaled threshold of 5 but would be short of the full-size 10.
    EventSystem::PointerMove(0, {270, 486});
    EXPECT_EQ(Events, (Strings{"pad:press", "pad:begin", "pad:drag"}));
}

TEST_F(EventSystemTest, AnElementThatTakesTheDragOverReleasesThePressedOneWithoutAClick)
{
    SceneObject& root = Root(MakeCanvas("c"));
    SceneObject& list = Box(root, "list", {0, 0}, {800, 800});
    list.AddBehaviour<Image>();
    // The button in the item handles the press, so the list records no press. The drag finds no
    // handler on the item and climbs to the list.
    list.AddBehaviour<UITest::Recorder>(&Events); // handles drags
    SceneObject& item = Box(list, "item", {0, 0}, {200, 100});
    item.AddBehaviour<Image>();
    auto& button = item.AddBehaviour<Button>();
    int clicks = 0;
    auto sub = button.OnClick.Subscribe([&clicks] { ++clicks; });

    EventSystem::PointerDown(0, {540, 960});
    EXPECT_EQ(button.CurrentState(), SelectionState::Pressed);
    // 40 pixels, well past the threshold: the list takes the drag and the button is let go at this
    // moment, not when the pointer is lifted.
    EventSystem::PointerMove(0, {540, 1000});
    EXPECT_EQ(Events, (Strings{"list:begin", "list:drag"}));
    EXPECT_NE(button.CurrentState(), SelectionState::Pressed);
    // Lifted at the very point that was pressed, over the button again. Position alone would allow
    // a click; the takeover by the list is what rules it out.
    EventSystem::PointerUp(0, {540, 960});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Events, (Strings{"list:begin", "list:drag", "list:end"}));
}

TEST_F(EventSystemTest, AButtonThatDoesNotDragStillClicksAfterMovingAndComingBack)
{
    SceneObject& root = Root(MakeCanvas("c"));
    SceneObject& o = Box(root, "button", {0, 0}, {200, 100});
    o.AddBehaviour<Image>();
    auto& button = o.AddBehaviour<Button>();
    int clicks = 0;
    auto sub = button.OnClick.Subscribe([&clicks] { ++clicks; });
    EventSystem::PointerDown(0, {540, 960});
    // The button covers x 440 to 640, so 900 is outside it. Nothing above the button handles
    // drags, so even this long move takes the press away from nobody.
    EventSystem::PointerMove(0, {900, 960});
    EXPECT_EQ(button.CurrentState(), SelectionState::Normal) << "pressed only while the pointer is over it";
    EventSystem::PointerMove(0, {560, 960});
    EXPECT_EQ(button.CurrentState(), SelectionState::Pressed);
    // The press is still the button's, and the release lands on it, which makes a click.
    EventSystem::PointerUp(0, {560, 960});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, CanvasGroupsLetEventsThroughOrMakeButtonsBelowThemInert)
{
    SceneObject& root = Root(MakeCanvas("c"));
    Target(root, "under", {0, 0}, {800, 800});
    // The group's box has no graphic of its own, so within it the button is what can be hit.
    SceneObject& group = Box(root, "group", {0, 0}, {800, 800});
    auto& cg = group.AddBehaviour<CanvasGroup>();
    SceneObject& o = Box(group, "button", {0, 0}, {200, 100});
    o.AddBehaviour<Image>();
    auto& button = o.AddBehaviour<Button>();
    int clicks = 0;
    auto sub = button.OnClick.Subscribe([&clicks] { ++clicks; });

    cg.SetInteractable(false);
    EXPECT_EQ(button.CurrentState(), SelectionState::Disabled);
    // The inert button still takes the hit. "under" is its group's sibling, not an ancestor, so
    // the events do not climb to it either.
    Tap({540, 960});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(Events.empty()) << "an inert button still covers what is below it";

    // Now the group's subtree is passed over and the same tap reaches "under", while the button
    // stays inert.
    cg.SetBlocksRaycasts(false);
    Tap({540, 960});
    EXPECT_EQ(Events, (Strings{"under:press", "under:release", "under:click"}));

    cg.SetBlocksRaycasts(true);
    cg.SetInteractable(true);
    EXPECT_EQ(button.CurrentState(), SelectionState::Normal);
    Tap({540, 960});
    // The count runs over the whole test, so 1 also shows that neither earlier tap clicked the
    // button.
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, EachPointerIsTrackedOnItsOwn)
{
    SceneObject& root = Root(MakeCanvas("c"));
    Target(root, "left", {-300, 0}, {200, 200});
    Target(root, "right", {300, 0}, {200, 200});
    // Centre of "left": 540 - 300 = 240. The second touch goes down before the first is lifted, so
    // both gestures overlap.
    EventSystem::PointerDown(1, {240, 960}, PointerKind::Touch);
    EventSystem::PointerDown(2, {840, 960}, PointerKind::Touch);
    EXPECT_TRUE(EventSystem::IsPointerDown(1));
    EventSystem::PointerUp(2, {840, 960}, PointerKind::Touch);
    EventSystem::PointerUp(1, {240, 960}, PointerKind::Touch);
    // Each release and click goes to the element its own pointer pressed, in the order of lifting
    // and not of pressing.
    EXPECT_EQ(Events, (Strings{"left:press", "right:press", "right:release", "right:click", "left:release",
                               "left:click"}));
    EXPECT_EQ(EventSystem::PointerCount(), 0) << "lifted touches are forgotten";
}

TEST_F(EventSystemTest, CancelReleasesWithoutAClickAndDestroyedReceiversAreSkipped)
{
    SceneObject& root = Root(MakeCanvas("c"));
    SceneObject& a = Target(root, "a", {0, 0}, {200, 200});
    EventSystem::PointerDown(0, {540, 960});
    // The pointer is still over "a", where an ordinary release would have clicked. Cancel sends
    // the release so that the receiver can leave its pressed state.
    EventSystem::PointerCancel(0);
    EXPECT_EQ(Events, (Strings{"a:press", "a:release"}));

    Events.clear();
    EventSystem::PointerDown(0, {540, 960});
    // The event system has "a" as the pressed element when it is destroyed. The release that
    // follows must cope with a receiver that is gone, and `a` may not be used from here on.
    World().DestroyImmediate(a);
    EventSystem::PointerUp(0, {540, 960});
    EXPECT_EQ(Events, (Strings{"a:press"}));
}

TEST_F(EventSystemTest, AHandlerFeedingEventsIsReportedAndIgnored)
{
    class Refeeder : public Behaviour, public IPointerPressHandler
    {
    public:
        // Runs while the press of pointer 0 is still being delivered. The nested call must be
        // logged and dropped, so pointer 9 never counts as down.
        void OnPointerPress(const PointerEventData&) override { EventSystem::PointerDown(9, {0, 0}); }
    };
    SceneObject& o = Box(Root(MakeCanvas("c")), "o", {0, 0}, {200, 200});
    o.AddBehaviour<Image>();
    o.AddBehaviour<Refeeder>();
    EventSystem::PointerDown(0, {540, 960});
    EXPECT_TRUE(Logs.Contains("fed from inside a pointer event handler"));
    EXPECT_FALSE(EventSystem::IsPointerDown(9));
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedWithItsBehaviourAndTheEventGoesOn)
{
    // Throws from every handler of a tap, to show that one failing behaviour stops neither the
    // other behaviours on its object nor the events that come after.
    class Thrower : public Behaviour,
                    public IPointerPressHandler,
                    public IPointerReleaseHandler,
                    public IPointerClickHandler
    {
    public:
        void OnPointerPress(const PointerEventData&) override { throw std::runtime_error("press failed"); }
        void OnPointerRelease(const PointerEventData&) override
        {
            throw std::runtime_error("release failed");
        }
        void OnPointerClick(const PointerEventData&) override { throw std::runtime_error("click failed"); }
    };
    SceneObject& o = Box(Root(MakeCanvas("c")), "o", {0, 0}, {200, 200});
    o.AddBehaviour<Image>();
    auto& thrower = o.AddBehaviour<Thrower>();
    // Added after the thrower on the same object, so it shows that delivery continues past a
    // handler that threw.
    o.AddBehaviour<UITest::Recorder>(&Events);

    Tap({540, 960});
    EXPECT_EQ(Events, (Strings{"o:press", "o:release", "o:click"}))
        << "the next handler still gets each event";
    // An assertion that ends the test, since the lines below index the first three entries. They
    // also rely on nothing else having been logged before the tap.
    ASSERT_EQ(Logs.Count(LogLevel::Error), 3u);
    const std::string about = " of " + thrower.TypeName() + " on 'o': ";
    EXPECT_EQ(Logs.Entries[0].Text, "Unhandled exception in OnPointerPress" + about + "press failed");
    EXPECT_EQ(Logs.Entries[1].Text, "Unhandled exception in OnPointerRelease" + about + "release failed");
    EXPECT_EQ(Logs.Entries[2].Text, "Unhandled exception in OnPointerClick" + about + "click failed");
    // The entry points at the behaviour that threw, not just at its object.
    EXPECT_EQ(Logs.Entries[0].Context.Get(), &thrower);
    EXPECT_FALSE(EventSystem::IsPointerDown(0)) << "the pointer's state moved on with the events";

    Events.clear();
    Tap({540, 960});
    EXPECT_EQ(Events, (Strings{"o:press", "o:release", "o:click"})) << "and the next gesture works too";
}

TEST_F(EventSystemTest, ThePointerSurfaceGetsItsGestureThroughTheEventSystem)
{
    auto& surface = World().CreateObject("surface").AddBehaviour<PointerSurface>();
    Strings got;
    // Holds the subscriptions for the length of the test. Declared after `got`, it is destroyed
    // before the list that the callbacks write to.
    SubscriptionBag bag;
    // Subscribes to one channel and notes its events as name, x position, x delta and pointer id,
    // as in "drag 150 30 #1". The y values are left out, since the moves below are horizontal.
    const auto record = [&](const EventChannel<PointerEventData>& channel, const char* name) {
        channel
            .Subscribe([&got, name](const PointerEventData& e) {
                got.push_back(std::string(name) + " " + std::to_string(int(e.Position.x)) + " " +
                              std::to_string(int(e.Delta.x)) + " #" + std::to_string(e.PointerId));
            })
            .AddTo(bag);
    };
    record(surface.OnPress, "press");
    record(surface.OnBeginDrag, "begin");
    record(surface.OnDrag, "drag");
    record(surface.OnEndDrag, "end");
    record(surface.OnRelease, "release");

    // A button on a canvas takes the pointer where it is; elsewhere the surface gets it.
    Target(Root(MakeCanvas("c")), "button", {0, 0}, {200, 200});
    // The button covers the centre, so the surface sees nothing of this tap. The touches below are
    // at y = 100, clear of the button, which starts at y = 860.
    Tap({540, 960}, 1);
    EXPECT_TRUE(got.empty());

    EventSystem::PointerDown(1, {100, 100}, PointerKind::Touch);
    EventSystem::PointerDown(2, {900, 100}, PointerKind::Touch); // a second finger is not followed
    // 5 pixels is under the threshold, so nothing is sent. The distance is not lost: the next move
    // reports 120 - 100 = 20, counted from the press.
    EventSystem::PointerMove(1, {105, 100}, PointerKind::Touch);
    EventSystem::PointerMove(1, {120, 100}, PointerKind::Touch);
    EventSystem::PointerMove(1, {150, 100}, PointerKind::Touch);
    // Lifting the finger that is not followed must not end the gesture of the first one.
    EventSystem::PointerUp(2, {900, 100}, PointerKind::Touch);
    // Lifted 10 pixels beyond the last move. No drag is sent for that step; the end and the
    // release both carry it as 160 - 150 = 10.
    EventSystem::PointerUp(1, {160, 100}, PointerKind::Touch);
    EXPECT_EQ(got, (Strings{"press 100 0 #1", "begin 120 20 #1", "drag 120 20 #1", "drag 150 30 #1",
                            "end 160 10 #1", "release 160 10 #1"}));
    EXPECT_FALSE(surface.IsPressed());
}

TEST_F(EventSystemTest, AFrameRoutesTheQueuedRawEventsThroughTheSystem)
{
    auto& surface = World().CreateObject("surface").AddBehaviour<PointerSurface>();
    int presses = 0, releases = 0;
    auto p = surface.OnPress.Subscribe([&presses] { ++presses; });
    auto r = surface.OnRelease.Subscribe([&releases] { ++releases; });
    // Goes into the raw queue instead of straight into EventSystem. Press and release both wait
    // there, as when a quick tap falls within one frame.
    PointerInput::Push({PointerPhase::Press, {10, 10}, PointerInput::MousePointerId});
    PointerInput::Push({PointerPhase::Release, {10, 10}, PointerInput::MousePointerId});
    // Must deliver both queued events in one call and leave the queue empty, or the next frame
    // would deliver them again.
    EventSystem::ProcessPendingInput();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(PointerInput::Pending().empty());
}
