// DontDestroyOnSceneLoad: marks its scene object to survive the loading of other scenes.
#pragma once

#include "engine/core/Behaviour.h"

namespace Vantor::Utilities {

class DontDestroyOnSceneLoad final : public Engine::Behaviour
{
protected:
    void OnCreate() override { GetSceneObject().MarkPersistent(); }
};

} // namespace Vantor::Utilities
