/*
 * Checks the collection, task and enum helpers through small inputs whose results can be stated
 * exactly, or within a statistical margin for random picks. The random tests seed the shared
 * Engine::Random first, so their draws repeat from run to run. The task test needs the engine
 * fixture, because its coroutine fails on a later frame and the error is then looked for in the
 * log.
 */
#include "engine/async/Awaitables.h"
#include "engine/core/Random.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/extensions/EnumExtension.h"
#include "framework/core/extensions/IEnumerableExtension.h"
#include "tests/support/EngineTestSupport.h"

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using Vantor::Core::Extensions::IEnumerableExtension;

TEST(IEnumerableExtension, SubsetTestsWithEmptyTargets)
{
    const std::set<int> source{1, 2, 3};
    const std::vector<int> empty;
    // With no targets, "all" holds because nothing is missing, while "any" fails because nothing
    // can match.
    EXPECT_TRUE(IEnumerableExtension::ContainsAllItems(source, empty));
    EXPECT_FALSE(IEnumerableExtension::ContainsAnyItems(source, empty));
    EXPECT_TRUE(IEnumerableExtension::ContainsAllItems(source, std::vector<int>{1, 3}));
    EXPECT_FALSE(IEnumerableExtension::ContainsAllItems(source, std::vector<int>{1, 4}));
    EXPECT_TRUE(IEnumerableExtension::ContainsAnyItems(std::vector<int>{5, 2}, std::vector<int>{9, 2}));
    EXPECT_TRUE(IEnumerableExtension::ContainsAllItems(empty, empty));
}

TEST(IEnumerableExtension, RandomElementOfOneIsThatElementAndTakesOneDraw)
{
    Engine::Random::Seed(3);
    const auto before = Engine::Random::DrawCount();
    EXPECT_EQ(IEnumerableExtension::GetRandomElement(std::vector<int>{7}), 7);
    EXPECT_EQ(Engine::Random::DrawCount(), before + 1);
}

TEST(IEnumerableExtension, RandomElementOfAnEmptySequenceLogsAndThrows)
{
    // The recorder must exist before the call, as the message is logged on the way to the
    // exception.
    EngineTest::LogRecorder logs;
    EXPECT_THROW(IEnumerableExtension::GetRandomElement(std::vector<int>{}), std::out_of_range);
    EXPECT_TRUE(logs.Contains("Couldn't get random element. Source IEnumerable is empty."));
}

TEST(IEnumerableExtension, ForEachWalksInOrder)
{
    std::vector<int> seen;
    IEnumerableExtension::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
}

namespace {
class RunParallelTest : public EngineTest::EngineTestBase
{
};
Engine::AsyncTask<> FailsLater()
{
    co_await Engine::NextFrame();
    throw std::runtime_error("late failure");
}
} // namespace

TEST_F(RunParallelTest, TheCallerContinuesAndAnErrorIsReportedAsUnhandled)
{
    Vantor::Core::Extensions::AsyncTaskExtension::RunParallel(FailsLater());
    // The coroutine is still suspended at NextFrame, so it has not thrown; the next frame resumes
    // it.
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
    Frames(1);
    EXPECT_TRUE(Logs.Contains("late failure"));
}

namespace ExtensionsTest {
enum class Scheme
{
    One,
    Two,
    Three,
    Four,
    Five
};
} // namespace ExtensionsTest
// The numbers must match the enumerators' implicit values, which count up from 0.
ENGINE_REGISTER_ENUM(ExtensionsTest::Scheme, {{"One", 0}, {"Two", 1}, {"Three", 2}, {"Four", 3}, {"Five", 4}})

TEST(EnumExtension, CountsNamesAndNeverReturnsTheExcludedValue)
{
    using ExtensionsTest::Scheme;
    using Vantor::Core::Extensions::EnumExtension;
    EXPECT_EQ(EnumExtension::EntriesCount<Scheme>(), 5);
    Engine::Random::Seed(11);
    std::map<Scheme, int> seen;
    for (int i = 0; i < 4000; ++i)
        ++seen[EnumExtension::RandomFromWithExclude(Scheme::Three)];
    EXPECT_EQ(seen.count(Scheme::Three), 0u);
    ASSERT_EQ(seen.size(), 4u);
    // Four values share 4000 draws, so 1000 each is expected. The standard deviation is about 27,
    // which makes 150 a wide margin.
    for (const auto& [value, count] : seen)
        EXPECT_NEAR(count, 1000, 150) << static_cast<int>(value);
}
