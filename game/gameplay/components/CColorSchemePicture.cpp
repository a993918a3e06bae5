/*
 * Finds what a colour scheme can be applied to. Both components run the shared Find at creation,
 * which looks for an image and a sprite renderer on their own object and keeps a handle and a flag
 * for each.
 */
#include "game/gameplay/components/CColorSchemePicture.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"

namespace Twirlo::Components {

bool ColorSchemePictureTargets::Find(Engine::Behaviour& component, const char* tag)
{
    Engine::SceneObject& owner = component.GetSceneObject();
    TargetImage = owner.GetBehaviour<Engine::Image>();
    // The flag is a plain copy of this lookup's result and does not change if the image goes away
    // later.
    ImageVariant = static_cast<bool>(TargetImage);
    TargetSpriteRenderer = owner.GetBehaviour<Engine::SpriteRenderer>();
    SpriteRendererVariant = static_cast<bool>(TargetSpriteRenderer);
    // One target is enough; with both present both flags are set and neither is preferred.
    if (ImageVariant || SpriteRendererVariant)
        return true;
    Engine::Log::Error(std::string(tag) + owner.Name() + " carries neither a UI image nor a sprite renderer",
                       &owner);
    // Only the component is destroyed; its scene object stays.
    Engine::Application::Current().GetWorld().Destroy(component);
    return false;
}

void CColorSchemePictureColor::OnComponentCreation()
{
    Find(*this, "[CColorSchemePictureColor]: ");
}

void CColorSchemePictureSprite::OnComponentCreation()
{
    Find(*this, "[CColorSchemePictureSprite]: ");
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CColorSchemePictureColor, Engine::Behaviour,
                     ENGINE_FIELD(SchemesColors))
ENGINE_REGISTER_TYPE(Twirlo::Components::CColorSchemePictureSprite, Engine::Behaviour,
                     ENGINE_FIELD(SchemesSprites))
