// TemplateBuilder: creates the scene objects of a TemplatePlan in one World build.
//
// Every object and behaviour is created, every property set and every field value (references included)
// read before World::EndBuild runs the creation reactions. Should anything still fail while building, the
// objects made so far are freed before EndBuild: none of them ever ran a reaction. Internal to the loaders.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

namespace Engine {

class AssetDatabase;
class SceneObject;
class World;

namespace detail {

struct TemplatePlan;

/// A world pose for the built root.
struct RootPose
{
    glm::vec3 Position{0};
    glm::quat Rotation{1, 0, 0, 0};
};

/// Builds every root of `plan` under `parent` (or into the active scene); returns the roots in plan order.
std::vector<SceneObject*> BuildPlan(World& world, AssetDatabase& assets, const TemplatePlan& plan,
                                    SceneObject* parent, const std::optional<RootPose>& pose = std::nullopt);

} // namespace detail
} // namespace Engine
