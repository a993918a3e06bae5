// UISafeArea: fits its own UI rectangle to the screen's safe area (the part no notch, rounded corner or
// system bar covers), so the controls inside stay reachable.
//
// On creation the rectangle's anchors become the safe area as fractions of the screen; its offsets are
// left as they are, so with zero offsets it covers exactly the safe area. Applied once: later changes of
// the safe area are not followed. Without a RectTransform on its object it reports an error and destroys
// the object.
#pragma once

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "framework/base/MBWithLog.h"

namespace Vantor::Core::UI {

class UISafeArea : public Vantor::Utilities::MBWithLog
{
public:
    /// Anchors the rectangle to `r` (screen pixels from the bottom-left corner).
    void ApplySafeArea(const Engine::ScreenRect& r);
    /// The safe area applied.
    const Engine::ScreenRect& SafeAreaRect() const noexcept { return _safeAreaRect; }

protected:
    void OnCreate() override;

private:
    Engine::Handle<Engine::RectTransform> _panel;
    Engine::ScreenRect _safeAreaRect;
};

} // namespace Vantor::Core::UI
