/*
 * Asks physics for the box around the solid colliders on two layers, afresh on each call, keeping
 * no result.
 */
#include "game/gameplay/geometry/LevelFloor.h"

#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"

namespace Twirlo::Geometry {

std::optional<float> LevelFloorY()
{
    Engine::Bounds bounds;
    if (!Engine::Physics::SolidBounds(Engine::LayerMask::GetMask({"Ground", "FinishStep"}), bounds))
        return std::nullopt;
    return bounds.Min.y;
}

} // namespace Twirlo::Geometry
