// MInput and the pointer surface it reads: taps, holds, swipes, joysticks, pointer movement and start-up
// errors, on the virtual clock with the screen size set per test.
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/managers/Manager.h"
#include "framework/modules/input/MInput.h"
#include "tests/support/EngineTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace Engine;
using namespace Vantor::Core::ManagersCore;
using Vantor::Modules::Input::MInput;

namespace {

// Surface and Input point at behaviours that belong to objects in the world, and each call of
// Place replaces them. Tests that call it in a loop therefore destroy the old objects before the
// next round.
class InputTest : public EngineTest::EngineTestBase
{
protected:
    // The swipe tests depend on this width: 1080 gives their distances of 324 and 486 px.
    InputTest() { Screen::SetSize(1080, 1920); }

    /// A surface and an MInput wired to it (unless `wire` is false), configured before it starts.
    MInput& Place(const std::function<void(MInput&)>& configure = {}, bool wire = true)
    {
        Surface = &World().CreateObject("surface").AddBehaviour<PointerSurface>();
        SceneObject& object = World().CreateObject("input");
        // Kept inactive while the behaviour is added and configured. On an active object it could
        // start before the surface is wired and the fields are set.
        object.SetActive(false);
        Input = &object.AddBehaviour<MInput>();
        if (wire)
            Input->_inputImage = Surface;
        if (configure)
            configure(*Input);
        object.SetActive(true);
        return *Input;
    }

    /// Records the named swipe signals as they fire.
    void RecordSwipes()
    {
        const auto record = [this](const EventChannel<>& channel, std::string name) {
            // The name is captured by value because the subscription outlives this call.
            channel.Subscribe([this, name] { Swipes.push_back(name); }).AddTo(Bag);
        };
        record(Input->OnSwipeRight, "right");
        record(Input->OnSwipeLeft, "left");
        record(Input->OnSwipeUp, "up");
        record(Input->OnSwipeDown, "down");
    }

    PointerSurface* Surface = nullptr;
    MInput* Input = nullptr;
    std::vector<std::string> Swipes;
    // Declared last and so destroyed first: the subscriptions end before the Swipes list they
    // write to.
    SubscriptionBag Bag;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(InputTest, SurfaceTurnsTheFeedIntoPressDragAndReleaseEvents)
{
    Place();
    Strings events;
    const auto record = [&](const EventChannel<PointerEventData>& channel, const char* name) {
        channel
            .Subscribe([&events, name](const PointerEventData& e) {
                events.push_back(std::string(name) + " " + std::to_string(int(e.Position.x)) + " " +
                                 std::to_string(int(e.Delta.x)));
            })
            .AddTo(Bag);
    };
    record(Surface->OnPress, "press");
    record(Surface->OnBeginDrag, "begin");
    record(Surface->OnDrag, "drag");
    record(Surface->OnEndDrag, "end");
    record(Surface->OnRelease, "release");

    // Moving without a press reports nothing, so the first recorded event is the press.
    Surface->Move({50, 50}); // hovering
    Surface->Press({100, 100});
    Surface->Move({110, 100}); // exactly at the threshold: no drag yet
    // The first step past 10 px raises both the begin and the drag event, each with the full 11 px
    // from the press point, since the held-back step to 110 was never reported.
    Surface->Move({111, 100});
    Surface->Move({120, 100});
    // The release is 5 px past the last move. No further drag is raised for it, but the end and
    // release events carry that step.
    Surface->Release({125, 100});
    Surface->Press({300, 100}); // a tap: no drag events
    Surface->Release({300, 100});
    EXPECT_EQ(events, (Strings{"press 100 0", "begin 111 11", "drag 111 11", "drag 120 9", "end 125 5",
                               "release 125 5", "press 300 0", "release 300 0"}));

    events.clear();
    Surface->Release({1, 1});
    EXPECT_TRUE(Logs.Contains("Release without a press"));
    Surface->Press({10, 10});
    Surface->Move({40, 10});
    // The forced end uses the last position, 40, with no movement. The press after it adds nothing
    // to the list because the surface is disabled.
    Surface->SetEnabled(false); // a gesture in progress is finished where the pointer last was
    Surface->Press({10, 10});
    EXPECT_EQ(events, (Strings{"press 10 0", "begin 40 30", "drag 40 30", "end 40 0", "release 40 0"}));
    EXPECT_FALSE(Input->IsPressed.Value());
}

TEST_F(InputTest, TapsFireInOrderAndSplitTheScreenAtHalfTheWidth)
{
    auto& input = Place();
    Strings events;
    input.OnTap.Subscribe([&] { events.push_back("tap"); }).AddTo(Bag);
    input.OnTapWithPosition
        .Subscribe([&](glm::vec2 p) { events.push_back("at " + std::to_string(int(p.x))); })
        .AddTo(Bag);
    input.OnLeftTap.Subscribe([&] { events.push_back("left"); }).AddTo(Bag);
    input.OnRightTap.Subscribe([&] { events.push_back("right"); }).AddTo(Bag);

    struct Case
    {
        int Width;
        float X;
        const char* Side;
    };
    // The left side includes the middle pixel, and half the width is a whole number: 1081 gives
    // 540, so 540 is left while 540.5 is already right.
    for (const Case c : {Case{1080, 540, "left"}, Case{1080, 541, "right"}, Case{1080, 0, "left"},
                         Case{1081, 540, "left"}, Case{1081, 540.5f, "right"}})
    {
        // Changed after the input has started, so the split has to follow the current width at
        // each tap.
        Screen::SetSize(c.Width, 1920);
        events.clear();
        Surface->Press({c.X, 700});
        Surface->Release({c.X, 700});
        EXPECT_EQ(events, (Strings{"tap", "at " + std::to_string(int(c.X)), c.Side}))
            << c.Width << " " << c.X;
    }
}

TEST_F(InputTest, JoystickDistancesScaleWithThePixelCountOnEveryStart)
{
    struct Case
    {
        int Width, Height;
        float DeadZone, Full;
    };
    // The distances follow the product of width and height. 1920x1080 has as many pixels as
    // 1080x1920 and keeps 10 and 150, while 2160x1920 has twice as many and doubles them to 20 and
    // 300.
    for (const Case c : {Case{1080, 1920, 10, 150}, Case{1920, 1080, 10, 150}, Case{2160, 1920, 20, 300}})
    {
        Screen::SetSize(c.Width, c.Height);
        auto& input = Place();
        const glm::vec2 anchor{300, 300};
        // Deflection of both sticks with the pointer `d` pixels right of the press point.
        const auto probe = [&](float d) {
            Surface->Press(anchor);
            // A move of less than the 10 px drag threshold gives no drag, so a distance such as
            // 9.5 could not be measured directly. The pointer first goes 20 px further and then
            // comes back, as a running drag has no threshold.
            Surface->Move(anchor + glm::vec2(d + 20, 0)); // past the drag threshold first
            Surface->Move(anchor + glm::vec2(d, 0));
            const glm::vec2 s = input.CurrentStaticJoystickInput.Value();
            const glm::vec2 dyn = input.CurrentDynamicJoystickInput.Value();
            Surface->Release(anchor + glm::vec2(d, 0));
            EXPECT_EQ(s.y, 0.0f);
            EXPECT_EQ(s, dyn);
            return s.x;
        };
        for (int start = 0; start < 2; ++start) // a second start must not scale the distances again
        {
            SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " start " +
                         std::to_string(start));
            EXPECT_EQ(probe(c.DeadZone - 0.5f), 0.0f);
            EXPECT_GT(probe(c.DeadZone + 0.5f), 0.0f);
            // Deflection grows evenly from the edge of the dead zone: at 80 px it is (80 - 10) /
            // (150 - 10) = 0.5.
            EXPECT_NEAR(probe((c.DeadZone + c.Full) / 2), 0.5f, 1e-5f);
            EXPECT_LT(probe(c.Full - 1), 1.0f);
            EXPECT_FLOAT_EQ(probe(c.Full), 1.0f);
            EXPECT_FLOAT_EQ(probe(c.Full + 25), 1.0f);
            // Switching the object off and on starts the behaviour a second time with the same
            // fields. Distances scaled in place would double again at 2160x1920.
            input.GetSceneObject().SetActive(false);
            input.GetSceneObject().SetActive(true);
        }
        // Both objects go before the next size, so that a single input is alive when the next one
        // starts.
        World().Destroy(input.GetSceneObject());
        World().Destroy(Surface->GetSceneObject());
        Frames(1);
    }
}

TEST_F(InputTest, StaticJoystickFollowsItsAnchorMode)
{
    // Press point as anchor: active only while dragging; the last deflection stays after release.
    auto& input = Place();
    Surface->Press({200, 200});
    EXPECT_EQ(input.StaticJoystickInputStartPoint.Value(), glm::vec2(200, 200));
    EXPECT_FALSE(input.StaticJoystickInputActive.Value());
    // 200 px is beyond the full distance of 150, so the deflection is held at 1.
    Surface->Move({200, 400});
    EXPECT_TRUE(input.StaticJoystickInputActive.Value());
    EXPECT_EQ(input.CurrentStaticJoystickInput.Value(), glm::vec2(0, 1));
    Surface->Release({200, 400});
    EXPECT_FALSE(input.StaticJoystickInputActive.Value());
    EXPECT_EQ(input.CurrentStaticJoystickInput.Value(), glm::vec2(0, 1));

    EXPECT_FALSE(input.StaticJoystickUsePresetAnchorPosition());

    // Preset anchor: a UI rect whose anchored position is the anchor; the press itself deflects and
    // activates.
    World().Destroy(input.GetSceneObject());
    Frames(1);
    auto& anchorRect = World().CreateObject("anchor").AddBehaviour<RectTransform>();
    anchorRect.SetAnchoredPosition({500, 500});
    auto& preset = Place([&](MInput& m) {
        m._usePresetAnchorPosition = true;
        m._presetAnchor = &anchorRect;
    });
    EXPECT_TRUE(preset.StaticJoystickUsePresetAnchorPosition());
    // With a preset anchor the start point is known as soon as the input has started, before any
    // press.
    EXPECT_EQ(preset.StaticJoystickInputStartPoint.Value(), glm::vec2(500, 500));
    Surface->Press({500 - 80, 500}); // (80 - 10) / 140 = half deflection, to the left
    EXPECT_TRUE(preset.StaticJoystickInputActive.Value());
    EXPECT_FLOAT_EQ(preset.CurrentStaticJoystickInput.Value().x, -0.5f);
    Surface->Release({500 - 80, 500});
    EXPECT_FALSE(preset.StaticJoystickInputActive.Value());
}

TEST_F(InputTest, DynamicAnchorTrailsThePointer)
{
    struct Case
    {
        bool Smooth;
        int Frames;
        float AnchorX;
    };
    // Pointer 300 px right of the anchor, 180 allowed: smooth pulls 7 px per frame until within 180
    // (18 steps: 500 + 126), a jump lands at half the allowed distance behind the pointer.
    for (const Case c : {Case{true, 0, 500}, Case{true, 1, 507}, Case{true, 17, 619}, Case{true, 60, 626},
                         Case{false, 0, 710}, Case{false, 60, 710}})
    {
        SCOPED_TRACE(std::to_string(c.Smooth) + " " + std::to_string(c.Frames));
        auto& input = Place([&](MInput& m) { m._useSmoothAnchorMovement = c.Smooth; });
        Surface->Press({500, 500});
        Surface->Move({800, 500});
        EXPECT_TRUE(input.DynamicJoystickInputActive.Value());
        Frames(c.Frames);
        EXPECT_FLOAT_EQ(input.DynamicJoystickInputStartPoint.Value().x, c.AnchorX);
        EXPECT_EQ(input.DynamicJoystickInputStartPoint.Value().y, 500.0f);
        Surface->Release({800, 500});
        EXPECT_FALSE(input.DynamicJoystickInputActive.Value());
        // Unlike the static stick, which keeps its last deflection, the dynamic one returns to
        // zero on release.
        EXPECT_EQ(input.CurrentDynamicJoystickInput.Value(), glm::vec2(0, 0));
        World().Destroy(input.GetSceneObject());
        World().Destroy(Surface->GetSceneObject());
        Frames(1);
    }
}

TEST_F(InputTest, FastStraightDragSwipesAtEachThreshold)
{
    // On a 1080-wide screen: (1 - 0.7f) * 1080 and (1 - 0.55f) * 1080 are 324 and 486 in single precision.
    Place();
    RecordSwipes();
    Surface->Press({100, 900});
    Surface->Move({100 + 323.9f, 900});
    EXPECT_TRUE(Swipes.empty());
    Surface->Move({100 + 324, 900});
    EXPECT_EQ(Swipes, Strings{"right"});
    // The second swipe is measured from 424, where the first one fired, and needs 486 px instead
    // of 324.
    Surface->Move({424 + 485.9f, 900});
    EXPECT_EQ(Swipes, Strings{"right"});
    Surface->Move({424 + 486, 900});
    EXPECT_EQ(Swipes, (Strings{"right", "right"}));
    Surface->Release({910, 900});

    // A new gesture starts again with the first sensitivity, the other way.
    Swipes.clear();
    Surface->Press({1000, 900});
    // 324 px would be too short for a second swipe, so this passes only if the release brought
    // back the first sensitivity.
    Surface->Move({1000 - 324, 900});
    EXPECT_EQ(Swipes, Strings{"left"});
}

TEST_F(InputTest, AStepWithoutHorizontalMovementCountsAsLeftward)
{
    // The step straight up stores "left", so the next step right is a reversal: counting restarts from
    // 800 and 830 (330 from the press) is no swipe.
    Place();
    RecordSwipes();
    Surface->Press({500, 900});
    Surface->Move({800, 900});
    Surface->Move({800, 950});
    Surface->Move({830, 950});
    EXPECT_TRUE(Swipes.empty());
    // 324 px from the restart point at 800. Counted from the step at 830, the distance would be
    // too short.
    Surface->Move({800 + 324, 950});
    EXPECT_EQ(Swipes, Strings{"right"});
}

TEST_F(InputTest, ReversingRestartsFromTheLastPosition)
{
    Place();
    RecordSwipes();
    Surface->Press({500, 900});
    Surface->Move({800, 900});
    Surface->Move({700, 900}); // reversal: counting restarts from 800
    // 323 px from the restart point at 800, one short of a swipe. From the press point at 500 it
    // would be 23 px.
    Surface->Move({477, 900});
    EXPECT_TRUE(Swipes.empty());
    Surface->Move({476, 900});
    EXPECT_EQ(Swipes, Strings{"left"});
}

TEST_F(InputTest, LingeringResetsBothAxesSoSlowDragsNeverSwipe)
{
    Place();
    RecordSwipes();
    // Stopping for more than 0.5 s restarts both axes from where the pointer stopped.
    Surface->Press({100, 100});
    Surface->Move({400, 400});
    // 30 frames make half a second, so 32 are just past the limit. The 300 px already covered on
    // each axis are then dropped.
    Frames(32);
    Surface->Move({723, 723});
    EXPECT_TRUE(Swipes.empty());
    Surface->Move({724, 724});
    // Both axes reach 324 px in the same move, and the horizontal swipe is reported first.
    EXPECT_EQ(Swipes, (Strings{"right", "up"}));
    Surface->Release({724, 724});

    // 3 px a frame is 90 px per half second: under the reset distance, so never a swipe.
    Swipes.clear();
    Surface->Press({50, 50});
    // The drag covers 900 px on each axis, far more than a swipe needs, so only the repeated
    // restarts keep it from counting.
    for (int i = 1; i <= 300; ++i)
    {
        Surface->Move({50.0f + 3.0f * float(i), 50.0f + 3.0f * float(i)});
        Frames(1);
    }
    EXPECT_TRUE(Swipes.empty());
}

TEST_F(InputTest, SecondVerticalSensitivityZeroAllowsOneVerticalSwipePerGesture)
{
    struct Case
    {
        float Second;
        Strings Expected;
    };
    for (const Case& c : {Case{0.55f, {"up", "up"}}, Case{0.0f, {"up"}}})
    {
        SCOPED_TRACE(c.Second);
        Place([&](MInput& m) { m._secondVerticalSwipeSensitivity = c.Second; });
        Swipes.clear();
        // Drops the subscriptions to the previous round's input before the new one is recorded.
        Bag.Clear();
        RecordSwipes();
        Surface->Press({500, 100});
        Surface->Move({500, 100 + 324});
        // 1000 px is more than twice the first distance, yet a single move yields one swipe at
        // most. With a second sensitivity of 0 even this distance gives none.
        Surface->Move({500, 424 + 1000});
        EXPECT_EQ(Swipes, c.Expected);
        Surface->Release({500, 1424});
        Surface->Press({500, 100}); // the next gesture swipes again
        Surface->Move({500, 100 + 324});
        // One more swipe than before shows that the limit applies to a gesture and is lifted by
        // the next press.
        EXPECT_EQ(Swipes.size(), c.Expected.size() + 1);
        Surface->Release({500, 424});
        World().Destroy(Input->GetSceneObject());
        World().Destroy(Surface->GetSceneObject());
        Frames(1);
    }
}

TEST_F(InputTest, HoldReportsScaledGameTime)
{
    auto& input = Place();
    Strings events;
    // Starts at a value no hold can report, so that a 0 has to come from the signal.
    float held = -1;
    input.OnHoldStarted.Subscribe([&] { events.push_back("started"); }).AddTo(Bag);
    input.OnHoldReleased
        .Subscribe([&](float seconds) {
            held = seconds;
            // The release is announced before IsPressed drops, so a handler still sees the press.
            // Code that relies on this order would break if the two were swapped.
            events.push_back(input.IsPressed.Value() ? "released while pressed" : "released");
        })
        .AddTo(Bag);

    for (const float scale : {1.0f, 0.5f, 0.0f})
    {
        SCOPED_TRACE(scale);
        Time::SetTimeScale(scale);
        events.clear();
        Surface->Press({10, 10});
        EXPECT_TRUE(input.IsPressed.Value());
        Frames(30);
        Surface->Release({10, 10});
        EXPECT_FALSE(input.IsPressed.Value());
        EXPECT_EQ(events, (Strings{"started", "released while pressed"}));
        if (scale == 0.0f)
            EXPECT_EQ(held, 0.0f);
        else
            EXPECT_NEAR(held, 0.5f * scale, 1e-4f);
    }
}

TEST_F(InputTest, PointerMovementFallsBackToZeroTenRealMillisecondsAfterTheLastDrag)
{
    auto& input = Place();
    for (const float scale : {1.0f, 0.0f}) // real time: a paused game does not keep a stale movement
    {
        SCOPED_TRACE(scale);
        Time::SetTimeScale(scale);
        Surface->Press({100, 100});
        Surface->Move({130, 120});
        // The movement is the step since the last reported position, here from the press point,
        // and not the distance over the whole gesture.
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(30, 20));
        App->RunFrames(1, 0.005f);
        Surface->Move({140, 120});
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(10, 0));
        // Each drag starts the 10 ms again. Counted from the first drag, the movement would
        // already have been cleared here.
        App->RunFrames(1, 0.007f); // 12 ms after the first drag, 7 after the last
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(10, 0));
        // Now 11 ms after the last drag, so the movement falls to zero although the pointer is
        // still down.
        App->RunFrames(1, 0.004f);
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(0, 0));

        Surface->Move({150, 130});
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(10, 10));
        Surface->Release({150, 130});
        // A release clears the movement at once, without waiting for the 10 ms.
        EXPECT_EQ(input.CurrentPointerMovement.Value(), glm::vec2(0, 0));
    }
}

TEST_F(InputTest, DragNotificationsCarryThePosition)
{
    auto& input = Place();
    Strings events;
    const auto record = [&](const EventChannel<glm::vec2>& channel, const char* name) {
        channel.Subscribe([&events, name](glm::vec2 p) { events.push_back(name + std::to_string(int(p.x))); })
            .AddTo(Bag);
    };
    record(input.OnDragBegin, "begin ");
    record(input.OnDrag, "drag ");
    record(input.OnDragEnd, "end ");
    Surface->Press({0, 0});
    Surface->Move({20, 0});
    Surface->Move({30, 0});
    // The end carries the release position, 35, although no drag was reported there.
    Surface->Release({35, 0});
    EXPECT_EQ(events, (Strings{"begin 20", "drag 20", "drag 30", "end 35"}));
}

TEST_F(InputTest, BadConfigurationIsReportedAndNeverResolvable)
{
    struct Case
    {
        const char* Message;
        std::function<void(MInput&)> Configure;
        bool Wire;
    };
    const std::vector<Case> cases = {
        {"Input image is not stated", {}, false},
        {"_horizontalSwipeSensitivity must lie between 0 and 1",
         [](MInput& m) { m._horizontalSwipeSensitivity = 1.5f; }, true},
        {"_sJoystickMaxInputDistanceFromAnchor must be a finite number",
         [](MInput& m) { m._sJoystickMaxInputDistanceFromAnchor = -1; }, true},
        {"_presetAnchor is not stated", [](MInput& m) { m._usePresetAnchorPosition = true; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Message);
        // Otherwise a message logged by an earlier case could satisfy the check below.
        Logs.Entries.clear();
        auto& input = Place(c.Configure, c.Wire);
        // Gives a late registration time to happen, so that the null result below means it was
        // refused and not merely pending.
        Frames(3);
        EXPECT_TRUE(Logs.Contains(c.Message));
        EXPECT_EQ(Managers::Resolve<MInput>(), nullptr);
        // Nothing was subscribed before the configuration was refused, so the press below finds no
        // listener.
        EXPECT_TRUE(input.LifetimeDisposables.IsEmpty());
        Surface->Press({10, 10}); // nothing is bound
        EXPECT_FALSE(input.IsPressed.Value());
        World().Destroy(input.GetSceneObject());
        Frames(1);
    }

    // A well-configured one after all that registers.
    auto& good = Place();
    // The failed inputs before it do not block a valid one, and it can be resolved right after
    // activation, without a frame passing.
    EXPECT_EQ(Managers::Resolve<MInput>(), &good);
}

TEST_F(InputTest, AHeldPressReleasedEarlyCountsAgainOnlyAfterANewPress)
{
    auto& input = Place();
    Strings events;
    input.OnHoldStarted.Subscribe([&] { events.push_back("hold"); }).AddTo(Bag);
    input.OnHoldReleased.Subscribe([&] { events.push_back("released"); }).AddTo(Bag);
    input.OnTap.Subscribe([&] { events.push_back("tap"); }).AddTo(Bag);
    input.OnDragBegin.Subscribe([&](glm::vec2) { events.push_back("drag begin"); }).AddTo(Bag);
    input.OnDrag.Subscribe([&](glm::vec2) { events.push_back("drag"); }).AddTo(Bag);
    input.OnDragEnd.Subscribe([&](glm::vec2 p) { events.push_back("drag end " + std::to_string(int(p.x))); })
        .AddTo(Bag);

    struct Case
    {
        const char* Name;
        bool Dragging;
        Strings AtRelease; // what ReleaseHeldPress reports
    };
    for (const Case& c :
         {Case{"a still press", false, {"released"}}, Case{"a drag", true, {"drag end 150", "released"}}})
    {
        SCOPED_TRACE(c.Name);
        Surface->Press({100, 100});
        // 50 px is past the drag threshold, so the early release also has a drag to finish.
        if (c.Dragging)
            Surface->Move({150, 100});
        events.clear();
        input.ReleaseHeldPress();
        // The drag ends first, at the last pointer position, and the hold is released after it. No
        // tap is reported, unlike with a normal release.
        EXPECT_EQ(events, c.AtRelease);
        EXPECT_FALSE(input.IsPressed.Value());
        EXPECT_FALSE(input.DynamicJoystickInputActive.Value());

        events.clear();
        input.ReleaseHeldPress(); // once only
        // The surface still has the pointer down and goes on reporting, but the input must ignore
        // moves, frames and the final release until the next press.
        Surface->Move({400, 100});
        Frames(10);
        Surface->Release({400, 100});
        EXPECT_TRUE(events.empty()) << "the rest of the gesture still came through";
        EXPECT_FALSE(input.IsPressed.Value());

        Surface->Press({200, 200});
        EXPECT_TRUE(input.IsPressed.Value()) << "a new press counts";
        Surface->Release({200, 200});
        // Press and release follow each other without a frame, which is enough for a hold to
        // start. The tap comes before the hold's release.
        EXPECT_EQ(events, (Strings{"hold", "tap", "released"}));
        events.clear();
    }

    input.ReleaseHeldPress(); // no gesture: nothing
    EXPECT_TRUE(events.empty());
    // A press on a surface still down from a gesture released early starts afresh.
    Surface->Press({10, 10});
    // Ends the gesture for the input alone. The surface never gets a release before the second
    // press, and that press must still count.
    input.ReleaseHeldPress();
    Surface->Press({20, 20});
    EXPECT_TRUE(input.IsPressed.Value());
}
