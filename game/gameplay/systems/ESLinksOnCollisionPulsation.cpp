/*
 * Flashes shared link materials by running one coroutine per material. Enabling the system records
 * each material's resting colours, and that list drives everything after: ActivatePulsation starts
 * a Pulse for each entry, and disabling writes the entries back. Pulse chains four ChangeColorTo
 * fades, two outward and two back. The running pulses live in one bag, so clearing it stops them
 * all, whichever coil started them.
 */
#include "game/gameplay/systems/ESLinksOnCollisionPulsation.h"

#include "engine/async/Awaitables.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MConfig.h"

#include <algorithm>
#include <string>

namespace Twirlo::Systems {

using Components::CTwirlo;
using Engine::Material;
using Vantor::Core::ECS::Entity;

Engine::AsyncTask<> ESLinksOnCollisionPulsation::OnSystemEnable()
{
    _config = co_await Vantor::Core::ManagersCore::Managers::ResolveAsync<AppManagers::MConfig>();
    RecordDefaultColors();
}

void ESLinksOnCollisionPulsation::RecordDefaultColors()
{
    // Emptied first because the system can be enabled again: an old entry would otherwise pass the
    // duplicate check below and keep its earlier colours. If the config is missing the list stays
    // empty, and both pulsing and restoring have nothing to do.
    _colorMats.clear();
    const Configs::CoreConfig* core = _config ? _config->Core() : nullptr;
    if (!core)
    {
        LogError("MConfig is not resolved: the links do not flash on collisions");
        return;
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(core->PulseDuration > 0.0f))
        LogWarning("CoreConfig.PulseDuration is not above 0: a collision flash ends as it starts");
    for (const auto& [color, materials] : core->LinkColorsMaterials)
    {
        Material* mat = materials.InTwirloMaterial;
        if (!mat)
        {
            LogWarning("CoreConfig.LinkColorsMaterials has no InTwirloMaterial for " +
                       std::string(Engine::EnumNames<LinkColor>::NameOf(color)) +
                       ": those links do not flash");
            continue;
        }
        // A material shared by two colours is recorded, and pulsed, once.
        if (std::any_of(_colorMats.begin(), _colorMats.end(),
                        [mat](const auto& e) { return e.first == mat; }))
            continue;
        // These must be the resting colours, so they are read here, before any pulse has been
        // started from this list.
        _colorMats.emplace_back(mat, MatColors{mat->DrawnColor(Material::MainColorName),
                                               mat->DrawnColor(Material::EmissionColorName)});
    }
}

void ESLinksOnCollisionPulsation::OnSystemDisable()
{
    // The pulse stops first, so that nothing fades the restored colours away again.
    _pulsationDisposable.Clear();
    for (const auto& [mat, defaults] : _colorMats)
    {
        mat->SetColor(Material::MainColorName, defaults.DefaultMainColor);
        mat->SetColor(Material::EmissionColorName, defaults.DefaultEmissionColor);
    }
}

void ESLinksOnCollisionPulsation::OnEntityRegistered(Entity* entity)
{
    CTwirlo* coil = entity->EComponent<CTwirlo>();
    if (!coil)
        return;
    AddToEntityDisposable(entity, coil->ActivateDamagePulsation.Subscribe([this] { ActivatePulsation(); }));
}

void ESLinksOnCollisionPulsation::ActivatePulsation()
{
    // The old pulses stop before new ones start, or two routines would write the same material
    // each frame. The resting colours are not recorded again here, so a restart in mid-flash still
    // fades back to the original ones.
    _pulsationDisposable.Clear();
    const Configs::CoreConfig* core = _config ? _config->Core() : nullptr;
    if (!core)
        return;
    for (const auto& [mat, defaults] : _colorMats)
        Pulse(mat, defaults, core->PulseColor1, core->PulseColor2, core->PulseDuration)
            .AddTo(_pulsationDisposable);
}

Engine::FrameRoutine ESLinksOnCollisionPulsation::Pulse(Material* mat, MatColors defaults,
                                                        glm::vec4 pulseMain, glm::vec4 pulseEmission,
                                                        float duration)
{
    const Engine::FrameRoutine toPulseMain = ChangeColorTo(mat, Material::MainColorName, pulseMain, duration);
    const Engine::FrameRoutine toPulseEmission =
        ChangeColorTo(mat, Material::EmissionColorName, pulseEmission, duration);
    // Both fades were created before the first wait, so the second one is not held back until the
    // first is done.
    co_await toPulseMain;
    co_await toPulseEmission;

    // Created only once both outward fades have ended, because a fade takes whatever colour is
    // showing as its start; created earlier, it would start from the wrong colour and fight the
    // outward fade.
    const Engine::FrameRoutine backMain =
        ChangeColorTo(mat, Material::MainColorName, defaults.DefaultMainColor, duration);
    const Engine::FrameRoutine backEmission =
        ChangeColorTo(mat, Material::EmissionColorName, defaults.DefaultEmissionColor, duration);
    co_await backMain;
    co_await backEmission;
}

Engine::FrameRoutine ESLinksOnCollisionPulsation::ChangeColorTo(Material* mat, std::string_view colorName,
                                                                glm::vec4 targetColor, float duration)
{
    const glm::vec4 startColor = mat->DrawnColor(colorName);
    // Leaves before the division by duration below.
    if (!(duration > 0.0f))
    {
        mat->SetColor(colorName, targetColor);
        co_return;
    }
    const double startTime = Engine::Time::Now();
    float lerpCoef = 0.0f;
    while (lerpCoef <= 1.0f)
    {
        // Computed from the start time instead of summed per frame, so uneven frames add no drift.
        // With a duration of 0.5 and a start at 10.0, time 10.25 gives 0.5, an even mix, and 10.55
        // gives 1.1, which sets the target and ends the loop after one more frame.
        lerpCoef = static_cast<float>((Engine::Time::Now() - startTime) / duration);
        // Past the end the target itself, so that a pulse ends on the very colours it was given.
        mat->SetColor(colorName, lerpCoef >= 1.0f
                                     ? targetColor
                                     : glm::mix(startColor, targetColor, std::max(lerpCoef, 0.0f)));
        co_await Engine::NextFrame();
    }
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(Twirlo::Systems::ESLinksOnCollisionPulsation, Vantor::Core::ECS::OnEntitySystem,
                       .RegisterAutomatically(1).OnEntitiesWithComponents<Twirlo::Components::CTwirlo>())
