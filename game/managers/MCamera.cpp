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
    FollowSetUp(target).Forget();
}

Engine::AsyncTask<> MCamera::FollowSetUp(Engine::Handle<Engine::SceneObject> target)
{
    MConfig* config = co_await Managers::ResolveAsync<MConfig>();
    if (!config || !config->Core())
    {
        LogError("MConfig is not resolved: the camera cannot follow");
        co_return;
    }
    EndFollow();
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
    const glm::vec3 desired = followed + _followConfig->CameraOffset;
    cam->SetPosition(
        Engine::SmoothDamp(cam->Position(), desired, _velocity, SmoothTime, Engine::Time::DeltaTime()));
}

void MCamera::EndFollow()
{
    _targetFollowDisposables.Clear();
    _following = false;
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MCamera, Engine::Behaviour,
                     ENGINE_FIELD(SmoothTime) ENGINE_FIELD(_mainCamera)
                         ENGINE_FIELD(_applyReferenceOrthographicSize))
