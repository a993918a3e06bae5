/*
 * Keeps the list of developer options, each found by category and name and removed by id. The
 * typed Add functions wrap the caller's callbacks into one Option shape over OptionValue, and Add
 * gives it an id and a place. Read, Write and Press look the option up, check that its kind allows
 * the request, and then call back into the owner. The registry stores no values itself, so each
 * read asks the getter. Misuse by name throws std::invalid_argument, while removing an unknown id
 * does nothing.
 */
#include "engine/debug/OptionRegistry.h"

#include "engine/core/EngineContext.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Engine {
namespace {

// Shared wording for the exceptions, such as: option "Paused" of "Engine".
std::string Describe(std::string_view category, std::string_view name)
{
    return "option \"" + std::string(name) + "\" of \"" + std::string(category) + "\"";
}

// Leaves the callbacks empty for the caller to fill. Which ones stay empty matters later: Read and
// Write judge an option by whether Get and Set are present.
Option Make(OptionKind kind, std::string_view category, std::string_view name)
{
    Option o;
    o.Kind = kind;
    o.Category = std::string(category);
    o.Name = std::string(name);
    return o;
}

} // namespace

OptionRegistry& OptionRegistry::Current()
{
    return ContextState<OptionRegistry>();
}

int OptionRegistry::Add(Option option)
{
    // The counter only goes up and Remove doesn't lower it, so a stale id can't hit a newer
    // option.
    option.Id = ++_lastId;
    // Categories are listed in the order they first appear.
    if (std::find(_categories.begin(), _categories.end(), option.Category) == _categories.end())
        _categories.push_back(option.Category);
    // Kept grouped by category: after the last option of its category, else at the end.
    const auto last = std::find_if(_options.rbegin(), _options.rend(),
                                   [&](const Option& o) { return o.Category == option.Category; });
    // Read before the insert below moves the option away.
    const int id = option.Id;
    // base() of a reverse iterator points just after the element found: with categories A, A, B a
    // new A goes in at index 2, before B. The not-found case is separate because rend().base()
    // would be the beginning, not the end.
    _options.insert(last == _options.rend() ? _options.end() : last.base(), std::move(option));
    return id;
}

int OptionRegistry::AddInt(std::string_view category, std::string_view name, Getter<int> get, Setter<int> set)
{
    Option o = Make(OptionKind::Int, category, name);
    o.Get = [get = std::move(get)] { return OptionValue(get()); };
    // An empty setter leaves Set empty, which makes the option read-only: Write then throws. The
    // other value kinds work the same way.
    if (set)
        o.Set = [set = std::move(set)](const OptionValue& v) { set(std::get<int>(v)); };
    return Add(std::move(o));
}

int OptionRegistry::AddFloat(std::string_view category, std::string_view name, Getter<float> get,
                             Setter<float> set)
{
    Option o = Make(OptionKind::Float, category, name);
    o.Get = [get = std::move(get)] { return OptionValue(get()); };
    if (set)
        o.Set = [set = std::move(set)](const OptionValue& v) { set(std::get<float>(v)); };
    return Add(std::move(o));
}

int OptionRegistry::AddBool(std::string_view category, std::string_view name, Getter<bool> get,
                            Setter<bool> set)
{
    Option o = Make(OptionKind::Bool, category, name);
    o.Get = [get = std::move(get)] { return OptionValue(get()); };
    if (set)
        o.Set = [set = std::move(set)](const OptionValue& v) { set(std::get<bool>(v)); };
    return Add(std::move(o));
}

int OptionRegistry::AddText(std::string_view category, std::string_view name, Getter<std::string> get,
                            Setter<const std::string&> set)
{
    Option o = Make(OptionKind::Text, category, name);
    o.Get = [get = std::move(get)] { return OptionValue(get()); };
    if (set)
        o.Set = [set = std::move(set)](const OptionValue& v) { set(std::get<std::string>(v)); };
    return Add(std::move(o));
}

int OptionRegistry::AddEnum(std::string_view category, std::string_view name, std::vector<std::string> names,
                            Getter<int> get, Setter<int> set)
{
    Option o = Make(OptionKind::Enum, category, name);
    // Counted before the names are moved into the option; the setter below keeps its own copy for
    // its range check.
    const int count = static_cast<int>(names.size());
    o.EnumNames = std::move(names);
    o.Get = [get = std::move(get)] { return OptionValue(get()); };
    if (set)
        o.Set = [set = std::move(set), count](const OptionValue& v) {
            // An index outside the names is dropped without an error, so the owner's setter never
            // gets one: with three names only 0, 1 and 2 pass.
            const int index = std::get<int>(v);
            if (index >= 0 && index < count)
                set(index);
        };
    return Add(std::move(o));
}

int OptionRegistry::AddAction(std::string_view category, std::string_view name, std::function<void()> press)
{
    // No Get is set, so Read and Write refuse an action as not being a field; plots and line lists
    // are refused for the same reason.
    Option o = Make(OptionKind::Action, category, name);
    o.Press = std::move(press);
    return Add(std::move(o));
}

int OptionRegistry::AddPlot(std::string_view category, std::string_view name, std::function<OptionPlot()> get)
{
    Option o = Make(OptionKind::Plot, category, name);
    o.GetPlot = std::move(get);
    return Add(std::move(o));
}

int OptionRegistry::AddLines(std::string_view category, std::string_view name,
                             std::function<std::span<const std::string>()> get)
{
    Option o = Make(OptionKind::Lines, category, name);
    o.GetLines = std::move(get);
    return Add(std::move(o));
}

void OptionRegistry::Remove(int id)
{
    const auto it =
        std::find_if(_options.begin(), _options.end(), [id](const Option& o) { return o.Id == id; });
    if (it == _options.end())
        return;
    // Copied because erasing the option destroys the string it refers to, and the check below
    // still needs it.
    const std::string category = it->Category;
    _options.erase(it);
    // A category leaves the list with its last option. If it is added again later, it comes at the
    // end rather than in its old place.
    if (std::none_of(_options.begin(), _options.end(),
                     [&](const Option& o) { return o.Category == category; }))
        std::erase(_categories, category);
}

// If two options share a category and name, the first in list order is returned. The pointer
// refers to an element of the registry's own list, so don't keep it across Add or Remove.
const Option* OptionRegistry::Find(std::string_view category, std::string_view name) const
{
    const auto it = std::find_if(_options.begin(), _options.end(),
                                 [&](const Option& o) { return o.Category == category && o.Name == name; });
    return it == _options.end() ? nullptr : &*it;
}

const Option& OptionRegistry::Require(std::string_view category, std::string_view name) const
{
    const Option* option = Find(category, name);
    if (!option)
        throw std::invalid_argument("there is no " + Describe(category, name));
    return *option;
}

OptionValue OptionRegistry::Read(std::string_view category, std::string_view name) const
{
    const Option& option = Require(category, name);
    if (!option.Get)
        throw std::invalid_argument(Describe(category, name) + " is not a field");
    return option.Get();
}

void OptionRegistry::Write(std::string_view category, std::string_view name, const OptionValue& value)
{
    const Option& option = Require(category, name);
    // Checked before Set, so an action, plot or line list is reported as not a field rather than
    // as read-only.
    if (!option.Get)
        throw std::invalid_argument(Describe(category, name) + " is not a field");
    if (!option.Set)
        throw std::invalid_argument(Describe(category, name) + " is read-only");
    const bool intKind = option.Kind == OptionKind::Int || option.Kind == OptionKind::Enum;
    // These are the positions of the alternatives in OptionValue: 0 for Int and Enum, 1 for Float,
    // 2 for Bool, 3 for Text. They must stay in step with that type's order. Nothing is converted:
    // an int written to a Float option has index 0, not 1, and throws here, before the setter's
    // std::get would fail with a less helpful exception.
    const std::size_t expected = intKind                            ? 0
                                 : option.Kind == OptionKind::Float ? 1
                                 : option.Kind == OptionKind::Bool  ? 2
                                                                    : 3;
    if (value.index() != expected)
        throw std::invalid_argument(Describe(category, name) + " takes a value of another type");
    option.Set(value);
}

void OptionRegistry::Press(std::string_view category, std::string_view name)
{
    const Option& option = Require(category, name);
    // Tested by kind, since only an action is given a Press callback.
    if (option.Kind != OptionKind::Action)
        throw std::invalid_argument(Describe(category, name) + " is not an action");
    option.Press();
}

} // namespace Engine
