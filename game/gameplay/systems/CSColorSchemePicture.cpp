/*
 * Two systems repaint pictures from a table that each component carries, keyed by colour scheme.
 * Both hand a registered component to FollowScheme, which subscribes it to the manager's current
 * scheme. The lambda passed along looks the scheme up and writes the colour or texture to the
 * component's targets. The manager handle is filled in OnSystemEnable, and a component registered
 * while it is empty gets no subscription.
 */
#include "game/gameplay/systems/CSColorSchemePicture.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/managers/MColorSchemes.h"

#include <string>

namespace Twirlo::Systems {

using Components::CColorSchemePictureColor;
using Components::CColorSchemePictureSprite;
using Configs::ColorSchemes;
using Vantor::Core::ManagersCore::Managers;

namespace {

// Names the component's object and the scheme in the text and also passes the object to the log as
// context.
void LogMissingEntry(const char* tag, const Engine::Behaviour& component, const char* kind,
                     ColorSchemes scheme)
{
    Engine::Log::Error(std::string(tag) + " " + component.GetSceneObject().Name() + " doesn't have " + kind +
                           " entry for '" + std::string(Engine::EnumNames<ColorSchemes>::NameOf(scheme)) +
                           "' color scheme.",
                       &component.GetSceneObject());
}

/// Calls `show(component, scheme)` for the current scheme and every change, while the component is enabled.
template <class Component, class Show>
void FollowScheme(const AppManagers::MColorSchemes* schemes, Component* component, Show show)
{
    if (!schemes || !component)
        return; // without the manager the picture stays as authored
    // The lambda holds the component as a plain pointer, so the subscription goes into that
    // component's own bag rather than the system's: it must not outlast the component it writes
    // to.
    schemes->CurrentColorScheme()
        .Subscribe([component, show](ColorSchemes scheme) { show(*component, scheme); })
        .AddTo(component->LifetimeDisposables);
}

} // namespace

Engine::AsyncTask<> CSColorSchemePictureColor::OnSystemEnable()
{
    _mColorSchemes = co_await Managers::ResolveAsync<AppManagers::MColorSchemes>();
}

void CSColorSchemePictureColor::OnComponentRegistered(CColorSchemePictureColor* component)
{
    FollowScheme(_mColorSchemes.Get(), component, [](CColorSchemePictureColor& c, ColorSchemes scheme) {
        // Looked up with find, since indexing the map would insert a default entry for the absent
        // scheme and hide the gap.
        const auto entry = c.SchemesColors.find(scheme);
        if (entry == c.SchemesColors.end())
        {
            LogMissingEntry("[CSColorSchemePictureColor]:", c, "color", scheme);
            return;
        }
        // The two variants are checked independently, so a component with both flags on has both
        // targets coloured. A flag that is off, or an empty target handle, skips just that target.
        if (Engine::Image* image = c.ImageVariant ? c.TargetImage.Get() : nullptr)
            image->Color = entry->second;
        if (Engine::SpriteRenderer* sprite = c.SpriteRendererVariant ? c.TargetSpriteRenderer.Get() : nullptr)
            sprite->Color = entry->second;
    });
}

Engine::AsyncTask<> CSColorSchemePictureSprite::OnSystemEnable()
{
    _mColorSchemes = co_await Managers::ResolveAsync<AppManagers::MColorSchemes>();
}

void CSColorSchemePictureSprite::OnComponentRegistered(CColorSchemePictureSprite* component)
{
    FollowScheme(_mColorSchemes.Get(), component, [](CColorSchemePictureSprite& c, ColorSchemes scheme) {
        const auto entry = c.SchemesSprites.find(scheme);
        if (entry == c.SchemesSprites.end())
        {
            LogMissingEntry("[CSColorSchemePictureSprite]:", c, "sprite", scheme);
            return;
        }
        // An entry that exists but holds no sprite is not a missing entry: nothing is logged and a
        // null texture is passed to the targets.
        const Engine::Texture2D* texture = entry->second ? &entry->second->Texture() : nullptr;
        if (Engine::Image* image = c.ImageVariant ? c.TargetImage.Get() : nullptr)
            image->SetTexture(texture);
        if (Engine::SpriteRenderer* sprite = c.SpriteRendererVariant ? c.TargetSpriteRenderer.Get() : nullptr)
            sprite->SetTexture(texture);
    });
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::CSColorSchemePictureColor, Vantor::Core::ECS::OnEntitySystem, )
VANTOR_REGISTER_SYSTEM(Twirlo::Systems::CSColorSchemePictureSprite, Vantor::Core::ECS::OnEntitySystem, )
