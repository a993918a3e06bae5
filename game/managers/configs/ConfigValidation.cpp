#include "game/managers/configs/ConfigValidation.h"

#include "game/managers/configs/DynamicDifficultyConfig.h"
#include "game/managers/configs/LevelsConfig.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Twirlo::Configs {
namespace {

constexpr int IntMax = std::numeric_limits<int>::max();

std::string Text(int i)
{
    return std::to_string(i);
}

std::string Text(float f)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return std::string(buffer, result.ptr);
}

template <class T>
std::string PairText(T x, T y)
{
    return "(" + Text(x) + ", " + Text(y) + ")";
}

/// A whole float as a JSON integer where it fits, so files read [1, 3] rather than [1.0, 3.0].
nlohmann::json WholeJson(float f)
{
    if (std::fabs(f) < 9.0e15f)
        return static_cast<std::int64_t>(f);
    return static_cast<double>(f);
}

void ClampInt(std::vector<ConfigChange>& changes, const char* field, int& value, int min, int max)
{
    const int clamped = std::clamp(value, min, max);
    if (clamped == value)
        return;
    changes.push_back({field, ConfigChange::Rule::Clamp, Text(value), Text(clamped), clamped});
    value = clamped;
}

} // namespace

std::string ConfigChange::Describe(bool done) const
{
    const char* verb = Kind == Rule::Clamp ? (done ? "clamped" : "clamp") : (done ? "truncated" : "truncate");
    return std::string(verb) + " " + From + " to " + To;
}

std::vector<ConfigChange> Validate(LevelsConfig& config)
{
    std::vector<ConfigChange> changes;
    const std::size_t count = config.Levels.size();
    const int last = count == 0 ? 0 : static_cast<int>(std::min<std::size_t>(count - 1, IntMax));
    const glm::ivec2 clamped(std::clamp(config.Interval.x, 0, last), std::clamp(config.Interval.y, 0, last));
    if (clamped != config.Interval)
    {
        changes.push_back({"Interval", ConfigChange::Rule::Clamp,
                           PairText(config.Interval.x, config.Interval.y), PairText(clamped.x, clamped.y),
                           nlohmann::json::array({clamped.x, clamped.y})});
        config.Interval = clamped;
    }
    return changes;
}

std::vector<ConfigChange> Validate(DynamicDifficultyConfig& config)
{
    std::vector<ConfigChange> changes;
    glm::vec2& range = config.MinMaxDifficulties;
    // Adding 0 turns a -0 from truncating (-0.5) into 0.
    const glm::vec2 whole(std::trunc(range.x) + 0.0f, std::trunc(range.y) + 0.0f);
    if (whole != range)
    {
        changes.push_back({"MinMaxDifficulties", ConfigChange::Rule::Truncate, PairText(range.x, range.y),
                           PairText(whole.x, whole.y),
                           nlohmann::json::array({WholeJson(whole.x), WholeJson(whole.y)})});
        range = whole;
    }
    ClampInt(changes, "MatchesCoundStartAfter", config.MatchesCoundStartAfter, 0, IntMax);
    ClampInt(changes, "WinsInARowToIncreaseDifficulty", config.WinsInARowToIncreaseDifficulty, 1, IntMax);
    ClampInt(changes, "LosesInARowToDecreaseDifficulty", config.LosesInARowToDecreaseDifficulty, 1, IntMax);
    return changes;
}

std::vector<ConfigChange> Validate(Engine::ConfigAsset& config)
{
    if (auto* levels = dynamic_cast<LevelsConfig*>(&config))
        return Validate(*levels);
    if (auto* difficulty = dynamic_cast<DynamicDifficultyConfig*>(&config))
        return Validate(*difficulty);
    return {};
}

} // namespace Twirlo::Configs
