/*
 * Draws a settings icon from geometric tests instead of an image file and swaps between its plain
 * and crossed looks. Creation prepares both textures with a deferred drawing callback, which
 * samples Covers over the pixels to get smooth edges. Changing the setting afterwards only hands
 * the other texture to the Image, with no redrawing. The Image is given pointers to this object's
 * own textures.
 */
#include "game/ui/UIElementToggleIcon.h"

#include "engine/core/EnumNames.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistration.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Twirlo::UI {
namespace {

constexpr int Samples = 4; // per axis and pixel, for smooth edges

bool InBox(float x, float y, float x0, float y0, float x1, float y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

/// Within `half` of the segment from (ax, ay) to (bx, by).
bool NearSegment(float x, float y, float ax, float ay, float bx, float by, float half)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    // Projects the point onto the line and clamps to the ends, so the stroke gets round caps. The
    // two ends must differ, or the division is by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= half;
}

/// On an arc of `radius` (± `half`) about (cx, cy), within `spread` radians of pointing right.
bool OnArc(float x, float y, float cx, float cy, float radius, float half, float spread)
{
    const float r = std::hypot(x - cx, y - cy);
    // The test on x keeps to the right half; the spread then narrows it, 0.8 radians being about
    // 46 degrees either side.
    return x > cx && std::fabs(r - radius) <= half && std::fabs(std::atan2(y - cy, x - cx)) <= spread;
}

bool Speaker(float x, float y)
{
    const bool body = InBox(x, y, 0.06f, 0.37f, 0.30f, 0.63f);
    // The half height grows from 0.13 at x = 0.30, matching the body's edge, to 0.382 at x = 0.58.
    const bool cone = x >= 0.30f && x <= 0.58f && std::fabs(y - 0.5f) <= 0.13f + (x - 0.30f) * 0.9f;
    const bool waves =
        OnArc(x, y, 0.58f, 0.5f, 0.15f, 0.04f, 0.8f) || OnArc(x, y, 0.58f, 0.5f, 0.29f, 0.04f, 0.8f);
    return body || cone || waves;
}

bool Phone(float x, float y)
{
    // A filled box minus an inner one, leaving a border 0.12 wide at the sides and 0.14 at top and
    // bottom.
    const bool frame = InBox(x, y, 0.30f, 0.12f, 0.70f, 0.88f) && !InBox(x, y, 0.42f, 0.26f, 0.58f, 0.74f);
    const bool marks = InBox(x, y, 0.17f, 0.36f, 0.23f, 0.64f) || InBox(x, y, 0.77f, 0.36f, 0.83f, 0.64f) ||
                       InBox(x, y, 0.05f, 0.42f, 0.10f, 0.58f) || InBox(x, y, 0.90f, 0.42f, 0.95f, 0.58f);
    return frame || marks;
}

/// Three rising bars on a base line: the reports the game sends.
bool Chart(float x, float y)
{
    const bool base = InBox(x, y, 0.12f, 0.14f, 0.88f, 0.22f);
    const bool bars = InBox(x, y, 0.18f, 0.22f, 0.34f, 0.48f) || InBox(x, y, 0.42f, 0.22f, 0.58f, 0.66f) ||
                      InBox(x, y, 0.66f, 0.22f, 0.82f, 0.86f);
    return base || bars;
}

} // namespace

bool UIElementToggleIcon::Covers(IconShape shape, bool crossed, float x, float y)
{
    // The order matters: within 0.05 of the diagonal is slash, from there to 0.10 is an empty gap,
    // and the shape is tested only beyond that. Testing the shape first would fill the gap.
    if (crossed)
    {
        // The slash, with a clear margin either side so it reads against the shape it crosses.
        if (NearSegment(x, y, 0.12f, 0.88f, 0.88f, 0.12f, 0.05f))
            return true;
        if (NearSegment(x, y, 0.12f, 0.88f, 0.88f, 0.12f, 0.10f))
            return false;
    }
    switch (shape)
    {
    case IconShape::Speaker:
        return Speaker(x, y);
    case IconShape::Vibration:
        return Phone(x, y);
    case IconShape::Chart:
        return Chart(x, y);
    }
    // Reached only by a value outside the enum, which draws nothing.
    return false;
}

void UIElementToggleIcon::OnCreate()
{
    // Drawn when a renderer first uploads them: a run that never shows the icon never draws it.
    for (const bool crossed : {false, true})
    {
        Engine::Texture2D& texture = crossed ? _crossedLook : _plain;
        texture = Engine::Texture2D(TextureSize, TextureSize, Engine::TextureFormat::Alpha8);
        // Shape is copied into the callback, so changing the field after creation does not alter
        // the looks. Nothing of this object is captured, as Draw is static.
        texture.DrawOnFirstRead(
            [shape = Shape, crossed](std::vector<std::uint8_t>& pixels) { Draw(shape, crossed, pixels); });
    }
    Apply();
}

// Fills the buffer row by row from y = 0. It writes by index without resizing, so the buffer must
// already hold TextureSize squared bytes.
void UIElementToggleIcon::Draw(IconShape shape, bool crossed, std::vector<std::uint8_t>& pixels)
{
    for (int py = 0; py < TextureSize; ++py)
        for (int px = 0; px < TextureSize; ++px)
        {
            // Counts hits among 16 sample points, each at the centre of its sub-cell: 8 hits give
            // 8 * 255 / 16 = 127, all 16 give 255.
            int covered = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    covered += Covers(shape, crossed, (px + (sx + 0.5f) / Samples) / TextureSize,
                                      (py + (sy + 0.5f) / Samples) / TextureSize);
            pixels[static_cast<std::size_t>(py * TextureSize + px)] =
                static_cast<std::uint8_t>(covered * 255 / (Samples * Samples));
        }
}

void UIElementToggleIcon::SetCrossed(bool crossed)
{
    // An unchanged state leaves the Image's texture alone.
    if (crossed == _crossed)
        return;
    _crossed = crossed;
    Apply();
}

void UIElementToggleIcon::Apply()
{
    // Without an Image the state is still kept, and Crossed and Look still answer by it.
    if (auto* image = GetSceneObject().GetBehaviour<Engine::Image>())
        image->SetTexture(_crossed ? &_crossedLook : &_plain);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_ENUM(Twirlo::UI::UIElementToggleIcon::IconShape,
                     {{"Speaker", Twirlo::UI::UIElementToggleIcon::IconShape::Speaker},
                      {"Vibration", Twirlo::UI::UIElementToggleIcon::IconShape::Vibration},
                      {"Chart", Twirlo::UI::UIElementToggleIcon::IconShape::Chart}})
ENGINE_REGISTER_TYPE(Twirlo::UI::UIElementToggleIcon, Engine::Behaviour, ENGINE_FIELD(Shape))
