// SpriteRenderer: a flat, unlit picture in the world: a textured or plain coloured quad.
//
//   {"type": "Engine::SpriteRenderer",
//    "fields": {"Color": "#FFFFFFCC", "Size": [0.5, 0.5], "FaceCamera": true}}
//
// The quad is Size world units (times the object's scale), centred on the object. FaceCamera turns it to the
// camera wherever the object points (a billboard); otherwise it lies in the object's local XY plane. The
// texture, when set in code, is multiplied by Color; without one the quad is Color alone. Sprites are drawn
// after the opaque world, blended, farthest first, and interpolated between physics steps like meshes.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/render/RenderPose.h"
#include "engine/render/Texture2D.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class SpriteRenderer : public Behaviour
{
public:
    glm::vec4 Color{1.0f};
    glm::vec2 Size{1.0f};
    bool FaceCamera = true;

    ~SpriteRenderer() override;

    /// The picture drawn (not owned; it must outlive the renderer's use of it); nullptr draws Color alone.
    const Texture2D* GetTexture() const noexcept { return _texture; }
    void SetTexture(const Texture2D* texture) noexcept { _texture = texture; }

    /// Every sprite enabled on an active object, in the order they were enabled.
    static const std::vector<SpriteRenderer*>& Visible() noexcept;
    RenderPose& Pose() noexcept { return _pose; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    const Texture2D* _texture = nullptr;
    RenderPose _pose;
};

} // namespace Engine
