// The command runner of the executable tests: output and exit status, and the time-out that keeps a hung
// program from stalling the suite.
#include "tests/support/CommandRunner.h"

#include <gtest/gtest-spi.h>

using EngineTest::RunCommand;
using EngineTest::RunResult;

TEST(CommandRunner, CollectsBothStreamsAndTheExitStatus)
{
    // Both streams share one pipe, so the text arrives in the order written: "out" and then "err".
    const RunResult r = RunCommand("sh", "-c 'echo out; echo err >&2; exit 3'");
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(r.Output, "out\nerr\n");
    EXPECT_FALSE(r.TimedOut);
}

struct HangCase
{
    const char* Name;
    const char* Arguments;
    const char* PrintedFirst;
};

class HungCommand : public ::testing::TestWithParam<HangCase>
{
};

// Each case hangs differently. The first holds the pipe open until the deadline; the second lets
// go of it, so reading may end early and the wait for exit must keep the same deadline; the third
// has a background child that only a kill of the whole process group reaches.
const HangCase HangCases[] = {
    {"KeepsItsOutputOpen", "-c 'echo started; exec sleep 60'", "started\n"},
    {"ClosesItsOutputAndWaits", "-c 'echo started; exec >/dev/null 2>&1; sleep 60'", "started\n"},
    {"WaitsForAChildOfItsOwn", "-c 'echo started; sleep 60 & wait'", "started\n"},
};

TEST_P(HungCommand, IsKilledAtItsTimeOutAndFailsTheTestNamingTheCommand)
{
    const HangCase& c = GetParam();
    RunResult r;
    // The macro absorbs the one failure RunCommand reports, which must contain this text; r is
    // declared outside so the checks below can read it.
    EXPECT_NONFATAL_FAILURE(r = RunCommand("sh", c.Arguments, std::chrono::seconds(1)),
                            "timed out after 1 s and was killed: 'sh' -c");
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, -1);
    // A match at position 0 means the output starts with this text, as the kill notice is appended
    // after it.
    EXPECT_EQ(r.Output.rfind(c.PrintedFirst, 0), 0u) << "what it printed before is kept: " << r.Output;
    EXPECT_NE(r.Output.find("[killed after 1 s]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, HungCommand, ::testing::ValuesIn(HangCases),
                         [](const auto& c) { return std::string(c.param.Name); });
