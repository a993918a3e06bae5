// The behaviour lifecycle and the frame order, pinned by a behaviour that records its reactions.
#include "engine/core/Behaviour.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/reactive/Ticks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Lives outside the behaviours so that their disable and destroy entries can still be read after
// they are gone. All recorders append to it, which makes the order between behaviours visible.
std::vector<std::string> g_calls;

class Recorder : public Behaviour
{
public:
    explicit Recorder(std::string tag = "r") : Tag(std::move(tag)) {}
    std::string Tag;
    // Lets a test act from inside a tick. It runs after the "tick" entry is added, so whatever it
    // causes is recorded behind that entry. Empty means no action.
    std::function<void(Recorder&)> OnTickAction;

protected:
    void Note(const char* what) { g_calls.push_back(Tag + ":" + what); }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsTick() override { Note("physics"); }
    void OnTick() override
    {
        Note("tick");
        if (OnTickAction)
            OnTickAction(*this);
    }
    void OnLateTick() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationQuit() override { Note("quit"); }
};

/// Overrides no tick: must not stay on any tick list.
class Quiet : public Behaviour
{
};

class Lifecycle : public EngineTest::EngineTestBase
{
protected:
    // The list outlives each test, so entries from an earlier one must be dropped before anything
    // is recorded.
    Lifecycle() { g_calls.clear(); }
    // Returns the entries and empties the list in one step, so each expectation covers only what
    // happened since the last Take.
    std::vector<std::string> Take() { return std::exchange(g_calls, {}); }
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(Lifecycle, CreationAndEnablingRunPerBehaviourInAttachmentOrder)
{
    auto& o = World().CreateObject("o");
    // Create and enable run inside AddBehaviour itself, which is why "a" is finished before "b"
    // starts and no frame is needed.
    o.AddBehaviour<Recorder>("a");
    o.AddBehaviour<Recorder>("b");
    EXPECT_EQ(Take(), (Calls{"a:create", "a:enable", "b:create", "b:enable"}));
}

TEST_F(Lifecycle, OneFrameRunsPhysicsThenFirstFrameThenTickThenLate)
{
    auto& o = World().CreateObject("o");
    o.AddBehaviour<Recorder>("a");
    // Drops the create and enable entries; what follows is the frames alone.
    Take();
    Frames(1);
    // The first physics step of the frame comes before the first-frame pass: no physics tick yet.
    EXPECT_EQ(Take(), (Calls{"a:first", "a:tick", "a:late"}));
    Frames(1);
    // The first-frame call happens once; from the second frame on, its place is empty and physics
    // takes part.
    EXPECT_EQ(Take(), (Calls{"a:physics", "a:tick", "a:late"}));
}

TEST_F(Lifecycle, BehaviourSubscriptionsRunAfterBehavioursInEachTick)
{
    auto& o = World().CreateObject("o");
    o.AddBehaviour<Recorder>("a");
    SubscriptionBag bag;
    Ticks::EveryPhysicsStep().Subscribe([] { g_calls.push_back("sub:physics"); }).AddTo(bag);
    Ticks::EveryFrame().Subscribe([] { g_calls.push_back("sub:tick"); }).AddTo(bag);
    Ticks::EveryLateTick().Subscribe([] { g_calls.push_back("sub:late"); }).AddTo(bag);
    // The first frame is run and thrown away because the behaviour has no physics tick in it; the
    // second one shows all three pairs.
    Frames(1);
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"a:physics", "sub:physics", "a:tick", "sub:tick", "a:late", "sub:late"}));
}

TEST_F(Lifecycle, InactiveObjectDefersCreationUntilActivated)
{
    auto& parent = World().CreateObject("parent");
    // Only the parent is switched off. The child is inactive through it, so adding the behaviour
    // records nothing, not even its creation.
    parent.SetActive(false);
    auto& child = World().CreateObject("child", &parent);
    child.AddBehaviour<Recorder>("c");
    EXPECT_TRUE(Take().empty());
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Calls{"c:create", "c:enable"}));
    // Switched off again before any frame has run, so the first-frame call is still owed. On the
    // next activation it comes after enable, and creation is not repeated.
    parent.SetActive(false);
    EXPECT_EQ(Take(), (Calls{"c:disable"}));
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "no ticks while inactive, and the first frame waits too";
    parent.SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"c:enable", "c:first", "c:tick", "c:late"}));
}

TEST_F(Lifecycle, DisabledBehaviourIsCreatedButNotEnabled)
{
    auto& o = World().CreateObject("o");
    o.SetActive(false);
    auto& r = o.AddBehaviour<Recorder>("a");
    // Set while the object is still inactive, so activation finds the behaviour disabled: it is
    // created, but enable waits for SetEnabled(true).
    r.SetEnabled(false);
    o.SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a:create"}));
    r.SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"a:enable"}));
    EXPECT_TRUE(r.IsActiveAndEnabled());
}

TEST_F(Lifecycle, DestructionIsDeferredToTheEndOfTheFrame)
{
    auto& o = World().CreateObject("o");
    auto& r = o.AddBehaviour<Recorder>("a");
    // Handles are taken while the object lives. After the frame the references o and r must not be
    // used; only the handles can be asked.
    Handle<SceneObject> object = o.GetHandle();
    Handle<Recorder> behaviour = r.HandleOf<Recorder>();
    Frames(1);
    Take();

    // Destroys its own object in the middle of a tick. The call only queues the object, so the
    // behaviour finishes this frame before disable and destroy run.
    r.OnTickAction = [](Recorder& self) { self.GetSceneObject().GetWorld().Destroy(self.GetSceneObject()); };
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"a:physics", "a:tick", "a:late", "a:disable", "a:destroy"}))
        << "late tick still runs in the frame of the destroy call";
    EXPECT_TRUE(object == nullptr);
    EXPECT_TRUE(behaviour == nullptr);
    EXPECT_FALSE(behaviour);
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyingAParentTakesItsChildrenAndStaleHandlesStayEmpty)
{
    auto& parent = World().CreateObject("parent");
    auto& child = World().CreateObject("child", &parent);
    child.AddBehaviour<Recorder>("c");
    Handle<SceneObject> childHandle = child.GetHandle();
    World().Destroy(parent);
    World().Destroy(child); // already going with its parent: harmless
    // Carries out the queued destruction directly, without running a frame.
    World().FlushDestroyed();
    EXPECT_TRUE(childHandle == nullptr);
    // A new object may reuse the slot; the old handle must not see it.
    auto& fresh = World().CreateObject("fresh");
    EXPECT_TRUE(childHandle == nullptr);
    EXPECT_EQ(fresh.GetHandle().Get(), &fresh);
}

TEST_F(Lifecycle, DestroyingObjectsOnceWarmAllocatesNothing)
{
    // Each pass destroys two new trees, as a round destroys the pickups it collects.
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        SceneObject* trees[2];
        for (SceneObject*& tree : trees)
        {
            tree = &World().CreateObject("tree");
            World().CreateObject("child", tree).AddBehaviour<Quiet>();
        }
        // Read after the trees are built, so only the two Destroy calls and the flush are counted.
        const std::uint64_t before = EngineTest::AllocationCount();
        World().Destroy(*trees[0]);
        World().Destroy(*trees[1]);
        World().FlushDestroyed();
        if (pass > 0) // the first pass gives the queue and the passes' lists their size
        {
            EXPECT_EQ(EngineTest::AllocationCount() - before, 0u);
        }
    }
    EXPECT_EQ(World().FindObject("child"), nullptr);
}

TEST_F(Lifecycle, DestroyingOneBehaviourLeavesItsObject)
{
    auto& o = World().CreateObject("o");
    auto& a = o.AddBehaviour<Recorder>("a");
    o.AddBehaviour<Recorder>("b");
    Take();
    // Called before the first frame, yet "a" still gets its first, tick and late calls, because
    // removal waits for the frame's end.
    World().Destroy(a);
    Frames(1);
    EXPECT_EQ(o.BehaviourCount(), 1u);
    EXPECT_EQ(o.GetBehaviour<Recorder>()->Tag, "b");
    EXPECT_EQ(Take(),
              (Calls{"a:first", "b:first", "a:tick", "b:tick", "a:late", "b:late", "a:disable", "a:destroy"}))
        << "destruction waits for the end of the frame";
}

TEST_F(Lifecycle, BehaviourCreatedDuringATickStartsOnTheNextFrame)
{
    auto& o = World().CreateObject("o");
    auto& r = o.AddBehaviour<Recorder>("a");
    Frames(1);
    Take();
    // Clears itself first so that only one new behaviour is added, not one per tick. It reaches
    // the recorder through its parameter, not a capture.
    r.OnTickAction = [](Recorder& self) {
        self.OnTickAction = nullptr;
        self.GetSceneObject().AddBehaviour<Recorder>("n");
    };
    Frames(1);
    // The new behaviour is created and enabled at once within the tick, but it joins neither the
    // rest of this tick nor the late tick.
    EXPECT_EQ(Take(), (Calls{"a:physics", "a:tick", "n:create", "n:enable", "a:late"}));
    Frames(1);
    // No "n:physics" here: the physics step comes before the pass that gives "n" its first frame.
    EXPECT_EQ(Take(), (Calls{"a:physics", "n:first", "a:tick", "n:tick", "a:late", "n:late"}));
}

TEST_F(Lifecycle, ApplicationQuitRunsQuitThenDisableThenDestroy)
{
    World().CreateObject("o").AddBehaviour<Recorder>("a");
    Frames(1);
    Take();
    // Destroying the application is what triggers the quit sequence; from here on the test reads
    // only the global list.
    App.reset();
    EXPECT_EQ(Take(), (Calls{"a:quit", "a:disable", "a:destroy"}));
}

TEST_F(Lifecycle, BehavioursWithoutTickOverridesLeaveTheTickLists)
{
    auto& o = World().CreateObject("o");
    for (int i = 0; i < 3; ++i)
        o.AddBehaviour<Quiet>();
    o.AddBehaviour<Recorder>("a");
    Frames(3);
    // Four behaviours are attached but each of the three lists holds one entry, the Recorder.
    EXPECT_EQ(World().TickingCount(0), 1u);
    EXPECT_EQ(World().TickingCount(1), 1u);
    EXPECT_EQ(World().TickingCount(2), 1u);
}

TEST_F(Lifecycle, PersistentObjectsSurviveASceneReplacement)
{
    auto& kept = World().CreateObject("kept");
    kept.AddBehaviour<Recorder>("k");
    kept.MarkPersistent();
    World().CreateObject("gone").AddBehaviour<Recorder>("g");
    Take();
    // Takes effect without a frame: "g" is disabled and destroyed inside the call, while "k"
    // records nothing.
    World().ReplaceActiveScene("Next");
    EXPECT_EQ(Take(), (Calls{"g:disable", "g:destroy"}));
    EXPECT_EQ(World().Objects().size(), 1u);
    EXPECT_EQ(World().Objects().front()->Name(), "kept");
    EXPECT_TRUE(World().Objects().front()->GetScene().IsPersistent());
}

TEST_F(Lifecycle, FindObjectsOfTypeSkipsInactiveUnlessAsked)
{
    World().CreateObject("a").AddBehaviour<Recorder>("a");
    auto& b = World().CreateObject("b");
    b.AddBehaviour<Recorder>("b");
    b.SetActive(false);
    // Passing true includes inactive objects, which raises the count from 1 to 2. A search for a
    // type nobody has gives null.
    EXPECT_EQ(World().FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(World().FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(World().FindObjectOfType<Quiet>(), nullptr);
}
