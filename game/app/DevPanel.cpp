/*
 * Publishes the coil's live state as read-only fields and as debug lines. Registration stores
 * small readers, and each of them looks the coil up again through the world manager whenever its
 * value is asked for. No coil pointer is kept between reads, so the page follows a level change
 * and falls back to "-" or 0 while there is no coil.
 */
#include "game/app/DevPanel.h"

#include "engine/debug/DebugLines.h"
#include "engine/debug/DebugPanel.h"
#include "engine/debug/OptionRegistry.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"
#include "game/managers/DebugOptions.h"
#include "game/managers/MWorld.h"

#include <array>
#include <cstdio>
#include <string>

namespace Twirlo::AppCore {
namespace {

using Components::CTwirlo;
using Vantor::Core::ManagersCore::Managers;

constexpr const char* CoilCategory = "Coil";
constexpr glm::u8vec4 FollowingColor{96, 200, 255, 255};
constexpr glm::u8vec4 LeadColor{255, 96, 220, 255};
constexpr float CrossSize = 0.08f;

/// The level's coil, or nullptr.
const CTwirlo* Coil()
{
    // Null at either step, no world manager or no living player, gives nullptr, which the readers
    // below treat as "no coil".
    const AppManagers::MWorld* world = Managers::Resolve<AppManagers::MWorld>();
    return world ? world->Player.Value().Get() : nullptr;
}

std::string Describe(const glm::vec3& v)
{
    char text[64];
    // snprintf never writes past the buffer and always terminates it, so a huge coordinate is cut
    // short. For example, (1, 2.5, 0) reads "(1.00, 2.50, 0.00)".
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

/// A read-only text field of the coil's state: "-" without a coil.
void AddCoilText(Engine::OptionRegistry& registry, const char* name, std::string (*read)(const CTwirlo&))
{
    // The capture is a plain function pointer held by value, so it stays valid after this call
    // returns. The lambdas passed in must therefore capture nothing.
    registry.AddText(CoilCategory, name, [read] {
        const CTwirlo* coil = Coil();
        return coil ? read(*coil) : std::string("-");
    });
}

void AddCoilCount(Engine::OptionRegistry& registry, const char* name, int (*read)(const CTwirlo&))
{
    // Zero stands both for an empty list and for no coil; the text fields' "-" tells the two
    // apart.
    registry.AddInt(CoilCategory, name, [read] {
        const CTwirlo* coil = Coil();
        return coil ? read(*coil) : 0;
    });
}

void AddControlPoints(std::vector<Engine::DebugLine>& lines)
{
    const CTwirlo* coil = Coil();
    // Both ends are dereferenced below, so a coil lacking either one draws nothing.
    if (!coil || !coil->End1 || !coil->End2)
        return;
    const std::array<glm::vec2, 4> cp = Systems::ESTwirloLinksPosAndRot::ControlPoints(
        *coil, coil->End1->GetTransform().Position(), coil->End2->GetTransform().Position());
    // The control points are flat; they are lifted to z = 0 for drawing.
    std::array<glm::vec3, 4> p;
    for (std::size_t i = 0; i < cp.size(); ++i)
        p[i] = glm::vec3(cp[i], 0.0f);
    // Order matters: the end points sit at indices 0 and 3 and their control points at 1 and 2, so
    // the pairs are 0-1 and 3-2. The crosses below split the colours the same way, at i < 2.
    lines.push_back({p[0], p[1], FollowingColor});
    lines.push_back({p[3], p[2], LeadColor});
    for (std::size_t i = 0; i < p.size(); ++i)
        Engine::DebugLines::AddCross(p[i], CrossSize, i < 2 ? FollowingColor : LeadColor, lines);
}

} // namespace

void RegisterCoilPage()
{
    Engine::OptionRegistry& registry = Engine::OptionRegistry::Current();
    AddCoilText(registry, "Lead end", [](const CTwirlo& c) { return Describe(c.LeadEndPos()); });
    AddCoilText(registry, "Following end", [](const CTwirlo& c) { return Describe(c.FollowingEndPos()); });
    AddCoilText(registry, "Lead direction", [](const CTwirlo& c) { return Describe(c.LeadEndCPDir); });
    AddCoilText(registry, "Following direction",
                [](const CTwirlo& c) { return Describe(c.FollowingEndCPDir); });
    // Reversed swaps the roles of the two ends: false means End1 leads, true means End2.
    AddCoilText(registry, "Leading",
                [](const CTwirlo& c) { return std::string(c.Reversed ? "End2" : "End1"); });
    AddCoilCount(registry, "Active links",
                 [](const CTwirlo& c) { return static_cast<int>(c.ActiveLinks.size()); });
    AddCoilCount(registry, "Consumable links",
                 [](const CTwirlo& c) { return static_cast<int>(c.ConsumableLinks.size()); });
    AddCoilCount(registry, "Inactive links",
                 [](const CTwirlo& c) { return static_cast<int>(c.InactiveLinks.size()); });
    // The producer is handed the line list on each call and only appends to it.
    Engine::DebugLines::AddProducer(AddControlPoints);
}

void StartDevPanel()
{
    // The game's pages first: the panel shows the first category in front.
    AppManagers::DebugOptions::Instance().Register(Engine::OptionRegistry::Current());
    // Both sets of pages are registered before the panel starts.
    RegisterCoilPage();
    Engine::DebugPanel::Start();
}

} // namespace Twirlo::AppCore
