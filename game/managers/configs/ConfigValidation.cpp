/*
 * Corrects config values in place and returns one ConfigChange per altered field, or an empty list
 * when nothing had to change. The overload for the base class finds the run-time type and hands
 * over to the matching rules. Number rules store the old and new value as text, while list rules
 * go through Edited, which folds several edits of one field into a single change. Each change also
 * carries the field's new JSON, built after the correction is known, so that it can be written
 * back as it stands.
 */
#include "game/managers/configs/ConfigValidation.h"

#include "engine/core/NumberText.h"
#include "game/managers/configs/ColorSchemesConfig.h"
#include "game/managers/configs/DynamicDifficultyConfig.h"
#include "game/managers/configs/LevelsConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
    return Engine::ShortestText(f);
}

template <class T>
std::string PairText(T x, T y)
{
    return "(" + Text(x) + ", " + Text(y) + ")";
}

/// A whole float as a JSON integer where it fits, so files read [1, 3] rather than [1.0, 3.0].
nlohmann::json WholeJson(float f)
{
    // Below this bound the cast fits into 64 bits and loses nothing, since the input is already
    // whole. Larger values, infinities and NaN fail the comparison and stay floating point.
    if (std::fabs(f) < 9.0e15f)
        return static_cast<std::int64_t>(f);
    return static_cast<double>(f);
}

// Leaves the list alone when the value is already in range. With min 1 and a value of 0 it records
// "0" to "1" and then stores 1. Needs min <= max, as std::clamp does.
void ClampInt(std::vector<ConfigChange>& changes, const char* field, int& value, int min, int max)
{
    const int clamped = std::clamp(value, min, max);
    if (clamped == value)
        return;
    // Recorded before the assignment below, because the old text is taken from value itself.
    changes.push_back({field, ConfigChange::Rule::Clamp, Text(value), Text(clamped), clamped});
    value = clamped;
}

/// A colour as data: "#RRGGBB" (or "#RRGGBBAA") when every channel is a whole number of 255ths, else the
/// four numbers.
nlohmann::json ColorJson(const glm::vec4& c)
{
    std::string hex = "#";
    bool exact = true;
    for (int i = 0; i < 4; ++i)
    {
        const float scaled = c[i] * 255.0f;
        const long byte = std::lround(scaled);
        // The tolerance absorbs float rounding: 0.2 * 255 is about 51 and becomes "33". By
        // contrast, 0.5 * 255 = 127.5 rounds to 128, misses by 0.5 and sends the whole colour to
        // the four-number form.
        exact = exact && byte >= 0 && byte <= 255 && std::fabs(scaled - static_cast<float>(byte)) < 1e-3f;
        // Red, green and blue are always written; alpha only when it is not 255, so an opaque
        // colour gets six digits.
        if (i < 3 || byte != 255)
        {
            char digits[3];
            // Two digits and the terminator fill the buffer exactly, so the clamp is needed to
            // hold a channel outside 0 to 255 to two digits. The text is then discarded, because
            // exact is already false.
            std::snprintf(digits, sizeof digits, "%02lX", std::clamp(byte, 0L, 255L));
            hex += digits;
        }
    }
    if (exact)
        return hex;
    return nlohmann::json::array({c.x, c.y, c.z, c.w});
}

nlohmann::json MaterialJson(const Engine::Material* material)
{
    // A missing material becomes JSON null, which keeps its place in the list.
    return material ? nlohmann::json{{"asset", material->AssetPath()}} : nlohmann::json();
}

nlohmann::json MaterialsJson(const std::vector<Engine::Material*>& materials)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Engine::Material* m : materials)
        list.push_back(MaterialJson(m));
    return list;
}

nlohmann::json SchemeColorsJson(const std::vector<MaterialColor>& colors)
{
    nlohmann::json list = nlohmann::json::array();
    for (const MaterialColor& c : colors)
        list.push_back({{"MaterialName", c.MaterialName},
                        {"TargetMaterial", MaterialJson(c.TargetMaterial)},
                        {"ShemeColor", ColorJson(c.ShemeColor.Value())}});
    return list;
}

std::string Counted(std::size_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The first edit of a field adds a change; later ones extend both texts after "; " and replace
// Value. Callers must therefore pass the list as it is after their edit, so that the last one
// leaves the final state.
void Edited(std::vector<ConfigChange>& changes, const char* field, const std::string& todo,
            const std::string& done, nlohmann::json value)
{
    for (ConfigChange& change : changes)
        if (change.Field == field)
        {
            change.From += "; " + todo;
            change.To += "; " + done;
            change.Value = std::move(value);
            return;
        }
    changes.push_back({field, ConfigChange::Rule::Edit, todo, done, std::move(value)});
}

} // namespace

std::string ConfigChange::Describe(bool done) const
{
    // Edit changes already hold complete phrases in both tenses, so one is returned unaltered
    // instead of being built from a verb and two values.
    if (Kind == Rule::Edit)
        return done ? To : From;
    const char* verb = Kind == Rule::Clamp ? (done ? "clamped" : "clamp") : (done ? "truncated" : "truncate");
    return std::string(verb) + " " + From + " to " + To;
}

std::vector<ConfigChange> Validate(LevelsConfig& config)
{
    std::vector<ConfigChange> changes;
    const std::size_t count = config.Levels.size();
    // The empty case is tested first because count - 1 would wrap around on an unsigned zero, and
    // the minimum is taken before the cast so that it cannot overflow int. With 3 levels last is
    // 2, and an Interval of (-1, 7) becomes (0, 2).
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
    // For example (1.7, 3) differs from (1, 3) and is recorded, while a range that is already
    // whole adds no change.
    if (whole != range)
    {
        changes.push_back({"MinMaxDifficulties", ConfigChange::Rule::Truncate, PairText(range.x, range.y),
                           PairText(whole.x, whole.y),
                           nlohmann::json::array({WholeJson(whole.x), WholeJson(whole.y)})});
        range = whole;
    }
    ClampInt(changes, "MatchesCoundStartAfter", config.MatchesCoundStartAfter, 0, IntMax);
    // The two streak lengths start at 1, unlike the match count above, which may be 0.
    ClampInt(changes, "WinsInARowToIncreaseDifficulty", config.WinsInARowToIncreaseDifficulty, 1, IntMax);
    ClampInt(changes, "LosesInARowToDecreaseDifficulty", config.LosesInARowToDecreaseDifficulty, 1, IntMax);
    return changes;
}

// Works in a fixed order: empty list entries go first, since the loop that adds colours
// dereferences each material; then missing colours are added, and unlisted and repeated ones
// removed. The last three steps all edit SchemeColors and so end up in one change.
std::vector<ConfigChange> Validate(ColorScheme& scheme)
{
    std::vector<ConfigChange> changes;
    std::vector<Engine::Material*>& materials = scheme.ColoredMaterialsList;
    if (const std::size_t empty = static_cast<std::size_t>(std::erase(materials, nullptr)))
        Edited(changes, "ColoredMaterialsList", "remove " + Counted(empty, "empty entry"),
               "removed " + Counted(empty, "empty entry"), MaterialsJson(materials));

    std::vector<MaterialColor>& colors = scheme.SchemeColors;
    const auto targets = [&colors](const Engine::Material* m) {
        return std::any_of(colors.begin(), colors.end(),
                           [m](const MaterialColor& c) { return c.TargetMaterial == m; });
    };
    std::size_t added = 0;
    for (Engine::Material* material : materials)
        if (!targets(material))
        {
            MaterialColor entry;
            entry.MaterialName = material->Name();
            entry.TargetMaterial = material;
            colors.push_back(entry);
            ++added;
        }
    if (added > 0)
        Edited(changes, "SchemeColors", "add " + Counted(added, "entry") + " for listed materials",
               "added " + Counted(added, "entry") + " for listed materials", SchemeColorsJson(colors));

    const auto listed = [&materials](const Engine::Material* m) {
        // A null target counts as unlisted, so colour entries without a material are removed too.
        return m && std::find(materials.begin(), materials.end(), m) != materials.end();
    };
    const std::size_t unlisted = static_cast<std::size_t>(
        std::erase_if(colors, [&listed](const MaterialColor& c) { return !listed(c.TargetMaterial); }));
    if (unlisted > 0)
        Edited(changes, "SchemeColors", "remove " + Counted(unlisted, "entry") + " for unlisted materials",
               "removed " + Counted(unlisted, "entry") + " for unlisted materials", SchemeColorsJson(colors));

    std::vector<const Engine::Material*> seen;
    // The predicate remembers targets through a reference, so copies made by the algorithm share
    // one memory. Targets A, B, A leave A, B, with the colour of the first A.
    const std::size_t repeated =
        static_cast<std::size_t>(std::erase_if(colors, [&seen](const MaterialColor& c) {
            if (std::find(seen.begin(), seen.end(), c.TargetMaterial) != seen.end())
                return true;
            seen.push_back(c.TargetMaterial);
            return false;
        }));
    if (repeated > 0)
        Edited(changes, "SchemeColors", "remove " + Counted(repeated, "repeated entry"),
               "removed " + Counted(repeated, "repeated entry"), SchemeColorsJson(colors));
    return changes;
}

std::vector<ConfigChange> Validate(Engine::ConfigAsset& config)
{
    // The cast also selects the overload: passing config itself would call this function again
    // without end.
    if (auto* scheme = dynamic_cast<ColorScheme*>(&config))
        return Validate(*scheme);
    if (auto* levels = dynamic_cast<LevelsConfig*>(&config))
        return Validate(*levels);
    if (auto* difficulty = dynamic_cast<DynamicDifficultyConfig*>(&config))
        return Validate(*difficulty);
    // A class without rules is left unmodified.
    return {};
}

} // namespace Twirlo::Configs
