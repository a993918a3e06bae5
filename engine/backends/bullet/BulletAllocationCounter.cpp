#include "engine/backends/bullet/BulletAllocationCounter.h"

#include <LinearMath/btAlignedAllocator.h>
#include <atomic>
#include <cstdlib>

namespace Engine {
namespace {

std::atomic<std::uint64_t> g_allocations{0};

// The same functions the library uses by default (malloc and free), counted; memory allocated before they
// were installed is therefore freed correctly by them too.
void* CountedAlloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void CountedFree(void* memory)
{
    std::free(memory);
}

} // namespace

std::uint64_t BulletAllocationCount() noexcept
{
    return g_allocations.load(std::memory_order_relaxed);
}

void detail::InstallBulletAllocationCounter() noexcept
{
    static const bool installed = [] {
        btAlignedAllocSetCustom(&CountedAlloc, &CountedFree);
        return true;
    }();
    (void)installed;
}

} // namespace Engine
