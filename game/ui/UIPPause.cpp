#include "game/ui/UIPPause.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Platform.h"
#include "engine/reactive/Subscription.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MPause.h"

#include <algorithm>

namespace Twirlo::UI {

using AppManagers::MPause;
using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

namespace {

MPause* Pause()
{
    return Managers::Resolve<MPause>();
}

void ResumeRound()
{
    if (MPause* pause = Pause())
        pause->Resume();
}

void RestartLevel()
{
    if (MPause* pause = Pause())
        AsyncTaskExtension::RunParallel(pause->RestartLevel());
}

void LeaveToMenu()
{
    if (MPause* pause = Pause())
        AsyncTaskExtension::RunParallel(pause->LeaveToMenu());
}

void QuitGame()
{
    if (MPause* pause = Pause())
        pause->QuitGame();
}

} // namespace

void UIPPause::OnShowBegin()
{
    if (Engine::Button* quit = _quitButton.Get())
        quit->GetSceneObject().SetActive(Engine::Platform::IsDesktop());
    // Space presses the focused button here, never the pointer at the centre of the screen; the bag puts
    // the pointer back however the showing ends (hidden, or the panel disabled).
    Engine::Keyboard::SetSpaceBarPointer(false);
    ShowtimeDisposables.Add(
        Engine::Subscription::FromCallback([] { Engine::Keyboard::SetSpaceBarPointer(true); }));
    Focus(_resumeButton.Get());
}

void UIPPause::OnShowEnd()
{
    BindButton(_resumeButton, &ResumeRound);
    BindButton(_restartButton, &RestartLevel);
    BindButton(_mainMenuButton, &LeaveToMenu);
    BindButton(_quitButton, &QuitGame);
    Engine::Keyboard::Pressed()
        .Subscribe([this](const Engine::KeyPress& press) { OnKey(press); })
        .AddTo(ShowtimeDisposables);
}

void UIPPause::BindButton(const Engine::Handle<Engine::Button>& button, void (*action)())
{
    if (Engine::Button* b = button.Get())
        b->OnClick.Subscribe([action] { action(); }).AddTo(ButtonsBindingsDisposables);
}

void UIPPause::OnKey(const Engine::KeyPress& press)
{
    switch (press.Key)
    {
    case Engine::Key::Up:
    case Engine::Key::Left:
        MoveFocus(-1);
        break;
    case Engine::Key::Down:
    case Engine::Key::Right:
        MoveFocus(1);
        break;
    case Engine::Key::Tab:
        MoveFocus(press.Shift ? -1 : 1);
        break;
    case Engine::Key::Enter:
    case Engine::Key::Space:
        if (Engine::Button* button = FocusedButton(); button && !press.Repeat)
            button->OnClick.Fire();
        break;
    default:
        break;
    }
}

Engine::Button* UIPPause::FocusedButton() const
{
    Engine::Button* button = _focused.Get();
    return button && button->GetSceneObject().ActiveInHierarchy() && button->IsInteractable() ? button
                                                                                              : nullptr;
}

std::vector<Engine::Button*> UIPPause::FocusOrder() const
{
    std::vector<Engine::Button*> order;
    for (const auto* handle : {&_resumeButton, &_restartButton, &_mainMenuButton, &_quitButton})
        if (Engine::Button* b = handle->Get();
            b && b->GetSceneObject().ActiveInHierarchy() && b->IsInteractable())
            order.push_back(b);
    return order;
}

void UIPPause::MoveFocus(int step)
{
    const std::vector<Engine::Button*> order = FocusOrder();
    if (order.empty())
        return;
    const auto at = std::find(order.begin(), order.end(), _focused.Get());
    const int count = static_cast<int>(order.size());
    const int from = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
    Focus(order[static_cast<std::size_t>(((from + step) % count + count) % count)]);
}

void UIPPause::Focus(Engine::Button* button)
{
    _focused = button;
    PlaceFocusFrame();
}

void UIPPause::PlaceFocusFrame()
{
    Engine::RectTransform* frame = _focusFrame.Get();
    if (!frame)
        return;
    const Engine::Button* button = _focused.Get();
    const Engine::RectTransform* target =
        button ? button->GetSceneObject().GetBehaviour<Engine::RectTransform>() : nullptr;
    frame->GetSceneObject().SetActive(target != nullptr);
    if (!target)
        return;
    // The frame is a sibling drawn behind the buttons: the button's own rectangle, grown by the margin.
    frame->SetAnchors(target->AnchorMin(), target->AnchorMax());
    frame->SetPivot(target->Pivot());
    frame->SetAnchoredPosition(target->AnchoredPosition());
    frame->SetSizeDelta(target->SizeDelta() + glm::vec2(2.0f * _focusFrameMargin));
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPPause, Vantor::Core::UI::UIPopUpPanel,
                     ENGINE_FIELD(_resumeButton) ENGINE_FIELD(_restartButton) ENGINE_FIELD(_mainMenuButton)
                         ENGINE_FIELD(_quitButton) ENGINE_FIELD(_focusFrame) ENGINE_FIELD(_focusFrameMargin))
