// The framework's hot paths: resolving a manager, and publishing entity changes to the systems.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "framework/core/managers/Manager.h"
#include "framework/ecs/EntityComponent.h"
#include "framework/ecs/OnEntitySystem.h"
#include "framework/ecs/SystemDeclarations.h"

namespace FrameworkBench {

// Runs as the Application's constructor argument, so console output is off before the application
// starts.
Engine::ApplicationDef BenchDef()
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    return def;
}

class MProbe : public Vantor::Core::ManagersCore::Manager<MProbe>
{
};

// Components standing in for the game's: the coil, two pickups, the tutorial zone, the character and two
// colour-scheme pictures.
template <int N>
class CProbe : public Vantor::Core::ECS::EntityComponent<CProbe<N>>
{
};

// `N` only makes each instantiation a distinct type; `Required` picks the component asked for, so
// ESProbe<7, 1> needs CProbe<1>.
template <int N, int Required>
class ESProbe : public Vantor::Core::ECS::OnEntitySystem
{
protected:
    std::vector<std::type_index> AdditionalRequiredComponents() override
    {
        return {typeid(CProbe<Required>)};
    }
};

} // namespace FrameworkBench

namespace {

using namespace FrameworkBench;

void BM_ResolveManager(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    app.GetWorld().CreateObject("managers").AddBehaviour<MProbe>();
    Bench::AllocationScope allocations;
    // DoNotOptimize keeps the compiler from dropping a resolve whose result is otherwise unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::Core::ManagersCore::Managers::Resolve<MProbe>());
    allocations.Report(state);
}
BENCHMARK(BM_ResolveManager);

// One late tick in which all 1,000 entities publish a change (that changes no match) to 11 systems.
void BM_EntityPublish(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    auto& world = app.GetWorld();
    auto& systems = world.CreateObject("systems");
    // These seven require CProbe<0>, which none of the entities below is given, so they match
    // nothing.
    systems.AddBehaviour<ESProbe<0, 0>>();
    systems.AddBehaviour<ESProbe<1, 0>>();
    systems.AddBehaviour<ESProbe<2, 0>>();
    systems.AddBehaviour<ESProbe<3, 0>>();
    systems.AddBehaviour<ESProbe<4, 0>>();
    systems.AddBehaviour<ESProbe<5, 0>>();
    systems.AddBehaviour<ESProbe<6, 0>>();
    // Systems 7 to 10 require CProbe<1> to CProbe<4>, each of which goes to a quarter of the
    // objects, 250 of 1,000.
    systems.AddBehaviour<ESProbe<7, 1>>();
    systems.AddBehaviour<ESProbe<8, 2>>();
    systems.AddBehaviour<ESProbe<9, 3>>();
    systems.AddBehaviour<ESProbe<10, 4>>();

    std::vector<Vantor::Core::ECS::Entity*> entities;
    for (int i = 0; i < 1000; ++i)
    {
        auto& o = world.CreateObject("entity");
        // The remainder picks the component: object 5 gives 1 and gets CProbe<2>. Remainder 2 also
        // adds CProbe<5>, which no system here requires.
        switch (i % 4)
        {
        case 0:
            o.AddBehaviour<CProbe<1>>();
            break;
        case 1:
            o.AddBehaviour<CProbe<2>>();
            break;
        case 2:
            o.AddBehaviour<CProbe<3>>();
            o.AddBehaviour<CProbe<5>>();
            break;
        default:
            o.AddBehaviour<CProbe<4>>();
            break;
        }
    }
    // Gets first-frame work done before the allocation scope and timing begin.
    app.RunFrames(3);
    for (auto* o : world.Objects())
        if (auto* e = o->GetBehaviour<Vantor::Core::ECS::Entity>())
            entities.push_back(e);

    Bench::AllocationScope allocations;
    for (auto _ : state)
    {
        // Set again before every tick, so each iteration requests the update for every entity
        // whatever the last tick left in the flag.
        for (auto* e : entities)
            e->NeedToUpdateRegistration = true;
        // Called directly instead of through RunFrames, which keeps physics, frame ticks and scene
        // loading out of the measurement.
        world.TickLate();
    }
    allocations.Report(state);
    // Counts entities, not ticks: 50 iterations over 1,000 entities are 50,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entities.size()));
}
BENCHMARK(BM_EntityPublish);

} // namespace
