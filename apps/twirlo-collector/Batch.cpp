/*
 * Turns an upload body into events and compares application keys. ParseBatch checks each event
 * with EventProblem, which uses IsParameter for the entries of the parameter list, and copies the
 * fields out only after that check has passed.
 */
#include "apps/twirlo-collector/Batch.h"

namespace Twirlo::Collector {
namespace {

constexpr std::size_t MaxIdLength = 64;

// Fractional numbers, null, arrays and objects are refused as values.
bool IsParameter(const nlohmann::json& p)
{
    if (!p.is_array() || p.size() != 2 || !p[0].is_string())
        return false;
    const auto& value = p[1];
    return value.is_number_integer() || value.is_string() || value.is_boolean();
}

/// Why `e` is not an event; empty when it is one.
std::string EventProblem(const nlohmann::json& e)
{
    if (!e.is_object())
        return "an event is not an object";
    const auto id = e.find("id");
    // The id is tested first because the later messages quote it.
    if (id == e.end() || !id->is_string() || id->get<std::string>().empty() ||
        id->get<std::string>().size() > MaxIdLength)
        return "an event has no id of 1 to 64 characters";
    const auto name = e.find("name");
    if (name == e.end() || !name->is_string() || name->get<std::string>().empty())
        return "event " + id->get<std::string>() + " has no name";
    const auto time = e.find("time");
    if (time == e.end() || !time->is_number_integer())
        return "event " + id->get<std::string>() + " has no integer time";
    const auto params = e.find("params");
    if (params == e.end() || !params->is_array())
        return "event " + id->get<std::string>() + " has no parameter list";
    for (const auto& p : *params)
        if (!IsParameter(p))
            return "event " + id->get<std::string>() + " has a parameter that is not [key, int|text|bool]";
    return {};
}

} // namespace

std::optional<std::vector<StoredEvent>> ParseBatch(const std::string& body, std::string& problem)
{
    // With exceptions turned off, unparsable text yields a discarded value, which is not an object
    // and so gets the same message as a wrong shape.
    const auto batch = nlohmann::json::parse(body, nullptr, false);
    if (!batch.is_object() || !batch.contains("events") || !batch["events"].is_array())
    {
        problem = "the body is not a JSON object with an \"events\" array";
        return std::nullopt;
    }
    std::vector<StoredEvent> events;
    for (const auto& e : batch["events"])
    {
        problem = EventProblem(e);
        // One bad event refuses the whole batch, including the events before it.
        if (!problem.empty())
            return std::nullopt;
        events.push_back(StoredEvent{e["id"], e["name"], e["time"], e["params"]});
    }
    return events;
}

bool KeysMatch(const std::string& given, const std::string& expected)
{
    // Differences are gathered with OR and the loop has no early exit, so its length depends on
    // `given` alone.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    // The modulo keeps the index inside `expected` when `given` is longer; the max avoids a
    // division by zero when `expected` is empty.
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |=
            static_cast<unsigned char>(given[i] ^ expected[i % std::max<std::size_t>(expected.size(), 1)]);
    // An empty expected key matches nothing, not even an empty given one.
    return difference == 0 && !expected.empty();
}

} // namespace Twirlo::Collector
