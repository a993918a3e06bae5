// MathUtil: small numeric helpers shared by the layers above.
//
// SmoothDamp moves a value towards a target as a critically damped spring: the fastest approach that never
// oscillates. The spring's stiffness follows from smoothTime (roughly the time to cover most of the gap:
// a 1-unit jump is 59% closed after one smoothTime and 98% after three), and the velocity is carried by the
// caller from call to call, so a moving target is followed smoothly. Each step solves the spring exactly
// over deltaTime, so the path does not depend on the frame rate. There is no speed limit.
#pragma once

#include <cmath>
#include <glm/glm.hpp>

namespace Engine {

namespace detail {

inline float DotOf(float a, float b)
{
    return a * b;
}

inline float DotOf(const glm::vec3& a, const glm::vec3& b)
{
    return glm::dot(a, b);
}

template <class V>
V SmoothDampStep(const V& current, const V& target, V& velocity, float smoothTime, float deltaTime)
{
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime))
        return current;
    if (!(smoothTime > 0.0f))
    {
        velocity = V(0.0f);
        return target;
    }
    const float omega = 2.0f / smoothTime;
    const V offset = current - target;
    const V temp = (velocity + omega * offset) * deltaTime;
    const float decay = std::exp(-omega * deltaTime);
    V result = target + (offset + temp) * decay;
    velocity = (velocity - omega * temp) * decay;
    // A velocity carried in from earlier steps can swing the spring through the target: stop there
    // instead. Reaching the target exactly also ends the motion.
    if (DotOf(target - result, target - current) <= 0.0f)
    {
        velocity = V(0.0f);
        return target;
    }
    return result;
}

} // namespace detail

/// One step of a critically damped approach from `current` to `target` over `deltaTime` seconds, with
/// smoothing time `smoothTime`; `velocity` is read and updated. The result never passes the target (on
/// reaching it the velocity becomes zero). A deltaTime of zero or less changes nothing; a smoothTime of
/// zero or less arrives at once.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime)
{
    return detail::SmoothDampStep(current, target, velocity, smoothTime, deltaTime);
}

/// SmoothDamp for points: the whole vector moves as one spring.
inline glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                            float smoothTime, float deltaTime)
{
    return detail::SmoothDampStep(current, target, velocity, smoothTime, deltaTime);
}

} // namespace Engine
