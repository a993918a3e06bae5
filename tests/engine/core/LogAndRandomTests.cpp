/*
 * Checks log text, the timing of console output, and the random source. Log entries are examined
 * in two ways: as records captured by the test base, and as bytes that reach stderr, which one
 * fixture redirects to a temporary file. Inside a frame, information lines are held until its end,
 * while a warning or an error pushes out the held lines and then itself. The logging switches and
 * the random seed are global, so tests set them explicitly and put the log switches back.
 */
#include "engine/core/Random.h"
#include "engine/reactive/Ticks.h"
#include "tests/support/EngineTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <unistd.h>

using namespace Engine;

TEST(Log, BoldMarkupBecomesTerminalBoldOrIsDropped)
{
    // The second argument chooses between dropping the tags and turning them into escape codes: 1
    // starts bold and 22 ends it.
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

    // The switch is global, so it is turned on again before the check; otherwise later tests would
    // log nothing.
    Log::SetEnabled(false);
    Log::Error("dropped");
    Log::SetEnabled(true);
    EXPECT_EQ(Logs.Entries.size(), 1u);
}

namespace {
/// The terminal's lines written to a file instead (stderr redirected while alive), colours removed.
class ConsoleTest : public EngineTest::EngineTestBase
{
protected:
    ConsoleTest()
    {
        // Flushes what is already buffered so that it goes to the real stderr, then keeps a
        // duplicate of that descriptor to restore later.
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(_file), STDERR_FILENO);
        Log::SetConsoleOutput(true);
    }
    ~ConsoleTest() override
    {
        // Console output stops before stderr is put back, and the file is closed last, when
        // nothing writes to it any more.
        Log::SetConsoleOutput(false);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        std::fclose(_file);
    }

    std::string Written() const
    {
        // The redirected stderr shares this file's offset. Seeking to the end gives the size and
        // leaves the offset where the next line belongs; pread then reads from 0 without moving
        // it.
        std::string text(static_cast<std::size_t>(::lseek(::fileno(_file), 0, SEEK_END)), '\0');
        const ssize_t read = ::pread(::fileno(_file), text.data(), text.size(), 0);
        text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return std::regex_replace(text, std::regex("\x1b\\[[0-9]*m"), "");
    }

private:
    std::FILE* _file = std::tmpfile();
    int _saved = -1;
};
} // namespace

TEST_F(ConsoleTest, AFramesInformationLinesReachTheTerminalTogetherAtItsEnd)
{
    Log::Info("before the frame");
    EXPECT_EQ(Written(), "before the frame\n") << "outside a frame a line is written at once";
    std::string duringFrame;
    const auto lines = Ticks::EveryFrame().Subscribe([&] {
        Log::Info("first");
        Log::Info("<b>second</b>");
        // Read while the frame is still running, to show that neither line has been written yet.
        duringFrame = Written();
    });
    Frames(1);
    EXPECT_EQ(duringFrame, "before the frame\n");
    EXPECT_EQ(Written(), "before the frame\nfirst\nsecond\n");
}

TEST_F(ConsoleTest, AWarningOrAnErrorInAFrameIsWrittenAtOnceAfterTheLinesHeldBeforeIt)
{
    const struct
    {
        LogLevel Level;
        const char* Line;
    } cases[] = {{LogLevel::Warning, "warning: now\n"}, {LogLevel::Error, "error: now\n"}};
    // Grows across both cases because the file is never emptied. After the first it is "held",
    // "warning: now", "after".
    std::string expected;
    for (const auto& c : cases)
    {
        std::string atOnce;
        auto lines = Ticks::EveryFrame().Subscribe([&] {
            Log::Info("held");
            Log::Write(c.Level, "now");
            atOnce = Written();
            Log::Info("after");
        });
        Frames(1);
        // Ends this case's subscription; otherwise its callback would run again in the next case's
        // frame.
        lines.Dispose();
        expected += std::string("held\n") + c.Line;
        EXPECT_EQ(atOnce, expected);
        expected += "after\n";
        EXPECT_EQ(Written(), expected);
    }
}

TEST(Console, LinesHeldWhenTheProcessExitsAreWritten)
{
    // Runs in a child process. std::exit does not destroy local objects, so the hold is never
    // released by its destructor and the line has to be written during exit.
    EXPECT_EXIT(
        {
            Log::SetConsoleOutput(true);
            const Log::ConsoleHold hold;
            Log::Info("held at exit");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "held at exit");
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
    // The integer upper bound is excluded: -3 to 4 yields the seven values -3 to 3. With 7000
    // draws, 800 per value leaves room for chance.
    for (int i = 0; i < 7000; ++i)
        ++seen[Random::Range(-3, 4)];
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.begin()->first, -3);
    EXPECT_EQ(seen.rbegin()->first, 3);
    for (const auto& [value, count] : seen)
        EXPECT_GT(count, 800) << value; // 1000 expected each

    // An empty range returns its bound.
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
    // Range(0, 1) can only give 0, yet it must still count as a draw, so the sequence position
    // does not depend on the bounds.
    const auto before = Random::DrawCount();
    (void)Random::Range(0, 1);
    EXPECT_EQ(Random::DrawCount(), before + 1);
}
