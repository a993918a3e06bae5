/*
 * Forwards the benchmarks' allocation count to the counter the tests use.
 */
#include "bench/support/AllocationCounter.h"

#include "tests/support/AllocationCounter.h"

std::uint64_t Bench::AllocationCount() noexcept
{
    return EngineTest::AllocationCount();
}
