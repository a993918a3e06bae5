// Counts the allocations the physics library makes through its own allocator, so benchmarks can show that
// queries and steps allocate nothing (the library's memory does not go through operator new). The count
// starts when the first physics world is made.
#pragma once

#include <cstdint>

namespace Engine {

/// Allocations the physics library has made so far.
std::uint64_t BulletAllocationCount() noexcept;

namespace detail {
/// Routes the library's allocations through the counter; called before the first world is made.
void InstallBulletAllocationCounter() noexcept;
} // namespace detail

} // namespace Engine
