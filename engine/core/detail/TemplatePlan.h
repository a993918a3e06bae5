// TemplatePlan: a template or scene file, parsed and fully checked, ready to be built any number of times.
//
// Planning reads a node tree once: it resolves behaviour types, field names, layers and nested templates,
// reads every field value into a detached probe instance of its behaviour (so bad values fail here, with
// their JSON path), and checks every reference against the whole tree. Building (TemplateBuilder.h) then
// only creates objects and re-reads the already checked values into them. Internal to the loaders.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class AssetDatabase;

namespace detail {

struct TemplatePlan;

/// One field value of one behaviour, with the JSON path it was read at.
struct FieldPlan
{
    const FieldInfo* Field = nullptr;
    nlohmann::json Value;
    std::string Path;
};

struct BehaviourPlan
{
    const TypeInfo* Type = nullptr;
    bool Enabled = true;
    std::vector<FieldPlan> Fields;
    /// A detached instance the fields were checked on; answers which reference types it satisfies.
    std::unique_ptr<Behaviour> Probe;
};

/// The scene-object properties a node or an override sets; absent ones are left as they are.
struct NodeProperties
{
    std::optional<std::string> Name;
    std::optional<bool> Active;
    std::optional<int> Layer;
    std::optional<glm::vec3> Position;
    std::optional<glm::quat> Rotation;
    std::optional<glm::vec3> Scale;
};

/// Changes a nested-template node makes to an object of its template.
struct OverridePlan
{
    /// Node indices from the nested template's plan downwards; empty for the nested root.
    std::vector<std::size_t> Target;
    NodeProperties Properties;
    /// Field values for the target's behaviours, by the behaviour's index on the target object.
    std::vector<std::pair<std::size_t, FieldPlan>> Fields;
};

struct NodePlan
{
    NodeProperties Properties;
    std::string Id;
    std::vector<std::size_t> Children;
    std::vector<BehaviourPlan> Behaviours;
    /// Set for a nested-template node: the node is that template's root, with Properties and Overrides on
    /// top.
    std::shared_ptr<const TemplatePlan> Nested;
    std::vector<OverridePlan> Overrides;
};

struct TemplatePlan
{
    std::string File;
    std::vector<NodePlan> Nodes;    ///< depth first, parents before children
    std::vector<std::size_t> Roots; ///< one for a template, every top-level object for a scene
    std::map<std::string, std::size_t, std::less<>> Ids; ///< local ids of this file's nodes
    std::string SceneName;                               ///< the "name" of a scene file
};

/// Plans a template file: `root` is its single top-level node.
std::shared_ptr<TemplatePlan> PlanTemplate(AssetDatabase& assets, const std::string& file,
                                           const nlohmann::json& root);
/// Plans a scene file: {"name": "...", "objects": [node, ...]}.
std::shared_ptr<TemplatePlan> PlanScene(AssetDatabase& assets, const std::string& file,
                                        const nlohmann::json& root);

/// The node a plan's node stands for: itself, or the root node of its nested template (recursively).
const NodePlan& EffectiveNode(const TemplatePlan& plan, std::size_t index);

} // namespace detail
} // namespace Engine
