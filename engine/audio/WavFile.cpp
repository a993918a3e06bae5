/*
 * Parses the chunks of RIFF/WAVE bytes into a WavFormat and builds 16-bit mono files from float
 * samples. ReadFormat loads a whole file for ParseFormat, which walks the chunks and leaves the
 * fmt body to ReadFmt; WriteMono16 saves what EncodeMono16 returns. Numbers are read and written
 * low byte first by shifts, so the machine's own byte order does not matter. The reading helpers
 * do not check bounds: callers must check the size first.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace Engine {

namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Each byte is widened before its shift, because a plain byte becomes a signed int and 0x80 or
    // more shifted by 24 would not fit. The bytes 44 AC 00 00 give 0x0000AC44, which is 44100.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The tag array has five elements because a four-letter literal ends in a zero, which is not
// compared.
bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5])
{
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

/// Reads the "fmt " chunk body into `format`; throws for formats the reader does not take.
void ReadFmt(std::span<const std::uint8_t> body, const std::string& name, WavFormat& format)
{
    // The fields read below end with the bits per sample at offsets 14 and 15, so 16 bytes are the
    // least that will do.
    if (body.size() < 16)
        throw AudioFileError(name + ": the fmt chunk is too short");
    std::uint16_t tag = ReadU16(body, 0);
    const int channels = ReadU16(body, 2);
    const std::uint32_t rate = ReadU32(body, 4);
    const int blockAlign = ReadU16(body, 12);
    const int bits = ReadU16(body, 14);
    if (tag == FormatExtensible)
    {
        // The sub-format starts at offset 24, and its first two bytes are all that is read of it.
        if (body.size() < 26)
            throw AudioFileError(name + ": the extensible fmt chunk is too short");
        tag = ReadU16(body, 24); // the first two bytes of the sub-format GUID are the format tag
    }
    if (tag != FormatPcm && tag != FormatFloat)
        throw AudioFileError(name + ": format " + std::to_string(tag) +
                             " is not PCM or float; write the sound as a PCM WAV file");
    if (channels < 1 || channels > 8)
        throw AudioFileError(name + ": " + std::to_string(channels) + " channels (1 to 8 are readable)");
    if (rate < 1 || rate > 384000)
        throw AudioFileError(name + ": sample rate " + std::to_string(rate) + " is out of range");
    const bool bitsOk =
        tag == FormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk)
        throw AudioFileError(name + ": " + std::to_string(bits) + " bits per sample is not readable");
    // This ties the stored frame size to the one ParseFormat divides by: 2 channels of 16 bits
    // must say 4.
    if (blockAlign != channels * bits / 8)
        throw AudioFileError(name + ": block align " + std::to_string(blockAlign) + " does not match " +
                             std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
    format.SampleRate = static_cast<int>(rate);
    format.Channels = channels;
    format.BitsPerSample = bits;
    format.Float = tag == FormatFloat;
}

} // namespace

WavFormat WavFile::ParseFormat(std::span<const std::uint8_t> bytes, const std::string& name)
{
    if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE"))
        throw AudioFileError(name + ": not a RIFF/WAVE file");
    WavFormat format;
    bool haveFmt = false;
    std::optional<std::uint64_t> dataBytes;
    std::size_t at = 12;
    // A chunk opens with a four-byte tag and a four-byte size, so fewer than 8 bytes left end the
    // walk. So does the data chunk: whatever follows it is not looked at.
    while (at + 8 <= bytes.size() && !dataBytes)
    {
        // Held in 64 bits so that adding the pad byte to a size of 0xFFFFFFFF below cannot wrap to
        // 0.
        const std::uint64_t size = ReadU32(bytes, at + 4);
        const std::size_t body = at + 8;
        // The loop condition guarantees that body is at most bytes.size(), so this cannot wrap
        // below zero.
        const std::uint64_t available = bytes.size() - body;
        if (TagIs(bytes, at, "fmt "))
        {
            if (size > available)
                throw AudioFileError(name + ": the fmt chunk is cut short");
            ReadFmt(bytes.subspan(body, static_cast<std::size_t>(size)), name, format);
            haveFmt = true;
        }
        else if (TagIs(bytes, at, "data"))
        {
            if (!haveFmt)
                throw AudioFileError(name + ": the data chunk comes before the fmt chunk");
            dataBytes = std::min(size, available);
        }
        // An odd size is followed by a pad byte, so a chunk of 5 bytes moves on by 6. The cap at
        // the bytes available keeps the position inside the data when a chunk claims more than is
        // there.
        at = body +
             static_cast<std::size_t>(std::min(size + (size & 1), available)); // chunks are word-aligned
    }
    if (!haveFmt)
        throw AudioFileError(name + ": no fmt chunk");
    if (!dataBytes)
        throw AudioFileError(name + ": no data chunk");
    // ReadFmt has ensured at least one channel of 8 bits, so the divisor is never 0. For 16-bit
    // stereo, 1003 data bytes divided by 4 give 250 frames; the incomplete last one is dropped.
    format.Frames = *dataBytes / static_cast<std::uint64_t>(format.Channels * format.BitsPerSample / 8);
    return format;
}

WavFormat WavFile::ReadFormat(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw AudioFileError(file.string() + ": cannot open the sound file");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return ParseFormat(bytes, file.string());
}

std::vector<std::uint8_t> WavFile::EncodeMono16(int sampleRate, std::span<const float> samples)
{
    if (sampleRate < 1 || sampleRate > 384000)
        throw std::invalid_argument("WavFile::EncodeMono16: sample rate " + std::to_string(sampleRate) +
                                    " is out of range");
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8, plus the
    // samples.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, FormatPcm);
    PutU16(out, 1);
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, followed by bytes per frame and bits per sample. One channel of two bytes
    // makes 88200 for a rate of 44100.
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float s : samples)
    {
        const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767, -1 becomes -32767, and
        // 0.5 gives 16383.5, rounded to 16384. The cast to unsigned keeps the bit pattern of
        // negative values for PutU16.
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
    }
    return out;
}

void WavFile::WriteMono16(const std::filesystem::path& file, int sampleRate, std::span<const float> samples)
{
    const std::vector<std::uint8_t> bytes = EncodeMono16(sampleRate, samples);
    std::error_code ec;
    // The error code keeps this call from throwing a filesystem error. If the folder is still
    // missing, opening the file fails and the check at the end throws AudioFileError.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failure in that last write also shows in the stream
    // state tested next.
    out.close();
    if (!out)
        throw AudioFileError(file.string() + ": cannot write the sound file");
}

} // namespace Engine
