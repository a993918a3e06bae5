// AnalyticsSettings: where and how the analytics client uploads (engine/platform/AnalyticsClient.h).
//
// The endpoint and the application key are configuration of a build or a machine, never code: the game
// reads them from its environment (TWIRLO_ANALYTICS_ENDPOINT, TWIRLO_ANALYTICS_KEY, and
// TWIRLO_ANALYTICS_CA_FILE for a collector with a private certificate; docs/analytics.md).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Engine {

struct AnalyticsSettings
{
    std::string Endpoint;           ///< the collector's batch address (http or https); empty: nothing is sent
    std::string Key;                ///< the application key, sent in a header; never logged
    std::filesystem::path CAFile;   ///< extra trust anchors for the collector's certificate
    std::size_t QueueBound = 10000; ///< events kept at most; the oldest go first
    std::size_t BatchSize = 100;    ///< events per upload
    double BatchIntervalSeconds = 30; ///< uploads without SendBufferedEvents happen this often
    double RequestTimeoutSeconds = 10;
    double BackoffBaseSeconds = 1;  ///< the first retry's delay (before jitter)
    double BackoffMaxSeconds = 300; ///< the longest delay between retries

    /// The settings from the environment variables named above, over `defaults`.
    static AnalyticsSettings FromEnvironment(AnalyticsSettings defaults);
    static AnalyticsSettings FromEnvironment() { return FromEnvironment(AnalyticsSettings()); }
};

} // namespace Engine
