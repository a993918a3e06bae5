/*
 * Computes how many screen pixels one canvas unit covers and registers the mode enum and the
 * scaler's fields by name. FactorFor keeps no state: it handles the fixed mode first, then checks
 * the sizes the two screen-based modes divide by.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float CanvasScaler::FactorFor(glm::vec2 screen) const noexcept
{
    const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (ScaleMode == CanvasScaleMode::ConstantPixelSize)
        return usable(ScaleFactor) ? ScaleFactor : 1.0f;
    // A zero, negative, infinite or NaN side ends here, before it can reach a division or
    // logarithm below.
    if (!usable(ReferenceResolution.x) || !usable(ReferenceResolution.y) || !usable(screen.x) ||
        !usable(screen.y))
        return 1.0f;
    if (ScaleMode == CanvasScaleMode::ScaleToFit)
        return std::min(screen.x / ReferenceResolution.x, screen.y / ReferenceResolution.y);
    const float match = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / ReferenceResolution.x);
    const float logHeight = std::log2(screen.y / ReferenceResolution.y);
    // With match 0.5, a 2160 × 1920 screen against 1080 × 1920 has logs 1 and 0, so the factor is
    // 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::CanvasScaleMode,
                     {{"ConstantPixelSize", Engine::CanvasScaleMode::ConstantPixelSize},
                      {"ScaleWithScreenSize", Engine::CanvasScaleMode::ScaleWithScreenSize},
                      {"ScaleToFit", Engine::CanvasScaleMode::ScaleToFit}})
ENGINE_REGISTER_TYPE(Engine::CanvasScaler, Engine::Behaviour,
                     ENGINE_FIELD(ScaleMode) ENGINE_FIELD(ScaleFactor) ENGINE_FIELD(ReferenceResolution)
                         ENGINE_FIELD(MatchWidthOrHeight))
