/*
 * Checks at start-up that the required config assets were assigned in scene data, and withdraws
 * the manager if one is absent.
 */
#include "game/managers/MConfig.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppManagers {

Engine::AsyncTask<> MConfig::ManagerInitialization()
{
    // Collects the result instead of stopping at the first gap, so one start reports every missing
    // config.
    bool missing = false;
    if (!_devConfig)
    {
        LogError("DevConfig is not stated");
        missing = true;
    }
    if (!_coreConfig)
    {
        LogError("CoreConfig is not stated");
        missing = true;
    }
    if (!_levelsConfig)
    {
        LogError("LevelsConfig is not stated");
        missing = true;
    }
    if (missing)
    {
        LogError("Couldn't initialize due to errors");
        AbortRegistration();
    }
    co_return;
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MConfig, Engine::Behaviour,
                     ENGINE_FIELD(_devConfig) ENGINE_FIELD(_coreConfig) ENGINE_FIELD(_levelsConfig)
                         ENGINE_FIELD(_curvesConfig))
