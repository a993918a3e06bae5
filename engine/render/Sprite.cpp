/*
 * Paints a gradient, optionally cut to a disc, into an RGBA texture on the first Texture() call.
 * Later calls return that same object, so changing the fields afterwards does not repaint it.
 */
#include "engine/render/Sprite.h"

#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

constexpr int MaxSide = 1024;

std::uint8_t Byte(float channel)
{
    // Clamping keeps the rounded value within a byte; 0.5 becomes 127.5 and rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

/// Coverage of the pixel centred at (x, y) by the disc inscribed in a w × h picture, anti-aliased over one
/// pixel.
float DiscCoverage(float x, float y, int w, int h)
{
    // In a 16 × 16 picture the radius is 8: a pixel centre at distance 8 gets coverage 0.5, one at
    // 7.5 or less gets 1, and the corner pixel, about 10.6 away, gets 0.
    const float radius = 0.5f * static_cast<float>(std::min(w, h));
    const float distance = std::hypot(x - 0.5f * static_cast<float>(w), y - 0.5f * static_cast<float>(h));
    return std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
}

} // namespace

const Texture2D& Sprite::Texture() const
{
    if (_texture)
        return *_texture;
    const int w = std::clamp(Resolution.x, 1, MaxSide);
    const int h = std::clamp(Resolution.y, 1, MaxSide);
    _texture = std::make_unique<Texture2D>(w, h, TextureFormat::Rgba8);
    std::vector<std::uint8_t>& pixels = _texture->EditPixels();
    for (int y = 0; y < h; ++y)
    {
        // A single row takes Bottom, avoiding 0/0. With four rows t is 0, 1/3, 2/3 and 1, row 0
        // being the bottom one.
        const float t = h == 1 ? 0.0f : static_cast<float>(y) / static_cast<float>(h - 1);
        const glm::vec4 row = glm::mix(Bottom, Top, t);
        for (int x = 0; x < w; ++x)
        {
            glm::vec4 c = row;
            // Only alpha is scaled, so edge pixels keep their full colour.
            if (Shape == SpriteShape::Disc)
                c.w *= DiscCoverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w, h);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(x)) *
                                      4];
            p[0] = Byte(c.x);
            p[1] = Byte(c.y);
            p[2] = Byte(c.z);
            p[3] = Byte(c.w);
        }
    }
    _texture->MarkChanged();
    return *_texture;
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::SpriteShape,
                     {{"Rectangle", Engine::SpriteShape::Rectangle}, {"Disc", Engine::SpriteShape::Disc}})
ENGINE_REGISTER_TYPE(Engine::Sprite, Engine::ConfigAsset,
                     ENGINE_FIELD(Resolution) ENGINE_FIELD(Top) ENGINE_FIELD(Bottom) ENGINE_FIELD(Shape))
