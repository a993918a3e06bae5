/*
 * Implements the arithmetic behind DateTime and the text form in which date-times are stored. UTC
 * ticks are the common ground: converting to a time point, to UTC or to the packed form takes a
 * local value through LocalToUtc, and the way back adds LocalOffsetAt. The constructor checks
 * ranges, so code whose zone shift may leave the calendar clamps first. ReadDateTime and
 * DateTimeText join this to the key-value store through FromBinary and ToBinary.
 */
#include "framework/modules/data/DataManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace Vantor::Modules::Data {
namespace {

using std::chrono::system_clock;

constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
// Added to a negative tick count, this gives a positive number below 2^62, which leaves the two
// kind bits free.
constexpr std::int64_t kWrap = std::int64_t{1} << 62;
constexpr std::uint64_t kUtcBit = std::uint64_t{1} << 62;
constexpr std::uint64_t kLocalBit = std::uint64_t{1} << 63;
using TickDuration = std::chrono::duration<std::int64_t, std::ratio<1, DateTime::TicksPerSecond>>;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates towards zero, so a negative inexact quotient is lowered by one:
    // FloorDiv(-1, 10) has q = 0 and remainder -1, and returns -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

/// The local zone's offset from UTC, in ticks, at the UTC moment `utcTicks`.
std::int64_t LocalOffsetAt(std::int64_t utcTicks)
{
    // Flooring puts a moment just before 1970 in second -1; truncation would put it in second 0.
    const std::time_t seconds =
        static_cast<std::time_t>(FloorDiv(utcTicks - DateTime::UnixEpochTicks, DateTime::TicksPerSecond));
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return 0;
    return static_cast<std::int64_t>(tm.tm_gmtoff) * DateTime::TicksPerSecond;
}

/// The UTC ticks of the local reading `localTicks` (at a change of offset, the offset in force after it).
std::int64_t LocalToUtc(std::int64_t localTicks)
{
    // The first offset is looked up as if the local reading were UTC, which can land on the wrong
    // side of an offset change. The second lookup uses the moment corrected by that guess, and its
    // offset is the one applied.
    const std::int64_t first = LocalOffsetAt(localTicks);
    const std::int64_t second = LocalOffsetAt(localTicks - first);
    return localTicks - second;
}

std::int64_t Clamp(std::int64_t ticks)
{
    // Near the calendar's ends a zone shift can leave the range, and the constructor would then
    // throw. In a zone ahead of UTC, local tick 0 becomes UTC tick 0.
    return std::clamp<std::int64_t>(ticks, 0, DateTime::MaxTicks);
}

} // namespace

DateTime::DateTime(std::int64_t ticks, Kind kind) : _ticks(ticks), _kind(kind)
{
    if (ticks < 0 || ticks > MaxTicks)
        throw std::out_of_range("DateTime: " + std::to_string(ticks) +
                                " ticks is outside 0001-01-01..9999-12-31");
    if (kind != Kind::Unspecified && kind != Kind::Utc && kind != Kind::Local)
        throw std::out_of_range("DateTime: unknown kind " + std::to_string(static_cast<int>(kind)));
}

DateTime DateTime::FromTimePoint(system_clock::time_point time, Kind kind)
{
    // Flooring keeps moments before 1970 from rounding forwards to the next tick.
    const auto sinceEpoch = std::chrono::floor<TickDuration>(time.time_since_epoch()).count();
    std::int64_t ticks = UnixEpochTicks + sinceEpoch; // the system clock's range is far inside int64 ticks
    if (kind == Kind::Local)
        ticks += LocalOffsetAt(ticks);
    return DateTime(ticks, kind);
}

system_clock::time_point DateTime::ToTimePoint() const
{
    const std::int64_t utc = _kind == Kind::Local ? LocalToUtc(_ticks) : _ticks;
    const TickDuration sinceEpoch(utc - UnixEpochTicks);
    // The limits are compared in ticks, before the conversion, because multiplying up to a finer
    // clock unit could overflow.
    if (sinceEpoch > std::chrono::duration_cast<TickDuration>(system_clock::duration::max()) ||
        sinceEpoch < std::chrono::duration_cast<TickDuration>(system_clock::duration::min()))
        throw std::out_of_range("DateTime: " + std::to_string(_ticks) +
                                " ticks is outside the system clock's range");
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(sinceEpoch));
}

DateTime DateTime::ToUtc() const
{
    if (_kind == Kind::Local)
        return DateTime(Clamp(LocalToUtc(_ticks)), Kind::Utc);
    return DateTime(_ticks, Kind::Utc);
}

DateTime DateTime::ToLocal() const
{
    if (_kind == Kind::Local)
        return *this;
    // Only the label changes here; no offset is added.
    if (_kind == Kind::Unspecified)
        return DateTime(_ticks, Kind::Local);
    return DateTime(Clamp(_ticks + LocalOffsetAt(_ticks)), Kind::Local);
}

std::int64_t DateTime::ToBinary() const
{
    if (_kind == Kind::Local)
    {
        std::int64_t utc = LocalToUtc(_ticks);
        // One hour ahead of UTC, local tick 0 is UTC tick -36,000,000,000, packed as 2^62 -
        // 36,000,000,000.
        if (utc < 0)
            utc += kWrap;
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | kLocalBit);
    }
    const std::uint64_t kindBits = _kind == Kind::Utc ? kUtcBit : 0;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(_ticks) | kindBits);
}

std::optional<DateTime> DateTime::FromBinary(std::int64_t packed)
{
    const auto bits = static_cast<std::uint64_t>(packed);
    const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    switch (bits >> 62)
    {
    case 0:
    case 1:
        if (ticks > MaxTicks)
            return std::nullopt;
        return DateTime(ticks, (bits >> 62) == 1 ? Kind::Utc : Kind::Unspecified);
    case 2:
    {
        // UTC ticks of a local time lie within a day of the calendar's range; below zero they were wrapped.
        std::int64_t utc = ticks;
        // Genuine tick counts end a day past MaxTicks, well below 2^62, so anything larger must be
        // a wrapped negative.
        if (utc > MaxTicks + TicksPerDay)
            utc -= kWrap;
        if (utc < -TicksPerDay)
            return std::nullopt;
        return DateTime(Clamp(utc + LocalOffsetAt(utc)), Kind::Local);
    }
    default:
        return std::nullopt;
    }
}

namespace detail {

void LogUnreadableSerializable(const std::string& key, const Engine::Object* context)
{
    Engine::Log::Error("[DataManager]: couldn't get correct data for serializable from key \"" + key + "\"",
                       context);
}

void LogUnreadable(const std::string& key, const char* what, const Engine::Object* context)
{
    Engine::Log::Error(
        "[DataManager]: couldn't get correct " + std::string(what) + " from key \"" + key + "\"", context);
}

DateTime ReadDateTime(const Engine::KeyValueStore& store, const std::string& key, const DateTime& fallback,
                      const Engine::Object* context)
{
    const std::string text = store.GetString(key, "-1");
    // Parsed as a number, -1 has both kind bits set and would be logged as unreadable, so the text
    // is tested first.
    if (text == "-1")
        return fallback;
    std::int64_t packed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), packed);
    // The whole text must be consumed: "12x" parses as 12 but stops early and is rejected.
    if (error == std::errc() && end == text.data() + text.size())
        if (const auto value = DateTime::FromBinary(packed))
            return *value;
    LogUnreadable(key, "date-time", context);
    return fallback;
}

std::string DateTimeText(const DateTime& value)
{
    return std::to_string(value.ToBinary());
}

std::optional<float> NarrowFloat(double value)
{
    // Infinities and NaN pass through, since float can hold them; a finite 1e39 is refused.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}

} // namespace detail
} // namespace Vantor::Modules::Data
