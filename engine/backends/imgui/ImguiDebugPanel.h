// The developer panel on Dear ImGui (DebugPanel.h says what a panel does).
//
// Dear ImGui 1.86 reads input as state (where the mouse is, which buttons and keys are down) once per frame,
// so the panel queues the events it takes and feeds them at the start of each of its frames: in order, up
// to the first that would undo a change already fed in that frame (a press and its release in one frame
// become a press in one and a release in the next, and the click still counts).
#pragma once

#include "engine/debug/DebugPanel.h"

#include <memory>

namespace Engine::Backends {

std::unique_ptr<DebugPanel> MakeImguiDebugPanel();

} // namespace Engine::Backends
