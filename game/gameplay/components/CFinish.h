// The finish: a run of finish steps numbered x1, x2, x3 ... in hierarchy order. The first step the coil's
// lead end touches wins the round and multiplies the round's coins by its number.
#pragma once

#include "engine/core/Handle.h"
#include "framework/ecs/EntityComponent.h"

namespace Engine {
class SceneObject;
class Text;
} // namespace Engine

namespace Twirlo::Components {

/// One finish step. Its collider on the "FinishStep" layer sits on a direct child of this object.
class CFinishStep final : public Vantor::Core::ECS::EntityComponent<CFinishStep>
{
public:
    int Multiplier = 1;                                   ///< overwritten by the finish when it is enabled
    Engine::Handle<Engine::SceneObject> FinishTwirloPosT; ///< where the lead end comes to rest
    Engine::Handle<Engine::Text> MultiplierText1;
    Engine::Handle<Engine::Text> MultiplierText2;

    /// Sets the multiplier and shows it on both labels as "x{multiplier}".
    void Number(int multiplier);
};

/// The finish object: numbers its active steps every time it is enabled.
class CFinish final : public Vantor::Core::ECS::EntityComponent<CFinish>
{
protected:
    void OnComponentEnable() override;
};

} // namespace Twirlo::Components
