// AnimationCurve: a value that changes over time, given by keys and evaluated between them.
//
// Keys are (time, value, in tangent, out tangent), kept sorted by time, one key per time. Between two keys
// the curve is the cubic Hermite spline through both values, leaving the first with its out tangent and
// arriving at the second with its in tangent (tangents are slopes: value per unit of time). Before the
// first key and after the last the curve holds their values; an empty curve is 0 everywhere.
//
// As a field value the curve is a list of keys, each [t, v], [t, v, in, out] or
// {"time": t, "value": v, "in": in, "out": out} ("in" and "out" optional). Keys may be listed in any order.
// A tangent left out is the slope through the key's neighbours (at an end key, the slope to its one
// neighbour; 0 for a lone key), so [[0, 0], [1, 1]] is the straight line.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace Engine {

class LoadContext;
template <class T>
struct FieldCodec;

struct Keyframe
{
    float Time = 0;
    float Value = 0;
    float InTangent = 0;
    float OutTangent = 0;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve
{
public:
    /// A key whose tangents may be left to the curve: see FromPoints.
    struct Point
    {
        float Time = 0;
        float Value = 0;
        std::optional<float> InTangent;
        std::optional<float> OutTangent;
    };

    /// The empty curve (0 everywhere).
    AnimationCurve() = default;
    /// A curve through `keys`, in any order. Throws std::invalid_argument for a non-finite number or two
    /// keys at the same time.
    explicit AnimationCurve(std::vector<Keyframe> keys);
    /// A curve through `points`; each absent tangent is the slope through the point's neighbours (the
    /// slope to the one neighbour at an end, 0 for a lone point). Throws like the constructor.
    static AnimationCurve FromPoints(std::vector<Point> points);
    /// The straight line from (t0, v0) to (t1, v1), t0 != t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    /// The keys, sorted by time.
    const std::vector<Keyframe>& Keys() const noexcept { return _keys; }
    bool Empty() const noexcept { return _keys.empty(); }
    /// The time of the first / last key; 0 for an empty curve.
    float StartTime() const noexcept { return _keys.empty() ? 0.0f : _keys.front().Time; }
    float EndTime() const noexcept { return _keys.empty() ? 0.0f : _keys.back().Time; }

    /// Adds a key in time order. Throws std::invalid_argument for a non-finite number or when a key at
    /// that time exists.
    void AddKey(const Keyframe& key);

    /// The curve's value at `time`: clamped to the first and last keys outside them, 0 when empty.
    float Evaluate(float time) const noexcept;

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    std::vector<Keyframe> _keys;
};

template <>
struct FieldCodec<AnimationCurve>
{
    static void Read(const nlohmann::json& value, AnimationCurve& out, LoadContext& context);
};

} // namespace Engine
