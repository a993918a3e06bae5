// The main loop's hot paths: resuming frame routines and ticking behaviours.
#include "bench/support/AllocationCounter.h"
#include "engine/async/Awaitables.h"
#include "engine/async/FrameRoutine.h"
#include "engine/app/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"

namespace {

int g_sink = 0;

Engine::ApplicationDef BenchDef()
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    return def;
}

Engine::FrameRoutine Forever()
{
    for (;;)
    {
        ++g_sink;
        co_await Engine::NextFrame();
    }
}

// One frame of the loop with 1,000 routines waiting for it; the frame's other passes are near empty.
void BM_ResumeFrameRoutines(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    Engine::SubscriptionBag bag;
    for (int i = 0; i < 1000; ++i)
        Forever().AddTo(bag);
    app.RunFrames(3); // lists reach their working size
    Bench::AllocationScope allocations;
    for (auto _ : state)
        app.RunFrame(1.0f / 60.0f);
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ResumeFrameRoutines);

class Spinner : public Engine::Behaviour
{
protected:
    void OnTick() override { g_sink += 1; }
};

// One frame of the loop with 10,000 behaviours that tick every frame.
void BM_TickBehaviours(benchmark::State& state)
{
    Engine::Application app(BenchDef());
    for (int i = 0; i < 100; ++i)
    {
        auto& o = app.GetWorld().CreateObject("spinners");
        for (int j = 0; j < 100; ++j)
            o.AddBehaviour<Spinner>();
    }
    app.RunFrames(3);
    Bench::AllocationScope allocations;
    for (auto _ : state)
        app.RunFrame(1.0f / 60.0f);
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TickBehaviours);

} // namespace
