// The coil's geometry conventions, shared by every coil system.
//
// The coil lives in the world's X–Y plane: +X is forward (the walking direction), +Y is up, and Z is the
// depth axis about which every rotation is made. Angles are in degrees.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace Twirlo::Geometry {

inline constexpr glm::vec3 Up{0, 1, 0};
inline constexpr glm::vec3 Down{0, -1, 0};
inline constexpr glm::vec3 Left{-1, 0, 0}; ///< also called back
inline constexpr glm::vec3 Right{1, 0, 0}; ///< forward
inline constexpr glm::vec3 Depth{0, 0, 1};

/// `v` rotated about Z by `degrees`: rotZ(90)·right = up, rotZ(90)·up = left.
inline glm::vec3 RotZ(float degrees, const glm::vec3& v)
{
    const float r = glm::radians(degrees);
    const float c = std::cos(r);
    const float s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

/// The angle from `a` to `b` in [0, 180], negative when the Z of cross(a, b) is negative (zero counts as
/// positive, so opposite vectors give +180); 0 when either vector has zero length.
inline float SignedAngle(const glm::vec3& a, const glm::vec3& b)
{
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la <= 0 || lb <= 0)
        return 0;
    const float cosine = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    const float angle = glm::degrees(std::acos(cosine));
    return (a.x * b.y - a.y * b.x) < 0 ? -angle : angle;
}

/// a + (b − a)·t with t clamped to [0, 1] first.
inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

/// `v` of length 1, or the zero vector when |v| ≤ 0.00001.
inline glm::vec3 Normalise(const glm::vec3& v)
{
    const float l = glm::length(v);
    return l <= 0.00001f ? glm::vec3(0) : v / l;
}

/// The direction the lead end travels along its arc: rotZ(90)·normalise(control direction); forward when
/// the control direction points down, down when it points back, back when it points up.
inline glm::vec3 AdvanceDirection(const glm::vec3& leadEndControlDirection)
{
    return RotZ(90, Normalise(leadEndControlDirection));
}

} // namespace Twirlo::Geometry
