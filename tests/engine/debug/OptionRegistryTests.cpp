// The developer panel's engine side, without any panel drawn: the option registry, the debug lines of
// colliders, the engine's pages driven through the registry on the virtual clock, and what happens where no
// panel backend is installed (this program links none).
#include "engine/core/Time.h"
#include "engine/debug/DebugLines.h"
#include "engine/debug/DebugPanel.h"
#include "engine/debug/EnginePages.h"
#include "engine/debug/OptionRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PointerInput.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// --- the registry ---

TEST(OptionRegistry, KeepsCategoriesInFirstRegistrationOrderAndTheirOptionsTogether)
{
    OptionRegistry registry;
    int value = 0;
    registry.AddInt("B", "first", [&] { return value; });
    registry.AddAction("A", "second", [] {});
    registry.AddBool("B", "third", [] { return true; });
    // The getter yields an empty span, yet the option still counts: its category must appear
    // although there is nothing to show.
    registry.AddLines("C", "fourth", [] { return std::span<const std::string>(); });

    EXPECT_EQ(registry.Categories(), (std::vector<std::string>{"B", "A", "C"}));
    std::vector<std::string> names;
    for (const Option& o : registry.Options())
        names.push_back(o.Category + "/" + o.Name);
    // "third" was added after "second" but is listed right behind "first": options are grouped by
    // category, and a category keeps the place its first option gave it.
    EXPECT_EQ(names, (std::vector<std::string>{"B/first", "B/third", "A/second", "C/fourth"}));
}

TEST(OptionRegistry, ReadsAndWritesFieldsThroughTheirGettersAndSettersAndPressesActions)
{
    OptionRegistry registry;
    int number = 1;
    float scale = 0.5f;
    bool flag = false;
    std::string text = "a";
    int choice = 0;
    int presses = 0;
    // The setter stores ten times what it is given, so reading 40 after writing 4 proves that Read
    // asks the getter and does not hand back the written value.
    registry.AddInt(
        "C", "int", [&] { return number; }, [&](int v) { number = v * 10; });
    registry.AddFloat(
        "C", "float", [&] { return scale; }, [&](float v) { scale = v; });
    registry.AddBool(
        "C", "bool", [&] { return flag; }, [&](bool v) { flag = v; });
    registry.AddText(
        "C", "text", [&] { return text; }, [&](const std::string& v) { text = v; });
    // Three names allow the values 0 to 2. The later write of 3 must leave the 2 in place and must
    // not throw, unlike a write of the wrong type.
    registry.AddEnum(
        "C", "enum", {"zero", "one", "two"}, [&] { return choice; }, [&](int v) { choice = v; });
    registry.AddAction("C", "press", [&] { ++presses; });

    registry.Write("C", "int", 4);
    registry.Write("C", "float", 2.0f);
    registry.Write("C", "bool", true);
    // Passed as a std::string so that the value has the field's own type, since a write of another
    // type is refused.
    registry.Write("C", "text", std::string("typed"));
    registry.Write("C", "enum", 2);
    registry.Write("C", "enum", 3); // no such value: ignored
    registry.Press("C", "press");

    EXPECT_EQ(std::get<int>(registry.Read("C", "int")), 40); // the setter decides what is kept
    EXPECT_EQ(std::get<float>(registry.Read("C", "float")), 2.0f);
    EXPECT_TRUE(std::get<bool>(registry.Read("C", "bool")));
    EXPECT_EQ(std::get<std::string>(registry.Read("C", "text")), "typed");
    EXPECT_EQ(std::get<int>(registry.Read("C", "enum")), 2);
    EXPECT_EQ(presses, 1);
}

TEST(OptionRegistry, RefusesWhatThePanelCouldNeverDoWithAnErrorNamingTheOption)
{
    OptionRegistry registry;
    // Added with a getter and no setter, which is what makes a field read-only.
    registry.AddInt("C", "read-only", [] { return 1; });
    registry.AddInt(
        "C", "int", [] { return 1; }, [](int) {});
    registry.AddAction("C", "press", [] {});
    struct Case
    {
        // What labels the case in failure output, Use makes the one refused call, and Message is a
        // part that the exception's text must contain.
        const char* What;
        std::function<void()> Use;
        const char* Message;
    };
    const std::vector<Case> cases{
        {"unknown option", [&] { registry.Read("C", "missing"); }, "there is no option \"missing\" of \"C\""},
        {"read-only write", [&] { registry.Write("C", "read-only", 2); }, "is read-only"},
        {"wrong value type", [&] { registry.Write("C", "int", 2.0f); }, "takes a value of another type"},
        {"reading a button", [&] { registry.Read("C", "press"); }, "is not a field"},
        {"pressing a field", [&] { registry.Press("C", "int"); }, "is not an action"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.Use();
            // Reached when the call did not throw. An exception of another type passes the handler
            // below and ends the test, so the type is checked as well as the text.
            ADD_FAILURE() << c.What << ": no error";
        } catch (const std::invalid_argument& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.What << ": " << e.what();
        }
    }
}

TEST(OptionRegistry, RemovingTheLastOptionOfACategoryRemovesTheCategory)
{
    OptionRegistry registry;
    const int a = registry.AddAction("A", "a", [] {});
    registry.AddAction("B", "b", [] {});
    // Remove takes the number that the Add call returned, not the category and name.
    registry.Remove(a);
    EXPECT_EQ(registry.Categories(), std::vector<std::string>{"B"});
    // Find answers an unknown option with null, where Read throws for one.
    EXPECT_EQ(registry.Find("A", "a"), nullptr);
}

// --- collider outlines ---

class DebugLinesTest : public EngineTest::EngineTestBase
{
protected:
    // Collects into a new vector on each call, so its size tells what a single BuildAll added.
    std::vector<DebugLine> Build()
    {
        std::vector<DebugLine> lines;
        DebugLines::BuildAll(lines);
        return lines;
    }
};

TEST_F(DebugLinesTest, ABoxIsItsTwelveEdgesInTheWorldWithItsScaleAndCentre)
{
    SceneObject& o = World().CreateObject("box");
    o.GetTransform().SetPosition({10, 0, 0});
    o.GetTransform().SetLocalScale({2, 1, 1});
    BoxCollider& box = o.AddBehaviour<BoxCollider>();
    box.SetSize({1, 2, 3});
    box.SetCenter({0, 1, 0});
    std::vector<DebugLine> lines;
    DebugLines::AddCollider(box, lines);

    ASSERT_EQ(lines.size(), 12u);
    float total = 0;
    // The bounds start far outside the box on the wrong sides, so the first end point replaces
    // both of them.
    glm::vec3 low{1e9f};
    glm::vec3 high{-1e9f};
    for (const DebugLine& l : lines)
    {
        total += glm::distance(l.From, l.To);
        low = glm::min(low, glm::min(l.From, l.To));
        high = glm::max(high, glm::max(l.From, l.To));
        EXPECT_EQ(l.Color, DebugLines::SolidColor);
    }
    // A box has four parallel edges along each axis, so the lengths add up to 4 × (2 + 2 + 3) =
    // 28. A missing or doubled edge would change the sum even if the bounds stayed right.
    EXPECT_FLOAT_EQ(total, 4 * (2.0f + 2.0f + 3.0f)); // x extent 1 × scale 2
    // In x the box is 10 ± 1 after scaling, in y its centre offset of 1 gives 1 ± 1, and in z it
    // is 0 ± 1.5.
    EXPECT_EQ(low, glm::vec3(9, 0, -1.5f));
    EXPECT_EQ(high, glm::vec3(11, 2, 1.5f));
}

TEST_F(DebugLinesTest, ASphereTriggerIsThreeGreatCirclesOfItsScaledRadiusInTheTriggerColour)
{
    SceneObject& o = World().CreateObject("sphere");
    o.GetTransform().SetPosition({0, 5, 0});
    // With an uneven scale the largest axis sets the radius, 0.5 × 3 = 1.5, and the outline stays
    // round instead of being stretched.
    o.GetTransform().SetLocalScale({1, 3, 1});
    SphereCollider& sphere = o.AddBehaviour<SphereCollider>();
    sphere.SetRadius(0.5f);
    sphere.SetIsTrigger(true);
    std::vector<DebugLine> lines;
    DebugLines::AddCollider(sphere, lines);

    ASSERT_EQ(lines.size(), 3u * DebugLines::CircleSegments);
    for (const DebugLine& l : lines)
    {
        EXPECT_NEAR(glm::distance(l.From, glm::vec3(0, 5, 0)), 1.5f, 1e-5f); // radius × the largest scale
        EXPECT_EQ(l.Color, DebugLines::TriggerColor);
    }
}

TEST_F(DebugLinesTest, ProducersRunOnlyWhileTheLinesAreShown)
{
    int runs = 0;
    DebugLines::AddProducer([&](std::vector<DebugLine>& lines) {
        ++runs;
        lines.push_back({});
    });
    // Lines are hidden at first. The producer must not run here, which the final count of 1 after
    // two builds confirms.
    EXPECT_TRUE(Build().empty());
    DebugLines::SetShown(true);
    EXPECT_EQ(Build().size(), 1u);
    EXPECT_EQ(runs, 1);
}

// --- the engine's pages, through the registry ---

class EnginePagesTest : public EngineTest::EngineTestBase
{
protected:
    // Kept for the whole test, because the options driven through Registry act on it: pressing
    // "Step" there changes Pages.Paused().
    EnginePages Pages;
    OptionRegistry& Registry = OptionRegistry::Current();
};

TEST_F(EnginePagesTest, PauseHoldsGameTimeAndStepRunsExactlyOnePhysicsStepAtTheKeptScale)
{
    Registry.Write(EnginePages::Category, "Time scale", 1.0f);
    Registry.Write(EnginePages::Category, "Paused", true);
    const double now = Time::Now();
    const std::uint64_t steps = Time::PhysicsStepCount();
    Frames(10);
    EXPECT_EQ(Time::Now(), now);
    EXPECT_EQ(Time::PhysicsStepCount(), steps);
    // While paused the option shows the scale kept for later, although Time::TimeScale() itself is
    // 0.
    EXPECT_EQ(std::get<float>(Registry.Read(EnginePages::Category, "Time scale")), 1.0f);

    Registry.Press(EnginePages::Category, "Step");
    // Ten frames pass but one step is run: the clock moves on by a single fixed step and then
    // stands still again, still paused.
    Frames(10);
    EXPECT_EQ(Time::PhysicsStepCount(), steps + 1);
    EXPECT_NEAR(Time::Now(), now + Time::FixedDeltaTime(), 1e-9);
    EXPECT_TRUE(std::get<bool>(Registry.Read(EnginePages::Category, "Paused")));

    Registry.Write(EnginePages::Category, "Time scale", 0.5f); // kept for the resume
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    Registry.Write(EnginePages::Category, "Paused", false);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    Frames(4);
    // One step came from the button. The four frames at scale 0.5 add two frames' worth of game
    // time, so two more steps: 1 + 2 = 3.
    EXPECT_EQ(Time::PhysicsStepCount(), steps + 3); // two frames of half-speed time per step
}

TEST_F(EnginePagesTest, StepWhileRunningPauses)
{
    Registry.Press(EnginePages::Category, "Step");
    EXPECT_TRUE(Pages.Paused());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST_F(EnginePagesTest, ShowCollidersDrawsEveryEnabledColliderOutline)
{
    World().CreateObject("a").AddBehaviour<BoxCollider>();
    // The disabled box adds nothing, so the expected count is the 12 edges of one box and not 24.
    World().CreateObject("b").AddBehaviour<BoxCollider>().SetEnabled(false);
    std::vector<DebugLine> lines;
    DebugLines::BuildAll(lines);
    EXPECT_TRUE(lines.empty());
    Registry.Write(EnginePages::Category, "Show colliders", true);
    DebugLines::BuildAll(lines);
    EXPECT_EQ(lines.size(), 12u);
}

TEST_F(EnginePagesTest, TheLogPageKeepsTheLastLinesOldestFirst)
{
    for (std::size_t i = 0; i < EnginePages::LogLineCount + 5; ++i)
        Log::Info("line " + std::to_string(i));
    Log::Warning("<b>careful</b>");
    const Option* log = Registry.Find(EnginePages::Category, "Log");
    ASSERT_NE(log, nullptr);
    const std::span<const std::string> lines = log->GetLines();
    ASSERT_EQ(lines.size(), EnginePages::LogLineCount);
    EXPECT_EQ(lines.front(), "line 6");
    EXPECT_EQ(lines.back(), "[warning] careful");
}

// --- without a panel backend ---

TEST_F(DebugLinesTest, WithoutAPanelBackendNoPanelExistsAndInputIsLeftAlone)
{
    // Without a backend Start gives null instead of throwing, and the log tells how to get a
    // panel.
    EXPECT_EQ(DebugPanel::Start(), nullptr);
    EXPECT_EQ(DebugPanel::Current(), nullptr);
    EXPECT_TRUE(Logs.Contains("link engine_imgui and call Engine::Imgui::Install()"));

    const std::vector<RawPointerEvent> events{{PointerPhase::Press, {5, 5}, PointerInput::MousePointerId},
                                              {PointerPhase::Release, {5, 5}, PointerInput::MousePointerId}};
    for (const RawPointerEvent& e : events)
        PointerInput::Push(e);
    DebugPanel::FilterPointerInput();
    // With no panel to claim them, the press and the release must still be pending, unchanged and
    // in the order they were pushed.
    EXPECT_EQ(PointerInput::Pending(), events);
    EXPECT_FALSE(DebugPanel::OfferKey({PanelKey::Toggle}));
    EXPECT_FALSE(DebugPanel::OfferText("a"));
    // PointerInput is reached through static calls, so the two events are taken out again rather
    // than left queued behind this test.
    PointerInput::Clear();
}

} // namespace
