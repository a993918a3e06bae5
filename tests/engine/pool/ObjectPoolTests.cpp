// Pools: idle instances without reactions, warmed once at the first frame, spawning at a placement, reuse
// after despawn, growth, MPool.
#include "engine/core/AssetDatabase.h"
#include "engine/core/TypeRegistration.h"
#include "engine/pool/ObjectPool.h"
#include "framework/modules/pool/MPool.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace Engine;

namespace PoolTests {
// Global because the instances are made by the pool from a template, where a test cannot hand them
// a list. It outlives a test, so the fixture clears it.
std::vector<std::string> g_calls;
class Ring : public Behaviour
{
protected:
    void OnCreate() override { g_calls.push_back("create"); }
    // Records x as a whole number, so a call such as "enable at 5" proves that the placement was
    // applied before the reaction ran and not after it.
    void OnEnable() override
    {
        const glm::vec3 p = GetTransform().Position();
        g_calls.push_back("enable at " + std::to_string(static_cast<int>(p.x)));
    }
    void OnDisable() override { g_calls.push_back("disable"); }
};
} // namespace PoolTests

// Lets the template's JSON name this behaviour by the text "PoolTests::Ring".
ENGINE_REGISTER_TYPE(PoolTests::Ring, Engine::Behaviour)

using PoolTests::g_calls;

namespace {

class ObjectPoolTest : public ::testing::Test
{
protected:
    ObjectPoolTest()
    {
        g_calls.clear();
        _root = std::filesystem::temp_directory_path() / ("twirlo-pool-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_root / "templates");
        // The temporary stream closes at the end of the statement, so the template is complete on
        // disk before it is loaded below.
        std::ofstream(_root / "templates/Ring.json")
            << R"({"name": "Ring", "behaviours": [{"type": "PoolTests::Ring"}]})";
        ApplicationDef def;
        def.AssetsRoot = _root;
        App = std::make_unique<Application>(def);
        Ring = App->Assets().Template("templates/Ring.json");
    }
    const std::filesystem::path& AssetsRoot() const { return _root; }
    ~ObjectPoolTest() override
    {
        // The application ends before its assets folder is removed.
        App.reset();
        std::filesystem::remove_all(_root);
    }

    // Builds a pool object named MainPool, the name used by Find and by the pool's warnings. The
    // preload list is filled between BeginBuild and EndBuild, so it is in place when the build
    // finishes. The idle instances exist on return, without a frame having run.
    ObjectPool& MakePool(int preload)
    {
        auto& o = App->GetWorld().CreateObject("MainPool");
        App->GetWorld().BeginBuild();
        auto& pool = o.AddBehaviour<ObjectPool>();
        pool.Preload.push_back({Ring, preload});
        App->GetWorld().EndBuild({&o});
        return pool;
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Application> App;
    // The template, which hides the behaviour's short name inside the fixture; the tests therefore
    // write PoolTests::Ring for the behaviour.
    ObjectTemplate Ring;

private:
    std::filesystem::path _root;
};

} // namespace

TEST_F(ObjectPoolTest, PreloadedInstancesWaitWithoutReactionsAndSpawnAtTheirPlacement)
{
    auto& pool = MakePool(2);
    EXPECT_EQ(ObjectPool::Find("MainPool"), &pool);
    EXPECT_EQ(pool.IdleCount(Ring), 2u);
    // The two instances exist, but neither has had its OnCreate yet.
    EXPECT_TRUE(g_calls.empty());

    Transform& t = pool.Spawn(Ring, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    // No frame has run, so there was no warm-up and OnCreate comes with this first spawn.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create", "enable at 5"}));
    EXPECT_TRUE(pool.IsSpawned(t.Owner()));
    EXPECT_EQ(t.Owner().Parent(), nullptr);

    SceneObject* first = &t.Owner();
    pool.Despawn(*first);
    EXPECT_EQ(g_calls.back(), "disable");
    // Two were preloaded, one was taken and has now come back, so there are 2 again.
    EXPECT_EQ(pool.IdleCount(Ring), 2u);
    Transform& again = pool.Spawn(Ring, {7, 0, 0}, glm::quat(1, 0, 0, 0));
    // Two instances are idle, one of them never used, and the one put back last is the one handed
    // out.
    EXPECT_EQ(&again.Owner(), first) << "the idle instance is reused first";
    EXPECT_EQ(g_calls.back(), "enable at 7");
}

TEST_F(ObjectPoolTest, AtTheFirstFrameEachPreloadedInstanceIsEnabledOnceAndPutBackSoASpawnCreatesNothing)
{
    auto& pool = MakePool(2);
    App->RunFrames(1);
    // Each instance goes through its whole round before the next one begins. They are enabled at 0
    // because no placement has been given to them yet.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create", "enable at 0", "disable", "create", "enable at 0",
                                                 "disable"}));
    EXPECT_EQ(pool.IdleCount(Ring), 2u);

    g_calls.clear();
    Transform& first = pool.Spawn(Ring, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    pool.Spawn(Ring, {6, 0, 0}, glm::quat(1, 0, 0, 0));
    // No "create" appears, since the warm-up already did that part for both instances.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enable at 5", "enable at 6"}));
    EXPECT_EQ(first.Owner().Parent(), nullptr);
    // A second frame shows that the warm-up does not run again: it would add calls to the two
    // above.
    App->RunFrames(1);
    EXPECT_EQ(g_calls.size(), 2u) << "a spawned instance is not put back by the warm-up";
}

TEST_F(ObjectPoolTest, AnEmptyPoolGrowsAndForeignObjectsAreDestroyedWithAWarning)
{
    // With nothing preloaded, both spawns have to make new instances.
    auto& pool = MakePool(0);
    pool.Spawn(Ring);
    pool.Spawn(Ring);
    EXPECT_EQ(pool.SpawnedCount(), 2u);
    auto& stranger = App->GetWorld().CreateObject("stranger");
    // The reference may not be used once the object is destroyed, whereas the handle can still be
    // compared and then equals null.
    Handle<SceneObject> h = stranger.GetHandle();
    pool.Despawn(stranger);
    // The object is checked after a frame, by which time its destruction must have taken effect.
    App->RunFrames(1);
    EXPECT_TRUE(h == nullptr);
    EXPECT_TRUE(Logs.Contains("was not spawned by pool 'MainPool'"));
}

TEST_F(ObjectPoolTest, MPoolWithoutItsPoolReportsAndNeverRegisters)
{
    // Added outside a build, so the behaviour initialises at once, before a pool could be assigned
    // to it.
    App->GetWorld().CreateObject("managers").AddBehaviour<Vantor::Modules::Pool::MPool>();
    EXPECT_TRUE(Logs.Contains("<b>[MPool]:</b> Pool reference is not set"));
    EXPECT_TRUE(Logs.Contains("<b>[MPool]:</b> Initialization failed!"));
    // Several frames are run so that a late registration would be caught as well.
    App->RunFrames(5);
    EXPECT_EQ(Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Modules::Pool::MPool>(), nullptr);
}

TEST_F(ObjectPoolTest, MPoolSpawnsUnderAParentWithALocalPlacement)
{
    auto& pool = MakePool(1);
    auto& managers = App->GetWorld().CreateObject("managers");
    App->GetWorld().BeginBuild();
    auto& mpool = managers.AddBehaviour<Vantor::Modules::Pool::MPool>();
    // Set before EndBuild, so the reference is there when the manager initialises. It is then
    // registered without a frame having run.
    mpool._pool = &pool;
    App->GetWorld().EndBuild({&managers});
    ASSERT_EQ(Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Modules::Pool::MPool>(), &mpool);

    auto& parent = App->GetWorld().CreateObject("parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    Transform& t = mpool.Spawn(Ring, &parent, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(t.Owner().Parent(), &parent);
    // The placement is relative to the parent: 10 for the parent plus 1 gives 11.
    EXPECT_FLOAT_EQ(t.Position().x, 11.0f);
    mpool.Despawn(*t.Owner().GetBehaviour<PoolTests::Ring>());
    // The transform is still usable here, because despawning makes the instance idle and does not
    // destroy it.
    EXPECT_FALSE(pool.IsSpawned(t.Owner()));
}

TEST_F(ObjectPoolTest, MPoolSpawnsTheTemplateOfAGivenObjectAndDespawnsUnderThePool)
{
    auto& pool = MakePool(1);
    auto& managers = App->GetWorld().CreateObject("managers");
    App->GetWorld().BeginBuild();
    auto& mpool = managers.AddBehaviour<Vantor::Modules::Pool::MPool>();
    mpool._pool = &pool;
    App->GetWorld().EndBuild({&managers});
    auto& parent = App->GetWorld().CreateObject("parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    // The identity rotation; this constructor takes w first.
    const glm::quat none(1, 0, 0, 0);

    // A placed instance stands for its template, given as its scene object or its transform.
    SceneObject& original = Ring.Instantiate(App->GetWorld());
    EXPECT_EQ(original.SourceTemplate(), Ring);
    // Each call is kept as a function so that the overloads, which differ in argument types and
    // order, can share one set of checks.
    struct Case
    {
        const char* Name;
        std::function<Transform*()> Spawn;
        SceneObject* Parent;
        float WorldX;
    };
    // The argument order decides the meaning. With the parent last the placement is in world
    // space, so 4 stays 4 under a parent at 10. With the parent before the placement it is local,
    // so 1 and 2 become 11 and 12.
    const std::vector<Case> cases = {
        {"object", [&] { return mpool.Spawn(original); }, nullptr, 0},
        {"transform", [&] { return mpool.Spawn(original.GetTransform()); }, nullptr, 0},
        {"placed", [&] { return mpool.Spawn(original, glm::vec3(3, 0, 0), none); }, nullptr, 3},
        {"placed under",
         [&] { return mpool.Spawn(original.GetTransform(), glm::vec3(4, 0, 0), none, &parent); }, &parent, 4},
        {"local", [&] { return mpool.Spawn(original, &parent, glm::vec3(1, 0, 0), none); }, &parent, 11},
        {"local, transform",
         [&] { return mpool.Spawn(original.GetTransform(), &parent, glm::vec3(2, 0, 0), none); }, &parent,
         12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Transform* t = c.Spawn();
        ASSERT_NE(t, nullptr);
        EXPECT_NE(&t->Owner(), &original);
        EXPECT_TRUE(pool.IsSpawned(t->Owner()));
        EXPECT_NE(t->Owner().GetBehaviour<PoolTests::Ring>(), nullptr);
        EXPECT_EQ(t->Owner().Parent(), c.Parent);
        EXPECT_FLOAT_EQ(t->Position().x, c.WorldX);
        // Despawned by object: back under the pool's own object, idle.
        mpool.Despawn(t->Owner());
        EXPECT_FALSE(pool.IsSpawned(t->Owner()));
        EXPECT_TRUE(t->IsChildOf(pool.GetTransform()));
    }
    // Each of the six cases despawns its instance before the next one spawns, so the single
    // preloaded instance is enough and the pool does not grow.
    EXPECT_EQ(pool.IdleCount(Ring), 1u) << "every spawn reused the one idle instance";

    // An instance nested in another template stands for its own template; a plain node for none.
    std::ofstream(AssetsRoot() / "templates/Holder.json")
        << R"({"name": "Holder", "children": [{"template": "templates/Ring.json", "name": "Inner"},
                                              {"name": "Plain"}]})";
    const ObjectTemplate holderTemplate = App->Assets().Template("templates/Holder.json");
    SceneObject& holder = holderTemplate.Instantiate(App->GetWorld());
    EXPECT_EQ(holder.SourceTemplate(), holderTemplate);
    // Children keep the order of the file: 0 is the nested Ring, 1 the plain node.
    SceneObject& inner = holder.GetTransform().Child(0)->Owner();
    EXPECT_EQ(inner.SourceTemplate(), Ring);
    EXPECT_FALSE(holder.GetTransform().Child(1)->Owner().SourceTemplate().IsValid());
    // Spawning from the nested instance must give a Ring alone and not a copy of the whole Holder.
    Transform* fromInner = mpool.Spawn(inner);
    ASSERT_NE(fromInner, nullptr);
    EXPECT_NE(fromInner->Owner().GetBehaviour<PoolTests::Ring>(), nullptr);
    mpool.Despawn(*fromInner);

    // An object made by code has no template to copy.
    auto& made = App->GetWorld().CreateObject("made");
    // Refused with null and a log line, whether the object or its transform is given.
    EXPECT_EQ(mpool.Spawn(made), nullptr);
    EXPECT_EQ(mpool.Spawn(made.GetTransform(), glm::vec3(0.0f), none), nullptr);
    EXPECT_TRUE(
        Logs.Contains("<b>[MPool]:</b> Couldn't spawn a copy of 'made': it was not built from a template"));
    // The instance spawned from the nested one was despawned, and the refused calls must not have
    // left anything spawned.
    EXPECT_EQ(pool.SpawnedCount(), 0u);
}
