/*
 * Builds JSON objects as text and writes them to the trace file, one per line. A JsonLine is
 * started with Begin, filled with keyed values and closed with End, appending to one string whose
 * storage is reused. TraceWriter composes its step and event records this way and hands them to
 * the file. Failed writes are not reported as they happen; the result of Close tells whether the
 * trace was written in full.
 */
#include "apps/twirlo/Trace.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Twirlo::Scenarios {
namespace {

// Indexed by the enumerator's value, so the order must match TraceEvent. A name left out would
// shift those after it and leave the last one empty.
constexpr std::array<std::string_view, TraceEventCount> kEventNames{
    "round-started", "step-started", "burst-started", "burst-ended", "link-added", "link-removed",
    "recovery",      "explosion",    "fell",          "lose",          "win",         "press",      "release"};

} // namespace

std::string_view NameOf(TraceEvent event)
{
    return kEventNames[static_cast<std::size_t>(event)];
}

// --- JsonLine ----------------------------------------------------------------------------------------------

JsonLine& JsonLine::Begin()
{
    _text.clear(); // keeps the capacity
    _text += '{';
    _first = true;
    return *this;
}

void JsonLine::Key(std::string_view key)
{
    // `_first` means that the innermost open object has no member yet. A step count followed by a
    // flag gives {"step":3,"Reversed":true with a single comma between them.
    if (!_first)
        _text += ',';
    _first = false;
    Quoted(key);
    _text += ':';
}

void JsonLine::Quoted(std::string_view text)
{
    _text += '"';
    // The cast to unsigned char below keeps UTF-8 bytes from 0x80 up, negative where char is
    // signed, from passing for control characters; they are copied as they are.
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            _text += '\\';
            _text += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            constexpr char hex[] = "0123456789abcdef";
            _text += "\\u00";
            _text += hex[(c >> 4) & 0xF];
            _text += hex[c & 0xF];
        }
        else
            _text += c;
    }
    _text += '"';
}

void JsonLine::Number(float value)
{
    // JSON has no NaN or infinity, so null stands in for them.
    if (!std::isfinite(value))
    {
        _text += "null";
        return;
    }
    std::array<char, 32> buffer{};
    // Gives the shortest text that reads back as the same float, whatever the locale: 0.1f becomes
    // 0.1.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    _text.append(buffer.data(), result.ptr);
}

JsonLine& JsonLine::String(std::string_view key, std::string_view value)
{
    Key(key);
    Quoted(value);
    return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value)
{
    Key(key);
    _text += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::Count(std::string_view key, std::uint64_t value)
{
    Key(key);
    // The largest 64-bit value has 20 digits, so it fits.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    _text.append(buffer.data(), result.ptr);
    return *this;
}

JsonLine& JsonLine::Float(std::string_view key, float value)
{
    Key(key);
    Number(value);
    return *this;
}

JsonLine& JsonLine::Seconds(std::string_view key, double value)
{
    Key(key);
    if (!std::isfinite(value))
    {
        _text += "null";
        return *this;
    }
    // Such values round to zero at six decimals anyway, so this changes just the sign: -3e-7
    // prints as 0.000000.
    if (std::abs(value) < 5e-7)
        value = 0; // never "-0.000000"
    std::array<char, 48> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    _text.append(buffer.data(), result.ptr);
    return *this;
}

JsonLine& JsonLine::Vec3(std::string_view key, const glm::vec3& value)
{
    Key(key);
    // The commas inside the array are written by hand, because `_first` tracks object members.
    _text += '[';
    Number(value.x);
    _text += ',';
    Number(value.y);
    _text += ',';
    Number(value.z);
    _text += ']';
    return *this;
}

JsonLine& JsonLine::BeginObject(std::string_view key)
{
    Key(key);
    _text += '{';
    _first = true;
    return *this;
}

JsonLine& JsonLine::EndObject()
{
    _text += '}';
    // The enclosing object now holds at least this member, so whatever follows needs a comma. That
    // is why one flag is enough for any nesting depth.
    _first = false;
    return *this;
}

std::string_view JsonLine::End()
{
    // The returned view points into `_text` and holds until the line is next changed, so it must
    // be used before another Begin.
    _text += "}\n";
    return _text;
}

// --- trace
// ---------------------------------------------------------------------------------------------------

void AppendCoilSample(JsonLine& line, const CoilSample& sample)
{
    // Adds members to an object the caller has begun and must still end.
    line.Vec3("LeadEndPos", sample.LeadEndPos)
        .Vec3("FollowingEndPos", sample.FollowingEndPos)
        .Vec3("LeadEndCPDir", sample.LeadEndCPDir)
        .Vec3("FollowingEndCPDir", sample.FollowingEndCPDir)
        .Bool("Reversed", sample.Reversed)
        .Bool("LeadFinishedStep", sample.LeadFinishedStep)
        .Count("ActiveLinks", sample.ActiveLinks)
        .Count("ConsumableLinks", sample.ConsumableLinks)
        .Count("InactiveLinks", sample.InactiveLinks)
        .Float("Height", sample.Height);
}

bool TraceWriter::Open(const std::filesystem::path& path, std::string& error)
{
    // Cleared so that a failed open cannot report an error left over from an earlier call.
    errno = 0;
    _file.open(path, std::ios::binary | std::ios::trunc);
    if (_file.is_open())
        return true;
    error = std::string("cannot write the trace: ") + (errno ? std::strerror(errno) : "open failed");
    return false;
}

void TraceWriter::WriteStep(std::uint64_t step, double time, const CoilSample& sample)
{
    _line.Begin().String("type", "step").Count("step", step).Seconds("time", time);
    AppendCoilSample(_line, sample);
    Put(_line.End());
}

void TraceWriter::WriteEvent(TraceEvent event, std::uint64_t step, double time, std::string_view color)
{
    _line.Begin()
        .String("type", "event")
        .String("event", NameOf(event))
        .Count("step", step)
        .Seconds("time", time);
    // An event without a colour leaves the key out.
    if (!color.empty())
        _line.String("color", color);
    Put(_line.End());
}

void TraceWriter::Put(std::string_view text)
{
    // With no file open the text is dropped, so a run without a trace can use the same calls.
    if (_file.is_open())
        _file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool TraceWriter::Close()
{
    if (!_file.is_open())
        return true;
    // Pushes out buffered text before the state is read. Stream errors stick, so a write that
    // failed earlier shows here too; the last test catches a failure of the close itself.
    _file.flush();
    const bool ok = _file.good();
    _file.close();
    return ok && !_file.fail();
}

} // namespace Twirlo::Scenarios
