// MConfig: the manager that hands out the game's config assets.
//
// Its editor fields name the assets in scene data:
//   {"type": "Twirlo::AppManagers::MConfig",
//    "fields": {"_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
//               "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset":
//               "configs/Curves.json"}}}
// Start-up checks that the dev, core and levels configs are given, logging each one that is missing; if any
// is, it gives up registration, so the manager never becomes resolvable. The curves config is optional.
#pragma once

#include "engine/core/Reflect.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/configs/CoreConfig.h"
#include "game/managers/configs/CurvesConfig.h"
#include "game/managers/configs/DevConfig.h"
#include "game/managers/configs/LevelsConfig.h"

namespace Twirlo::AppManagers {

class MConfig : public Vantor::Core::ManagersCore::Manager<MConfig>
{
public:
    /// The development switches; writable, as debug options change them at run time.
    Configs::DevConfig* Dev() const noexcept { return _devConfig; }
    const Configs::CoreConfig* Core() const noexcept { return _coreConfig; }
    const Configs::LevelsConfig* Levels() const noexcept { return _levelsConfig; }
    /// The easing curves; nullptr when the scene gives none.
    const Configs::CurvesConfig* Curves() const noexcept { return _curvesConfig; }

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Configs::DevConfig* _devConfig = nullptr;
    const Configs::CoreConfig* _coreConfig = nullptr;
    const Configs::LevelsConfig* _levelsConfig = nullptr;
    const Configs::CurvesConfig* _curvesConfig = nullptr;
};

} // namespace Twirlo::AppManagers
