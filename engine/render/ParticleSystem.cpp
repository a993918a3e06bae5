/*
 * Simulates a pool of particles on the CPU and keeps the list of enabled systems for drawing. Play
 * resets the emission counters and emits the burst; each tick then ages and moves the living
 * particles, emits what the rate has accumulated and checks whether the run has ended. Play, Stop,
 * Clear and OnTick all finish in FireStoppedIfDone, which uses _played to report an ending once.
 * OnCreate must run before the first emission, since it seeds the random state.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace Engine {
namespace {

std::vector<ParticleSystem*>& VisibleSystems()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<ParticleSystem*> Value;
    };
    return ContextState<Slot>().Value;
}

/// Two unit vectors at right angles to `axis` (a unit vector) and to each other.
void Perpendiculars(const glm::vec3& axis, glm::vec3& a, glm::vec3& b)
{
    // The cross product with a helper nearly parallel to the axis would be close to zero and could
    // not be normalized, so a near-vertical axis takes X instead. For axis (0, 1, 0) this gives a
    // = (0, 0, 1) and b = (1, 0, 0).
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    a = glm::normalize(glm::cross(helper, axis));
    b = glm::cross(axis, a);
}

} // namespace

ParticleSystem::~ParticleSystem()
{
    std::erase(VisibleSystems(), this);
}

const std::vector<ParticleSystem*>& ParticleSystem::Visible() noexcept
{
    return VisibleSystems();
}

void ParticleSystem::OnCreate()
{
    _particles.reserve(static_cast<std::size_t>(std::max(MaxParticles, 0)));
    _random = Seed ? Seed : 0x9E3779B9u; // xorshift never leaves 0
}

void ParticleSystem::OnEnable()
{
    VisibleSystems().push_back(this);
    if (PlayOnEnable)
        Play();
}

void ParticleSystem::OnDisable()
{
    // Emptied directly rather than through Clear(), which could fire OnStopped.
    std::erase(VisibleSystems(), this);
    _particles.clear();
    _emitting = false;
    _played = false;
}

void ParticleSystem::Play()
{
    if (!IsActiveAndEnabled())
        return; // nothing would simulate or draw it
    // Growing the pool happens here, not in a frame, when MaxParticles was raised after creation.
    _particles.reserve(static_cast<std::size_t>(std::max(MaxParticles, 0)));
    _played = true;
    _emittingFor = 0.0f;
    _emissionOwed = 0.0f;
    Emit(BurstCount);
    // A positive rate with neither Looping nor a Duration emits the burst only. With no burst
    // either, the call below fires OnStopped before Play returns.
    _emitting = EmissionRate > 0.0f && (Looping || Duration > 0.0f);
    FireStoppedIfDone();
}

void ParticleSystem::Stop()
{
    _emitting = false;
    FireStoppedIfDone();
}

void ParticleSystem::Clear()
{
    _particles.clear();
    FireStoppedIfDone();
}

void ParticleSystem::FireStoppedIfDone()
{
    if (_played && !IsAlive())
    {
        // Cleared before firing, so a handler that calls Play() again starts a new run whose flag
        // is not wiped afterwards.
        _played = false;
        OnStopped.Fire();
    }
}

float ParticleSystem::NextRandom() noexcept
{
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24: the largest result
    // is 16777215/16777216, still below 1.
    return static_cast<float>(_random >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Emit(int count)
{
    const Transform& transform = GetTransform();
    const glm::vec3 origin = transform.Position();
    const glm::vec3 up = glm::normalize(transform.TransformDirection(glm::vec3(0, 1, 0)));
    glm::vec3 side;
    glm::vec3 forward;
    Perpendiculars(up, side, forward);
    // The cosine is drawn evenly because equal steps of it cover equal areas of a sphere. At 60
    // degrees minCos is 0.5, so a draw of 0.5 gives cosTheta 0.75; at 180 degrees the range is the
    // full 1 to -1.
    const float minCos = std::cos(glm::radians(std::clamp(SpreadAngle, 0.0f, 180.0f)));
    // A negative MaxParticles becomes 0 before the cast, which would otherwise wrap to a huge
    // capacity.
    const std::size_t capacity = static_cast<std::size_t>(std::max(MaxParticles, 0));
    for (int i = 0; i < count && _particles.size() < capacity; ++i)
    {
        // Uniform over the cap of directions within SpreadAngle of up.
        const float cosTheta = 1.0f - NextRandom() * (1.0f - minCos);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = NextRandom() * glm::two_pi<float>();
        const glm::vec3 direction =
            up * cosTheta + (side * std::cos(phi) + forward * std::sin(phi)) * sinTheta;
        // Maps the draw to -1..1: with SpeedVariation 0.3, a draw of 0.75 gives +0.15, so a
        // StartSpeed of 2 becomes 2.3.
        const float variation = std::clamp(SpeedVariation, 0.0f, 1.0f) * (NextRandom() * 2.0f - 1.0f);
        _particles.push_back({origin, direction * StartSpeed * (1.0f + variation), 0.0f, Lifetime});
    }
}

void ParticleSystem::Simulate(float dt)
{
    std::size_t i = 0;
    while (i < _particles.size())
    {
        Particle& p = _particles[i];
        p.Age += dt;
        if (p.Age >= p.Lifetime)
        {
            p = _particles.back(); // order among particles does not matter: swap the last one in
            _particles.pop_back();
            // The index stays put, so the particle swapped in is also aged and moved in this step.
            continue;
        }
        p.Velocity += Gravity * dt;
        p.Position += p.Velocity * dt;
        ++i;
    }
}

void ParticleSystem::OnTick()
{
    const float dt = Time::DeltaTime();
    if (dt <= 0.0f)
        return;
    // Runs before emission, so particles born in this tick start drawing at age 0, at the origin.
    Simulate(dt);
    if (_emitting)
    {
        _emittingFor += dt;
        _emissionOwed += EmissionRate * dt;
        // Only whole particles are emitted and the fraction is carried over: at 50 per second and
        // dt 0.016, the first tick owes 0.8 and emits none, the second owes 1.6, emits one and
        // keeps 0.6.
        const int count = static_cast<int>(_emissionOwed);
        _emissionOwed -= static_cast<float>(count);
        Emit(count);
        if (!Looping && _emittingFor >= Duration)
            _emitting = false;
    }
    FireStoppedIfDone();
}

glm::vec4 ParticleSystem::ColorAt(float t) const noexcept
{
    t = std::clamp(t, 0.0f, 1.0f);
    glm::vec4 color = StartColor;
    color.w *= 1.0f - t * t; // fades slowly at first, then out
    return color;
}

float ParticleSystem::SizeAt(float t) const noexcept
{
    return glm::mix(StartSize, EndSize, std::clamp(t, 0.0f, 1.0f));
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::ParticleSystem, Engine::Behaviour,
                     ENGINE_FIELD(StartColor) ENGINE_FIELD(BurstCount) ENGINE_FIELD(EmissionRate)
                         ENGINE_FIELD(Duration) ENGINE_FIELD(Looping) ENGINE_FIELD(Lifetime)
                             ENGINE_FIELD(StartSpeed) ENGINE_FIELD(SpeedVariation) ENGINE_FIELD(SpreadAngle)
                                 ENGINE_FIELD(Gravity) ENGINE_FIELD(StartSize) ENGINE_FIELD(EndSize)
                                     ENGINE_FIELD(MaxParticles) ENGINE_FIELD(PlayOnEnable) ENGINE_FIELD(Seed))
