/*
 * Turns an element's rectangle into a single AddRect call with its tinted colour and texture part;
 * the virtual RadiusPixels decides how round the corners are.
 */
#include "engine/ui/Image.h"

#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Image::SetTexture(const Texture2D* texture, glm::vec2 uvMin, glm::vec2 uvMax) noexcept
{
    Texture = texture;
    UvMin = uvMin;
    UvMax = uvMax;
}

void Image::Draw(DrawList2D& list, const GraphicDrawContext& context)
{
    const glm::vec4 color = DrawColor(context.Alpha);
    if (color.w <= 0.0f || context.Screen.Size.x <= 0.0f || context.Screen.Size.y <= 0.0f)
        return;
    list.AddRect(context.Screen.Min, context.Screen.Max(), color, RadiusPixels(context), Texture, UvMin,
                 UvMax);
}

float Image::RadiusPixels(const GraphicDrawContext&) const
{
    return 0.0f;
}

float RoundedImage::RadiusPixels(const GraphicDrawContext& context) const
{
    // The smaller axis scale is used; abs keeps a mirrored element's radius positive.
    const float scale = std::min(std::abs(context.PixelScale.x), std::abs(context.PixelScale.y));
    const float limit = 0.5f * std::min(context.Screen.Size.x, context.Screen.Size.y);
    // Draw has already rejected empty rectangles, so the limit is above 0. Radius 12 at scale (2,
    // 1.5) gives 18, cut to 15 on a 100 by 30 pixel rectangle.
    return std::clamp(CornerRadius * scale, 0.0f, limit);
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::Image, Engine::Graphic, ENGINE_FIELD(UvMin) ENGINE_FIELD(UvMax))
ENGINE_REGISTER_TYPE(Engine::RoundedImage, Engine::Image, ENGINE_FIELD(CornerRadius))
