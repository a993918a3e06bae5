/*
 * Multiplies the element's colour by its tint per channel, then scales only the alpha by the
 * group's.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/TypeRegistration.h"

namespace Engine {

glm::vec4 Graphic::DrawColor(float groupAlpha) const noexcept
{
    glm::vec4 c = Color * _tint;
    c.w *= groupAlpha;
    return c;
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Graphic, Engine::Behaviour, ENGINE_FIELD(Color) ENGINE_FIELD(RaycastTarget))
