// Where coroutine frames come from: recycled blocks in normal builds, the heap in sanitizer builds, where a
// write through a stale frame must be reported.
#include "engine/async/Awaitables.h"
#include "engine/async/FrameRoutine.h"
#include "tests/support/EngineTestSupport.h"

#include <cstdint>

using namespace Engine;

namespace {

/// Publishes the address of a local kept in its frame across the wait, then waits for ever.
FrameRoutine Holding(int** slotAddress)
{
    int slot = 0;
    *slotAddress = &slot;
    co_await NextFrame();
    ++slot;
}

/// The address of that local in a routine started and stopped (its frame freed) at once.
int* StaleSlot()
{
    int* slot = nullptr;
    FrameRoutine routine = Holding(&slot);
    routine.Stop();
    return slot;
}

using CoroutineFrames = EngineTest::EngineTestBase;

} // namespace

#ifdef TWIRLO_SANITIZE

TEST_F(CoroutineFrames, SanitizerBuildsTakeEachFrameFromTheHeap)
{
    EXPECT_FALSE(detail::PromiseBase::RecyclesFrames);
    int* first = StaleSlot();
    int* second = StaleSlot();
    EXPECT_NE(first, second) << "a freed frame stays in the sanitizer's quarantine, never handed out again";
}

TEST_F(CoroutineFrames, SanitizerBuildsCountTheFramesTheyTakeFromTheHeap)
{
    const std::uint64_t before = detail::PromiseBase::UnrecycledFrames();
    (void)StaleSlot();
    (void)StaleSlot();
    EXPECT_EQ(detail::PromiseBase::UnrecycledFrames() - before, 2u);
}

TEST_F(CoroutineFrames, AWriteThroughAStaleFrameIsReportedInSanitizerBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile int* stale = StaleSlot();
            *stale = 1;
        },
        "heap-use-after-free");
}

#else

TEST_F(CoroutineFrames, AFreedFrameIsReusedByTheNextRoutineOfItsSize)
{
    EXPECT_TRUE(detail::PromiseBase::RecyclesFrames);
    int* first = StaleSlot();
    int* second = StaleSlot();
    EXPECT_EQ(first, second) << "the second routine's frame is the first one's recycled block";
    EXPECT_EQ(detail::PromiseBase::UnrecycledFrames(), 0u)
        << "every frame is a recycled block or grows the lists";
}

#endif
