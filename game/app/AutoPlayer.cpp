#include "game/app/AutoPlayer.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWindow.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWGameplay.h"

namespace Twirlo::App {

using Components::CTwirlo;

namespace {

constexpr float HoleDepth = 3.0f;       ///< no ground this far below the path is a hole, not a step down
constexpr float Probe = 0.2f;           ///< spacing of the ground probes along the path
constexpr float FarSide = 6.0f;         ///< how far beyond a hole its far side is looked for
constexpr double ClickInterval = 0.5;   ///< real seconds between two menu clicks
constexpr float ObstacleClear = 0.6f;   ///< past an obstacle's face, the lead end is clear of it
constexpr float ObstacleMargin = 0.45f; ///< the coil checks for obstacles 0.4 around its lead end

/// Seconds of game time a press the tutorial hint asks for lasts at least (the tutorial wants 0.3).
constexpr double TutorialHold = 0.35;

bool TutorialHintShown()
{
    const auto* ui = Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
    const auto* gameplay = ui ? ui->ResolveUIEntity<UI::UIWGameplay>() : nullptr;
    return gameplay && gameplay->IsTutorRunning();
}

const CTwirlo* PlayerCoil()
{
    const auto* world = Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MWorld>();
    const CTwirlo* coil = world ? world->Player.Value().Get() : nullptr;
    return coil && coil->IsActiveAndEnabled() ? coil : nullptr;
}

} // namespace

void AutoPlayer::OnEnable()
{
    _ground = Engine::LayerMask::GetMask({"Ground", "FinishStep"});
    _obstacle = Engine::LayerMask::GetMask({"Obstacle"});
    Events::RoundStarted.Subscribe([this] { _roundRunning = true; }).AddTo(_roundEvents);
    Events::RoundFinished.Subscribe([this](bool) { _roundRunning = false; }).AddTo(_roundEvents);
}

void AutoPlayer::OnDisable()
{
    _roundEvents.Clear();
    if (_holding)
        Release();
}

void AutoPlayer::OnTick()
{
    const CTwirlo* coil = _roundRunning ? PlayerCoil() : nullptr;
    if (!coil)
    {
        if (_holding)
            Release();
        if (!_roundRunning)
            ClickThroughMenus();
        return;
    }
    PlayRound(*coil);
}

void AutoPlayer::ClickThroughMenus()
{
    using Engine::PointerInput;
    if (_clickAt)
    {
        PointerInput::Push({Engine::PointerPhase::Release, *_clickAt, PointerInput::MousePointerId});
        _clickAt.reset();
        _nextClickAt = Engine::Time::RealTimeSinceStartup() + ClickInterval;
        return;
    }
    if (Engine::Time::RealTimeSinceStartup() < _nextClickAt)
        return;
    const auto* ui = Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
    const Vantor::Core::UI::UIWindow* window = ui ? ui->CurrentWindow().Value().Get() : nullptr;
    if (!window)
        return;
    _buttons.clear();
    window->GetSceneObject().GetBehavioursInChildren(_buttons, true); // filtered by IsInteractable below
    for (const Engine::Button* button : _buttons)
    {
        const auto* rect = button->GetSceneObject().GetBehaviour<Engine::RectTransform>();
        if (!button->IsInteractable() || !rect)
            continue;
        _clickAt = rect->ScreenRect().Center();
        PointerInput::Push({Engine::PointerPhase::Press, *_clickAt, PointerInput::MousePointerId});
        return;
    }
}

void AutoPlayer::PlayRound(const CTwirlo& coil)
{
    const CTwirlo* const c = &coil;
    const glm::vec3 lead = c->LeadEndPos();
    if (TutorialHintShown())
    {
        // The hint asks for a press: give it one, long enough, aimed like a burst would be.
        if (!_holding)
        {
            _safeX = DangerAhead(*c).value_or(lead.x);
            Press();
        }
        if (Engine::Time::Now() - _pressedAt < TutorialHold)
            return;
    }
    if (_holding)
    {
        // Landed from the burst, or past the danger with ground below: holding on would burst again.
        const bool past = lead.x > _safeX && GroundBelow(lead, HoleDepth);
        if (past || c->LeadFinishedStep || c->ConsumableLinks.empty() ||
            Engine::Time::Now() - _pressedAt > MaxHold)
            Release();
        return;
    }
    // A burst at the top of the lift flies flat and far; earlier it climbs, later it dives.
    const glm::vec3 foot = c->FollowingEndPos();
    const float height = c->Height();
    const bool topOfLift =
        !c->LeadFinishedStep && lead.y >= foot.y + 0.95f * height && lead.x - foot.x >= 0.75f * height;
    if (c->ConsumableLinks.empty() || !topOfLift)
        return;
    if (const auto safeX = DangerAhead(*c))
    {
        _safeX = *safeX;
        Press();
    }
}

std::optional<float> AutoPlayer::DangerAhead(const CTwirlo& coil) const
{
    // Follow a plain step physics step by physics step, as the coil moves: the lead end falls from the top
    // of its lift, forward at XVelocity and down under YVelocity, until it is inside something.
    const glm::vec3 foot = coil.FollowingEndPos();
    const float top = foot.y + coil.Height();
    const float dt = Engine::Time::FixedDeltaTime();
    glm::vec3 point(foot.x + coil.Height(), top, foot.z);
    for (float t = dt; point.y > foot.y - HoleDepth; t += dt)
    {
        point = {point.x + coil.XVelocity * dt, top - 0.5f * coil.YVelocity * t * t, point.z};
        if (Engine::Physics::OverlapSphere(point, ObstacleMargin, _hits, _obstacle) > 0)
            return point.x + ObstacleClear; // it would fall onto an obstacle
        if (Engine::Physics::OverlapSphere(point, 0.01f, _hits, _ground) > 0)
            return std::nullopt; // it lands
    }
    // A hole: the burst must reach its far side.
    for (float far = point.x; far <= point.x + FarSide; far += Probe)
        if (GroundBelow({far, foot.y + 0.5f, foot.z}, HoleDepth))
            return far + Probe;
    return point.x + FarSide; // no far side in sight: carry on as far as the links go
}

bool AutoPlayer::GroundBelow(const glm::vec3& point, float depth) const
{
    Engine::RaycastHit hit;
    return Engine::Physics::Raycast(point, glm::vec3(0, -1, 0), depth, hit, _ground);
}

void AutoPlayer::Press()
{
    _holding = true;
    _pressedAt = Engine::Time::Now();
    const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
    Engine::PointerInput::Push(
        {Engine::PointerPhase::Press, centre, Engine::PointerInput::KeyboardPointerId});
}

void AutoPlayer::Release()
{
    _holding = false;
    const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
    Engine::PointerInput::Push(
        {Engine::PointerPhase::Release, centre, Engine::PointerInput::KeyboardPointerId});
}

} // namespace Twirlo::App

ENGINE_REGISTER_TYPE(Twirlo::App::AutoPlayer, Engine::Behaviour, ENGINE_FIELD(MaxHold))
