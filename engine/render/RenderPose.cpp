/*
 * Keeps two recorded matrices per drawn object and blends them, so motion stays smooth between
 * physics steps. In a frame, BeginFrame lets each pose notice an object placed outside the steps,
 * every completed step shifts the current matrix to previous, and drawing calls Resolve with
 * StepFraction. A pose trusts its history only while the object's matrix exactly equals the last
 * recorded one.
 */
#include "engine/render/RenderPose.h"

#include "engine/core/Time.h"
#include "engine/reactive/Ticks.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace Engine {
namespace {

struct Decomposed
{
    glm::vec3 Translation;
    glm::quat Rotation;
    glm::vec3 Scale;
};

Decomposed Decompose(const glm::mat4& m) noexcept
{
    glm::vec3 axes[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    glm::vec3 scale{glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
    // A quaternion cannot hold a reflection. Negating one scale flips that axis when it is divided
    // below, and multiplying the scale back in restores the mirror.
    if (glm::dot(glm::cross(axes[0], axes[1]), axes[2]) < 0.0f)
        scale.x = -scale.x; // a mirrored pose: keep the rotation proper
    // An axis of zero length stays zero instead of being divided by zero.
    for (int i = 0; i < 3; ++i)
        axes[i] = scale[i] != 0.0f ? axes[i] / scale[i] : glm::vec3(0.0f);
    return {glm::vec3(m[3]), glm::quat_cast(glm::mat3(axes[0], axes[1], axes[2])), scale};
}

} // namespace

void RenderPose::RecordStep(const glm::mat4& world) noexcept
{
    // The first record fills both matrices, so there is no blend from the identity they start
    // with.
    _previous = _valid ? _current : world;
    _current = world;
    _valid = true;
}

void RenderPose::Observe(const glm::mat4& world) noexcept
{
    if (!_valid || world != _current)
    {
        // Placed since the last look (or never recorded): the history restarts where it is.
        _previous = world;
        _current = world;
        _valid = true;
    }
}

glm::mat4 RenderPose::Resolve(const glm::mat4& world, float fraction) noexcept
{
    if (!_valid || world != _current)
    {
        Observe(world);
        return world;
    }
    // An object at rest returns its exact matrix, which avoids the decomposition and its rounding.
    if (_previous == _current)
        return _current;
    return InterpolatePose(_previous, _current, fraction);
}

// Matrices are split first because blending them element by element would shrink and skew a
// turning object. Translation x going from 0 to 4 at t = 0.25 gives 1. Shear is not preserved,
// since only translation, rotation and scale are put back together.
glm::mat4 InterpolatePose(const glm::mat4& from, const glm::mat4& to, float t) noexcept
{
    t = std::clamp(t, 0.0f, 1.0f);
    const Decomposed a = Decompose(from);
    const Decomposed b = Decompose(to);
    const glm::vec3 translation = glm::mix(a.Translation, b.Translation, t);
    const glm::vec3 scale = glm::mix(a.Scale, b.Scale, t);
    const glm::mat3 rotation = glm::mat3_cast(glm::slerp(a.Rotation, b.Rotation, t));
    glm::mat4 out(1.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = glm::vec4(rotation[i] * scale[i], 0.0f);
    out[3] = glm::vec4(translation, 1.0f);
    return out;
}

// The callback captures this, so the recorder must stay at one address; its deleted copy
// operations also rule out moves.
RenderPoseRecorder::RenderPoseRecorder()
    : _stepCompleted(Ticks::PhysicsStepCompleted().Subscribe([this] { OnStepCompleted(); }))
{
}

void RenderPoseRecorder::OnStepCompleted()
{
    _lastStepTime = Time::Now(); // the fixed-step time, inside the step
    _stepped = true;
    for (MeshRenderer* renderer : MeshRenderer::Visible())
        renderer->Pose().RecordStep(renderer->GetTransform().LocalToWorldMatrix());
    for (SpriteRenderer* renderer : SpriteRenderer::Visible())
        renderer->Pose().RecordStep(renderer->GetTransform().LocalToWorldMatrix());
    if (Camera* camera = _camera.Get())
        _cameraPose.RecordStep(camera->GetTransform().LocalToWorldMatrix());
}

void RenderPoseRecorder::BeginFrame() noexcept
{
    for (MeshRenderer* renderer : MeshRenderer::Visible())
        renderer->Pose().Observe(renderer->GetTransform().LocalToWorldMatrix());
    for (SpriteRenderer* renderer : SpriteRenderer::Visible())
        renderer->Pose().Observe(renderer->GetTransform().LocalToWorldMatrix());
    if (Camera* camera = _camera.Get())
        _cameraPose.Observe(camera->GetTransform().LocalToWorldMatrix());
}

float RenderPoseRecorder::StepFraction() const noexcept
{
    // Before any step there is nothing to blend towards, so 1 selects the current pose. Later,
    // 0.005 s after a step of 1/60 s gives 0.3.
    if (!_stepped)
        return 1.0f;
    const double owed = (Time::Now() - _lastStepTime) / static_cast<double>(Time::FixedDeltaTime());
    return static_cast<float>(std::clamp(owed, 0.0, 1.0));
}

glm::mat4 RenderPoseRecorder::CameraPose(const Camera& camera) noexcept
{
    // A different camera drops the old history, so the view cuts to it instead of gliding across.
    // The handle stored here is also the one that BeginFrame and OnStepCompleted follow.
    if (_camera.Get() != &camera)
    {
        _camera = Handle<Camera>(&camera);
        _cameraPose.Reset();
    }
    return _cameraPose.Resolve(camera.GetTransform().LocalToWorldMatrix(), StepFraction());
}

} // namespace Engine
