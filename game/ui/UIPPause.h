// UIPPause: the pause panel, over everything while a round is paused (MPause shows and hides it).
//
//   {"type": "Twirlo::UI::UIPPause",
//    "fields": {"_resumeButton": {"ref": "resume"}, "_restartButton": {"ref": "restart"},
//               "_mainMenuButton": {"ref": "menu"}, "_quitButton": {"ref": "quit"},
//               "_focusFrame": {"ref": "focus"}, "_focusFrameMargin": 14}}
//
// A pop-up panel whose backdrop takes every pointer, so nothing reaches the game below it. Once its show
// has ended its buttons act: Resume, Restart level, Main menu and, on a desktop only, Quit (hidden
// elsewhere); each calls MPause. Keyboard: Up and Down (also Left and Right, Tab and Shift+Tab) move the
// focus, which the focus frame shows around the focused button; Enter or Space presses that button (a
// click, with its sound); Esc and P resume through MPause. Every showing starts with the focus on Resume.
// While the panel shows, the space bar is a key only (Keyboard::SetSpaceBarPointer(false)): it never
// presses whatever lies at the centre of the screen. The quit and restart buttons, the focus frame and the
// margin are optional; a missing button is skipped by the focus.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/platform/Keyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIPanel.h"

#include <vector>

namespace Twirlo::UI {

class UIPPause final : public Vantor::Core::UI::UIPopUpPanel
{
public:
    /// The button the keyboard presses, or nullptr.
    Engine::Button* FocusedButton() const;

protected:
    void OnShowBegin() override;
    void OnShowEnd() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// The buttons the focus visits, in order: those shown and interactable.
    std::vector<Engine::Button*> FocusOrder() const;
    void OnKey(const Engine::KeyPress& press);
    /// Moves the focus `step` buttons on, wrapping around.
    void MoveFocus(int step);
    void Focus(Engine::Button* button);
    void PlaceFocusFrame();
    void BindButton(const Engine::Handle<Engine::Button>& button, void (*action)());

    Engine::Handle<Engine::Button> _resumeButton;
    Engine::Handle<Engine::Button> _restartButton;
    Engine::Handle<Engine::Button> _mainMenuButton;
    Engine::Handle<Engine::Button> _quitButton;
    Engine::Handle<Engine::RectTransform> _focusFrame;
    float _focusFrameMargin = 14.0f; ///< canvas units the frame reaches beyond the focused button
    Engine::Handle<Engine::Button> _focused;
};

} // namespace Twirlo::UI
