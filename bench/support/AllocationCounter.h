// Counts heap allocations made by the benchmark process, so benchmarks can report allocations per
// iteration. Link AllocationCounter.cpp into a benchmark program to replace the global operator new.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>

namespace Bench {

std::uint64_t AllocationCount() noexcept;

/// Measures the allocations made between construction and Report().
class AllocationScope
{
public:
    AllocationScope() : _start(AllocationCount()) {}
    /// Sets the "allocs_per_iter" counter of `state`.
    void Report(benchmark::State& state) const
    {
        const auto made = AllocationCount() - _start;
        state.counters["allocs_per_iter"] = benchmark::Counter(
            static_cast<double>(made) / static_cast<double>(state.iterations() ? state.iterations() : 1));
    }

private:
    std::uint64_t _start;
};

} // namespace Bench
