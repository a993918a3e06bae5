/*
 * Draws random numbers from one Generator held as context state and reached through Gen(). Integer
 * and float draws alike end in Generator::Next(), which steps the four state words and the draw
 * count together. Reseeding restarts both, so a seed and a draw count together fix a point in the
 * sequence.
 */
#include "engine/core/Random.h"

#include "engine/core/EngineContext.h"

#include <cstdint>

namespace Engine {
namespace {

// xoshiro256** seeded through splitmix64.
struct Generator
{
    // Starts from a fixed seed, so a run that does not call Random::Seed still repeats its
    // sequence.
    Generator() { Reseed(0x7157A1B0ull); }

    std::uint64_t S[4]{};
    std::uint64_t Seed = 0;
    std::uint64_t Draws = 0;

    static std::uint64_t SplitMix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    void Reseed(std::uint64_t seed)
    {
        Seed = seed;
        Draws = 0;
        std::uint64_t x = seed;
        // The state must not be all zero, or xoshiro would return zeros for ever; SplitMix gives
        // four mixed words even for seed 0.
        for (auto& s : S)
            s = SplitMix(x);
    }
    std::uint64_t Next()
    {
        ++Draws;
        const std::uint64_t result = Rotl(S[1] * 5, 7) * 9;
        const std::uint64_t t = S[1] << 17;
        S[2] ^= S[0];
        S[3] ^= S[1];
        S[1] ^= S[2];
        S[0] ^= S[3];
        S[2] ^= t;
        S[3] = Rotl(S[3], 45);
        return result;
    }
};

Generator& Gen()
{
    return ContextState<Generator>();
}

} // namespace

void Random::Seed(std::uint64_t seed)
{
    Gen().Reseed(seed);
}
std::uint64_t Random::CurrentSeed()
{
    return Gen().Seed;
}
std::uint64_t Random::NextU64()
{
    return Gen().Next();
}
std::uint64_t Random::DrawCount()
{
    return Gen().Draws;
}

int Random::Range(int minInclusive, int maxExclusive)
{
    // Returns without drawing, so an empty range leaves the sequence where it was.
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened before subtracting, as the span from INT_MIN to INT_MAX overflows an int.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps the draw exactly uniform: values past the last whole multiple of span are redrawn.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x = Gen().Next();
    // With span 6 the limit is UINT64_MAX - 3, so the top four values are redrawn. Each redraw
    // adds to DrawCount().
    while (x >= limit)
        x = Gen().Next();
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(x % span));
}

float Random::Value()
{
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come up.
    return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive)
{
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

} // namespace Engine
