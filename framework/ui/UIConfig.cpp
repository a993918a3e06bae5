/*
 * Checks a UI configuration by reading each entry's template plan, without instantiating anything.
 * Validate walks the entries and asks RootHasEntity about each template; an entry that fails, or
 * whose template cannot be read, stays in the list with an empty template.
 */
#include "framework/ui/UIConfig.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/DataErrors.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"
#include "engine/core/detail/TemplatePlan.h"
#include "framework/ui/UIEntity.h"

#include <filesystem>

namespace Vantor::Core::UI {
namespace {

// Subclasses of the entity type count as well; behaviours with no resolved type are passed over.
bool HasEntity(const Engine::detail::NodePlan& node, const Engine::TypeInfo& entity)
{
    for (const Engine::detail::BehaviourPlan& b : node.Behaviours)
        if (b.Type && b.Type->IsSameOrSubclassOf(entity))
            return true;
    return false;
}

/// Whether the root of `tmpl` carries a UIEntity (its own behaviours, or those of the template it nests).
bool RootHasEntity(const Engine::ObjectTemplate& tmpl)
{
    const auto plan = tmpl.Assets()->TemplatePlan(tmpl.Path());
    if (!plan || plan->Roots.empty())
        return false;
    // Only the first root is examined; a UIEntity deeper in the template does not count.
    const std::size_t root = plan->Roots.front();
    const Engine::TypeInfo& entity = *Engine::TypeRegistry::Of<UIEntity>();
    // The node's own behaviours are tried first, and the effective node is built only if they hold
    // no entity.
    return HasEntity(plan->Nodes[root], entity) ||
           HasEntity(Engine::detail::EffectiveNode(*plan, root), entity);
}

} // namespace

void UIConfig::Validate()
{
    for (UIEntityData& entry : UIEntities)
    {
        if (!entry.Template.IsValid())
            continue;
        try
        {
            if (RootHasEntity(entry.Template))
                continue;
            Engine::Log::Error("[UIConfig]: " + std::filesystem::path(entry.Template.Path()).stem().string() +
                               " should contain attached UIWindow script.");
        } catch (const Engine::AssetError& e)
        {
            // A template that cannot be read cannot be created either.
            if (!Engine::DataErrors::Stop(e))
                Engine::Log::Error(std::string("[UIConfig]: ") + e.what());
        }
        // Reached by both failures, since a passing entry has already continued.
        entry.Template = Engine::ObjectTemplate();
    }
}

} // namespace Vantor::Core::UI

ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIEntityData, void, ENGINE_FIELD(Template) ENGINE_FIELD(LoadAtStartUp))
ENGINE_REGISTER_TYPE(Vantor::Core::UI::UIConfig, Engine::ConfigAsset, ENGINE_FIELD(UIEntities))
