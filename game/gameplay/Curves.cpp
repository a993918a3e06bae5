/*
 * Looks up animation curves by kind in a table that the first successful call copies from the
 * configuration. The table sits in an optional kept in the engine's context state, where no value
 * means "not built yet". A missing configuration and a missing preset are separate failures; each
 * is logged and gives nullopt.
 */
#include "game/gameplay/Curves.h"

#include "engine/core/EngineContext.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Log.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MConfig.h"

#include <map>

namespace Twirlo {
namespace {

std::optional<std::map<CurveType, Engine::AnimationCurve>>& Table()
{
    struct Slot // built from the configuration of this application
    {
        std::optional<std::map<CurveType, Engine::AnimationCurve>> Value;
    };
    return Engine::ContextState<Slot>().Value;
}

} // namespace

std::optional<Engine::AnimationCurve> Curves::GetPreset(CurveType type)
{
    auto& table = Table();
    if (!table)
    {
        const auto* config = Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MConfig>();
        const Configs::CurvesConfig* curves = config ? config->Curves() : nullptr;
        if (!curves)
        {
            // The table stays unbuilt: the next call tries again.
            Engine::Log::Error(
                "[Curves]: Couldn't initialize values! No instance of CurvesConfig found in project.");
            return std::nullopt;
        }
        // An empty preset map still counts as built: later lookups then end in the missing-preset
        // error below and don't read the configuration again.
        table = curves->CurvePresets;
    }
    const auto it = table->find(type);
    if (it == table->end())
    {
        Engine::Log::Error("[Curves]: Preset " + std::string(Engine::EnumNames<CurveType>::NameOf(type)) +
                           " is not stated in config.");
        return std::nullopt;
    }
    // The caller gets a copy, so changing it leaves the table as it was.
    return it->second;
}

} // namespace Twirlo
