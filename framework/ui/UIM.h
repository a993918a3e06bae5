// UIM: the UI manager's operations from anywhere, without holding a reference to it.
//
//   co_await UIM::Fade(0.5f);                                   // cover the screen
//   co_await UIM::OpenWindow<Twirlo::UI::UIWMain>();
//   UIM::FadeOut(1.0f).Forget();                                // uncover while the caller goes on
//   auto* roundEnd = co_await UIM::ResolveUIEntityAsync<Twirlo::UI::UIWRoundEnd>(30);
//   UIM::SetFadeColor({0, 0, 0, 1});
//
// The asynchronous operations first wait (up to 30 s) for the UI manager to register; if it never does,
// the registry logs its time-out and the operation ends without effect (a resolution then yields nullptr).
// SetFadeColor does not wait: before the manager has registered it logs
// "[MUI]: Action failed. UI Manager is not initialized yet." and does nothing.
#pragma once

#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIManager.h"

namespace Vantor::Core::UI {

struct UIM
{
    /// The registered entity of exactly class T, waiting up to `timeOut` seconds; nullptr on time-out.
    template <class T>
    static Engine::AsyncTask<T*> ResolveUIEntityAsync(float timeOut = Manager::UIManager::DEFAULT_TIMEOUT)
    {
        auto* manager = co_await ManagersCore::Managers::ResolveAsync<Manager::UIManager>();
        if (!manager)
            co_return nullptr;
        co_return co_await manager->template ResolveUIEntityAsync<T>(timeOut);
    }

    /// Opens the registered window of class T (hiding the current one with its animation).
    template <class T>
    static Engine::AsyncTask<> OpenWindow()
    {
        auto* manager = co_await ManagersCore::Managers::ResolveAsync<Manager::UIManager>();
        if (manager)
            co_await manager->template OpenWindow<T>();
    }

    /// Covers the screen over `duration` seconds of game time (at once for 0).
    static Engine::AsyncTask<> Fade(float duration);
    /// Uncovers the screen over `duration` seconds of game time (at once for 0).
    static Engine::AsyncTask<> FadeOut(float duration);
    /// The fade cover's colour (its alpha is ignored); needs the UI manager registered already.
    static void SetFadeColor(const glm::vec4& newColor);
};

} // namespace Vantor::Core::UI
