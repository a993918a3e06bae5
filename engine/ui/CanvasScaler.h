// CanvasScaler: how many screen pixels one canvas unit covers, on the canvas's own object.
//
//   ConstantPixelSize    ScaleFactor pixels per unit, whatever the screen.
//   ScaleWithScreenSize  the screen compared with ReferenceResolution (1080 × 1920 by default): the
//                        factor is 2^lerp(log2(width / refWidth), log2(height / refHeight),
//                        MatchWidthOrHeight), so 0 follows the width, 1 the height and 0.5 a blend of both. A
//                        1080 × 1920 screen has factor 1; a 540 × 960 one 0.5; a canvas is always
//                        ReferenceResolution-like in units along the matched axis.
//   ScaleToFit           the largest factor at which the whole ReferenceResolution fits on the screen,
//                        min(width / refWidth, height / refHeight): the canvas is at least the reference in
//                        both directions, so a layout made for it is never cut off on a wide or a tall
//                        screen.
// A canvas without a scaler has factor 1.
#pragma once

#include "engine/core/Behaviour.h"

#include <glm/glm.hpp>

namespace Engine {

enum class CanvasScaleMode
{
    ConstantPixelSize,
    ScaleWithScreenSize,
    ScaleToFit
};

class CanvasScaler : public Behaviour
{
public:
    CanvasScaleMode ScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float ScaleFactor = 1.0f;                        ///< ConstantPixelSize: pixels per unit
    glm::vec2 ReferenceResolution{1080.0f, 1920.0f}; ///< ScaleWithScreenSize: the design screen
    float MatchWidthOrHeight = 0.0f;                 ///< 0 width … 1 height

    /// Pixels per canvas unit on a screen of `screen` pixels; invalid settings (non-positive sizes or
    /// factors) fall back to 1, so a bad asset never collapses the UI.
    float FactorFor(glm::vec2 screen) const noexcept;
};

} // namespace Engine
