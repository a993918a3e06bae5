/*
 * Condenses stored events into one row per level and prints the rows as a table. BuildLevelReport
 * picks the start and finish events, counts them in maps keyed by level name, and adds the median
 * time at the end; FormatLevelReport only lays out the finished rows.
 */
#include "apps/twirlo-collector/LevelReport.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Twirlo::Collector {
namespace {

/// The value of parameter `key`, or null.
nlohmann::json Parameter(const StoredEvent& event, const char* key)
{
    // The first pair with the key wins; entries of another shape are passed over.
    if (event.Params.is_array())
        for (const auto& p : event.Params)
            if (p.is_array() && p.size() == 2 && p[0] == key)
                return p[1];
    return nullptr;
}

// Takes a copy, so sorting leaves the caller's list alone. For 40, 60, 45, 50 the middle pair is
// 45 and 50, which gives 47.5; an empty list gives -1.
double Median(std::vector<int> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace

std::vector<LevelRow> BuildLevelReport(const std::vector<StoredEvent>& events)
{
    // A std::map walks its keys in order, which supplies the by-name order that the sort below
    // relies on.
    std::map<std::string, LevelRow> rows;
    std::map<std::string, std::vector<int>> times;
    for (const StoredEvent& event : events)
    {
        if (event.Name != "level_start" && event.Name != "level_finish")
            continue;
        const auto name = Parameter(event, "level_name");
        if (!name.is_string())
            continue;
        // Creates the row at the first event of a level, so one that was only left for the menu
        // still appears, with zero counts.
        LevelRow& row = rows[name.get<std::string>()];
        row.Level = name.get<std::string>();
        if (const auto number = Parameter(event, "level_number"); number.is_number_integer())
            row.Number = number.get<int>();
        if (event.Name == "level_start")
        {
            ++row.Starts;
            continue;
        }
        const auto result = Parameter(event, "result");
        // A missing result is null, which equals neither string.
        const bool won = result == "win";
        if (!won && result != "lose")
            continue; // left for the menu: neither completed nor failed
        ++(won ? row.Completions : row.Failures);
        // A round without an integer time still counts as won or lost, but stays out of the
        // median.
        if (const auto time = Parameter(event, "time"); time.is_number_integer())
            times[row.Level].push_back(time.get<int>());
    }
    std::vector<LevelRow> ordered;
    for (auto& [name, row] : rows)
    {
        // For a level without times, the lookup makes an empty list and the median is -1.
        row.MedianSeconds = Median(times[name]);
        ordered.push_back(row);
    }
    // Must be stable: levels with equal numbers keep their name order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LevelRow& a, const LevelRow& b) { return a.Number < b.Number; });
    return ordered;
}

std::string FormatLevelReport(const std::vector<LevelRow>& rows)
{
    // The name column is at least as wide as its heading and grows to the longest name, counted in
    // bytes.
    std::size_t width = 5; // "level"
    for (const LevelRow& row : rows)
        width = std::max(width, row.Level.size());
    std::string out;
    char line[512];
    // The star takes the column width from the argument list; the other widths equal the lengths
    // of their headings, and the row format below has to use the same ones.
    std::snprintf(line, sizeof line, "%-*s  %6s  %11s  %8s  %15s\n", static_cast<int>(width), "level",
                  "starts", "completions", "failures", "median time (s)");
    out += line;
    for (const LevelRow& row : rows)
    {
        // The dash stays when no round had a time.
        char median[32] = "-";
        if (row.MedianSeconds >= 0)
            std::snprintf(median, sizeof median, "%.1f", row.MedianSeconds);
        std::snprintf(line, sizeof line, "%-*s  %6d  %11d  %8d  %15s\n", static_cast<int>(width),
                      row.Level.c_str(), row.Starts, row.Completions, row.Failures, median);
        out += line;
    }
    return out;
}

} // namespace Twirlo::Collector
