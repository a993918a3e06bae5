// WavFile: reading the format of RIFF/WAVE sound files and writing 16-bit mono ones.
//
// The game's sounds are WAV files (apps/twirlo-sounds writes them). The null audio backend reads a file's
// format to know how long each sound lasts; the sound tool encodes what it synthesises. Readable: PCM with
// 8, 16, 24 or 32 bits per sample and 32-bit IEEE float, 1 to 8 channels, also in the extensible header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

/// A sound file that cannot be read: missing, truncated or in a format the reader does not take.
class AudioFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// What a WAV file holds.
struct WavFormat
{
    int SampleRate = 0;    ///< frames per second
    int Channels = 0;      ///< samples per frame
    int BitsPerSample = 0; ///< 8, 16, 24 or 32
    bool Float = false;    ///< IEEE float samples (32 bits) instead of integers
    std::uint64_t Frames = 0;

    /// Seconds the sound lasts.
    double Duration() const noexcept
    {
        return SampleRate > 0 ? static_cast<double>(Frames) / SampleRate : 0.0;
    }
};

class WavFile
{
public:
    /// The format of `file`; throws AudioFileError naming the file and the problem. A data chunk that is
    /// cut short counts the frames that are there.
    static WavFormat ReadFormat(const std::filesystem::path& file);
    /// The format of WAV `bytes`; `name` names them in errors.
    static WavFormat ParseFormat(std::span<const std::uint8_t> bytes, const std::string& name);

    /// A 16-bit PCM mono file of `samples` (-1..1, clamped; NaN is silence) at `sampleRate`.
    static std::vector<std::uint8_t> EncodeMono16(int sampleRate, std::span<const float> samples);
    /// EncodeMono16 written to `file` (its folder is created); throws AudioFileError when writing fails.
    static void WriteMono16(const std::filesystem::path& file, int sampleRate,
                            std::span<const float> samples);
};

} // namespace Engine
