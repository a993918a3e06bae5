// DifficultyChart: the difficulty and the par time of each level as one PNG chart.
//
// Bars show the difficulty (0 to 100, left axis), dots joined by a line the par time (seconds, right
// axis); each bar is labelled with its level's number below the axis. Drawn into an RGBA buffer with our own
// rasteriser, text with the installed font backend, written by the installed PNG writer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Twirlo::Levels {

struct ChartEntry
{
    std::string Label;     ///< under the bar: "7"
    double Difficulty = 0; ///< 0 to 100
    double ParTime = 0;    ///< seconds; 0 for a level not won
};

/// Writes the chart; throws std::runtime_error naming the file when it cannot.
void WriteDifficultyChart(const std::filesystem::path& file, const std::vector<ChartEntry>& entries);

} // namespace Twirlo::Levels
