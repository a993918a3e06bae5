/*
 * Turns a finished TemplatePlan into live objects in two passes inside one World build. Create
 * makes the objects and behaviours of every node, recursing into nested templates, and records
 * them by node index in an Instance tree. ReadFields then fills in the field values, which has to
 * wait until every object exists because a value may refer to any of them. BuildPlan brackets both
 * passes with BeginBuild and EndBuild, and on an exception frees what was made before it ends the
 * build.
 */
#include "engine/core/detail/TemplateBuilder.h"

#include "engine/core/LoadContext.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/core/detail/TemplatePlan.h"

#include <stdexcept>

namespace Engine::detail {
namespace {

/// The objects one plan produced, by node index; nested-template nodes hold their own instance.
struct Instance
{
    // Objects and Nested are sized to the plan's node count, so one index reads Plan->Nodes,
    // Objects and Nested alike. Nested stays null for a node that is not a nested template.
    const TemplatePlan* Plan = nullptr;
    std::vector<SceneObject*> Objects;
    std::vector<std::unique_ptr<Instance>> Nested;
};

/// Resolves reference paths against the objects of one instance (the file the value was written in).
class InstanceScope final : public ReferenceScope
{
public:
    explicit InstanceScope(const Instance& instance) : _instance(&instance) {}

    Object* Resolve(std::string_view path, const ReferenceQuery& query, LoadContext& context) override
    {
        const Instance* scope = _instance;
        SceneObject* target = nullptr;
        std::string_view rest = path;
        while (true)
        {
            // For "a/b" the first round finds "a", steps into the instance nested at that node and
            // leaves "b"; the second finds no slash, so "b" names the target. Ids are looked up
            // per file, so equal ids in different files do not clash.
            const std::size_t cut = rest.find('/');
            auto it = scope->Plan->Ids.find(rest.substr(0, cut));
            if (it == scope->Plan->Ids.end())
                context.Fail("no object with id '" + std::string(rest.substr(0, cut)) + "'");
            target = scope->Objects[it->second];
            if (cut == std::string_view::npos)
                break;
            scope = scope->Nested[it->second].get();
            if (!scope)
                context.Fail("'" + std::string(path) +
                             "' leads into an object that is not a nested template");
            rest = rest.substr(cut + 1);
        }
        // Without a type test the reference is to the object itself; with one, the first behaviour
        // that passes is taken.
        if (!query.Matches)
            return target;
        for (std::size_t i = 0; i < target->BehaviourCount(); ++i)
            if (query.Matches(target->BehaviourAt(i)))
                return &target->BehaviourAt(i);
        context.Fail("'" + std::string(path) + "' has no behaviour of type " +
                     TypeRegistry::QualifiedNameOf(*query.Type));
    }

private:
    const Instance* _instance;
};

// Touches only the properties that are set. It can run several times on one object, and the later
// call wins.
void ApplyProperties(SceneObject& object, const NodeProperties& p)
{
    if (p.Name)
        object.SetName(*p.Name);
    if (p.Layer)
        object.SetLayer(*p.Layer);
    Transform& t = object.GetTransform();
    if (p.Position)
        t.SetLocalPosition(*p.Position);
    if (p.Rotation)
        t.SetLocalRotation(*p.Rotation);
    if (p.Scale)
        t.SetLocalScale(*p.Scale);
    if (p.Active)
        object.SetActive(*p.Active);
}

class Builder
{
public:
    Builder(World& world, AssetDatabase& assets, SceneObject* parent)
        : _world(world), _assets(assets), _parent(parent), _context(assets, {})
    {
    }

    /// Creates the objects and behaviours of every root of `plan` under `parent`.
    std::unique_ptr<Instance> Create(const TemplatePlan& plan, SceneObject* parent)
    {
        auto instance = std::make_unique<Instance>();
        instance->Plan = &plan;
        instance->Objects.resize(plan.Nodes.size());
        instance->Nested.resize(plan.Nodes.size());
        for (std::size_t root : plan.Roots)
            CreateNode(*instance, root, parent);
        return instance;
    }

    /// Reads every field value into the created behaviours: each file's own values first, then the
    /// overrides of the files that nest it.
    void ReadFields(const Instance& instance)
    {
        const TemplatePlan& plan = *instance.Plan;
        InstanceScope scope(instance);
        for (std::size_t i = 0; i < plan.Nodes.size(); ++i)
        {
            const NodePlan& node = plan.Nodes[i];
            if (node.Nested)
            {
                // The nested file is completed before this file's overrides go on top. If A nests
                // B and B nests C, C's values come first, then B's overrides, then A's.
                ReadFields(*instance.Nested[i]);
                for (const OverridePlan& o : node.Overrides)
                {
                    SceneObject& target = Follow(*instance.Nested[i], o.Target);
                    ApplyProperties(target, o.Properties);
                    // Override values resolve their references in `scope`, the file that wrote the
                    // override, not in the nested file they change.
                    for (const auto& [behaviour, field] : o.Fields)
                        Read(field, target.BehaviourAt(behaviour), plan, scope);
                }
                continue;
            }
            SceneObject& object = *instance.Objects[i];
            // Behaviours are matched by position, so this relies on CreateNode having added them
            // in plan order.
            for (std::size_t b = 0; b < node.Behaviours.size(); ++b)
                for (const FieldPlan& field : node.Behaviours[b].Fields)
                    Read(field, object.BehaviourAt(b), plan, scope);
        }
    }

    /// Frees every object made so far; none of them has run a reaction yet.
    void FreeCreated()
    {
        for (const Handle<SceneObject>& h : _created)
            if (SceneObject* o = h.Get())
                _world.DestroyImmediate(*o);
        _created.clear();
    }

private:
    void CreateNode(Instance& instance, std::size_t index, SceneObject* parent)
    {
        const NodePlan& node = instance.Plan->Nodes[index];
        SceneObject* object = nullptr;
        if (node.Nested)
        {
            // The nested roots go under the same parent as this node would, so the node adds no
            // object of its own: its entry in Objects is the nested root.
            std::unique_ptr<Instance> nested = Create(*node.Nested, parent);
            object = nested->Objects[node.Nested->Roots.front()];
            MarkTemplateRoot(*object, ObjectTemplate(_assets, node.Nested->File));
            instance.Nested[index] = std::move(nested);
        }
        else
        {
            // Reads Name unchecked, because the planner gives a default name to each node that is
            // not nested.
            object = &_world.CreateObject(*node.Properties.Name, parent);
            // Records only objects directly under the builder's parent; deeper ones are freed
            // along with them. Nested roots pass through here as well, in the inner Create.
            if (parent == _parent)
                _created.emplace_back(object);
            for (const BehaviourPlan& b : node.Behaviours)
            {
                Behaviour& added = object->AddBehaviour(b.Type->CreateBehaviour());
                if (!b.Enabled)
                    added.SetEnabled(false);
            }
        }
        instance.Objects[index] = object;
        // For a nested node this comes after the inner Create, so the properties written beside
        // "template" replace those of the nested file's root.
        ApplyProperties(*object, node.Properties);
        for (std::size_t child : node.Children)
            CreateNode(instance, child, object);
    }

    static SceneObject& Follow(const Instance& instance, const std::vector<std::size_t>& address)
    {
        // An empty address means the instance's root. Otherwise [2, 0] goes into the instance
        // nested at node 2 and returns its object 0; nothing is checked here, as the planner
        // resolved the address.
        if (address.empty())
            return *instance.Objects[instance.Plan->Roots.front()];
        const Instance* scope = &instance;
        for (std::size_t i = 0; i + 1 < address.size(); ++i)
            scope = scope->Nested[address[i]].get();
        return *scope->Objects[address.back()];
    }

    void Read(const FieldPlan& field, Behaviour& behaviour, const TemplatePlan& plan, InstanceScope& scope)
    {
        // Points errors at the file and JSON path the value came from, which differ from field to
        // field once templates nest.
        _context.Reset(plan.File, field.Path);
        _context.SetReferences(&scope);
        field.Field->Read(static_cast<void*>(&behaviour), field.Value, _context);
    }

    World& _world;
    AssetDatabase& _assets;
    SceneObject* _parent;
    LoadContext _context;
    std::vector<Handle<SceneObject>> _created;
};

} // namespace

std::vector<SceneObject*> BuildPlan(World& world, AssetDatabase& assets, const TemplatePlan& plan,
                                    SceneObject* parent, const std::optional<RootPose>& pose)
{
    if (parent && &parent->GetWorld() != &world)
        throw std::invalid_argument("the parent of an instantiated template belongs to another world");
    Builder builder(world, assets, parent);
    std::vector<SceneObject*> roots;
    world.BeginBuild();
    try
    {
        std::unique_ptr<Instance> instance = builder.Create(plan, parent);
        builder.ReadFields(*instance);
        for (std::size_t root : plan.Roots)
            roots.push_back(instance->Objects[root]);
        // Applied after ReadFields, so the pose replaces any position and rotation from the files
        // or their overrides. Each root gets the same pose.
        if (pose)
            for (SceneObject* root : roots)
            {
                root->GetTransform().SetPosition(pose->Position);
                root->GetTransform().SetRotation(pose->Rotation);
            }
    } catch (...)
    {
        // The objects must go before EndBuild, which would otherwise end the build with half-made
        // objects still in the world. The empty list gives it no trees to run reactions for.
        builder.FreeCreated();
        world.EndBuild({});
        throw;
    }
    world.EndBuild(roots);
    return roots;
}

} // namespace Engine::detail
