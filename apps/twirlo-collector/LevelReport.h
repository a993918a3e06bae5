// LevelReport: how each level plays, from a collector's events: rounds started, completed and failed,
// and the median round time (docs/analytics.md, "twirlo-collector").
#pragma once

#include "apps/twirlo-collector/CollectorStore.h"

#include <string>
#include <vector>

namespace Twirlo::Collector {

struct LevelRow
{
    std::string Level; ///< the level's name
    int Number = 0;    ///< its level number, for ordering
    int Starts = 0;
    int Completions = 0;
    int Failures = 0;
    double MedianSeconds = -1; ///< of won and lost rounds; -1 when none finished
};

/// One row per level name, ordered by level number, then name.
std::vector<LevelRow> BuildLevelReport(const std::vector<StoredEvent>& events);
/// The rows as an aligned text table with a header line.
std::string FormatLevelReport(const std::vector<LevelRow>& rows);

} // namespace Twirlo::Collector
