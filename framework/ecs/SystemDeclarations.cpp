/*
 * Stores what each system class declared and works out the effective declarations on request.
 * Registration writes through Own, while Of merges the entries along the registered base chain
 * without changing them. AutomaticSystems applies Of to the stored classes that can be created and
 * sorts the automatic ones.
 */
#include "framework/ecs/SystemDeclarations.h"

#include <algorithm>
#include <map>

namespace Vantor::Core::ECS {
namespace {

std::map<std::type_index, SystemDeclarations>& All()
{
    // Built on first use, because registrations run during static initialization, whose order
    // across source files is not fixed.
    static std::map<std::type_index, SystemDeclarations> all;
    return all;
}

template <class V>
void AppendUnique(std::vector<V>& to, const std::vector<V>& from)
{
    for (const V& v : from)
        if (std::find(to.begin(), to.end(), v) == to.end())
            to.push_back(v);
}

} // namespace

SystemDeclarations& SystemDeclarations::Own(std::type_index type)
{
    // Creates an empty entry if there is none. Map entries stay in place when others are added, so
    // the builder can keep a pointer to this one.
    return All()[type];
}

SystemDeclarations SystemDeclarations::Of(std::type_index type)
{
    std::vector<const Engine::TypeInfo*> chain;
    for (const Engine::TypeInfo* t = Engine::TypeRegistry::Find(type); t; t = t->Base())
        chain.push_back(t);
    SystemDeclarations merged;
    // Runs from the root down to the class. Being automatic is inherited and cannot be revoked,
    // but the most derived class that declares it sets the order: base 7 and derived 2 give 2, and
    // a derived class without its own gives 7.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const auto found = All().find((*it)->Type);
        if (found == All().end())
            continue;
        const SystemDeclarations& d = found->second;
        merged.RegisterAutomatically = merged.RegisterAutomatically || d.RegisterAutomatically;
        if (d.RegisterAutomatically)
            merged.AutomaticOrder = d.AutomaticOrder;
        AppendUnique(merged.RequiredComponents, d.RequiredComponents);
        AppendUnique(merged.ExcludedComponents, d.ExcludedComponents);
        AppendUnique(merged.Tags, d.Tags);
        AppendUnique(merged.RequiredSystems, d.RequiredSystems);
        if ((*it)->Type == type)
            merged.HiddenReactions = d.HiddenReactions;
    }
    return merged;
}

std::vector<const Engine::TypeInfo*> SystemDeclarations::AutomaticSystems()
{
    std::vector<std::pair<int, const Engine::TypeInfo*>> found;
    for (const auto& [type, own] : All())
    {
        const Engine::TypeInfo* info = Engine::TypeRegistry::Find(type);
        if (!info || !info->CreateBehaviour)
            continue; // abstract
        const SystemDeclarations d = Of(type);
        if (d.RegisterAutomatically)
            found.emplace_back(d.AutomaticOrder, info);
    }
    // The map's order by type_index is not fixed between builds, hence the sort by order and then
    // name: (7, B), (0, Z), (7, A) becomes Z, A, B.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->QualifiedName < b.second->QualifiedName;
    });
    std::vector<const Engine::TypeInfo*> out;
    for (const auto& [order, info] : found)
        out.push_back(info);
    return out;
}

} // namespace Vantor::Core::ECS
