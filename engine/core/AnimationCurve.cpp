/*
 * Builds curves from keys, points or JSON and evaluates them. The constructor and AddKey keep the
 * keys finite, sorted and free of equal times, and Evaluate relies on this without testing it,
 * since it divides by the time between two keys. JSON keys first become points, whose tangents may
 * be absent; FromPoints sorts them, derives those tangents from the neighbours and passes complete
 * keys to the constructor.
 */
#include "engine/core/AnimationCurve.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/NumberText.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine {
namespace {

std::string Number(float f)
{
    return ShortestText(f);
}

void CheckFinite(const Keyframe& k)
{
    if (!std::isfinite(k.Time) || !std::isfinite(k.Value) || !std::isfinite(k.InTangent) ||
        !std::isfinite(k.OutTangent))
        throw std::invalid_argument("an animation curve key needs finite time, value and tangents");
}

bool ByTime(const Keyframe& a, const Keyframe& b)
{
    return a.Time < b.Time;
}

void SortAndCheck(std::vector<Keyframe>& keys)
{
    // Finiteness is checked before sorting because a NaN time would break the ordering stable_sort
    // requires.
    for (const Keyframe& k : keys)
        CheckFinite(k);
    std::stable_sort(keys.begin(), keys.end(), ByTime);
    // Once sorted, equal times are adjacent, so comparing neighbours finds every duplicate.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].Time == keys[i - 1].Time)
            throw std::invalid_argument("an animation curve has two keys at time " + Number(keys[i].Time));
}

/// The slope through the neighbours of point i of points sorted by time.
float AutoSlope(const std::vector<AnimationCurve::Point>& points, std::size_t i)
{
    // A lone point would be its own neighbour on both sides and divide 0 by 0.
    if (points.size() < 2)
        return 0.0f;
    // At an end the missing neighbour is replaced by the point itself, which gives a one-sided
    // slope. For (0, 0), (1, 4), (3, 6) the slopes are 4, 6 / 3 = 2 and 1. The times must already
    // be known to differ.
    const std::size_t before = i == 0 ? 0 : i - 1;
    const std::size_t after = i + 1 == points.size() ? i : i + 1;
    return (points[after].Value - points[before].Value) / (points[after].Time - points[before].Time);
}

} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys))
{
    SortAndCheck(_keys);
}

AnimationCurve AnimationCurve::FromPoints(std::vector<Point> points)
{
    // Only times and values are tested here, as the sort and the slopes need them; the tangents,
    // given or derived, are tested by the constructor.
    for (const Point& p : points)
        if (!std::isfinite(p.Time) || !std::isfinite(p.Value))
            throw std::invalid_argument("an animation curve key needs finite time, value and tangents");
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.Time < b.Time; });
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].Time == points[i - 1].Time)
            throw std::invalid_argument("an animation curve has two keys at time " + Number(points[i].Time));
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Point& p = points[i];
        // The slope is worked out when at least one tangent is absent, and a tangent that was
        // given is kept beside the derived one.
        const float slope = (p.InTangent && p.OutTangent) ? 0.0f : AutoSlope(points, i);
        keys.push_back({p.Time, p.Value, p.InTangent.value_or(slope), p.OutTangent.value_or(slope)});
    }
    return AnimationCurve(std::move(keys));
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1)
{
    // A NaN time gets through, since NaN differs from everything, and is then refused by the
    // constructor. The times may come in either order: from (2, 10) to (0, 0) the slope is -10 /
    // -2 = 5, and the constructor sorts the keys.
    if (!(t0 != t1))
        throw std::invalid_argument("a linear animation curve needs two different times");
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

void AnimationCurve::AddKey(const Keyframe& key)
{
    CheckFinite(key);
    // lower_bound finds the first key not earlier than the new one, the only key that can share
    // its time and also the place to insert. A refused key leaves the curve unchanged.
    auto at = std::lower_bound(_keys.begin(), _keys.end(), key, ByTime);
    if (at != _keys.end() && at->Time == key.Time)
        throw std::invalid_argument("an animation curve has two keys at time " + Number(key.Time));
    _keys.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const noexcept
{
    if (_keys.empty())
        return 0.0f;
    // NaN compares false everywhere: it lands on the first key.
    if (!(time > _keys.front().Time))
        return _keys.front().Value;
    if (time >= _keys.back().Time)
        return _keys.back().Value;
    // At this point time lies strictly between the first and last keys, so there are at least two
    // and next is neither begin nor end. A time exactly on a key selects that key as a, and s = 0
    // then returns its value.
    const auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.Time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float dt = b.Time - a.Time;
    const float s = (time - a.Time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // The cubic Hermite weights. Tangents are slopes per unit of time while s runs from 0 to 1,
    // hence the factor dt below. Halfway between (0, 0) and (2, 10) with flat tangents the result
    // is 0.5 * 10 = 5; an out tangent of 4 adds 0.125 * 2 * 4 = 1.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.Value + h10 * dt * a.OutTangent + h01 * b.Value + h11 * dt * b.InTangent;
}

void FieldCodec<AnimationCurve>::Read(const nlohmann::json& value, AnimationCurve& out, LoadContext& context)
{
    if (!value.is_array())
        detail::FailExpected(
            context, "a list of curve keys ([t, v], [t, v, in, out] or {\"time\", \"value\"})", value);
    std::vector<AnimationCurve::Point> points;
    std::vector<std::string> paths; // where each key was read, for the duplicate-time message
    points.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        auto guard = context.Enter(i);
        const nlohmann::json& key = value[i];
        AnimationCurve::Point p;
        const auto read = [&context](const nlohmann::json& number, float& into) {
            FieldCodec<float>::Read(number, into, context);
        };
        if (key.is_array())
        {
            // This test has to end the read for other sizes: numbers has four slots and the loop
            // below fills one per element.
            if (key.size() != 2 && key.size() != 4)
                context.Fail("a curve key is [time, value] or [time, value, in, out], got " +
                             std::to_string(key.size()) + (key.size() == 1 ? " element" : " elements"));
            float numbers[4] = {};
            for (std::size_t n = 0; n < key.size(); ++n)
            {
                auto numberGuard = context.Enter(n);
                read(key[n], numbers[n]);
            }
            p.Time = numbers[0];
            p.Value = numbers[1];
            // With two elements the tangents stay absent rather than 0, so FromPoints derives
            // them.
            if (key.size() == 4)
            {
                p.InTangent = numbers[2];
                p.OutTangent = numbers[3];
            }
        }
        else if (key.is_object())
        {
            // Unknown names are refused first; a misspelt "in" would otherwise pass silently as an
            // absent tangent.
            for (const auto& [name, item] : key.items())
                if (name != "time" && name != "value" && name != "in" && name != "out")
                {
                    auto nameGuard = context.Enter(name);
                    context.Fail("unknown curve key member '" + name + "'; members: time, value, in, out");
                }
            for (const char* required : {"time", "value"})
                if (!key.contains(required))
                    context.Fail(std::string("the curve key lacks its \"") + required + "\"");
            {
                auto g = context.Enter("time");
                read(key.at("time"), p.Time);
            }
            {
                auto g = context.Enter("value");
                read(key.at("value"), p.Value);
            }
            for (const char* name : {"in", "out"})
                if (auto it = key.find(name); it != key.end())
                {
                    auto g = context.Enter(name);
                    float tangent = 0;
                    read(*it, tangent);
                    (name[0] == 'i' ? p.InTangent : p.OutTangent) = tangent;
                }
        }
        else
            detail::FailExpected(context, "a curve key ([t, v], [t, v, in, out] or {\"time\", \"value\"})",
                                 key);

        // The keys are still in file order, so each is compared with all before it. FromPoints
        // would also find the duplicate, but could not say where it was read.
        for (std::size_t j = 0; j < points.size(); ++j)
            if (points[j].Time == p.Time)
                context.Fail("a second key at time " + Number(p.Time) + " (the first is at " + paths[j] +
                             ")");
        points.push_back(p);
        paths.push_back(context.JsonPath());
    }
    out = AnimationCurve::FromPoints(std::move(points));
}

} // namespace Engine

// Registered for its name in messages and tools; its codec is FieldCodec<AnimationCurve> above.
ENGINE_REGISTER_TYPE(Engine::AnimationCurve, void)
