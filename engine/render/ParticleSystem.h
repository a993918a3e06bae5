// ParticleSystem: a burst or a stream of soft, round, camera-facing particles, simulated on the CPU.
//
//   {"type": "Engine::ParticleSystem",
//    "fields": {"StartColor": "#FFD54F", "BurstCount": 24, "Lifetime": 0.6, "StartSpeed": 3,
//               "Gravity": [0, -6, 0], "StartSize": 0.12, "EndSize": 0.0, "PlayOnEnable": true}}
//
// Play() emits BurstCount particles at once from the object's position, then EmissionRate per second for
// Duration seconds (until Stop() when Looping). Each particle flies from the object along a direction within
// SpreadAngle of the object's up (local +Y; 180 means every direction) at StartSpeed (varied by up to
// SpeedVariation), falls with Gravity, and lives Lifetime seconds, its size going from StartSize to EndSize
// and its colour fading from StartColor to transparent. Particles live in world space: moving the object
// moves where new ones start, not the living ones.
//
// Stop() ends the emission; the living particles finish their lives. Once a played system has neither
// emission nor particles left it fires OnStopped, once per Play (at once, from Stop or Clear, if nothing
// is left). Disabling the object removes its particles without that event; Play on a system that is not
// enabled on an active object does nothing.
//
// The particles are simulated in the per-frame tick on scaled time (a paused game freezes them), in a pool
// of MaxParticles made when the system is created: emitting beyond it drops particles, and the frame
// allocates nothing. Directions and speeds come from the system's own random sequence (Seed), so effects
// never change the draws of Engine::Random that gameplay makes.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/reactive/EventChannel.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace Engine {

class ParticleSystem : public Behaviour
{
public:
    struct Particle
    {
        glm::vec3 Position{0.0f};
        glm::vec3 Velocity{0.0f};
        float Age = 0.0f;
        float Lifetime = 1.0f;
    };

    glm::vec4 StartColor{1.0f};
    int BurstCount = 16;
    float EmissionRate = 0.0f; ///< particles per second while emitting
    float Duration = 0.0f;     ///< seconds of emission after Play, unless Looping
    bool Looping = false;
    float Lifetime = 1.0f; ///< seconds
    float StartSpeed = 2.0f;
    float SpeedVariation = 0.3f; ///< 0..1: a particle's speed is StartSpeed × (1 ± up to this)
    float SpreadAngle = 180.0f;  ///< degrees from the object's up
    glm::vec3 Gravity{0.0f};     ///< world units per second squared
    float StartSize = 0.15f;     ///< world units across
    float EndSize = 0.0f;
    int MaxParticles = 64;
    bool PlayOnEnable = false;
    std::uint32_t Seed = 1; ///< read when the system is created

    /// Fired once per Play when emission has ended and the last particle has died.
    EventChannel<> OnStopped;

    ~ParticleSystem() override;

    void Play();
    void Stop();
    /// Removes every living particle now (emission, if on, goes on).
    void Clear();

    bool IsEmitting() const noexcept { return _emitting; }
    /// Emitting, or particles still alive.
    bool IsAlive() const noexcept { return _emitting || !_particles.empty(); }
    int ParticleCount() const noexcept { return static_cast<int>(_particles.size()); }
    std::span<const Particle> Particles() const noexcept { return _particles; }

    /// A particle's colour and size `t` of the way through its life (0..1).
    glm::vec4 ColorAt(float t) const noexcept;
    float SizeAt(float t) const noexcept;

    /// Every system enabled on an active object, in the order they were enabled.
    static const std::vector<ParticleSystem*>& Visible() noexcept;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTick() override;

private:
    void Emit(int count);
    void Simulate(float dt);
    void FireStoppedIfDone();
    float NextRandom() noexcept; ///< uniform in [0, 1)

    std::vector<Particle> _particles;
    bool _emitting = false;
    bool _played = false; ///< played since OnStopped last fired
    float _emittingFor = 0.0f;
    float _emissionOwed = 0.0f;
    std::uint32_t _random = 0;
};

} // namespace Engine
