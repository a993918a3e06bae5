// Graphic: a UI element that draws something in its RectTransform's rectangle (Image, RoundedImage, Text).
//
// Color is the element's own colour; Tint multiplies it and belongs to whoever animates the element (a
// button's visual states), so a state change never overwrites the authored colour. RaycastTarget makes the
// element something the pointer can hit (and so blocks what lies below it); alpha plays no part in that.
// A graphic draws only while it is enabled on an active object that has a RectTransform, under a canvas.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/RectTransform.h"

#include <glm/glm.hpp>

namespace Engine {

/// Where and how a graphic is drawn this time.
struct GraphicDrawContext
{
    Rect2D Local;               ///< the element's rectangle in its own units (RectTransform::Rect)
    Rect2D Screen;              ///< the same rectangle in screen pixels
    glm::vec2 PixelScale{1.0f}; ///< screen pixels per unit of the element, per axis
    float PixelsPerUnit = 1.0f; ///< screen pixels per canvas unit (the canvas scale factor)
    float Alpha = 1.0f;         ///< product of the canvas groups above

    /// A point of the element's own units in screen pixels.
    glm::vec2 ToScreen(glm::vec2 local) const noexcept
    {
        return Screen.Min + (local - Local.Min) * PixelScale;
    }
};

class Graphic : public Behaviour
{
public:
    glm::vec4 Color{1.0f};     ///< RGBA, 0..1
    bool RaycastTarget = true; ///< the pointer can hit it

    glm::vec4 Tint() const noexcept { return _tint; }
    void SetTint(const glm::vec4& tint) noexcept { _tint = tint; }
    /// Color × Tint with the alpha further multiplied by `groupAlpha`.
    glm::vec4 DrawColor(float groupAlpha) const noexcept;

    /// Appends the graphic's geometry to `list`.
    virtual void Draw(DrawList2D& list, const GraphicDrawContext& context) = 0;

private:
    glm::vec4 _tint{1.0f};
};

} // namespace Engine
