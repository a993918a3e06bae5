// Physics hot paths: a foot-sized sphere query against a level of steps, and one fixed step of resting
// bodies. Allocations are counted both through operator new and through the physics library's allocator.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/backends/bullet/BulletAllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <array>
#include <vector>

namespace {

constexpr int GroundLayer = 8;

Engine::ApplicationDef BenchDef()
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    return def;
}

void ReportLibraryAllocations(benchmark::State& state, std::uint64_t start)
{
    const auto made = Engine::BulletAllocationCount() - start;
    state.counters["bullet_allocs_per_iter"] = benchmark::Counter(
        static_cast<double>(made) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}

// A 0.01 sphere against a level of 30 steps (boxes going down and forward), half the probes touching a step's
// top and half 0.005 above it.
void BM_OverlapSphereQuery(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    std::vector<glm::vec3> probes;
    for (int i = 0; i < 30; ++i)
    {
        auto& step = app.GetWorld().CreateObject("step");
        step.SetLayer(GroundLayer);
        step.GetTransform().SetPosition({0, -0.4f * static_cast<float>(i), 0.8f * static_cast<float>(i)});
        step.AddBehaviour<Engine::BoxCollider>().SetSize({2, 0.4f, 0.8f});
        const glm::vec3 top = step.GetTransform().Position() + glm::vec3(0.3f, 0.2f, 0.1f);
        probes.push_back(top + glm::vec3(0, 0.009f, 0));
        probes.push_back(top + glm::vec3(0, 0.015f, 0));
    }
    const Engine::LayerMask mask = Engine::LayerMask::Of(GroundLayer);
    std::array<Engine::Collider*, 8> results{};
    int hits = 0;
    for (const glm::vec3& p : probes) // scratch lists reach their working size
        hits += Engine::Physics::OverlapSphere(p, 0.01f, results, mask);
    app.RunFrames(2);

    Bench::AllocationScope allocations;
    const auto libraryStart = Engine::BulletAllocationCount();
    std::size_t i = 0;
    for (auto _ : state)
    {
        hits += Engine::Physics::OverlapSphere(probes[i], 0.01f, results, mask);
        i = i + 1 == probes.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(hits);
    allocations.Report(state);
    ReportLibraryAllocations(state, libraryStart);
}
BENCHMARK(BM_OverlapSphereQuery);

// One SimulatePhysics step with 36 boxes resting on a ground box; awake:1 wakes them before each step (the
// cost while they settle), awake:0 lets them sleep (the cost once they rest).
void BM_PhysicsStep(benchmark::State& state)
{
    const bool awake = state.range(0) != 0;
    Engine::Application app(BenchDef());
    auto& ground = app.GetWorld().CreateObject("ground");
    ground.AddBehaviour<Engine::BoxCollider>().SetSize({8, 1, 8});
    std::vector<Engine::Rigidbody*> bodies;
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z)
        {
            auto& o = app.GetWorld().CreateObject("crate");
            o.GetTransform().SetPosition({static_cast<float>(x) - 2.5f, 0.75f, static_cast<float>(z) - 2.5f});
            o.AddBehaviour<Engine::BoxCollider>().SetSize(glm::vec3(0.5f));
            bodies.push_back(&o.AddBehaviour<Engine::Rigidbody>());
        }
    app.RunFrames(awake ? 60 : 300);
    const auto& simulate = app.Hooks().SimulatePhysics;

    Bench::AllocationScope allocations;
    const auto libraryStart = Engine::BulletAllocationCount();
    for (auto _ : state)
    {
        if (awake)
            for (Engine::Rigidbody* b : bodies)
                b->WakeUp();
        simulate(1.0f / 60.0f);
    }
    allocations.Report(state);
    ReportLibraryAllocations(state, libraryStart);
    state.counters["sleeping"] = static_cast<double>(bodies.front()->IsSleeping());
}
BENCHMARK(BM_PhysicsStep)->ArgName("awake")->Arg(0)->Arg(1);

} // namespace
