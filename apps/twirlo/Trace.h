// Trace: the JSON Lines a scenario run writes (docs/scenarios.md), one line per physics step and per event.
//
// Lines are formatted into one reused buffer and handed to the file stream, so once the buffer has grown to
// the longest line, writing a line allocates nothing. Numbers: game times in seconds with six decimals,
// positions and directions as the shortest text that reads back as the same float, counts as integers;
// a value that is not finite is written as null (JSON has no infinity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <string>
#include <string_view>

namespace Twirlo::Scenarios {

/// Builds one JSON object line in a reused buffer: Begin(), the fields, then End() for the text.
class JsonLine
{
public:
    explicit JsonLine(std::size_t capacity = 1024) { _text.reserve(capacity); }

    JsonLine& Begin();
    JsonLine& String(std::string_view key, std::string_view value);
    JsonLine& Bool(std::string_view key, bool value);
    JsonLine& Count(std::string_view key, std::uint64_t value);
    JsonLine& Float(std::string_view key, float value);
    JsonLine& Seconds(std::string_view key, double value); ///< six decimals
    JsonLine& Vec3(std::string_view key, const glm::vec3& value);
    JsonLine& BeginObject(std::string_view key); ///< a nested object; close it with EndObject()
    JsonLine& EndObject();
    /// Closes the object and ends the line with '\n'; the view is valid until the next Begin().
    std::string_view End();

private:
    void Key(std::string_view key);
    void Quoted(std::string_view text);
    void Number(float value);

    std::string _text;
    bool _first = true;
};

/// The coil's state as a step line records it.
struct CoilSample
{
    glm::vec3 LeadEndPos{0.0f};
    glm::vec3 FollowingEndPos{0.0f};
    glm::vec3 LeadEndCPDir{0.0f};
    glm::vec3 FollowingEndCPDir{0.0f};
    bool Reversed = false;
    bool LeadFinishedStep = false;
    std::size_t ActiveLinks = 0;
    std::size_t ConsumableLinks = 0;
    std::size_t InactiveLinks = 0;
    float Height = 0;
};

/// Appends the sample's fields, named as the coil component names them, to `line`.
void AppendCoilSample(JsonLine& line, const CoilSample& sample);

/// What an event line reports; the names are the trace's "event" values.
enum class TraceEvent
{
    RoundStarted,
    StepStarted,
    BurstStarted,
    BurstEnded,
    LinkAdded,
    LinkRemoved,
    Recovery,
    Explosion,
    Fell,
    Lose,
    Win,
    Press,
    Release
};
inline constexpr std::size_t TraceEventCount = static_cast<std::size_t>(TraceEvent::Release) + 1;

/// The trace name of `event` ("burst-started").
std::string_view NameOf(TraceEvent event);

class TraceWriter
{
public:
    /// Creates (or empties) the trace file; false with `error` set when it cannot be written.
    bool Open(const std::filesystem::path& path, std::string& error);
    bool IsOpen() const { return _file.is_open(); }

    /// {"type": "step", "step": n, "time": t, <coil sample>}
    void WriteStep(std::uint64_t step, double time, const CoilSample& sample);
    /// {"type": "event", "event": name, "step": n, "time": t[, "color": color]}; no colour when empty.
    void WriteEvent(TraceEvent event, std::uint64_t step, double time, std::string_view color = {});

    /// Flushes and closes the file; false when any line failed to reach it.
    bool Close();

private:
    void Put(std::string_view text);

    std::ofstream _file;
    JsonLine _line;
};

} // namespace Twirlo::Scenarios
