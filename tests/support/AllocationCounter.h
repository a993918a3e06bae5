// Counts the heap allocations of the whole program, so a test or a benchmark can check that a stretch of
// code makes none. Linking the allocation_counter library replaces the global operator new and delete.
//
//   const std::uint64_t before = EngineTest::AllocationCount();
//   RunFrames(60);
//   EXPECT_EQ(EngineTest::AllocationCount() - before, 0u);
#pragma once

#include <cstdint>

namespace EngineTest {

/// Allocations made through operator new (any form) since the program started.
std::uint64_t AllocationCount() noexcept;
/// Those of them made on the calling thread: the main loop's own, without what worker threads (an
/// upload, a web request) allocate meanwhile at times of their own.
std::uint64_t AllocationCountOnThisThread() noexcept;

} // namespace EngineTest
