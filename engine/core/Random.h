// Random: the seedable uniform generator that everything that draws uses.
//
// The draws are defined by this code alone (no standard-library distributions), so the same seed gives the
// same sequence on every platform and build.
#pragma once

#include <cstdint>

namespace Engine {

class Random
{
public:
    static void Seed(std::uint64_t seed); ///< restart the sequence
    static std::uint64_t CurrentSeed();
    static std::uint64_t NextU64(); ///< 64 uniform bits
    static int Range(int minInclusive,
                     int maxExclusive); ///< uniform integer; returns min if the range is empty
    static float Range(float minInclusive, float maxInclusive); ///< uniform float in [min, max]
    static float Value();                                       ///< uniform float in [0, 1]
    static std::uint64_t DrawCount(); ///< draws taken since the last Seed (for tests)
};

} // namespace Engine
