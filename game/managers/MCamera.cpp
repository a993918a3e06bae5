#include "game/managers/MCamera.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Screen.h"
#include "engine/reactive/Ticks.h"
#include "game/managers/MConfig.h"
#include "game/managers/configs/CoreConfig.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace Twirlo::AppManagers {

using Vantor::Core::ManagersCore::Managers;

namespace {

constexpr float ReferenceWidth = 1080.0f;
constexpr float ReferenceHeight = 1920.0f;

} // namespace

Engine::AsyncTask<> MCamera::ManagerInitialization()
{
    Engine::Camera* camera = _mainCamera.Get();
    if (!camera)
    {
        Engine::Log::Error("[CameraManager]: Main camera is not stated");
        AbortRegistration();
        co_return;
    }
    camera->DepthMode = Engine::DepthTextureMode::Depth;
    _camT = Engine::Handle<Engine::SceneObject>(&camera->GetSceneObject());
    if (_applyReferenceOrthographicSize)
        ApplyReferenceOrthographicSize();
}

Engine::Transform* MCamera::CamT()
{
    if (Engine::SceneObject* cached = _camT.Get())
        return &cached->GetTransform();
    Engine::Camera* camera = _mainCamera.Get();
    if (!camera)
        return nullptr;
    _camT = Engine::Handle<Engine::SceneObject>(&camera->GetSceneObject());
    return &camera->GetTransform();
}

Engine::Transform* MCamera::FollowedTarget() const
{
    Engine::SceneObject* target = _followedTarget.Get();
    return target ? &target->GetTransform() : nullptr;
}

void MCamera::ApplyReferenceOrthographicSize()
{
    Engine::Camera* camera = _mainCamera.Get();
    if (!camera)
        return;
    // Always from the authored size, so starting up again does not compound the correction.
    if (!_authoredOrthographicSize)
        _authoredOrthographicSize = camera->OrthographicSize;
    const auto width = static_cast<float>(Engine::Screen::Width());
    const auto height = static_cast<float>(Engine::Screen::Height());
    camera->OrthographicSize = *_authoredOrthographicSize / ReferenceHeight * ReferenceWidth / width * height;
}

void MCamera::StartFollow(Engine::Handle<Engine::SceneObject> target)
{
    FollowSetUp(target, {}).Forget();
}

void MCamera::StartFollow(Engine::Handle<Engine::SceneObject> target,
                          Engine::Handle<Components::CTwirlo> coil)
{
    FollowSetUp(target, coil).Forget();
}

Engine::AsyncTask<> MCamera::FollowSetUp(Engine::Handle<Engine::SceneObject> target,
                                         Engine::Handle<Components::CTwirlo> coil)
{
    MConfig* config = co_await Managers::ResolveAsync<MConfig>();
    if (!config || !config->Core())
    {
        LogError("MConfig is not resolved: the camera cannot follow");
        co_return;
    }
    EndFollow();
    KeepInFrame(coil);
    _followedTarget = target;
    _followConfig = config->Core();
    Engine::SceneObject* followed = target.Get();
    Engine::Transform* cam = CamT();
    if (!followed || !cam)
    {
        // The target went before the set-up could run (or there is no camera): nothing to follow.
        _followedTarget = nullptr;
        co_return;
    }
    const glm::quat& rotation = _followConfig->CameraRotation;
    if (glm::dot(rotation, rotation) > 0.0f)
        cam->SetRotation(glm::normalize(rotation));
    else
        LogWarning("CoreConfig.CameraRotation is not a rotation; the camera keeps its own");
    cam->SetPosition(followed->GetTransform().Position() + _followConfig->CameraOffset);
    _followStartFrame = Engine::Time::FrameCount();
    _targetFollowDisposables.Add(Engine::Ticks::EveryFrame().Subscribe([this] { FollowStep(); }));
    _following = true;
}

void MCamera::FollowStep()
{
    Engine::SceneObject* target = _followedTarget.Get();
    Engine::Transform* cam = CamT();
    if (!target || !cam)
    {
        EndFollow();
        return;
    }
    // Set up during this frame (before its per-frame tick): the camera stands exactly at the target already.
    if (Engine::Time::FrameCount() == _followStartFrame)
        return;
    glm::vec3 followed = target->GetTransform().Position();
    if (FollowFloorY)
        followed.y = std::max(followed.y, *FollowFloorY);
    const glm::vec3 desired = KeepKeptInFrame(followed + _followConfig->CameraOffset);
    // The shake rides on the follow: last frame's offset is taken off before smoothing, this frame's added.
    const glm::vec3 settled = cam->Position() - _shakeOffset;
    StepShake();
    cam->SetPosition(Engine::SmoothDamp(settled, desired, _velocity, SmoothTime, Engine::Time::DeltaTime()) +
                     _shakeOffset);
}

void MCamera::KeepInFrame(Engine::Handle<Components::CTwirlo> coil)
{
    _keptCoilDisposables.Clear();
    _keptInFrame = coil;
    Components::CTwirlo* c = coil.Get();
    if (!c)
        return;
    const auto shake = [this] { Shake(HitShakeStrength, HitShakeDuration); };
    c->RecoveryStarted.Subscribe(shake).AddTo(_keptCoilDisposables);
    c->Explode.Subscribe(shake).AddTo(_keptCoilDisposables);
}

glm::vec3 MCamera::KeepKeptInFrame(glm::vec3 desired) const
{
    const Engine::Camera* camera = _mainCamera.Get();
    const Components::CTwirlo* coil = _keptInFrame.Get();
    if (!camera || !coil || Engine::Screen::Height() <= 0)
        return desired;
    const Engine::Transform* cam = &camera->GetTransform();
    const float aspect =
        static_cast<float>(Engine::Screen::Width()) / static_cast<float>(Engine::Screen::Height());
    // The view's half-extents at unit depth (orthographic: in world units).
    const float halfY = camera->HalfHeightFor(aspect);
    const float halfX = halfY * aspect;
    const glm::quat rotation = cam->Rotation();
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0);
    const glm::vec3 up = rotation * glm::vec3(0, 1, 0);
    const glm::vec3 forward = rotation * glm::vec3(0, 0, -1);
    const bool perspective = camera->Projection == Engine::CameraProjection::Perspective;

    struct Seen
    {
        float X, Y, Depth; // across, up and along the view from the camera
    };
    const auto see = [&](const glm::vec3& point) {
        const glm::vec3 toPoint = point - desired;
        return Seen{glm::dot(toPoint, right), glm::dot(toPoint, up),
                    perspective ? glm::dot(toPoint, forward) : 1.0f};
    };
    const auto fits = [&](const Seen& s) {
        const float x = s.X / (halfX * s.Depth);
        const float y = s.Y / (halfY * s.Depth);
        constexpr float Slack = 1e-3f;
        return std::fabs(x) <= FrameMargin + Slack && y >= -FrameMargin - Slack && y <= FrameTop + Slack;
    };

    // The ends to keep, the lead end last so that it wins the slide; a coil falling off the level drops
    // out of view.
    glm::vec3 kept[2];
    int count = 0;
    for (const glm::vec3& point : {coil->FollowingEndPos(), coil->LeadEndPos()})
        if (!(FollowFloorY && point.y < *FollowFloorY) && see(point).Depth > camera->NearClip)
            kept[count++] = point;

    // Slide in the camera's own plane just far enough to bring each end inside the kept part of the view.
    for (int i = 0; i < count; ++i)
    {
        const Seen s = see(kept[i]);
        const float x = std::clamp(s.X, -FrameMargin * halfX * s.Depth, FrameMargin * halfX * s.Depth);
        const float y = std::clamp(s.Y, -FrameMargin * halfY * s.Depth, FrameTop * halfY * s.Depth);
        desired += right * (s.X - x) + up * (s.Y - y);
    }
    if (count < 2 || !perspective)
        return desired;
    const Seen a = see(kept[0]);
    const Seen b = see(kept[1]);
    if (fits(a) && fits(b))
        return desired;
    // Farther apart than the view shows (a long burst): back off until both fit, and aim so that their
    // middle sits in the middle of the kept part of the view (at their mean depth).
    const float depth = (a.Depth + b.Depth) / 2.0f;
    const float spanY = (FrameTop + FrameMargin) / 2.0f;
    const float back = std::max({0.0f, std::fabs(a.X - b.X) / 2.0f / (halfX * FrameMargin) - depth,
                                 std::fabs(a.Y - b.Y) / 2.0f / (halfY * spanY) - depth});
    const float centreY = (FrameTop - FrameMargin) / 2.0f * halfY * (depth + back);
    return desired + right * ((a.X + b.X) / 2.0f) + up * ((a.Y + b.Y) / 2.0f - centreY) - forward * back;
}

void MCamera::Shake(float strength, float duration)
{
    if (!(strength > 0.0f) || !(duration > 0.0f))
        return;
    _shakeStrength = strength;
    _shakeDuration = duration;
    _shakeElapsed = 0.0f;
}

void MCamera::StepShake()
{
    _shakeElapsed += Engine::Time::DeltaTime();
    if (_shakeElapsed >= _shakeDuration)
    {
        _shakeOffset = glm::vec3(0.0f);
        return;
    }
    // A fast wobble on two incommensurate frequencies, fading linearly to nothing.
    const float fade = 1.0f - _shakeElapsed / _shakeDuration;
    const float t = _shakeElapsed * 60.0f;
    _shakeOffset = _shakeStrength * fade * glm::vec3(std::sin(t), std::sin(t * 1.37f + 1.0f), 0.0f);
}

void MCamera::EndFollow()
{
    if (Engine::Transform* cam = CamT())
        cam->SetPosition(cam->Position() - _shakeOffset);
    _shakeOffset = glm::vec3(0.0f);
    _shakeDuration = 0.0f;
    _targetFollowDisposables.Clear();
    _following = false;
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MCamera, Engine::Behaviour,
                     ENGINE_FIELD(SmoothTime) ENGINE_FIELD(_mainCamera)
                         ENGINE_FIELD(_applyReferenceOrthographicSize))
