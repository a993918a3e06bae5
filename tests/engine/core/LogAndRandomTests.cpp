#include "engine/core/Random.h"
#include "tests/support/EngineTestSupport.h"

#include <map>

using namespace Engine;

TEST(Log, BoldMarkupBecomesTerminalBoldOrIsDropped)
{
    EXPECT_EQ(Log::FormatForTerminal("<b>[MGame]:</b> hi", false), "[MGame]: hi");
    EXPECT_EQ(Log::FormatForTerminal("<b>[MGame]:</b> hi", true), "\x1b[1m[MGame]:\x1b[22m hi");
}

namespace {
class LogTest : public EngineTest::EngineTestBase
{
};
} // namespace

TEST_F(LogTest, CarriesContextAndTheSwitchSilencesEverything)
{
    auto& o = World().CreateObject("ctx");
    Log::Warning("careful", &o);
    ASSERT_EQ(Logs.Entries.size(), 1u);
    EXPECT_EQ(Logs.Entries[0].Level, LogLevel::Warning);
    EXPECT_EQ(Logs.Entries[0].Context.Get(), &o);

    Log::SetEnabled(false);
    Log::Error("dropped");
    Log::SetEnabled(true);
    EXPECT_EQ(Logs.Entries.size(), 1u);
}

TEST(Random, SameSeedGivesTheSameSequenceAndRangesHoldTheirBounds)
{
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(Random::Range(0, 7));
    Random::Seed(42);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Random::Range(0, 7), first[static_cast<std::size_t>(i)]);

    std::map<int, int> seen;
    for (int i = 0; i < 7000; ++i)
        ++seen[Random::Range(-3, 4)];
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.begin()->first, -3);
    EXPECT_EQ(seen.rbegin()->first, 3);
    for (const auto& [value, count] : seen)
        EXPECT_GT(count, 800) << value; // 1000 expected each

    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
}

TEST(Random, OneDrawPerRangeCall)
{
    Random::Seed(1);
    const auto before = Random::DrawCount();
    (void)Random::Range(0, 1);
    EXPECT_EQ(Random::DrawCount(), before + 1);
}
