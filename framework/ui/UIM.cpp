/*
 * Forwards fade requests to the UI manager, resolving it anew on each call so that no reference is
 * kept between calls.
 */
#include "framework/ui/UIM.h"

#include "engine/core/Log.h"

namespace Vantor::Core::UI {

Engine::AsyncTask<> UIM::Fade(float duration)
{
    if (auto* manager = co_await ManagersCore::Managers::ResolveAsync<Manager::UIManager>())
        co_await manager->Fade(duration);
}

Engine::AsyncTask<> UIM::FadeOut(float duration)
{
    if (auto* manager = co_await ManagersCore::Managers::ResolveAsync<Manager::UIManager>())
        co_await manager->FadeOut(duration);
}

void UIM::SetFadeColor(const glm::vec4& newColor)
{
    // Resolved without waiting, as this function is not a coroutine and must finish within the
    // call.
    auto* manager = ManagersCore::Managers::Resolve<Manager::UIManager>();
    if (!manager)
    {
        Engine::Log::Error("[MUI]: Action failed. UI Manager is not initialized yet.");
        return;
    }
    manager->SetFadeColor(newColor);
}

} // namespace Vantor::Core::UI
