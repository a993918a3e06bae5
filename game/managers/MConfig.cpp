#include "game/managers/MConfig.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::AppManagers {

/// The editor fields of MConfig, for its registration.
struct MConfigFields
{
    static constexpr auto Dev = &MConfig::_devConfig;
    static constexpr auto Core = &MConfig::_coreConfig;
    static constexpr auto Levels = &MConfig::_levelsConfig;
    static constexpr auto Curves = &MConfig::_curvesConfig;
};

Engine::AsyncTask<> MConfig::ManagerInitialization()
{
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

using Twirlo::AppManagers::MConfigFields;

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MConfig, Engine::Behaviour,
                     .Field("_devConfig", MConfigFields::Dev)
                         .Field("_coreConfig", MConfigFields::Core)
                         .Field("_levelsConfig", MConfigFields::Levels)
                         .Field("_curvesConfig", MConfigFields::Curves))
