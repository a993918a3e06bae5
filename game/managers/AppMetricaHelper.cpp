/*
 * Builds analytics events as ordered key and value lists, hands them to the application's
 * analytics client and can echo them to the log. Round events and the ad watch event fill a
 * ParameterList over slots shared through the engine context, while the two shorter ad events pass
 * a temporary vector. Both paths end in ReportEvent, which queues the event, asks for sending and
 * then echoes it. Because the slots are shared, one list must be filled and reported before the
 * next is started.
 */
#include "game/managers/AppMetricaHelper.h"

#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "game/managers/MAnalytics.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace Twirlo::Analytics {

using Track = AppMetricaHelper::Track;

namespace {

/// What reporting reuses from event to event: the parameter slots (each keeps its key's and text's
/// storage) and the echo's line.
struct ReportStorage
{
    Track::Parameters Slots;
    std::string Line;
};

ReportStorage& Storage()
{
    // One instance serves every event of the context, so a second ParameterList alive at the same
    // time would overwrite the first one's slots.
    return Engine::ContextState<ReportStorage>();
}

/// An event's parameters, written slot by slot into the reused slots; an event of the same shape as an
/// earlier one allocates nothing.
class ParameterList
{
public:
    ParameterList() : _slots(Storage().Slots) {}

    void AddInt(std::string_view key, std::int64_t value) { Next(key).Value = Engine::AnalyticsValue(value); }
    void AddBool(std::string_view key, bool value) { Next(key).Value = Engine::AnalyticsValue(value); }
    void AddText(std::string_view key, std::string_view text) { Next(key).Value.SetText(text); }
    // Covers only the slots written for this event; slots beyond _count may still hold parameters
    // of a longer, earlier one. Take the span after the last Add, since growing the vector would
    // leave it dangling.
    std::span<const Engine::AnalyticsParameter> Items() const { return {_slots.data(), _count}; }

private:
    Engine::AnalyticsParameter& Next(std::string_view key)
    {
        // The vector grows only when an event has more parameters than any before it. Otherwise
        // the old slot gets a new key but keeps its old value until the caller overwrites it,
        // which each Add method does at once.
        if (_count == _slots.size())
            _slots.push_back({std::string(key), std::int64_t{0}});
        else
            _slots[_count].Key.assign(key);
        // The reference holds only until a later call grows the vector, so it must not be kept.
        return _slots[_count++];
    }

    Track::Parameters& _slots;
    std::size_t _count = 0;
};

// Keeps the six level parameters and their order identical in level_start, level_finish and
// video_ads_watch.
void AddLevelParameters(ParameterList& list, int levelNumber, const std::string& levelName,
                        int gamesPlayedCount, int difficulty, int levelLoop, bool wasRandom)
{
    list.AddInt("level_number", levelNumber);
    list.AddText("level_name", levelName);
    list.AddInt("level_count", gamesPlayedCount);
    list.AddInt("level_diff", difficulty);
    list.AddInt("level_loop", levelLoop);
    list.AddBool("level_random", wasRandom);
}

/// Appends `value` as the echo shows it: integers in decimal, booleans True or False, texts as they are.
void AppendEcho(std::string& line, const Engine::AnalyticsValue& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Booleans are picked out before the numeric branch because std::to_chars does not
            // accept bool.
            if constexpr (std::is_same_v<T, bool>)
                line += v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>)
                line += v;
            else
            {
                // A 64-bit integer needs at most 20 characters, sign included, so 24 always
                // suffice. std::to_chars writes no terminator, hence the append up to the returned
                // pointer.
                char digits[24];
                line.append(digits, std::to_chars(std::begin(digits), std::end(digits), v).ptr);
            }
        },
        value.Get());
}

} // namespace

void Track::LevelStart(int levelNumber, const std::string& levelName, int gamesPlayedCount, int difficulty,
                       int levelLoop, bool wasRandom)
{
    ParameterList list;
    AddLevelParameters(list, levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom);
    ReportEvent("level_start", list.Items());
}

void Track::LevelFinish(int levelNumber, const std::string& levelName, int gamesPlayedCount, int difficulty,
                        int levelLoop, bool wasRandom, RoundResults result, int time)
{
    ParameterList list;
    AddLevelParameters(list, levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom);
    // An unknown result throws here, before ReportEvent is reached, so no partial level_finish is
    // sent.
    list.AddText("result", ParseResult(result));
    list.AddInt("time", time);
    ReportEvent("level_finish", list.Items());
}

void Track::LevelCompleted(int level)
{
    ParameterList list;
    list.AddInt("level", level);
    ReportEvent("level_completed", list.Items());
}

void Track::LevelFailed(int level)
{
    ParameterList list;
    list.AddInt("level", level);
    ReportEvent("level_failed", list.Items());
}

void Track::AdAvailable(const std::string& ad_type, const std::string& placement, const std::string& result,
                        int connection)
{
    // The braced list becomes a temporary Parameters vector through the other ReportEvent
    // overload, so this event allocates on each call and leaves the shared slots alone.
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
    ParameterList list;
    list.AddText("ad_type", ad_type);
    list.AddText("placement", placement);
    list.AddText("result", result);
    list.AddInt("connection", connection);
    // The level parameters follow the four ad parameters, giving ten in total.
    AddLevelParameters(list, levelNumber, levelName, gamesPlayedCount, difficulty, levelLoop, wasRandom);
    ReportEvent("video_ads_watch", list.Items());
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
    // Reached only by a value outside the three cases, such as a number cast to RoundResults. With
    // no default label, the compiler can warn when a new enumerator lacks a text.
    throw std::out_of_range("the argument \"result\" is out of range: RoundResults " +
                            std::to_string(static_cast<int>(result)) + " has no text");
}

void Track::ReportEvent(std::string_view eventName, std::span<const Engine::AnalyticsParameter> paramsDict)
{
    Engine::AnalyticsClient& client = Engine::Application::Current().Analytics();
    client.ReportEvent(eventName, paramsDict);
    client.SendBufferedEvents();
    // The echo depends on this switch alone, so it says what was reported, not whether the client
    // sent it.
    if (!LogToConsole())
        return;
    std::string& line = Storage().Line;
    line.assign("[AppMetrica]: ").append(eventName);
    Engine::Log::Info(line);
    for (const auto& [key, value] : paramsDict)
    {
        // assign discards the previous text but reuses its storage. A level number of 3 gives a
        // tab, a space and then "level_number = 3".
        line.assign("\t ").append(key).append(" = ");
        AppendEcho(line, value);
        Engine::Log::Info(line);
    }
}

bool Track::LogToConsole()
{
    return AppManagers::MAnalytics::LogEnabled();
}

} // namespace Twirlo::Analytics

// No fields are listed because the behaviour holds no state; the static Track functions work
// without an instance.
ENGINE_REGISTER_TYPE(Twirlo::Analytics::AppMetricaHelper, Engine::Behaviour)
