// MColorSchemes: the active colour scheme, and the shared materials recoloured to it.
//
//   {"type": "Twirlo::AppManagers::MColorSchemes",
//    "fields": {"_schemesConfig": {"asset": "configs/ColorSchemes.json"}}}
//
// Start-up chooses the scheme: the forced one (ForceSpecificScheme; it never changes), the progression's
// scheme for MData::Level (ChangeWithLevelProgression), or a random one; then installs the change rule:
//   RandomEveryLevel             another scheme than the current one at every level load;
//   RandomEveryXCompletedLevels  another one at the first level load after every Interval-th win (losses
//                                neither count nor reset);
//   ChangeWithLevelProgression   (MData::Level div Interval) mod 3 at every level load (an Interval below 1
//                                counts as 1).
// Every change first gives the materials the previous scheme recoloured their colours back, then records the
// current colours of the new scheme's materials and sets each to its scheme colour; a scheme without an
// entry in MaterialsSchemes leaves the materials as authored. Disabling the manager puts the recorded
// colours back, so the materials leave the game as they were authored.
//
// Start-up without the config logs "[ColorSchemesManager]: color schemes config is not stated" and gives up
// registration; an unknown ChangeLogic fails the start-up with std::out_of_range.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/configs/ColorSchemesConfig.h"

#include <utility>
#include <vector>

namespace Twirlo::AppManagers {

class MData;
class MWorld;

class MColorSchemes final : public Vantor::Core::ManagersCore::Manager<MColorSchemes>
{
public:
    /// The active scheme: its current value at once, then every change.
    Engine::ReadOnlyObservableValue<Configs::ColorSchemes> CurrentColorScheme() const
    {
        return _currentColorScheme.AsReadOnly();
    }

    /// The scheme ChangeWithLevelProgression gives the progress index `level`.
    static Configs::ColorSchemes ProgressionScheme(int level, int interval);

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
    void OnManagerDisable() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    void BindRandomEveryLevel();
    void BindRandomEveryXCompletedLevels();
    void BindChangeWithLevelProgression();
    void CacheMaterialsDefaultColors(const Configs::ColorScheme& scheme);
    void RestoreMaterialsDefaultColors();
    void ApplyColorSchemeToMaterials();
    void ChangeToAnotherRandomScheme();

    Engine::ObservableValue<Configs::ColorSchemes> _currentColorScheme{Configs::ColorSchemes::ColorScheme1};
    const Configs::ColorSchemesConfig* _schemesConfig = nullptr;
    /// The authored colours of the materials the current scheme recoloured, in list order.
    std::vector<std::pair<Engine::Material*, glm::vec4>> _defaultMatColors;
    Engine::Handle<MData> _data;
    Engine::Handle<MWorld> _world;
    int _completedWithoutChange = 0;
    bool _changePending = false;
};

} // namespace Twirlo::AppManagers
