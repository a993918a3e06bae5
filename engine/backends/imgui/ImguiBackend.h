// engine_imgui: the developer panel (engine/debug/DebugPanel.h) on Dear ImGui, drawn with its OpenGL 3
// renderer at the end of the OpenGL renderer's frame. Input comes from the engine's own queues, so the same
// panel runs in a window and on an off-screen surface.
#pragma once

namespace Engine::Imgui {

/// Installs this backend's entry in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main().
void Install();

} // namespace Engine::Imgui
