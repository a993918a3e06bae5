/*
 * Turns a camera and its pose into the pixel scale that panel producers size their geometry by,
 * then runs the producers to fill one list and sorts its batches by depth. The producers live in a
 * shared ProducerList, which Add, Remove and BuildAll all go through.
 */
#include "engine/render/WorldOverlays.h"

#include "engine/render/Camera.h"
#include "engine/render/ProducerList.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

float WorldView::DepthOf(const glm::vec3& point) const noexcept
{
    return glm::dot(point - CameraPosition, CameraForward);
}

float WorldView::PixelsPerWorldUnitAt(const glm::vec3& point) const noexcept
{
    if (Orthographic)
        return PixelsPerUnit;
    // The floor on depth keeps points at or behind the camera from giving an infinite or negative
    // scale: with PixelsPerUnit 1000 and NearClip 0.1, a point at depth -3 gives 10000.
    return PixelsPerUnit / std::max(DepthOf(point), std::max(NearClip, 1e-4f));
}

WorldView WorldView::Of(const Camera& camera, const glm::mat4& pose, int height) noexcept
{
    WorldView view;
    view.CameraPosition = glm::vec3(pose[3]);
    view.CameraForward = -glm::normalize(glm::vec3(pose[2]));
    view.NearClip = camera.NearClip;
    const float pixels = static_cast<float>(std::max(height, 1));
    view.Orthographic = camera.Projection == CameraProjection::Orthographic;
    // Both cases divide the height by the world height in view: 1080 pixels with OrthographicSize
    // 5 give 108 per unit, and a 90 degree field of view gives 540 at depth 1.
    if (view.Orthographic)
        view.PixelsPerUnit = pixels / (2.0f * std::max(camera.OrthographicSize, 1e-6f));
    else
        view.PixelsPerUnit =
            pixels / (2.0f * std::tan(glm::radians(std::clamp(camera.FieldOfView, 1e-3f, 179.0f)) * 0.5f));
    return view;
}

int WorldOverlays::Add(Producer producer)
{
    return ProducerList<Producer>::Add(std::move(producer));
}

void WorldOverlays::Remove(int id)
{
    ProducerList<Producer>::Remove(id);
}

void WorldOverlays::BuildAll(WorldDrawList& list, const WorldView& view)
{
    list.Clear();
    ProducerList<Producer>::ProduceAll(list, view);
    // Blended panels go back to front. FirstIndex grows in the order batches were added, so it keeps
    // equal depths in that order without a stable sort's buffer.
    std::sort(list.Batches.begin(), list.Batches.end(), [](const WorldBatch& a, const WorldBatch& b) {
        return a.Depth != b.Depth ? a.Depth > b.Depth : a.FirstIndex < b.FirstIndex;
    });
}

} // namespace Engine
