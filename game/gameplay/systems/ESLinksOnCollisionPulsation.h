// ESLinksOnCollisionPulsation: the coil's links flash when it pays for a collision.
//
// On the coil's ActivateDamagePulsation (fired by the collision recovery) the "_Color" and "_EmissionColor"
// of every in-coil link material (the InTwirloMaterial of each CoreConfig.LinkColorsMaterials entry) fade
// to PulseColor1 and PulseColor2 over PulseDuration seconds of game time, then back to the colours they had
// when the system was enabled, over as long again. The materials are shared, so every link drawn with one
// flashes with it. A new collision restarts the pulse from the colours showing at that moment; time scale
// 0 holds a running pulse; disabling the system stops it and puts the recorded colours back.
#pragma once

#include "engine/async/FrameRoutine.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/ecs/OnEntitySystem.h"

#include <glm/glm.hpp>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
class Material;
}

namespace Twirlo::AppManagers {
class MConfig;
}

namespace Twirlo::Systems {

class ESLinksOnCollisionPulsation final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    /// The colours a material rests at, recorded when the system is enabled.
    struct MatColors
    {
        glm::vec4 DefaultMainColor{1.0f};
        glm::vec4 DefaultEmissionColor{0.0f, 0.0f, 0.0f, 1.0f};
    };
    using ColorMats = std::vector<std::pair<Engine::Material*, MatColors>>;

    /// Starts a pulse of every recorded material; a pulse still running stops where it is.
    void ActivatePulsation();

    /// Fades `mat`'s colour `colorName` from its current value to `targetColor` over `duration` seconds of
    /// scaled game time, one step a frame; the target is set on the first frame past the duration, and the
    /// routine ends one frame later. A duration that is not above 0 sets the target at once.
    /// `colorName` must outlive the routine (pass one of Material's name constants).
    static Engine::FrameRoutine ChangeColorTo(Engine::Material* mat, std::string_view colorName,
                                              glm::vec4 targetColor, float duration);

    /// Every in-coil link material with its recorded colours, in the order of the link colours.
    const ColorMats& RecordedMaterials() const noexcept { return _colorMats; }

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnSystemDisable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;

private:
    /// One material's pulse: both colours to the pulse colours together, then both back together.
    static Engine::FrameRoutine Pulse(Engine::Material* mat, MatColors defaults, glm::vec4 pulseMain,
                                      glm::vec4 pulseEmission, float duration);
    void RecordDefaultColors();

    AppManagers::MConfig* _config = nullptr;
    ColorMats _colorMats;
    Engine::SubscriptionBag _pulsationDisposable;
};

} // namespace Twirlo::Systems
