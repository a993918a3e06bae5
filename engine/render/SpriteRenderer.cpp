/*
 * Keeps the list of enabled sprites that drawing and pose recording walk. Enabling appends a
 * sprite and disabling or destroying erases it, so the list holds no pointer to a destroyed one.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/EngineContext.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>

namespace Engine {
namespace {

std::vector<SpriteRenderer*>& VisibleSprites()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<SpriteRenderer*> Value;
    };
    return ContextState<Slot>().Value;
}

} // namespace

SpriteRenderer::~SpriteRenderer()
{
    std::erase(VisibleSprites(), this);
}

const std::vector<SpriteRenderer*>& SpriteRenderer::Visible() noexcept
{
    return VisibleSprites();
}

void SpriteRenderer::OnEnable()
{
    // Discards matrices recorded before the sprite was disabled, so it is not drawn sliding from
    // its old place.
    _pose.Reset();
    VisibleSprites().push_back(this);
}

void SpriteRenderer::OnDisable()
{
    std::erase(VisibleSprites(), this);
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::SpriteRenderer, Engine::Behaviour,
                     ENGINE_FIELD(Color) ENGINE_FIELD(Size) ENGINE_FIELD(FaceCamera))
