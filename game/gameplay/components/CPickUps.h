// Pickups: coins, which raise the round's coin tally, and link bundles, which add coloured consumable links
// to the lead end of the coil. The coil collects one by touching its trigger collider with any link (link
// colliders lie on the "TwirloLinks" layer); ESPickUpCoins and ESPickUpLinks do the collecting.
#pragma once

#include "engine/core/Handle.h"
#include "framework/ecs/EntityComponent.h"
#include "game/gameplay/components/LinkColor.h"

#include <vector>

namespace Engine {
class Collider;
class SceneObject;
} // namespace Engine

namespace Twirlo::Components {

class CPickUpCoin final : public Vantor::Core::ECS::EntityComponent<CPickUpCoin>
{
public:
    int CoinsAmount = 1;
    float RotationSpeed = 180.0f;                      ///< degrees/s of the spinning visual
    Engine::Handle<Engine::SceneObject> RotatingPartT; ///< the visual part that spins
    Engine::Handle<Engine::Collider> PickUpCollider;   ///< the trigger; its own collider when unset

protected:
    void OnComponentCreation() override;
};

class CPickUpLinks final : public Vantor::Core::ECS::EntityComponent<CPickUpLinks>
{
public:
    int LinksAmount = 3;
    std::vector<LinkColor> Colors{LinkColor::Green}; ///< handed out in turn; must not be empty
    Engine::Handle<Engine::Collider> PickUpCollider; ///< the trigger; its own collider when unset

protected:
    void OnComponentCreation() override;
};

} // namespace Twirlo::Components
