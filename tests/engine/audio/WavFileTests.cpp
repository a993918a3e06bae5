// WavFile: what the encoder writes reads back, and malformed files are refused with the reason.
#include "engine/audio/WavFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace Engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the value low byte first, as RIFF wants: 48000 (0xBB80) becomes 80 BB 00 00. The four
// bytes must already exist, since nothing here grows the vector.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A valid mono 16-bit file to patch or cut: a 44-byte header, then 2 bytes per frame. With 0
// frames only the header is left.
Bytes Encoded(std::size_t frames)
{
    const std::vector<float> samples(frames, 0.25f);
    return WavFile::EncodeMono16(22050, samples);
}

TEST(WavFile, EncodedSoundsReadBackWithTheirFormatAndSamples)
{
    const std::vector<float> samples = {0.0f,  0.5f, -0.5f, 1.0f,
                                        -1.0f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    const Bytes bytes = WavFile::EncodeMono16(44100, samples);
    ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
    const WavFormat f = WavFile::ParseFormat(bytes, "test");
    EXPECT_EQ(f.SampleRate, 44100);
    EXPECT_EQ(f.Channels, 1);
    EXPECT_EQ(f.BitsPerSample, 16);
    EXPECT_FALSE(f.Float);
    EXPECT_EQ(f.Frames, samples.size());

    // Full scale is 32767, so 0.5 gives 16383.5 and the comparison allows 1 either way. Values
    // beyond 1 in size are clamped, and NaN becomes silence.
    const std::int16_t expected[] = {0, 16384, -16384, 32767, -32767, 32767, -32767, 0};
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::int16_t s = 0;
        std::memcpy(&s, bytes.data() + 44 + 2 * i, 2);
        EXPECT_NEAR(s, expected[i], 1) << "sample " << i;
    }
    EXPECT_DOUBLE_EQ(WavFile::ParseFormat(Encoded(22050), "test").Duration(), 1.0);
}

TEST(WavFile, OtherLayoutsTheReaderTakes)
{
    // Float samples in the extensible header, stereo, after an unknown chunk of odd size (padded).
    Bytes b = Encoded(0);
    Bytes extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    b.insert(b.begin() + 12, extra.begin(), extra.end());
    const std::size_t fmt = 12 + extra.size();
    // The odd chunk takes 8 + 3 bytes and one of padding, so fmt is 12 + 12 = 24. After it come 8
    // + 40 bytes of format chunk and 8 + 80 of data.
    Bytes ext(fmt + 8 + 40 + 8 + 80, 0);
    std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(fmt), ext.begin());
    std::memcpy(ext.data() + fmt, "fmt ", 4);
    Put32(ext, fmt + 4, 40);
    Put16(ext, fmt + 8, 0xFFFE);
    Put16(ext, fmt + 10, 2);
    Put32(ext, fmt + 12, 48000);
    // Two channels of 4-byte floats make an 8-byte frame. That gives the byte rate here, the block
    // align below, and 80 / 8 = 10 frames at the end.
    Put32(ext, fmt + 16, 48000 * 8);
    Put16(ext, fmt + 20, 8);
    Put16(ext, fmt + 22, 32);
    Put16(ext, fmt + 32, 3); // the sub-format: IEEE float
    std::memcpy(ext.data() + fmt + 48, "data", 4);
    Put32(ext, fmt + 52, 80);
    const WavFormat f = WavFile::ParseFormat(ext, "ext");
    EXPECT_EQ(f.SampleRate, 48000);
    EXPECT_EQ(f.Channels, 2);
    EXPECT_TRUE(f.Float);
    EXPECT_EQ(f.Frames, 10u);
}

TEST(WavFile, MalformedFilesAreRefusedWithTheReason)
{
    struct Case
    {
        const char* Name;
        void (*Break)(Bytes&);
        const char* Message;
    };
    // The offsets count from the file start of the plain header: chunk id at 12, format at 20,
    // channels at 22, block align at 32, bits at 34, data id at 36. Spoiling an id turns that
    // chunk into an unknown one, which the reader skips.
    const Case cases[] = {
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }, "not a RIFF/WAVE file"},
        {"too short", [](Bytes& b) { b.resize(10); }, "not a RIFF/WAVE file"},
        {"compressed", [](Bytes& b) { Put16(b, 20, 2); }, "format 2 is not PCM or float"},
        {"no channels", [](Bytes& b) { Put16(b, 22, 0); }, "0 channels"},
        {"12 bits", [](Bytes& b) { Put16(b, 34, 12); }, "12 bits per sample"},
        {"block align", [](Bytes& b) { Put16(b, 32, 3); }, "block align 3 does not match"},
        {"no data", [](Bytes& b) { b[36] = 'x'; }, "no data chunk"},
        {"no fmt", [](Bytes& b) { b[12] = 'x'; }, "data chunk comes before the fmt chunk"},
        {"fmt cut", [](Bytes& b) { b.resize(30); }, "the fmt chunk is cut short"},
    };
    for (const Case& c : cases)
    {
        Bytes b = Encoded(100);
        c.Break(b);
        try
        {
            WavFile::ParseFormat(b, "sounds/x.wav");
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const AudioFileError& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
            // Searching backwards from position 0 can only match at the start, so this checks that
            // the message begins with the file's name.
            EXPECT_EQ(std::string(e.what()).rfind("sounds/x.wav: ", 0), 0u) << c.Name;
        }
    }
    // A data chunk cut short counts the frames that are there.
    Bytes cut = Encoded(100);
    // Leaves 60 whole frames and one stray byte. The half frame must not be counted.
    cut.resize(44 + 2 * 60 + 1);
    EXPECT_EQ(WavFile::ParseFormat(cut, "cut").Frames, 60u);
}

} // namespace
