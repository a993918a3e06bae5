#include "apps/twirlo-sounds/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Twirlo::Sounds {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

/// A small xorshift generator: the same noise on every run.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : _state(seed) {}
    /// The next value, -1..1.
    double Next()
    {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<double>(_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t _state;
};

std::size_t Frames(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * SampleRate));
}

/// A linear rise over `attack` seconds, then an exponential fall with time constant `decay`.
double AttackDecay(double t, double attack, double decay)
{
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

/// A short linear fade over the last `fade` seconds of `length`, so no sound ends on a step.
double FadeOut(double t, double length, double fade)
{
    return std::clamp((length - t) / fade, 0.0, 1.0);
}

/// Scales `samples` so that the loudest one reaches `peak`.
std::vector<float> Normalised(std::vector<double> samples, double peak)
{
    double loudest = 0.0;
    for (double s : samples)
        loudest = std::max(loudest, std::abs(s));
    const double gain = loudest > 0.0 ? peak / loudest : 0.0;
    std::vector<float> out(samples.size());
    std::ranges::transform(samples, out.begin(), [gain](double s) { return static_cast<float>(s * gain); });
    return out;
}

/// A UI button press: a bright, very short tick.
std::vector<float> Click()
{
    const double length = 0.045;
    Noise noise(0xC11C);
    std::vector<double> s(Frames(length));
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        const double tone = 0.7 * std::sin(TwoPi * 2200.0 * t) + 0.3 * std::sin(TwoPi * 3400.0 * t);
        const double snap = noise.Next() * AttackDecay(t, 0.0004, 0.0012);
        s[i] = (tone * AttackDecay(t, 0.0008, 0.007) + 0.35 * snap) * FadeOut(t, length, 0.005);
    }
    return Normalised(std::move(s), 0.8);
}

/// A coin or link picked up: two rising notes with a hollow, slightly square timbre.
std::vector<float> Pickup()
{
    const double length = 0.2;
    const double second = 0.075;
    std::vector<double> s(Frames(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        const double frequency = t < second ? 987.77 : 1318.51; // B5, then E6
        phase += TwoPi * frequency / SampleRate;
        const double tone = std::sin(phase) + std::sin(3.0 * phase) / 4.0 + std::sin(5.0 * phase) / 10.0;
        const double envelope =
            t < second ? AttackDecay(t, 0.002, 0.05) : AttackDecay(t - second, 0.002, 0.06);
        s[i] = tone * envelope * FadeOut(t, length, 0.01);
    }
    return Normalised(std::move(s), 0.7);
}

/// The burst: a breath of noise whose brightness sweeps up and down.
std::vector<float> Burst()
{
    const double length = 0.5;
    Noise noise(0xB0257);
    std::vector<double> s(Frames(length));
    // Two state-variable filters in a row: their band-pass is narrow enough to sound like moving air.
    double low[2] = {0.0, 0.0};
    double band[2] = {0.0, 0.0};
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        const double sweep = std::sin(std::numbers::pi * t / length); // 0 → 1 → 0
        const double cutoff = 300.0 + 2600.0 * sweep;
        const double f = 2.0 * std::sin(std::numbers::pi * cutoff / SampleRate);
        double x = noise.Next();
        for (int stage = 0; stage < 2; ++stage)
        {
            const double high = x - low[stage] - 0.7 * band[stage];
            band[stage] += f * high;
            low[stage] += f * band[stage];
            x = band[stage];
        }
        s[i] = x * sweep * sweep;
    }
    return Normalised(std::move(s), 0.75);
}

/// A round won: a rising major arpeggio that rings out on its last note.
std::vector<float> Win()
{
    const double notes[] = {523.25, 659.25, 783.99, 1046.50}; // C5 E5 G5 C6
    const double step = 0.11;
    const double length = step * 3 + 0.6;
    std::vector<double> s(Frames(length));
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        double sum = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            const double start = step * n;
            if (t < start)
                break;
            const double local = t - start;
            const double ring = n == 3 ? 0.25 : 0.12;
            const double w = TwoPi * notes[n] * local;
            sum += (std::sin(w) + 0.3 * std::sin(2.0 * w) + 0.1 * std::sin(3.0 * w)) *
                   AttackDecay(local, 0.004, ring);
        }
        s[i] = sum * FadeOut(t, length, 0.05);
    }
    return Normalised(std::move(s), 0.7);
}

/// A round lost: a low, dull thud that sinks in pitch.
std::vector<float> Lose()
{
    const double length = 0.4;
    Noise noise(0x7D0D);
    std::vector<double> s(Frames(length));
    double phase = 0.0;
    double thump = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / SampleRate;
        const double frequency = 45.0 + 75.0 * std::exp(-t / 0.08); // 120 Hz sinking to 45 Hz
        phase += TwoPi * frequency / SampleRate;
        thump += 0.05 * (noise.Next() - thump); // low-passed noise for the impact
        const double body = std::sin(phase) * AttackDecay(t, 0.003, 0.12);
        const double impact = 3.0 * thump * AttackDecay(t, 0.002, 0.02);
        s[i] = (body + impact) * FadeOut(t, length, 0.03);
    }
    return Normalised(std::move(s), 0.85);
}

} // namespace

const std::vector<Recipe>& AllRecipes()
{
    static const std::vector<Recipe> recipes = {
        {"click", "UI button press: a bright, very short tick", &Click},
        {"pickup", "coin or link picked up: two rising notes", &Pickup},
        {"burst", "the coil bursts forward: a sweeping breath of noise", &Burst},
        {"win", "round won: a rising major arpeggio", &Win},
        {"lose", "round lost: a low thud sinking in pitch", &Lose},
    };
    return recipes;
}

const Recipe* FindRecipe(const std::string& name)
{
    for (const Recipe& r : AllRecipes())
        if (r.Name == name)
            return &r;
    return nullptr;
}

} // namespace Twirlo::Sounds
