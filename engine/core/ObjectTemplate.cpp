/*
 * Turns a template value into scene objects. Both Instantiate overloads go through Build, which
 * fetches the plan from the template's own database and hands it to BuildPlan; they then record on
 * the new root which template it came from. They differ only in whether a root pose is passed.
 */
#include "engine/core/ObjectTemplate.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/SceneObject.h"
#include "engine/core/detail/TemplateBuilder.h"
#include "engine/core/detail/TemplatePlan.h"

#include <stdexcept>

namespace Engine {
namespace {

SceneObject& Build(const ObjectTemplate& t, World& world, SceneObject* parent,
                   const std::optional<detail::RootPose>& pose)
{
    if (!t.IsValid())
        throw std::logic_error("ObjectTemplate::Instantiate called on an empty template");
    // Holding the shared_ptr keeps the plan alive for the whole build, even if the database drops
    // its own reference meanwhile.
    const std::shared_ptr<const detail::TemplatePlan> plan = t.Assets()->TemplatePlan(t.Path());
    return *detail::BuildPlan(world, *t.Assets(), *plan, parent, pose).front();
}

} // namespace

void detail::MarkTemplateRoot(SceneObject& root, const ObjectTemplate& t)
{
    root._sourceTemplate = t;
}

SceneObject& ObjectTemplate::Instantiate(World& world, SceneObject* parent) const
{
    SceneObject& root = Build(*this, world, parent, std::nullopt);
    detail::MarkTemplateRoot(root, *this);
    return root;
}

SceneObject& ObjectTemplate::Instantiate(World& world, const glm::vec3& position, const glm::quat& rotation,
                                         SceneObject* parent) const
{
    SceneObject& root = Build(*this, world, parent, detail::RootPose{position, rotation});
    detail::MarkTemplateRoot(root, *this);
    return root;
}

} // namespace Engine
