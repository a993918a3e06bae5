// AutoPlayer: a simple player for demos and tests. Between rounds it clicks through the menus: the first
// interactable button of the window on screen (the main menu's play button, the round-end window's
// confirmation), with the mouse, as a person would. In a round it holds the press (as the space bar does: a
// press at the centre of the screen through the raw pointer feed) when a burst helps — a gap or an obstacle
// just ahead of the coil while it has consumable links to spend — and lets go once the lead end is past the
// danger with ground below it.
//
// It reads the level as a player sees it: at the top of each lift it follows the fall a plain step would
// make, with ray casts through the layers the coil uses, and presses when that fall meets an obstacle or no
// ground. When the gameplay window shows the tutorial hint, it presses as the hint asks, for at least 0.35 s
// of game time, and lets go as it would after any burst. Decisions are made once per frame; nothing is
// allocated.
#pragma once

#include "engine/core/Handle.h"
#include "engine/physics/LayerMask.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"

#include <array>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Engine {
class Button;
class Collider;
} // namespace Engine
namespace Twirlo::Components {
class CTwirlo;
}

namespace Twirlo::App {

class AutoPlayer final : public Vantor::Utilities::MBWithLog
{
public:
    /// The longest press, in seconds of game time.
    float MaxHold = 2.0f;

    /// The danger a plain step of `coil` would meet — a hole where its lead end would land, or an obstacle
    /// in its fall — as the x beyond which it is safe again; nothing when the step lands well.
    std::optional<float> DangerAhead(const Components::CTwirlo& coil) const;
    bool IsHolding() const noexcept { return _holding; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTick() override;

private:
    bool GroundBelow(const glm::vec3& point, float depth) const;
    void PlayRound(const Components::CTwirlo& coil);
    void ClickThroughMenus();
    void Press();
    void Release();

    mutable std::array<Engine::Collider*, 4> _hits{}; ///< the overlap queries' result buffer
    Engine::LayerMask _ground;
    Engine::LayerMask _obstacle;
    std::vector<Engine::Button*> _buttons; ///< reused by each look for a button to click
    Engine::SubscriptionBag _roundEvents;
    bool _roundRunning = false;
    std::optional<glm::vec2> _clickAt; ///< a click pressed last frame, released this one
    double _nextClickAt = 0;           ///< real time
    bool _holding = false;
    float _safeX = 0;
    double _pressedAt = 0;
};

} // namespace Twirlo::App
