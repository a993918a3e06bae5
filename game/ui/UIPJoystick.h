// UIPJoystick: the on-screen joystick, drawing what the input manager's joystick does.
//
//   {"type": "Twirlo::UI::UIPJoystick", "fields": {"_joystickElement": {"ref": "element"},
//                                                  "_dynamicVariant": false}}
//
// The variant is chosen each time the panel has finished showing:
//   dynamic (`_dynamicVariant`)       shown while the dynamic stick is active, its base following the
//                                     anchor as the input manager drags it along
//   fixed (MInput's preset anchor)    always shown at the preset anchor; the handle recentres on release
//   first touch (otherwise)           shown where the finger went down while the static stick is active
// Everything is bound in ShowtimeDisposables, so it ends when the panel starts hiding.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "framework/ui/UIPanel.h"
#include "game/ui/UIElementJoystick.h"

namespace Vantor::Modules::Input {
class MInput;
}

namespace Twirlo::UI {

class UIPJoystick final : public Vantor::Core::UI::UIWindowDependentPanel
{
public:
    /// Draw the dynamic joystick instead of the static one (takes effect at the next showing).
    void SetDynamicVariant(bool dynamic) noexcept { _dynamicVariant = dynamic; }
    UIElementJoystick* JoystickElement() const noexcept { return _joystickElement.Get(); }

    void BindStaticOnFixedPositionVariant();
    void BindStaticOnFirstTouchPositionVariant();
    void BindDynamicVariant();

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowBegin() override;
    void OnShowEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::Handle<UIElementJoystick> _joystickElement;
    bool _dynamicVariant = false;
    Vantor::Modules::Input::MInput* _input = nullptr;
};

} // namespace Twirlo::UI
