// CTwirloLink: one link of the coil, a child object under the coil's links parent.
#pragma once

#include "engine/core/Handle.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/render/MeshRenderer.h"
#include "framework/ecs/EntityComponent.h"
#include "game/gameplay/components/LinkColor.h"

#include <glm/glm.hpp>

namespace Twirlo::Components {

class CTwirlo;

class CTwirloLink final : public Vantor::Core::ECS::EntityComponent<CTwirloLink>
{
public:
    /// The renderer that shows the link (editor-authored; the coil systems set its material).
    Engine::Handle<Engine::MeshRenderer> MaterialHolder;
    LinkColor CurrentColor = LinkColor::Purple;
    /// The coil this link belongs to; set when the coil is created.
    CTwirlo* MainTwirloComponent = nullptr;
    /// Subscriptions of a running colour pulsation; cleared when the link is disabled.
    Engine::SubscriptionBag PulsationDisposable;

    /// The link object's world position.
    glm::vec3 Pos() const { return GetTransform().Position(); }
    void SetPos(const glm::vec3& position) { GetTransform().SetPosition(position); }

protected:
    void OnComponentDisable() override { PulsationDisposable.Clear(); }
};

} // namespace Twirlo::Components
