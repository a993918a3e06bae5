// Event dispatch and observable assignment, beside boost::signals2 doing the same work in the same run.
#include "bench/support/AllocationCounter.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"

#include <boost/signals2.hpp>
#include <vector>

namespace {

// Shared by the handlers of all three benchmarks, so their calls have an effect that DoNotOptimize
// can keep alive.
int g_sink = 0;

void BM_EventChannelFire(benchmark::State& state)
{
    Engine::EventChannel<int> channel;
    std::vector<Engine::Subscription> subs;
    for (int i = 0; i < state.range(0); ++i)
        subs.push_back(channel.Subscribe([](int v) { g_sink += v; }));
    // Opened after the subscriptions are made, so growing the list stays out of the count.
    Bench::AllocationScope allocations;
    for (auto _ : state)
        channel.Fire(1);
    allocations.Report(state);
    benchmark::DoNotOptimize(g_sink);
}
// The argument is the number of handlers; time is per fire, so at 64 one iteration adds 64 to
// g_sink.
BENCHMARK(BM_EventChannelFire)->Arg(1)->Arg(8)->Arg(64);

void BM_Signals2Fire(benchmark::State& state)
{
    boost::signals2::signal<void(int)> signal;
    // A scoped_connection disconnects when destroyed, so the vector must outlive the timed loop.
    std::vector<boost::signals2::scoped_connection> connections;
    for (int i = 0; i < state.range(0); ++i)
        connections.emplace_back(signal.connect([](int v) { g_sink += v; }));
    Bench::AllocationScope allocations;
    for (auto _ : state)
        signal(1);
    allocations.Report(state);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_Signals2Fire)->Arg(1)->Arg(8)->Arg(64);

void BM_ObservableAssign(benchmark::State& state)
{
    Engine::ObservableValue<int> value(0);
    auto a = value.Subscribe([](int v) { g_sink += v; });
    // Cancels the first observer: assigning 5 adds 5 and takes 5 away, so g_sink doesn't grow with
    // next.
    auto b = value.Subscribe([](int v) { g_sink -= v; });
    // Pre-incremented from the initial 0, so each assignment differs from the value held.
    int next = 0;
    Bench::AllocationScope allocations;
    for (auto _ : state)
        value = ++next;
    allocations.Report(state);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_ObservableAssign);

} // namespace
