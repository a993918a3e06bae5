// MCamera: the manager that owns the scene's main camera and follows a target with it.
//
//   {"type": "Twirlo::AppManagers::MCamera",
//    "fields": {"SmoothTime": 0.1, "_mainCamera": {"ref": "mainCamera"},
//               "_applyReferenceOrthographicSize": false}}
//
// Start-up (no waiting): without _mainCamera it logs "[CameraManager]: Main camera is not stated" and gives
// up registration; otherwise it switches the camera to depth-texture rendering, caches its transform and,
// when asked, corrects the orthographic size for the screen's aspect.
//
// StartFollow(target) returns at once; once MConfig is resolved it ends any earlier follow, turns the camera
// to CoreConfig::CameraRotation and puts it exactly at the target's position + CoreConfig::CameraOffset
// (world axes). From the next frame on, every frame moves the camera towards that point with a critically
// damped smooth-damp (SmoothTime, the frame's delta time, no speed limit; the velocity carries over between
// frames and between follows). The follow ends on the first frame the target no longer exists; the camera
// stays where it was. The rotation is not touched while following. With a FollowFloorY, the camera follows a
// target that drops below it only sideways: it does not go down with a coil falling off the level.
//
// StartFollow(target, coil) also names a coil whose two ends the follow keeps inside the part of the view
// the HUD leaves free (FrameMargin across and below the middle, FrameTop above it): when one would leave it
// (a long burst carries the lead end far ahead of the focus) the desired position moves just enough to bring
// it back; when the two ends lie farther apart than that part shows, the camera aims between them and backs
// off until both fit (an end below FollowFloorY is let go). The camera also
// shakes briefly (HitShakeStrength, HitShakeDuration) whenever that coil pays for a hit or explodes, so the
// player sees the contact. Shake(strength, duration) adds a short decaying tremble on top of the follow, for
// hits.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/render/Camera.h"
#include "framework/core/managers/Manager.h"
#include "game/gameplay/components/CTwirlo.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

namespace Twirlo::Configs {
class CoreConfig;
}

namespace Twirlo::AppManagers {

class MCamera final : public Vantor::Core::ManagersCore::Manager<MCamera>
{
public:
    /// Smoothing time of the follow, in seconds.
    float SmoothTime = 0.1f;
    /// The lowest target height the camera follows down to; nothing: no limit.
    std::optional<float> FollowFloorY;

    /// The camera this manager drives; nullptr when it is not stated or has been destroyed.
    Engine::Camera* MainCamera() const noexcept { return _mainCamera.Get(); }
    /// The main camera's transform (cached at start-up or on first use); nullptr without a camera.
    Engine::Transform* CamT();
    /// The transform being followed; nullptr when not following or once the target is gone.
    Engine::Transform* FollowedTarget() const;
    /// Starts following `target`, ending any earlier follow once the set-up runs (after MConfig resolves).
    void StartFollow(Engine::Handle<Engine::SceneObject> target);
    /// The same, keeping both ends of `coil` inside the view and shaking on its hits (see the header).
    void StartFollow(Engine::Handle<Engine::SceneObject> target, Engine::Handle<Components::CTwirlo> coil);
    /// Sets the orthographic size to what shows the authored size's width on a 1080 × 1920 screen.
    void ApplyReferenceOrthographicSize();
    /// Trembles the camera by up to `strength` world units, fading out over `duration` seconds.
    void Shake(float strength, float duration);
    /// The offset the shake adds this frame (zero when still).
    glm::vec3 ShakeOffset() const noexcept { return _shakeOffset; }

    /// Share of the half-width and of the lower half-height of the view the kept coil stays inside.
    static constexpr float FrameMargin = 0.8f;
    /// How far up the kept coil may go, as a share of the upper half-height: the HUD takes the top.
    static constexpr float FrameTop = 0.4f;
    /// The shake of a hit: world units at its start, and seconds it lasts.
    static constexpr float HitShakeStrength = 0.12f;
    static constexpr float HitShakeDuration = 0.3f;

    /// True while a follow's per-frame subscription is alive.
    bool IsFollowing() const noexcept { return _following; }

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> FollowSetUp(Engine::Handle<Engine::SceneObject> target,
                                    Engine::Handle<Components::CTwirlo> coil);
    void KeepInFrame(Engine::Handle<Components::CTwirlo> coil);
    void FollowStep();
    void EndFollow();
    /// `desired` moved so every kept object lies inside the frame margin seen from it.
    glm::vec3 KeepKeptInFrame(glm::vec3 desired) const;
    void StepShake();

    Engine::Handle<Engine::Camera> _mainCamera;
    bool _applyReferenceOrthographicSize = false;
    /// The camera's orthographic size as authored, kept at the first correction.
    std::optional<float> _authoredOrthographicSize;
    Engine::Handle<Engine::SceneObject> _followedTarget;
    Engine::Handle<Engine::SceneObject> _camT;
    glm::vec3 _velocity{0.0f};
    Engine::SubscriptionBag _targetFollowDisposables;
    /// The offset of the current follow; the config is owned by the asset database, which outlives it.
    const Configs::CoreConfig* _followConfig = nullptr;
    /// The frame the follow was set up in: the camera stands exactly at target + offset then.
    std::uint64_t _followStartFrame = 0;
    bool _following = false;
    Engine::Handle<Components::CTwirlo> _keptInFrame;
    Engine::SubscriptionBag _keptCoilDisposables; ///< the hit shakes of the kept coil
    float _shakeStrength = 0.0f;
    float _shakeDuration = 0.0f;
    float _shakeElapsed = 0.0f;
    glm::vec3 _shakeOffset{0.0f};
};

} // namespace Twirlo::AppManagers
