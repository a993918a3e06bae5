// ESPickUpCoins and ESPickUpLinks: collect coins and link bundles when a link of the coil first touches
// them.
//
// Only the first contact by a collider on the "TwirloLinks" layer counts: the pickup plays the collect
// effect from "MainPool" in its colour, pays out (coins to MGame's tally, links to the coil's lead end in
// the bundle's colours, repeating in order) and its object is destroyed at the end of the frame. Coins
// spin their visual on every physics step until then.
#pragma once

#include "engine/core/Handle.h"
#include "framework/ecs/OnEntitySystem.h"

#include <glm/glm.hpp>

namespace Engine {
class Collider;
}
namespace Twirlo::AppManagers {
class MConfig;
class MGame;
class MWorld;
} // namespace Twirlo::AppManagers

namespace Twirlo::Systems {

/// The part both pickup systems share: the layer of the coil's links and the collect effect.
class ESPickUpBase : public Vantor::Core::ECS::OnEntitySystem
{
protected:
    /// Calls `collect` on the first contact of `trigger` by a link of the coil; the subscription lives in
    /// the entity's bag.
    template <class F>
    void OnFirstLinkContact(Vantor::Core::ECS::Entity* entity, Engine::Collider* trigger, F collect);
    /// Spawns the collect effect at `position` with the particles' start colour `color`.
    void PlayCollectFx(const glm::vec3& position, const glm::vec4& color);

    int _twirloLayer = -1;
    Engine::Handle<AppManagers::MWorld> _world;
    Engine::Handle<AppManagers::MConfig> _mConfig;
};

class ESPickUpCoins final : public ESPickUpBase
{
protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;

private:
    Engine::Handle<AppManagers::MGame> _game;
};

class ESPickUpLinks final : public ESPickUpBase
{
protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;
};

} // namespace Twirlo::Systems
