// Image and RoundedImage: a filled rectangle, optionally textured, optionally with rounded corners.
//
// Without a texture the rectangle is filled with its colour; with one, the texture's UvMin..UvMax part (a
// sprite of an atlas, or the whole texture) is stretched over it and multiplied by the colour. A rounded
// image rounds its four corners by CornerRadius canvas units (never more than half its shorter side).
#pragma once

#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Image : public Graphic
{
public:
    const Texture2D* Texture = nullptr; ///< optional; must outlive the image's use of it
    glm::vec2 UvMin{0.0f};
    glm::vec2 UvMax{1.0f};

    /// Draws `texture` (or nothing but the colour, for nullptr) from `uvMin` to `uvMax`.
    void SetTexture(const Texture2D* texture, glm::vec2 uvMin = glm::vec2(0.0f),
                    glm::vec2 uvMax = glm::vec2(1.0f)) noexcept;

    void Draw(DrawList2D& list, const GraphicDrawContext& context) override;

protected:
    /// Corner radius in screen pixels; plain images have none.
    virtual float RadiusPixels(const GraphicDrawContext& context) const;
};

class RoundedImage : public Image
{
public:
    float CornerRadius = 0.0f; ///< canvas units, the same for all four corners

protected:
    float RadiusPixels(const GraphicDrawContext& context) const override;
};

} // namespace Engine
