/*
 * Registers the factory for the Dear ImGui panel; installing it creates no panel yet.
 */
#include "engine/backends/imgui/ImguiBackend.h"

#include "engine/backends/imgui/ImguiDebugPanel.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Imgui {

void Install()
{
    BackendRegistry::Installed().MakeDebugPanel = &Backends::MakeImguiDebugPanel;
}

} // namespace Engine::Imgui
