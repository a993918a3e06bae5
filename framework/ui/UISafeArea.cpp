/*
 * Turns the screen's safe area into anchor fractions once, on creation, and keeps the pixel
 * rectangle for later readers.
 */
#include "framework/ui/UISafeArea.h"

#include "engine/core/TypeRegistration.h"
#include "engine/core/World.h"

namespace Vantor::Core::UI {

void UISafeArea::OnCreate()
{
    _panel = GetSceneObject().GetBehaviour<Engine::RectTransform>();
    if (!_panel)
    {
        LogError("Cannot apply the safe area: no RectTransform found on " + GetSceneObject().Name() +
                 ". Self destructed.");
        GetSceneObject().GetWorld().Destroy(GetSceneObject());
        return;
    }
    _safeAreaRect = Engine::Screen::SafeArea();
    ApplySafeArea(_safeAreaRect);
}

void UISafeArea::ApplySafeArea(const Engine::ScreenRect& r)
{
    Engine::RectTransform* panel = _panel.Get();
    if (!panel)
        return;
    const float width = static_cast<float>(Engine::Screen::Width());
    const float height = static_cast<float>(Engine::Screen::Height());
    // Pixels are divided by the screen size: on a 1000 x 2000 screen, a rectangle at (0, 100)
    // sized 1000 x 1800 gives anchors (0, 0.05) and (1, 0.95).
    panel->SetAnchors(glm::vec2(r.X / width, r.Y / height),
                      glm::vec2((r.X + r.Width) / width, (r.Y + r.Height) / height));
}

} // namespace Vantor::Core::UI

ENGINE_REGISTER_TYPE(Vantor::Core::UI::UISafeArea, Engine::Behaviour)
