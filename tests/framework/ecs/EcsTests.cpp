// Entities, components and systems: publication in the late tick, matching, per-entity bags, start-up
// and the system registry.
#include "engine/async/Awaitables.h"
#include "framework/ecs/EntityComponent.h"
#include "framework/ecs/OnEntitySystem.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/ecs/SystemsContainer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineTestSupport.h"

using namespace Engine;
using namespace Vantor::Core::ECS;

namespace EcsTests {

// Passes itself as the template argument, which gives each component class its own static queries,
// such as CCoil::GetAllEntities.
class CCoil : public EntityComponent<CCoil>
{
};
class CCoin : public EntityComponent<CCoin>
{
};
class CFrozen : public EntityComponent<CFrozen>
{
};
/// Hides a reaction: reported at construction.
class CHides : public EntityComponent<CHides>
{
public:
    // The int parameter makes this a separate method, not an override, and the check goes by the
    // method's name.
    void OnTick(int) {}
};

/// Handles entities with a coil and without the frozen marker; records what happens.
class ESCoils : public OnEntitySystem
{
public:
    // Holds "+name" when an entity is taken on, "bag name" when its bag is disposed and "-name"
    // when it is dropped. Tests compare the whole sequence, so the order matters as well.
    std::vector<std::string> Events;
    // Read when start-up begins, so it has to be set before then; the tests do this between
    // BeginBuild and EndBuild.
    double StartupDelay = 0;
    int Ticks = 0;

protected:
    AsyncTask<> OnSystemEnable() override
    {
        // With no delay the coroutine ends without suspending, so start-up does not have to wait
        // for a later frame.
        if (StartupDelay > 0)
            co_await Engine::Delay(StartupDelay);
    }
    void OnEntityRegistered(Entity* e) override
    {
        Events.push_back("+" + e->GetSceneObject().Name());
        // The callback reads the entity's name when the bag is disposed, so the entity must still
        // exist then.
        AddToEntityDisposable(e, Subscription::FromCallback(
                                     [this, e] { Events.push_back("bag " + e->GetSceneObject().Name()); }));
    }
    void OnEntityUnregistered(Entity* e) override { Events.push_back("-" + e->GetSceneObject().Name()); }
    void OnSystemUpdate() override { ++Ticks; }
};

class ESTagged : public BaseSystem
{
};

class ESNeedsOther : public BaseSystem
{
};

} // namespace EcsTests

VANTOR_REGISTER_SYSTEM(
    EcsTests::ESCoils, Vantor::Core::ECS::OnEntitySystem,
    .OnEntitiesWithComponents<EcsTests::CCoil>().OnEntitiesWithoutComponents<EcsTests::CFrozen>())
VANTOR_REGISTER_SYSTEM(EcsTests::ESTagged, Vantor::Core::ECS::BaseSystem,
                       .SystemTags({"gameplay", "gameplay", "ui"}))
VANTOR_REGISTER_SYSTEM(EcsTests::ESNeedsOther, Vantor::Core::ECS::BaseSystem,
                       .RequireAnotherSystems<EcsTests::ESTagged>())

using namespace EcsTests;

namespace {

class Ecs : public EngineTest::EngineTestBase
{
protected:
    // Adds only the component. The Entity behaviour is attached on the component's first frame, so
    // callers must run a frame before they fetch it.
    SceneObject& Coil(const std::string& name)
    {
        auto& o = World().CreateObject(name);
        o.AddBehaviour<CCoil>();
        return o;
    }
    ESCoils& System() { return World().CreateObject("systems").AddBehaviour<ESCoils>(); }
};

} // namespace

TEST_F(Ecs, ANewEntityReachesSystemsInTheLateTickOfItsFirstFrame)
{
    auto& system = System();
    auto& coil = Coil("coil");
    EXPECT_TRUE(system.Events.empty());
    int updates = 0;
    // Counts publications separately from the system's events, so a publication that changed
    // nothing for the system would still show up.
    auto s = EntitiesContainer::Instance()->EntityRegistrationUpdated.Subscribe([&](Entity*) { ++updates; });
    Frames(1);
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+coil"}));
    EXPECT_EQ(updates, 1);
    Entity* entity = coil.GetBehaviour<Entity>();
    ASSERT_NE(entity, nullptr) << "the component attached an entity on its first frame";
    EXPECT_EQ(coil.GetBehaviour<CCoil>()->Entity(), entity);
    EXPECT_EQ(entity->EComponent<CCoil>(), coil.GetBehaviour<CCoil>());
    EXPECT_EQ(entity->EComponent<CCoin>(), nullptr);
    Frames(3);
    EXPECT_EQ(updates, 1) << "nothing is published while nothing changes";
}

TEST_F(Ecs, DisablingTheRequiredComponentDropsTheEntityAndDisposesItsBag)
{
    auto& system = System();
    auto& coil = Coil("coil");
    Frames(1);
    auto* component = coil.GetBehaviour<CCoil>();
    // Both changes fall between two late ticks, so only the final state is compared; the coil
    // still matches and neither "-coil" nor a second "+coil" appears.
    component->Disable();
    component->Enable();
    Frames(1);
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+coil"}))
        << "off and on within a frame: one update, still suited";
    component->Disable();
    EXPECT_EQ(system.Events.size(), 1u) << "the change waits for the late tick";
    Frames(1);
    // The bag is disposed before the unregister callback runs, so OnEntityUnregistered can no
    // longer rely on anything kept in it.
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+coil", "bag coil", "-coil"}));
    EXPECT_TRUE(coil.GetBehaviour<Entity>()->IsRegistered())
        << "an entity with all components disabled stays registered";
    EXPECT_TRUE(coil.GetBehaviour<Entity>()->EnabledComponents().empty());
}

TEST_F(Ecs, ExcludedComponentsKeepAnEntityOut)
{
    auto& system = System();
    auto& coil = Coil("coil");
    auto& frozen = coil.AddBehaviour<CFrozen>();
    // The enabled set is the coil and the frozen marker, so the exclusion wins over the match.
    // Disabling the marker leaves the coil alone, and the entity is then taken on.
    Frames(1);
    EXPECT_TRUE(system.Events.empty());
    frozen.Disable();
    Frames(1);
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+coil"}));
    EXPECT_EQ(CCoil::GetAllEntities().size(), 1u);
    EXPECT_TRUE(CFrozen::GetAllEntities().empty()) << "disabled components are not counted";
}

TEST_F(Ecs, DeactivatingTheObjectUnregistersAtOnceAndReactivatingBringsItBack)
{
    auto& system = System();
    auto& coil = Coil("coil");
    Frames(1);
    // No frame is run before the check: unlike disabling a component, deactivating the object does
    // not wait for the late tick.
    coil.SetActive(false);
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+coil", "bag coil", "-coil"}));
    coil.SetActive(true);
    EXPECT_EQ(system.Events.back(), "+coil") << "announced with the set it had";
}

TEST_F(Ecs, AnEntityRebuildsItsEnabledSetWithoutAllocatingHoweverManyComponentsAreEnabled)
{
    // As a spare link of the coil, first enabled in full during a round.
    auto& object = Coil("coil");
    // Both extra components are present but disabled on the first frame, so the entity knows of
    // three components while its enabled set holds one.
    object.AddBehaviour<CCoin>().SetEnabled(false);
    object.AddBehaviour<CFrozen>().SetEnabled(false);
    Frames(1);
    Entity* entity = object.GetBehaviour<Entity>();
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->EnabledComponents().size(), 1u);
    object.GetBehaviour<CCoin>()->SetEnabled(true);
    object.GetBehaviour<CFrozen>()->SetEnabled(true);
    // Read right before the rebuild so that only UpdateRegistration is measured. It is called
    // directly, without a frame, whose other work could allocate too; the set grows from one to
    // three.
    const std::uint64_t before = EngineTest::AllocationCount();
    entity->UpdateRegistration();
    EXPECT_EQ(EngineTest::AllocationCount() - before, 0u) << "the set had room for every component";
    EXPECT_EQ(entity->EnabledComponents().size(), 3u);
}

TEST_F(Ecs, WhileInitialisingASystemIgnoresAnnouncementsAndCollectsEntitiesWhenReady)
{
    auto& o = World().CreateObject("systems");
    World().BeginBuild();
    auto& system = o.AddBehaviour<ESCoils>();
    system.StartupDelay = 1.0;
    World().EndBuild({&o});
    Coil("early");
    // Ten frames have to stay within the one-second start-up delay, while still being enough for
    // the entity to be published.
    Frames(10);
    EXPECT_TRUE(system.Events.empty());
    EXPECT_EQ(system.Ticks, 0) << "no ticks before the start-up ends";
    App->RunUntil([&] { return system.Initialized().Value(); }, 2.0);
    // The coil was published while the system was starting and was ignored then, so this entry
    // comes from the system gathering existing entities once it is ready.
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+early"}));
    Frames(1);
    EXPECT_GT(system.Ticks, 0);
}

TEST_F(Ecs, DisablingDuringStartUpLeavesTheSystemUninitialised)
{
    auto& o = World().CreateObject("systems");
    World().BeginBuild();
    auto& system = o.AddBehaviour<ESCoils>();
    system.StartupDelay = 0.5;
    World().EndBuild({&o});
    Coil("coil");
    Frames(5);
    system.SetEnabled(false);
    // Gives the interrupted half-second start-up time to finish late. The system must remain
    // uninitialised, take on no entity and log no error for being stopped.
    Frames(60);
    EXPECT_FALSE(system.Initialized().Value());
    EXPECT_TRUE(system.Events.empty());
    EXPECT_EQ(Logs.Count(LogLevel::Error), 0u);
}

TEST_F(Ecs, DisablingDropsEntitiesSilentlyAndEnablingTakesThemOnAgain)
{
    auto& system = System();
    Coil("a");
    Coil("b");
    Frames(1);
    system.SetEnabled(false);
    // The bags are disposed, but there is no "-a" or "-b": disabling the system skips the
    // unregister callback, so clean-up that has to happen here belongs in the bag.
    EXPECT_EQ(system.Events, (std::vector<std::string>{"+a", "+b", "bag a", "bag b"}));
    EXPECT_TRUE(system.AffectedEntities().empty());
    system.SetEnabled(true);
    // Four earlier entries plus one "+" for each of the two entities; no frame is needed after
    // enabling.
    EXPECT_EQ(system.Events.size(), 6u);
    EXPECT_EQ(system.Events[4], "+a");
    EXPECT_EQ(system.Events[5], "+b");
}

TEST_F(Ecs, AddToEntityDisposableKeepsNothingForAnEntityTheSystemDoesNotHandle)
{
    auto& system = System();
    auto& coin = World().CreateObject("coin");
    coin.AddBehaviour<CCoin>();
    Frames(1);
    int disposed = 0;
    Entity* entity = coin.GetBehaviour<Entity>();
    // The entity has a coin but no coil, so the system does not handle it and has no bag that
    // could end the subscription later.
    SystemsEntityDisposableExtension::AddToEntityDisposable(Subscription::FromCallback([&] { ++disposed; }),
                                                            &system, entity);
    EXPECT_EQ(disposed, 1) << "not kept: it ends at once";
    // An empty subscription is refused with an exception and not silently ignored.
    EXPECT_THROW(SystemsEntityDisposableExtension::AddToEntityDisposable(Subscription(), &system, entity),
                 std::invalid_argument);
}

TEST_F(Ecs, AddToEntityDisposableHandsBackTheSubscriptionForMoreBags)
{
    // Chained into a second bag: whichever of the two ends first ends it, the other then does nothing.
    struct Case
    {
        const char* Name;
        bool ClearOtherBagFirst;
    };
    for (const Case c : {Case{"other bag first", true}, Case{"entity leaves first", false}})
    {
        SCOPED_TRACE(c.Name);
        auto& system = System();
        auto& coil = Coil("coil");
        Frames(1);
        Entity* entity = coil.GetBehaviour<Entity>();
        // Declared before the second bag, so it outlives any callback that bag runs when it is
        // destroyed.
        int disposed = 0;
        SubscriptionBag other;
        SystemsEntityDisposableExtension::AddToEntityDisposable(
            Subscription::FromCallback([&] { ++disposed; }), &system, entity)
            .AddTo(other);
        EXPECT_EQ(disposed, 0) << "dropping the returned view ends nothing";
        if (c.ClearOtherBagFirst)
            other.Clear();
        else
        {
            // Without its coil the entity no longer suits the system, which disposes the entity's
            // bag in the next late tick.
            coil.GetBehaviour<CCoil>()->Disable();
            Frames(1);
        }
        EXPECT_EQ(disposed, 1);
        // Now both endings are triggered whatever the case, so the one that has not happened yet
        // meets a subscription that is already finished.
        other.Clear();
        coil.GetBehaviour<CCoil>()->Disable();
        Frames(1);
        EXPECT_EQ(disposed, 1) << "ended once";
        // Both rounds share one world. The coil and the system must be gone before the next round,
        // as the registry accepts only one instance per system class.
        World().Destroy(coil);
        World().Destroy(system.GetSceneObject());
        Frames(1);
    }
}

TEST_F(Ecs, RegistryCataloguesOncePerClassAndSwitchesByTag)
{
    auto& tagged = World().CreateObject("t").AddBehaviour<ESTagged>();
    // The declaration lists "gameplay" twice; the duplicate is dropped and the order of first
    // appearance is kept.
    EXPECT_EQ(tagged.Tags(), (std::vector<std::string>{"gameplay", "ui"}));
    World().CreateObject("t2").AddBehaviour<ESTagged>();
    EXPECT_TRUE(Logs.Contains("[SystemsContainer]: Couldn't add system to catalog EcsTests::ESTagged -> t2! "
                              "Another instance of this system is already added."));
    auto* container = SystemsContainer::Instance();
    container->DisableSystemsWithTag("nobody");
    EXPECT_TRUE(container->CheckIfSystemEnabled(typeid(ESTagged)));
    // One matching tag is enough to switch the system off, even though it also carries "gameplay".
    // It stays in the catalogue, so being catalogued and being enabled are separate questions.
    container->DisableSystemsWithTag("ui");
    EXPECT_FALSE(container->CheckIfSystemEnabled(typeid(ESTagged)));
    EXPECT_TRUE(container->CheckIfSystemCataloged(typeid(ESTagged)));
    // This class was never placed in this test; asking about it gives false and not an error.
    EXPECT_FALSE(container->CheckIfSystemEnabled(typeid(ESCoils)));
}

TEST_F(Ecs, AllSystemsInitializationWaitsOneTickWhenEmptyAndThenForEverySystem)
{
    auto empty = Vantor::Core::ECS::Systems::AllSystemsInitialization();
    // Even with no systems to wait for, the task is not finished at once, so callers always pass
    // through one tick.
    EXPECT_FALSE(empty.IsCompleted());
    Frames(1);
    EXPECT_TRUE(empty.IsCompleted());

    auto& o = World().CreateObject("systems");
    World().BeginBuild();
    auto& slow = o.AddBehaviour<ESCoils>();
    slow.StartupDelay = 1.0;
    World().EndBuild({&o});
    auto all = Vantor::Core::ECS::Systems::AllSystemsInitialization();
    slow.SetEnabled(false); // disabled before it finished: the wait holds
    Frames(120);
    EXPECT_FALSE(all.IsCompleted());
    // Enabling again lets start-up run to its end; the limit of two seconds leaves room for the
    // full one-second delay.
    slow.SetEnabled(true);
    App->RunUntil([&] { return all.IsCompleted(); }, 2.0);
    EXPECT_TRUE(all.IsCompleted());
}

TEST_F(Ecs, MissingRequiredSystemsAndHiddenReactionsAreReported)
{
    // No ESTagged is placed in this test, so the declared requirement cannot be met; the check is
    // given one frame to report it.
    World().CreateObject("n").AddBehaviour<ESNeedsOther>();
    Frames(1);
    EXPECT_TRUE(Logs.Contains("Missing required system! EntitySystem = EcsTests::ESNeedsOther; "
                              "requiredSystem = EcsTests::ESTagged"));
    World().CreateObject("h").AddBehaviour<CHides>();
    EXPECT_TRUE(Logs.Contains("[EntityComponent]: Prohibited method declared! EntityComponent = "
                              "EcsTests::CHides; methodName = OnTick"));
}
