#include "game/managers/AppMetricaHelper.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "game/managers/MAnalytics.h"

#include <stdexcept>

namespace Twirlo::Analytics {
namespace {

std::string Echo(const Engine::AnalyticsValue& value)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else
                return std::to_string(v);
        },
        value.Get());
}

} // namespace

using Track = AppMetricaHelper::Track;

Track::Parameters Track::LevelParameters(int levelNumber, const std::string& levelName, int gamesPlayedCount,
                                         int difficulty, int levelLoop, bool wasRandom)
{
    return {{"level_number", levelNumber}, {"level_name", levelName}, {"level_count", gamesPlayedCount},
            {"level_diff", difficulty},    {"level_loop", levelLoop}, {"level_random", wasRandom}};
}

void Track::LevelStart(int levelNumber, const std::string& levelName, int gamesPlayedCount, int difficulty,
                       int levelLoop, bool wasRandom)
{
    ReportEvent("level_start",
                LevelParameters(levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom));
}

void Track::LevelFinish(int levelNumber, const std::string& levelName, int gamesPlayedCount, int difficulty,
                        int levelLoop, bool wasRandom, RoundResults result, int time)
{
    Parameters parameters =
        LevelParameters(levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom);
    parameters.push_back({"result", ParseResult(result)});
    parameters.push_back({"time", time});
    ReportEvent("level_finish", parameters);
}

void Track::LevelCompleted(int level)
{
    ReportEvent("level_completed", {{"level", level}});
}

void Track::LevelFailed(int level)
{
    ReportEvent("level_failed", {{"level", level}});
}

void Track::AdAvailable(const std::string& ad_type, const std::string& placement, const std::string& result,
                        int connection)
{
    ReportEvent(
        "video_ads_available",
        {{"ad_type", ad_type}, {"placement", placement}, {"result", result}, {"connection", connection}});
}

void Track::AdStarted(const std::string& ad_type, const std::string& placement, const std::string& result,
                      int connection)
{
    ReportEvent(
        "video_ads_started",
        {{"ad_type", ad_type}, {"placement", placement}, {"result", result}, {"connection", connection}});
}

void Track::AdWatch(const std::string& ad_type, const std::string& placement, const std::string& result,
                    int connection, int levelNumber, const std::string& levelName, int gamesPlayedCount,
                    int difficulty, int levelLoop, bool wasRandom)
{
    Parameters parameters{
        {"ad_type", ad_type}, {"placement", placement}, {"result", result}, {"connection", connection}};
    for (auto& p :
         LevelParameters(levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom))
        parameters.push_back(std::move(p));
    ReportEvent("video_ads_watch", parameters);
}

std::string Track::ParseResult(RoundResults result)
{
    switch (result)
    {
    case RoundResults::Win:
        return "win";
    case RoundResults::Lose:
        return "lose";
    case RoundResults::Leave:
        return "leaveToMenu";
    }
    throw std::out_of_range("the argument \"result\" is out of range: RoundResults " +
                            std::to_string(static_cast<int>(result)) + " has no text");
}

void Track::ReportEvent(const std::string& eventName, const Parameters& paramsDict)
{
    Engine::AnalyticsClient& client = Engine::Application::Current().Analytics();
    client.ReportEvent(eventName, paramsDict);
    client.SendBufferedEvents();
    if (!LogToConsole())
        return;
    Engine::Log::Info("[AppMetrica]: " + eventName);
    for (const auto& [key, value] : paramsDict)
        Engine::Log::Info("\t " + key + " = " + Echo(value));
}

bool Track::LogToConsole()
{
    return AppManagers::MAnalytics::LogEnabled();
}

} // namespace Twirlo::Analytics

ENGINE_REGISTER_TYPE(Twirlo::Analytics::AppMetricaHelper, Engine::Behaviour)
