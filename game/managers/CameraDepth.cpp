/*
 * Requests a depth texture from whichever camera is main at the moment of enabling; disabling does
 * not undo it, and a later main camera stays unchanged until the next enable.
 */
#include "game/managers/CameraDepth.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "engine/render/Camera.h"

namespace Twirlo {

void CameraDepth::OnEnable()
{
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera)
    {
        Engine::Log::Warning("CameraDepth on '" + Name() + "': the scene has no main camera", this);
        return;
    }
    camera->DepthMode = Engine::DepthTextureMode::Depth;
}

} // namespace Twirlo

ENGINE_REGISTER_TYPE(Twirlo::CameraDepth, Engine::Behaviour)
