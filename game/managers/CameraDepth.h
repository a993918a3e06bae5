// CameraDepth: switches the scene's main camera to depth-texture rendering each time it is enabled.
//
//   {"type": "Twirlo::CameraDepth"}   (no fields; placed beside the camera)
//
// Effects that read the scene's depth need the camera to keep its depth texture. Without a main camera
// the switch is skipped with a warning.
#pragma once

#include "engine/core/Behaviour.h"

namespace Twirlo {

class CameraDepth final : public Engine::Behaviour
{
protected:
    void OnEnable() override;
};

} // namespace Twirlo
