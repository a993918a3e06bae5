// Fuzz target: the WAV format reader (engine/audio/WavFile.h). A bad file ends in AudioFileError.
#include "engine/audio/WavFile.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const Engine::WavFormat format = Engine::WavFile::ParseFormat(std::span(data, size), "fuzz.wav");
        if (format.Duration() < 0.0)
            __builtin_trap(); // a file cannot last less than nothing
    } catch (const Engine::AudioFileError&)
    {
        // refused with the problem named: the contract
    }
    return 0;
}
