/*
 * Keeps the records of registered types and answers lookups by C++ type, qualified name or
 * unambiguous simple name. Add stores each record once on the heap and enters it in several
 * indexes that share its address. Inheritance questions walk up from record to record, looking up
 * each BaseType in the registry at the time of asking. Types can therefore be registered in any
 * order, but a chain ends early at a base that isn't registered.
 */
#include "engine/core/TypeRegistry.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <unordered_map>

namespace Engine {
namespace {

struct Registry
{
    // Held through unique_ptr so that a record's address survives growth of the vector: the other
    // indexes and the Builders keep plain pointers to it.
    std::vector<std::unique_ptr<TypeInfo>> Owned;
    std::vector<const TypeInfo*> Ordered;
    std::unordered_map<std::type_index, const TypeInfo*> ByType;
    std::map<std::string, const TypeInfo*, std::less<>> ByName;
    std::map<std::string, std::vector<const TypeInfo*>, std::less<>> BySimpleName;
    std::vector<std::unique_ptr<TypeInfo>> Discarded; // second registrations of a type: their fields go here
};

Registry& R()
{
    // Built on first use, because registrations run during static initialisation, where the order
    // between source files isn't fixed.
    static Registry r;
    return r;
}

} // namespace

namespace detail {

std::string Demangle(const char* mangled)
{
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A name that can't be demangled is returned as it came. The buffer comes from malloc, hence
    // free, which accepts null.
    std::string out = (status == 0 && d) ? d : mangled;
    std::free(d);
    return out;
}

std::string PublicFieldName(std::string_view member)
{
    // For a name made of underscores alone the search gives npos. Clamping it to the size yields
    // an empty string, where substr would otherwise throw.
    std::string name(member.substr(std::min(member.find_first_not_of('_'), member.size())));
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace detail

const TypeInfo* TypeInfo::Base() const
{
    return BaseType == typeid(void) ? nullptr : TypeRegistry::Find(BaseType);
}

bool TypeInfo::IsSameOrSubclassOf(const TypeInfo& other) const
{
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other)
            return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const
{
    // The class's own fields come first, so a field redeclared in a derived class hides the base's
    // field of that name.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& f : t->Fields)
            if (f.Name == name)
                return &f;
    return nullptr;
}

std::vector<std::string> TypeInfo::AllFieldNames() const
{
    std::vector<std::string> names;
    if (const TypeInfo* b = Base())
        names = b->AllFieldNames();
    for (const auto& f : Fields)
        names.push_back(f.Name);
    return names;
}

TypeInfo& TypeRegistry::Add(TypeInfo info)
{
    auto& r = R();
    if (info.QualifiedName.starts_with("::"))
        info.QualifiedName.erase(0, 2);
    info.SimpleName = std::string(SimpleNameOf(info.QualifiedName));
    if (r.ByType.contains(info.Type))
    {
        // Registered twice: the first registration stands, and the second one's fields are dropped.
        r.Discarded.push_back(std::make_unique<TypeInfo>(std::move(info)));
        // The caller still gets a record to write to, so chained Field calls work without adding
        // to the first registration.
        return *r.Discarded.back();
    }
    r.Owned.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo& t = *r.Owned.back();
    r.Ordered.push_back(&t);
    r.ByType.emplace(t.Type, &t);
    // emplace keeps an existing entry: if two types share a qualified name, the first holds it and
    // the later one is still found by type.
    r.ByName.emplace(t.QualifiedName, &t);
    r.BySimpleName[t.SimpleName].push_back(&t);
    return t;
}

const TypeInfo* TypeRegistry::Find(std::string_view name)
{
    auto& r = R();
    if (name.starts_with("::"))
        name.remove_prefix(2);
    if (auto it = r.ByName.find(name); it != r.ByName.end())
        return it->second;
    // An ambiguous simple name finds nothing: with A::Door and B::Door registered, "Door" gives
    // nullptr.
    if (auto it = r.BySimpleName.find(name); it != r.BySimpleName.end() && it->second.size() == 1)
        return it->second.front();
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type)
{
    auto& r = R();
    auto it = r.ByType.find(type);
    return it == r.ByType.end() ? nullptr : it->second;
}

std::string TypeRegistry::QualifiedNameOf(const std::type_info& type)
{
    if (const TypeInfo* t = Find(std::type_index(type)))
        return t->QualifiedName;
    return detail::Demangle(type.name());
}

std::string TypeRegistry::QualifiedNameOf(std::type_index type)
{
    if (const TypeInfo* t = Find(type))
        return t->QualifiedName;
    return detail::Demangle(type.name());
}

std::string TypeRegistry::SimpleNameOf(const std::type_info& type)
{
    return std::string(SimpleNameOf(QualifiedNameOf(type)));
}

std::string_view TypeRegistry::SimpleNameOf(std::string_view qualifiedName)
{
    // Template arguments may hold "::" too: look for the last separator outside angle brackets.
    int depth = 0;
    // For "Foo::Bar<X::Y>" the separator at index 3 sets this to 5. The one inside the brackets is
    // at depth 1 and is ignored, leaving "Bar<X::Y>".
    std::size_t cut = 0;
    for (std::size_t i = 0; i < qualifiedName.size(); ++i)
    {
        const char c = qualifiedName[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < qualifiedName.size() && qualifiedName[i + 1] == ':')
            cut = i + 2;
    }
    return qualifiedName.substr(cut);
}

bool TypeRegistry::IsSameOrSubclass(std::type_index type, std::type_index base)
{
    // Identical types match even when unregistered; the walk below needs both records.
    if (type == base)
        return true;
    const TypeInfo* t = Find(type);
    const TypeInfo* b = Find(base);
    return t && b && t->IsSameOrSubclassOf(*b);
}

const std::vector<const TypeInfo*>& TypeRegistry::All()
{
    return R().Ordered;
}

} // namespace Engine
