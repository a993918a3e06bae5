// twirlo-sounds as a developer runs it: the shipped sounds are exactly what it writes, each is a short,
// audible sound that starts and ends quietly, and bad names are refused.
#include "engine/audio/WavFile.h"
#include "tests/support/CommandRunner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Runs the sound tool as a child process and inspects the WAV files it writes. The fixture gives
// each test its own output path; ReadBytes loads a file from it and Samples turns the data into
// numbers. The tests compare fresh output with the shipped files, measure length, loudness and
// edges, and try names on the command line. The loops go through the names below, so a new sound
// is covered only once it is listed here.
const char* const SoundNames[] = {"click", "pickup", "burst", "win", "lose"};

EngineTest::RunResult RunTool(const std::string& arguments)
{
    return EngineTest::RunCommand(TWIRLO_SOUNDS_EXECUTABLE, arguments);
}

Bytes ReadBytes(const fs::path& file)
{
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(file, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The 16-bit samples after the 44-byte header the tool writes.
std::vector<int> Samples(const Bytes& wav)
{
    std::vector<int> out;
    // Testing i + 1 keeps both bytes of a sample inside the file: with 47 bytes only 44 and 45 are
    // read. A file with no data after the header gives no samples.
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    {
        std::int16_t s = 0;
        // Copying avoids a misaligned read. The bytes are taken in the machine's own order, which
        // matches WAV data on little-endian hosts.
        std::memcpy(&s, wav.data() + i, 2);
        out.push_back(s);
    }
    return out;
}

class SoundsToolTest : public ::testing::Test
{
protected:
    SoundsToolTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Out = fs::temp_directory_path() /
              ("twirlo-sounds-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // The folder is removed but not made again, so the tool has to create it.
        fs::remove_all(Out);
    }
    ~SoundsToolTest() override { fs::remove_all(Out); }

    fs::path Out;
};

TEST_F(SoundsToolTest, TheShippedSoundsAreWhatTheToolWrites)
{
    const EngineTest::RunResult run = RunTool("--out '" + Out.string() + "'");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    for (const char* name : SoundNames)
    {
        const std::string file = std::string(name) + ".wav";
        EXPECT_NE(run.Output.find(file), std::string::npos) << run.Output;
        const Bytes made = ReadBytes(Out / file);
        const Bytes shipped = ReadBytes(fs::path(TWIRLO_SOURCE_ASSETS_DIR) / "sounds" / file);
        // Equal sizes must be settled first, because the header check and the sample loop walk
        // both files by one index.
        ASSERT_EQ(made.size(), shipped.size()) << file << ": regenerate with twirlo-sounds (docs/sounds.md)";
        ASSERT_TRUE(std::equal(made.begin(), made.begin() + 44, shipped.begin())) << file << ": header";
        // The same recipe on another maths library may round a sample differently, never by more.
        const std::vector<int> a = Samples(made);
        const std::vector<int> b = Samples(shipped);
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(a[i] - b[i]));
        // The limit is in sample steps: 1000 against 1002 passes, 1000 against 1003 fails.
        EXPECT_LE(worst, 2) << file;
    }
}

TEST_F(SoundsToolTest, EverySoundIsShortAudibleAndStartsAndEndsQuietly)
{
    ASSERT_EQ(RunTool("--out '" + Out.string() + "'").ExitCode, 0);
    for (const char* name : SoundNames)
    {
        const fs::path file = Out / (std::string(name) + ".wav");
        const Engine::WavFormat format = Engine::WavFile::ReadFormat(file);
        EXPECT_EQ(format.SampleRate, 44100) << name;
        EXPECT_EQ(format.Channels, 1) << name;
        EXPECT_EQ(format.BitsPerSample, 16) << name;
        EXPECT_GT(format.Duration(), 0.02) << name;
        EXPECT_LT(format.Duration(), 1.5) << name;
        const std::vector<int> s = Samples(ReadBytes(file));
        // front() and back() below are undefined on an empty vector, so the test stops here.
        ASSERT_FALSE(s.empty()) << name;
        int peak = 0;
        for (int v : s)
            peak = std::max(peak, std::abs(v));
        // Integer division gives 16383, so the loudest sample must reach at least 16384 in either
        // direction.
        EXPECT_GT(peak, 32767 / 2) << name << ": too quiet";
        // The limits work out at 655 for the first sample and 327 for the last, so the end is held
        // to about half the level of the start.
        EXPECT_LT(std::abs(s.front()), 32767 / 50) << name << ": starts with a jump";
        EXPECT_LT(std::abs(s.back()), 32767 / 100) << name << ": ends with a jump";
    }
}

TEST_F(SoundsToolTest, NamesChooseSoundsListShowsThemAndUnknownNamesAreRefused)
{
    const EngineTest::RunResult one = RunTool("--out '" + Out.string() + "' click win");
    ASSERT_EQ(one.ExitCode, 0) << one.Output;
    EXPECT_TRUE(fs::exists(Out / "click.wav"));
    EXPECT_TRUE(fs::exists(Out / "win.wav"));
    // A sound not named must be absent, which shows that the names narrow the default of writing
    // all of them.
    EXPECT_FALSE(fs::exists(Out / "pickup.wav"));

    const EngineTest::RunResult list = RunTool("--list");
    EXPECT_EQ(list.ExitCode, 0);
    for (const char* name : SoundNames)
        EXPECT_NE(list.Output.find(name), std::string::npos) << list.Output;

    // One good name doesn't rescue the run: "click" is known, yet the unknown name beside it still
    // gives exit code 2.
    const EngineTest::RunResult bad = RunTool("--out '" + Out.string() + "' click thunder");
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Output.find("no sound called 'thunder'"), std::string::npos) << bad.Output;
}

} // namespace
