// CColorSchemePictureColor and CColorSchemePictureSprite: a UI image or sprite renderer that follows the
// colour scheme, with a colour or a sprite for each scheme.
//
//   {"type": "Twirlo::Components::CColorSchemePictureColor",
//    "fields": {"SchemesColors": {"ColorScheme1": "#F7C59F", "ColorScheme2": "#DDE7FB", ...}}}
//   {"type": "Twirlo::Components::CColorSchemePictureSprite",
//    "fields": {"SchemesSprites": {"ColorScheme1": "configs/sprites/SkySunset.json", ...}}}
//
// At creation each finds the UI image and the sprite renderer on its own scene object; one with neither
// logs "[CColorSchemePictureColor]: <object> carries neither a UI image nor a sprite renderer" (or
// "[CColorSchemePictureSprite]: ...") and removes itself. CSColorSchemePictureColor and
// CSColorSchemePictureSprite apply the schemes.
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "framework/ecs/EntityComponent.h"
#include "game/managers/configs/ColorSchemesConfig.h"

#include <glm/glm.hpp>
#include <map>

namespace Twirlo::Components {

/// The targets both picture components look for.
struct ColorSchemePictureTargets
{
    Engine::Handle<Engine::Image> TargetImage;
    bool ImageVariant = false;
    Engine::Handle<Engine::SpriteRenderer> TargetSpriteRenderer;
    bool SpriteRendererVariant = false;

    /// Finds the targets on `owner` of `component`; false (logged with `tag`, the component destroyed)
    /// when there is neither.
    bool Find(Engine::Behaviour& component, const char* tag);
};

class CColorSchemePictureColor final : public Vantor::Core::ECS::EntityComponent<CColorSchemePictureColor>,
                                       public ColorSchemePictureTargets
{
public:
    std::map<Configs::ColorSchemes, glm::vec4> SchemesColors;

protected:
    void OnComponentCreation() override;
};

class CColorSchemePictureSprite final : public Vantor::Core::ECS::EntityComponent<CColorSchemePictureSprite>,
                                        public ColorSchemePictureTargets
{
public:
    std::map<Configs::ColorSchemes, const Engine::Sprite*> SchemesSprites;

protected:
    void OnComponentCreation() override;
};

} // namespace Twirlo::Components
