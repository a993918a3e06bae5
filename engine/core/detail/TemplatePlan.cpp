/*
 * Reads the JSON of a template or scene into a TemplatePlan and checks it on the way, so that
 * mistakes surface before any scene object is made. A Planner walks the nodes depth first, storing
 * them in one flat list whose indices serve as addresses for children, ids and overrides. Field
 * values are read once into throwaway or probe behaviours to prove that they fit, while the plan
 * keeps the JSON for the builder. References met during those reads are only queued, and
 * CheckReferences tests them after the last node, when all ids are known.
 */
#include "engine/core/detail/TemplatePlan.h"

#include "engine/core/AssetDatabase.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/LoadContext.h"
#include "engine/core/ProjectSettings.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace Engine::detail {
namespace {

using Json = nlohmann::json;
using Keys = std::span<const std::string_view>;

// These lists are both the check and the text of the error message. A key that the planner learns
// to read must be added here too, or CheckKeys refuses it first.
constexpr std::string_view NodeKeys[] = {"name",     "id",    "active",     "layer",   "position",
                                         "rotation", "scale", "behaviours", "children"};
// A nested node has no "behaviours" or "children": what lies inside the nested template is changed
// through "overrides".
constexpr std::string_view NestedKeys[] = {"template", "name",     "id",    "active",   "layer",
                                           "position", "rotation", "scale", "overrides"};
constexpr std::string_view OverrideKeys[] = {"name",     "active", "layer", "position",
                                             "rotation", "scale",  "fields"};
constexpr std::string_view BehaviourKeys[] = {"type", "enabled", "fields"};
constexpr std::string_view SceneKeys[] = {"name", "objects"};

// Puts ", " before every item but the first, so "a" and "b" give "a, b".
std::string Join(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

/// Fails at the first key of `object` that is not in `allowed`, listing the allowed ones.
void CheckKeys(const Json& object, Keys allowed, std::string_view what, LoadContext& context)
{
    for (const auto& [key, value] : object.items())
    {
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end())
            continue;
        std::string list;
        for (std::string_view k : allowed)
        {
            if (!list.empty())
                list += ", ";
            list += k;
        }
        // Entering the key makes the reported JSON path end at the offending key instead of at the
        // object around it.
        auto guard = context.Enter(key);
        context.Fail("unknown key '" + key + "' in " + std::string(what) + "; keys: " + list);
    }
}

std::string BehaviourList(const NodePlan& node)
{
    if (node.Behaviours.empty())
        return "it has no behaviours";
    std::vector<std::string> names;
    for (const BehaviourPlan& b : node.Behaviours)
        names.push_back(b.Type->QualifiedName);
    return "its behaviours: " + Join(names);
}

std::string IdList(const TemplatePlan& plan)
{
    if (plan.Ids.empty())
        return plan.File + " has no ids";
    std::vector<std::string> ids;
    for (const auto& [id, index] : plan.Ids)
        ids.push_back(id);
    return "ids in " + plan.File + ": " + Join(ids);
}

/// Follows an id path ("a" or "a/b" into nested templates) from `plan`; appends node indices to `out`.
/// Returns false with `error` set when a step does not exist.
bool ResolveIdPath(const TemplatePlan& plan, std::string_view path, std::vector<std::size_t>& out,
                   std::string& error)
{
    const TemplatePlan* scope = &plan;
    std::string_view rest = path;
    while (true)
    {
        // For "door/handle" the first round looks up "door" in `plan` and appends its index, then
        // looks up "handle" in the template nested there. A trailing slash leaves an empty id,
        // which is never found because ReadId refuses empty ids.
        const std::size_t cut = rest.find('/');
        const std::string_view id = rest.substr(0, cut);
        auto it = scope->Ids.find(id);
        if (it == scope->Ids.end())
        {
            error = "no object with id '" + std::string(id) + "' (" + IdList(*scope) + ")";
            return false;
        }
        // Appended before the check that the node is nested, so after a failure `out` may hold
        // part of an address.
        out.push_back(it->second);
        if (cut == std::string_view::npos)
            return true;
        rest = rest.substr(cut + 1);
        const NodePlan& node = scope->Nodes[it->second];
        if (!node.Nested)
        {
            error = "'" + std::string(id) + "' is not a nested template, so '" + std::string(rest) +
                    "' cannot be found inside it";
            return false;
        }
        scope = node.Nested.get();
    }
}

/// The node an address from `plan` leads to, descending into nested roots.
const NodePlan& NodeAt(const TemplatePlan& plan, const std::vector<std::size_t>& address)
{
    // An empty address stands for the template's root, as it does in an override whose id is
    // empty.
    if (address.empty())
        return EffectiveNode(plan, plan.Roots.front());
    const TemplatePlan* scope = &plan;
    for (std::size_t i = 0; i + 1 < address.size(); ++i)
        scope = scope->Nodes[address[i]].Nested.get();
    // The last node may itself be a nested template, so the step through EffectiveNode is needed
    // to reach a node that lists behaviours.
    return EffectiveNode(*scope, address.back());
}

// Returns a behaviour type or fails, never null. When the lookup finds nothing, the simple names
// are searched just to word the error: two or more matches mean the name is ambiguous and the
// qualified one is needed.
const TypeInfo* FindBehaviourType(const std::string& name, LoadContext& context)
{
    const TypeInfo* type = TypeRegistry::Find(name);
    if (!type)
    {
        std::vector<std::string> candidates;
        for (const TypeInfo* t : TypeRegistry::All())
            if (t->SimpleName == name)
                candidates.push_back(t->QualifiedName);
        if (candidates.size() > 1)
            context.Fail("behaviour type name '" + name + "' is ambiguous (" + Join(candidates) +
                         "); write the qualified name");
        context.Fail("unknown behaviour type '" + name + "'");
    }
    if (type->Category != TypeCategory::Behaviour)
        context.Fail("'" + type->QualifiedName + "' is not a behaviour type");
    return type;
}

// The result refers to the type's own field record. Plans keep its address, so that record has to
// outlive them.
const FieldInfo& FindField(const TypeInfo& type, const std::string& name, LoadContext& context)
{
    if (const FieldInfo* f = type.FindField(name))
        return *f;
    const std::vector<std::string> known = type.AllFieldNames();
    context.Fail("unknown field '" + name + "' of " + type.QualifiedName +
                 (known.empty() ? std::string("; it has no fields") : "; fields: " + Join(known)));
}

struct PendingReference
{
    // The JSON path is copied when the reference is met, because the context has moved on by the
    // time the reference is checked.
    std::string JsonPath;
    std::string Path;
    ReferenceQuery Query;
};

/// Reads one template or scene file into a plan. As the file's reference scope it only records references;
/// they are checked once the whole tree is known, so they may point forward.
class Planner final : public ReferenceScope
{
public:
    Planner(AssetDatabase& assets, const std::string& file)
        : _assets(assets), _plan(std::make_shared<TemplatePlan>()), _context(assets, file)
    {
        _plan->File = file;
        // Makes the planner the target of reference lookups, so reading a reference field into a
        // probe ends up in Resolve below.
        _context.SetReferences(this);
    }

    std::shared_ptr<TemplatePlan> Template(const Json& root)
    {
        // A root without a name takes the file's name without folder and extension, so
        // "props/door.json" gives "door". A template gets exactly one root, which the code that
        // follows nested templates relies on through Roots.front().
        _plan->Roots.push_back(PlanNode(root, std::filesystem::path(_plan->File).stem().string()));
        CheckReferences();
        return _plan;
    }

    std::shared_ptr<TemplatePlan> Scene(const Json& root)
    {
        if (!root.is_object())
            FailExpected(_context, "a scene object {\"name\": ..., \"objects\": [...]}", root);
        CheckKeys(root, SceneKeys, "a scene", _context);
        if (auto it = root.find("name"); it != root.end())
        {
            auto guard = _context.Enter("name");
            FieldCodec<std::string>::Read(*it, _plan->SceneName, _context);
        }
        // A scene without "objects" is valid and simply has no roots.
        if (auto it = root.find("objects"); it != root.end())
        {
            auto guard = _context.Enter("objects");
            if (!it->is_array())
                FailExpected(_context, "an array of objects", *it);
            for (std::size_t i = 0; i < it->size(); ++i)
            {
                auto item = _context.Enter(i);
                _plan->Roots.push_back(PlanNode((*it)[i], "Object"));
            }
        }
        CheckReferences();
        return _plan;
    }

    Object* Resolve(std::string_view path, const ReferenceQuery& query, LoadContext& context) override
    {
        // Only queues the reference, since its id may belong to a node further down the file. The
        // null result ends up in a probe or scratch behaviour; the builder reads the value again
        // with the real objects.
        _pending.push_back(PendingReference{context.JsonPath(), std::string(path), query});
        return nullptr;
    }

private:
    std::size_t PlanNode(const Json& node, const std::string& defaultName)
    {
        if (!node.is_object())
            FailExpected(_context, "an object node", node);
        // The presence of "template" alone decides the kind of node, and with it which keys are
        // allowed.
        if (node.contains("template"))
            return PlanNestedNode(node);
        CheckKeys(node, NodeKeys, "an object", _context);

        // The slot is taken before the children are planned, so a parent's index is lower than its
        // children's. A root with two children, the first having one of its own, gets 0, the
        // children 1 and 3, and the grandchild 2.
        const std::size_t index = _plan->Nodes.size();
        _plan->Nodes.emplace_back();
        NodeProperties properties = ReadProperties(node);
        // Plain nodes always leave here with a name; the builder reads it without checking.
        if (!properties.Name)
            properties.Name = defaultName;
        _plan->Nodes[index].Properties = std::move(properties);
        ReadId(node, index);

        if (auto it = node.find("behaviours"); it != node.end())
        {
            auto guard = _context.Enter("behaviours");
            if (!it->is_array())
                FailExpected(_context, "an array of behaviours", *it);
            for (std::size_t i = 0; i < it->size(); ++i)
            {
                auto item = _context.Enter(i);
                BehaviourPlan behaviour = PlanBehaviour((*it)[i]);
                _plan->Nodes[index].Behaviours.push_back(std::move(behaviour));
            }
        }
        if (auto it = node.find("children"); it != node.end())
        {
            auto guard = _context.Enter("children");
            if (!it->is_array())
                FailExpected(_context, "an array of objects", *it);
            for (std::size_t i = 0; i < it->size(); ++i)
            {
                auto item = _context.Enter(i);
                // Planning the child adds to Nodes, so the index is kept in a local first and
                // Nodes[index] is looked up again afterwards. A reference to the parent held
                // across this call could dangle.
                const std::size_t child = PlanNode((*it)[i], "Object");
                _plan->Nodes[index].Children.push_back(child);
            }
        }
        return index;
    }

    std::size_t PlanNestedNode(const Json& node)
    {
        CheckKeys(node, NestedKeys, "a nested template", _context);
        const std::size_t index = _plan->Nodes.size();
        _plan->Nodes.emplace_back();
        {
            auto guard = _context.Enter("template");
            const Json& path = node["template"];
            if (!path.is_string())
                FailExpected(_context, "the path of a template", path);
            // The nested file's plan comes from the asset database, with this context passed
            // along.
            _plan->Nodes[index].Nested = _assets.TemplatePlan(path.get_ref<const std::string&>(), &_context);
        }
        // No default name here: a nested node without "name" keeps the name its own file gives the
        // root.
        _plan->Nodes[index].Properties = ReadProperties(node);
        ReadId(node, index);

        if (auto it = node.find("overrides"); it != node.end())
        {
            auto guard = _context.Enter("overrides");
            if (!it->is_object())
                FailExpected(_context, "an object of overrides by id", *it);
            const TemplatePlan& nested = *_plan->Nodes[index].Nested;
            for (const auto& [id, value] : it->items())
            {
                auto item = _context.Enter(id);
                OverridePlan plan;
                std::string error;
                // An empty id leaves Target empty, which addresses the nested root. Other ids are
                // looked up in the nested file's plan, not in this one.
                if (!id.empty() && !ResolveIdPath(nested, id, plan.Target, error))
                    _context.Fail(error);
                PlanOverride(value, nested, plan);
                _plan->Nodes[index].Overrides.push_back(std::move(plan));
            }
        }
        return index;
    }

    void PlanOverride(const Json& value, const TemplatePlan& nested, OverridePlan& plan)
    {
        if (!value.is_object())
            FailExpected(_context, "an override object", value);
        CheckKeys(value, OverrideKeys, "an override", _context);
        plan.Properties = ReadProperties(value);
        auto it = value.find("fields");
        if (it == value.end())
            return;
        auto guard = _context.Enter("fields");
        if (!it->is_object())
            FailExpected(_context, "an object of field values by behaviour type", *it);
        const NodePlan& target = NodeAt(nested, plan.Target);
        for (const auto& [typeName, fields] : it->items())
        {
            auto typeGuard = _context.Enter(typeName);
            const TypeInfo* type = FindBehaviourType(typeName, _context);
            std::size_t k = 0;
            // Picks the first behaviour of the named type or one derived from it, and the builder
            // later uses the same position. If the object has behaviours X and Y and the key names
            // a base of Y only, k becomes 1.
            while (k < target.Behaviours.size() && !target.Behaviours[k].Type->IsSameOrSubclassOf(*type))
                ++k;
            if (k == target.Behaviours.size())
                _context.Fail("the object has no behaviour of type " + type->QualifiedName + "; " +
                              BehaviourList(target));
            if (!fields.is_object())
                FailExpected(_context, "an object of field values", fields);
            // Fields are looked up on the behaviour's actual type, so an override that names a
            // base type can still set fields of the derived one.
            const TypeInfo& actual = *target.Behaviours[k].Type;
            // A scratch behaviour takes the trial reads and is dropped afterwards; the nested
            // plan's own probe stays as it is.
            std::unique_ptr<Behaviour> scratch = actual.CreateBehaviour();
            for (const auto& [name, fieldValue] : fields.items())
            {
                auto fieldGuard = _context.Enter(name);
                const FieldInfo& field = FindField(actual, name, _context);
                field.Read(static_cast<void*>(scratch.get()), fieldValue, _context);
                plan.Fields.emplace_back(k, FieldPlan{&field, fieldValue, _context.JsonPath()});
            }
        }
    }

    BehaviourPlan PlanBehaviour(const Json& value)
    {
        if (!value.is_object())
            FailExpected(_context, "a behaviour object {\"type\": ..., \"fields\": {...}}", value);
        CheckKeys(value, BehaviourKeys, "a behaviour", _context);
        BehaviourPlan plan;
        {
            auto it = value.find("type");
            if (it == value.end())
                _context.Fail("the behaviour lacks its \"type\"");
            auto guard = _context.Enter("type");
            if (!it->is_string())
                FailExpected(_context, "a behaviour type name", *it);
            plan.Type = FindBehaviourType(it->get_ref<const std::string&>(), _context);
            // Checked before the probe is made below, which calls this factory.
            if (!plan.Type->CreateBehaviour)
                _context.Fail("'" + plan.Type->QualifiedName +
                              "' cannot be created from data (abstract, or no default constructor)");
        }
        if (auto it = value.find("enabled"); it != value.end())
        {
            auto guard = _context.Enter("enabled");
            FieldCodec<bool>::Read(*it, plan.Enabled, _context);
        }
        // The probe serves twice: field values are tried on it now, and CheckReferences later
        // hands it to type tests that need a behaviour instance. That is why it is stored in the
        // plan.
        plan.Probe = plan.Type->CreateBehaviour();
        if (auto it = value.find("fields"); it != value.end())
        {
            auto guard = _context.Enter("fields");
            if (!it->is_object())
                FailExpected(_context, "an object of field values", *it);
            for (const auto& [name, fieldValue] : it->items())
            {
                auto fieldGuard = _context.Enter(name);
                const FieldInfo& field = FindField(*plan.Type, name, _context);
                field.Read(static_cast<void*>(plan.Probe.get()), fieldValue, _context);
                // Keeps the value together with its JSON path, so an error while building can
                // still name the place in the file.
                plan.Fields.push_back(FieldPlan{&field, fieldValue, _context.JsonPath()});
            }
        }
        return plan;
    }

    // Keys that are absent leave their optional empty, which the builder takes as "leave
    // unchanged". That matters for nested nodes and overrides, where an invented default would
    // wipe out the nested file's value.
    NodeProperties ReadProperties(const Json& node)
    {
        NodeProperties p;
        if (auto it = node.find("name"); it != node.end())
        {
            auto guard = _context.Enter("name");
            p.Name.emplace();
            FieldCodec<std::string>::Read(*it, *p.Name, _context);
            if (p.Name->empty())
                _context.Fail("an object name cannot be empty");
        }
        if (auto it = node.find("active"); it != node.end())
        {
            auto guard = _context.Enter("active");
            FieldCodec<bool>::Read(*it, p.Active.emplace(), _context);
        }
        if (auto it = node.find("layer"); it != node.end())
        {
            auto guard = _context.Enter("layer");
            p.Layer = ReadLayer(*it);
        }
        if (auto it = node.find("position"); it != node.end())
        {
            auto guard = _context.Enter("position");
            FieldCodec<glm::vec3>::Read(*it, p.Position.emplace(), _context);
        }
        if (auto it = node.find("rotation"); it != node.end())
        {
            auto guard = _context.Enter("rotation");
            FieldCodec<glm::quat>::Read(*it, p.Rotation.emplace(), _context);
        }
        if (auto it = node.find("scale"); it != node.end())
        {
            auto guard = _context.Enter("scale");
            // A single number scales all axes alike: 2 becomes (2, 2, 2).
            if (it->is_number())
            {
                float uniform = 1;
                FieldCodec<float>::Read(*it, uniform, _context);
                p.Scale = glm::vec3(uniform);
            }
            else if (it->is_array())
                FieldCodec<glm::vec3>::Read(*it, p.Scale.emplace(), _context);
            else
                FailExpected(_context, "a number or an array of 3 numbers", *it);
        }
        return p;
    }

    // Accepts a layer's name or its number and returns the number. A name must match one in the
    // project settings; a number must lie from 0 to LayerCount - 1, whether or not that layer has
    // a name.
    int ReadLayer(const Json& value)
    {
        const ProjectSettings& settings = _assets.Settings();
        if (value.is_string())
        {
            const auto& name = value.get_ref<const std::string&>();
            if (std::optional<int> layer = settings.LayerByName(name))
                return *layer;
            // Lists just the layers that have a name, each with its number.
            std::vector<std::string> known;
            for (int i = 0; i < ProjectSettings::LayerCount; ++i)
                if (!settings.LayerName(i).empty())
                    known.push_back(settings.LayerName(i) + " (" + std::to_string(i) + ")");
            _context.Fail("unknown layer '" + name + "'; layers: " + Join(known));
        }
        if (!value.is_number())
            FailExpected(_context, "a layer name or number", value);
        int layer = 0;
        FieldCodec<int>::Read(value, layer, _context);
        if (layer < 0 || layer >= ProjectSettings::LayerCount)
            _context.Fail("layer " + std::to_string(layer) + " is out of range [0, 31]");
        return layer;
    }

    void ReadId(const Json& node, std::size_t index)
    {
        auto it = node.find("id");
        if (it == node.end())
            return;
        auto guard = _context.Enter("id");
        std::string id;
        FieldCodec<std::string>::Read(*it, id, _context);
        // A slash separates the steps of an id path, so an id containing one could never be
        // reached.
        if (id.empty() || id.find('/') != std::string::npos)
            _context.Fail("'" + id + "' is not an id: ids are non-empty and have no '/'");
        // Ids need to be unique only within one file, since a nested template keeps its own table.
        // The map gets a copy of the id, which leaves the string intact for the message and for
        // the move below.
        if (!_plan->Ids.emplace(id, index).second)
            _context.Fail("id '" + id + "' is used twice in this file");
        _plan->Nodes[index].Id = std::move(id);
    }

    void CheckReferences()
    {
        // Runs after the last node is planned. The first bad reference throws with the path saved
        // for it, as the context no longer stands at that value.
        for (const PendingReference& r : _pending)
        {
            std::vector<std::size_t> address;
            std::string error;
            if (!ResolveIdPath(*_plan, r.Path, address, error))
                throw AssetError(_plan->File, r.JsonPath, error);
            // A reference to a plain object needs no more than an existing id.
            if (!r.Query.Matches)
                continue;
            // If the id names a nested template, the behaviours looked at are those of its
            // effective root, the object the builder will put at that index.
            const NodePlan& target = NodeAt(*_plan, address);
            const bool found = std::any_of(target.Behaviours.begin(), target.Behaviours.end(),
                                           [&](const BehaviourPlan& b) { return r.Query.Matches(*b.Probe); });
            if (!found)
                throw AssetError(_plan->File, r.JsonPath,
                                 "'" + r.Path + "' has no behaviour of type " +
                                     TypeRegistry::QualifiedNameOf(*r.Query.Type) + "; " +
                                     BehaviourList(target));
        }
    }

    AssetDatabase& _assets;
    std::shared_ptr<TemplatePlan> _plan;
    LoadContext _context;
    std::vector<PendingReference> _pending;
};

} // namespace

// Follows nested templates from root to root until it meets a node that is not nested. If a node
// nests B and B's root nests C, the result is the root node of C. Properties and overrides set
// along the way are not merged in.
const NodePlan& EffectiveNode(const TemplatePlan& plan, std::size_t index)
{
    const NodePlan* node = &plan.Nodes[index];
    while (node->Nested)
        node = &node->Nested->Nodes[node->Nested->Roots.front()];
    return *node;
}

// The planner lives only for this call. Any failure leaves by exception, so a returned plan has
// passed its reference checks too.
std::shared_ptr<TemplatePlan> PlanTemplate(AssetDatabase& assets, const std::string& file,
                                           const nlohmann::json& root)
{
    return Planner(assets, file).Template(root);
}

// Unlike a template, a scene may have any number of roots, including none, so Roots.front() must
// not be assumed for its plan.
std::shared_ptr<TemplatePlan> PlanScene(AssetDatabase& assets, const std::string& file,
                                        const nlohmann::json& root)
{
    return Planner(assets, file).Scene(root);
}

} // namespace Engine::detail
