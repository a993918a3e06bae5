/*
 * Turns the JSON text of a scripted round into a checked ScenarioScript, or throws a ScriptError
 * at the first problem it meets. Loading from disk hands the bytes to the text parser, which
 * parses the JSON, refuses unknown keys and then reads field after field. The Read helpers check
 * the type and range of a JSON value and return plain C++ values, passing the JSON pointer along
 * for the message. The duration must be read before the inputs, because press times are checked
 * against it.
 */
#include "apps/twirlo/ScenarioScript.h"

#include "engine/core/JsonParse.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Twirlo::Scenarios {
namespace {

using Json = nlohmann::json;

struct ConditionName
{
    StopCondition Condition;
    std::string_view Name;
};

// Serves both directions: ReadCondition looks names up here and lists them in its messages, and
// NameOf goes back from the value. A new condition needs a row here, or scripts cannot name it and
// NameOf answers "none".
constexpr std::array<ConditionName, 7> kConditions{{{StopCondition::Explosion, "explosion"},
                                                    {StopCondition::Lose, "lose"},
                                                    {StopCondition::Win, "win"},
                                                    {StopCondition::Recovery, "recovery"},
                                                    {StopCondition::BurstEnd, "burst-end"},
                                                    {StopCondition::RoundEnd, "round-end"},
                                                    {StopCondition::None, "none"}}};

/// How a value reads in a message: "the string \"x\"", "an array", "the number 2.5".
std::string Describe(const Json& value)
{
    switch (value.type())
    {
    case Json::value_t::string:
        // dump() adds the quotes and escapes, so a string holding a line break still reads as one
        // line.
        return "the string " + value.dump();
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    // Signed, unsigned and floating-point numbers all land here.
    default:
        return "the number " + value.dump();
    }
}

std::string FormatSeconds(double seconds)
{
    // Default stream formatting drops trailing zeros and keeps six significant digits: 2.5 gives
    // "2.5" and 3600 gives "3600". It serves messages, not stored values.
    std::ostringstream out;
    out << seconds;
    return out.str();
}

/// Fails unless every key of `object` is one of `allowed`.
void CheckKeys(const Json& object, const std::string& path, std::initializer_list<std::string_view> allowed)
{
    for (const auto& [key, value] : object.items())
    {
        // The list grows alongside the search so that the message can name what is allowed. With
        // keys "at" and "press", an entry holding "pres" fails at "/input/0/pres" with "the keys
        // are at, press".
        bool known = false;
        std::string list;
        for (std::string_view a : allowed)
        {
            known = known || a == key;
            list += (list.empty() ? "" : ", ") + std::string(a);
        }
        if (!known)
            throw ScriptError(path + "/" + key, "unknown key; the keys are " + list);
    }
}

// The result refers into `object`, which must outlive it. A key set to null counts as present and
// is left to the type check of its reader. `what` completes the sentence "missing: give ...".
const Json& Required(const Json& object, const std::string& path, const char* key, const char* what)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw ScriptError(path + "/" + key, std::string("missing: give ") + what);
    return *it;
}

double ReadNumber(const Json& value, const std::string& path)
{
    // The type test comes first because get<double>() throws the library's own exception on a
    // string, which would escape as something other than a ScriptError.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw ScriptError(path, "expected a number of seconds, got " + Describe(value));
    return value.get<double>();
}

double ReadSeconds(const Json& value, const std::string& path)
{
    const double seconds = ReadNumber(value, path);
    if (seconds < 0)
        throw ScriptError(path, "times must not be negative, got " + FormatSeconds(seconds));
    return seconds;
}

std::variant<int, std::string> ReadLevel(const Json& value)
{
    const std::string what = "a level number (1 for the first of the levels config) or a template path";
    if (value.is_string())
    {
        if (value.get<std::string>().empty())
            throw ScriptError("/level", "expected " + what + ", got an empty string");
        return value.get<std::string>();
    }
    // Unsigned values count as integers too. One beyond the signed 64-bit range, such as
    // 18446744073709551615, turns into -1 and fails the lower bound. The upper bound keeps the
    // cast to int lossless. 2.0 is a floating-point value and is refused.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
        value.get<std::int64_t>() <= std::numeric_limits<int>::max())
        return static_cast<int>(value.get<std::int64_t>());
    throw ScriptError("/level", "expected " + what + ", got " + Describe(value));
}

std::uint64_t ReadSeed(const Json& value)
{
    // Unsigned values are taken whole, so seeds may use all 64 bits. The signed branch below takes
    // integers stored as signed, if not negative; -1 and 1.5 fall through to the error.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    throw ScriptError("/seed", "expected a whole number of at least 0, got " + Describe(value));
}

double ReadDuration(const Json& value)
{
    // Uses ReadNumber instead of ReadSeconds so that a negative duration gets the message stating
    // the full range. Exactly MaxDuration is accepted, zero is not.
    const double seconds = ReadNumber(value, "/duration");
    if (seconds <= 0 || seconds > MaxDuration)
        throw ScriptError("/duration", "expected more than 0 and at most " + FormatSeconds(MaxDuration) +
                                           " seconds, got " + FormatSeconds(seconds));
    return seconds;
}

ScriptedInput ReadInput(const Json& entry, const std::string& path, double duration)
{
    if (!entry.is_object())
        throw ScriptError(path, "expected an object {\"at\": seconds, \"press\": true or false}, got " +
                                    Describe(entry));
    // Checked before the required keys, so a misspelled "press" is reported as an unknown key
    // rather than as a missing one.
    CheckKeys(entry, path, {"at", "press"});
    ScriptedInput input;
    input.At = ReadSeconds(Required(entry, path, "at", "the seconds of game time since the round started"),
                           path + "/at");
    // The end itself is allowed: with a duration of 5, an input at 5 passes and one at 5.1 fails.
    if (input.At > duration)
        throw ScriptError(path + "/at", FormatSeconds(input.At) +
                                            " is after the end of the scenario (duration " +
                                            FormatSeconds(duration) + ")");
    const Json& press = Required(entry, path, "press", "true for a press, false for a release");
    if (!press.is_boolean())
        throw ScriptError(path + "/press",
                          "expected true (press) or false (release), got " + Describe(press));
    input.Press = press.get<bool>();
    return input;
}

std::vector<ScriptedInput> ReadInputs(const Json& value, double duration)
{
    if (!value.is_array())
        throw ScriptError("/input", "expected an array of presses and releases, got " + Describe(value));
    std::vector<ScriptedInput> inputs;
    // Tracks the pointer through the list. It starts released, so the first entry must be a press,
    // and from then on the entries must alternate. The last press may stay down, as nothing
    // demands a final release.
    bool pressed = false;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const std::string path = "/input/" + std::to_string(i);
        const ScriptedInput input = ReadInput(value[i], path, duration);
        // Equal times pass, so a press and its release may share one moment and keep the order
        // they were written in.
        if (!inputs.empty() && input.At < inputs.back().At)
            throw ScriptError(path + "/at", "times must not go backwards (" + FormatSeconds(input.At) +
                                                " comes after " + FormatSeconds(inputs.back().At) + ")");
        if (input.Press && pressed)
            throw ScriptError(path + "/press", "the press is already down; release it first");
        if (!input.Press && !pressed)
            throw ScriptError(path + "/press", "a release needs a press before it");
        pressed = input.Press;
        inputs.push_back(input);
    }
    return inputs;
}

StopCondition ReadCondition(const Json& value)
{
    // Built up front because both failure messages below need it.
    std::string list;
    for (const ConditionName& c : kConditions)
        list += (list.empty() ? "" : ", ") + std::string(c.Name);
    if (!value.is_string())
        throw ScriptError("/until", "expected one of " + list + ", got " + Describe(value));
    for (const ConditionName& c : kConditions)
        if (c.Name == value.get<std::string>())
            return c.Condition;
    throw ScriptError("/until", "unknown condition " + value.dump() + "; the conditions are " + list);
}

/// "invalid JSON at line L, column C: <reason>", from the parser's own text.
std::string SyntaxMessage(const Json::parse_error& error)
{
    std::string text =
        error.what(); // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    constexpr std::string_view prefix = "parse error at ";
    if (const auto at = text.find(prefix); at != std::string::npos)
        return "invalid JSON at " + text.substr(at + prefix.size());
    return "invalid JSON: " + text;
}

} // namespace

std::string_view NameOf(StopCondition condition)
{
    for (const ConditionName& c : kConditions)
        if (c.Condition == condition)
            return c.Name;
    // Reached for a value that has no row in the table.
    return "none";
}

ScenarioScript ParseScenarioScript(std::string_view text)
{
    Json root;
    try
    {
        // A refusal comes back as a value and a syntax error as an exception; both leave as
        // ScriptError. The handler below catches parse_error alone, so the ScriptError thrown here
        // passes through it.
        if (auto refusal = Engine::ParseJsonBounded(text, root))
            throw ScriptError(refusal->JsonPath, refusal->Message);
    } catch (const Json::parse_error& e)
    {
        throw ScriptError("", SyntaxMessage(e));
    }
    if (!root.is_object())
        throw ScriptError("", "a scenario is a JSON object, got " + Describe(root));
    // Without this check a misspelled optional key, say "untl", would be silently ignored and the
    // round would run for its whole duration.
    CheckKeys(root, "", {"level", "seed", "duration", "input", "until", "autoplay", "tutorial", "returning"});

    ScenarioScript script;
    script.Level = ReadLevel(Required(root, "", "level", "a level number or a template path"));
    // The contains() test matters: on a non-const object, root["seed"] would insert a null for an
    // absent key. The optional fields below follow the same pattern and keep the struct's defaults
    // when absent.
    if (root.contains("seed"))
        script.Seed = ReadSeed(root["seed"]);
    script.Duration = ReadDuration(Required(root, "", "duration", "the seconds of game time the round runs"));
    if (root.contains("input"))
        script.Input = ReadInputs(root["input"], script.Duration);
    if (root.contains("until"))
        script.Until = ReadCondition(root["until"]);
    // The three flags accept a JSON boolean and nothing else; 1 or "true" is an error.
    if (root.contains("autoplay"))
    {
        if (!root["autoplay"].is_boolean())
            throw ScriptError("/autoplay", "expected true or false, got " + Describe(root["autoplay"]));
        script.Autoplay = root["autoplay"].get<bool>();
    }
    if (root.contains("tutorial"))
    {
        if (!root["tutorial"].is_boolean())
            throw ScriptError("/tutorial", "expected true or false, got " + Describe(root["tutorial"]));
        script.Tutorial = root["tutorial"].get<bool>();
    }
    if (root.contains("returning"))
    {
        if (!root["returning"].is_boolean())
            throw ScriptError("/returning", "expected true or false, got " + Describe(root["returning"]));
        script.Returning = root["returning"].get<bool>();
    }
    return script;
}

ScenarioScript ReadScenarioScript(const std::filesystem::path& file)
{
    std::error_code ec;
    // On some platforms a folder opens like a file and fails later, so it is ruled out first. If
    // the query itself fails, the result is false and the open below decides.
    if (std::filesystem::is_directory(file, ec))
        throw ScriptError("", "cannot read the scenario: it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ScriptError("", std::string("cannot read the scenario: ") + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw ScriptError("", std::string("cannot read the scenario: ") + std::strerror(errno));
    return ParseScenarioScript(text.str());
}

} // namespace Twirlo::Scenarios
