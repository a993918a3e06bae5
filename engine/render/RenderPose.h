// RenderPose: where a renderer draws its object between physics steps.
//
// Physics moves objects once per fixed step (1/60 s), while frames come at the display's rate (60, 120,
// 144 Hz). Drawing each object where the last step left it would make motion judder, so every renderer keeps
// its object's world matrix at the end of the last two steps and draws it between them, by how far the
// frame has come into the next step (RenderPoseRecorder::StepFraction). Moving objects are therefore drawn
// up to one step behind the simulation, and always on the path it took.
//
// An object that was placed rather than moved is drawn where it is, at once, never smeared from its old
// place. The renderer looks twice a frame, before the physics steps and when it draws: a world matrix that
// differs from the one recorded at the end of the last step was set outside the steps (a per-frame tick
// laying it out, an input handler, a spawn from a pool, a teleport between frames), and both recorded poses
// restart from it. A renderer that becomes enabled starts from where its object is, too. A jump made inside
// a physics step reads as movement and is drawn over that one step.
#pragma once

#include "engine/core/Handle.h"
#include "engine/reactive/Subscription.h"

#include <glm/glm.hpp>

namespace Engine {

class Camera;

class RenderPose
{
public:
    /// Forgets the recorded steps: the next pose drawn is the object's current one.
    void Reset() noexcept { _valid = false; }
    /// Before the frame's physics steps: restarts the history when the object was placed since it was last
    /// looked at.
    void Observe(const glm::mat4& world) noexcept;
    /// At the end of a physics step: the object's world matrix after the step.
    void RecordStep(const glm::mat4& world) noexcept;
    /// The matrix to draw with this frame, given the object's current world matrix and the fraction of a
    /// step the frame has come into the next one (0..1).
    glm::mat4 Resolve(const glm::mat4& world, float fraction) noexcept;

private:
    glm::mat4 _previous{1.0f};
    glm::mat4 _current{1.0f};
    bool _valid = false;
};

/// Between two affine poses: translation and scale linearly, rotation along the shorter arc.
glm::mat4 InterpolatePose(const glm::mat4& from, const glm::mat4& to, float t) noexcept;

/// Records the poses of every visible mesh and sprite renderer, and of the main camera, at the end of each
/// physics step, and tells how far a frame has come into the next step. The renderer owns one.
class RenderPoseRecorder
{
public:
    RenderPoseRecorder();
    RenderPoseRecorder(const RenderPoseRecorder&) = delete;
    RenderPoseRecorder& operator=(const RenderPoseRecorder&) = delete;

    /// Before the frame's physics steps (the window calls it once its events are handled): notes which
    /// objects were placed since the last frame was drawn.
    void BeginFrame() noexcept;
    /// 0 right after a step; approaches 1 as the time owed to the next step grows (clamped to 0..1).
    float StepFraction() const noexcept;
    /// The matrix to draw `camera` from this frame (its pose history follows the main camera only).
    glm::mat4 CameraPose(const Camera& camera) noexcept;

private:
    void OnStepCompleted();

    Subscription _stepCompleted;
    double _lastStepTime = 0;
    bool _stepped = false;
    Handle<Camera> _camera;
    RenderPose _cameraPose;
};

} // namespace Engine
