/*
 * Turns a scene name into an asset path, fetches the plan for that path and builds it into the
 * world. Both name checks come before BuildPlan, so a scene they reject leaves the world
 * untouched.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/detail/TemplateBuilder.h"
#include "engine/core/detail/TemplatePlan.h"

namespace Engine {

std::string SceneLoader::ScenePath(std::string_view sceneName)
{
    return "scenes/" + std::string(sceneName) + ".json";
}

std::vector<SceneObject*> SceneLoader::Load(World& world, AssetDatabase& assets, std::string_view sceneName)
{
    const std::string path = ScenePath(sceneName);
    if (sceneName.empty())
        throw AssetError(path, "a scene name cannot be empty");
    const std::shared_ptr<const detail::TemplatePlan> plan = assets.ScenePlan(path);
    // A file without a name is accepted; only a name that differs from the requested one throws.
    if (!plan->SceneName.empty() && plan->SceneName != sceneName)
        throw AssetError(plan->File, "/name",
                         "the scene file names its scene '" + plan->SceneName + "', expected '" +
                             std::string(sceneName) + "'");
    return detail::BuildPlan(world, assets, *plan, nullptr);
}

} // namespace Engine
