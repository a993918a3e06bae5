// AppMetricaHelper: the game's analytics events, built with their exact names, parameter keys, value kinds
// and order (docs/analytics.md, "The events"), and sent through the application's analytics client.
//
// Every event is reported and then the client is asked to send its buffer at once. With
// MAnalytics::LogEnabled each event is echoed to the log: "[AppMetrica]: <name>", then one line per
// parameter in order, "\t <key> = <value>" (integers in decimal, booleans True or False, texts as they are).
//
// AppMetricaHelper itself is a scene behaviour without fields; the reporting lives in the static Track. The
// events of a round are built in lists and texts the application keeps (its engine context) and reuses, so
// reporting them allocates nothing once each has been reported.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/platform/AnalyticsClient.h"
#include "game/managers/RoundResults.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Twirlo::Analytics {

class AppMetricaHelper final : public Engine::Behaviour
{
public:
    /// The reporting operations; stateless.
    class Track
    {
    public:
        using Parameters = std::vector<Engine::AnalyticsParameter>;

        static void LevelStart(int levelNumber, const std::string& levelName, int gamesPlayedCount,
                               int difficulty, int levelLoop, bool wasRandom);
        static void LevelFinish(int levelNumber, const std::string& levelName, int gamesPlayedCount,
                                int difficulty, int levelLoop, bool wasRandom, RoundResults result, int time);
        static void LevelCompleted(int level);
        static void LevelFailed(int level);
        static void AdAvailable(const std::string& ad_type, const std::string& placement,
                                const std::string& result, int connection);
        static void AdStarted(const std::string& ad_type, const std::string& placement,
                              const std::string& result, int connection);
        static void AdWatch(const std::string& ad_type, const std::string& placement,
                            const std::string& result, int connection, int levelNumber,
                            const std::string& levelName, int gamesPlayedCount, int difficulty, int levelLoop,
                            bool wasRandom);

        /// "win", "lose" or "leaveToMenu"; any other value throws std::out_of_range naming "result".
        static std::string ParseResult(RoundResults result);
        /// Reports `paramsDict` under `eventName`, asks for it to be sent now, and echoes it if asked to.
        static void ReportEvent(std::string_view eventName,
                                std::span<const Engine::AnalyticsParameter> paramsDict);
        static void ReportEvent(std::string_view eventName, const Parameters& paramsDict)
        {
            ReportEvent(eventName, std::span<const Engine::AnalyticsParameter>(paramsDict));
        }
        /// MAnalytics::LogEnabled.
        static bool LogToConsole();
    };
};

} // namespace Twirlo::Analytics
