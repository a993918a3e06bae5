// CSColorSchemePictureColor and CSColorSchemePictureSprite: keep every picture component on the active
// colour scheme. Neither is created automatically: each works where a scene places it.
//
// Each waits for MColorSchemes at start-up; every component it takes on follows
// MColorSchemes::CurrentColorScheme from then on (at once, then every change; the subscription lives in the
// component's own bag). A scheme the component has no entry for logs
//   "[CSColorSchemePictureColor]: <object> doesn't have color entry for '<scheme>' color scheme."
//   "[CSColorSchemePictureSprite]: <object> doesn't have sprite entry for '<scheme>' color scheme."
// and the picture keeps what it showed. Without the manager the pictures stay as authored.
#pragma once

#include "engine/core/Handle.h"
#include "framework/ecs/OnEntitySystem.h"
#include "game/gameplay/components/CColorSchemePicture.h"

namespace Twirlo::AppManagers {
class MColorSchemes;
}

namespace Twirlo::Systems {

class CSColorSchemePictureColor final
    : public Vantor::Core::ECS::OnComponentSystem<Components::CColorSchemePictureColor>
{
protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnComponentRegistered(Components::CColorSchemePictureColor* component) override;

private:
    Engine::Handle<AppManagers::MColorSchemes> _mColorSchemes;
};

class CSColorSchemePictureSprite final
    : public Vantor::Core::ECS::OnComponentSystem<Components::CColorSchemePictureSprite>
{
protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnComponentRegistered(Components::CColorSchemePictureSprite* component) override;

private:
    Engine::Handle<AppManagers::MColorSchemes> _mColorSchemes;
};

} // namespace Twirlo::Systems
