// OptionRegistry: the options the developer panel lists, filed under categories.
//
// Code registers an object's properties (integer, float, boolean, text and enumeration fields, read and
// written through a getter and a setter; a field without a setter is shown read-only), its parameterless
// actions (buttons), and two kinds of read-only views: a plot of recent values and a list of text lines.
// Categories and the options in them keep the order they were first registered in. The registry knows
// nothing of how a panel draws them: tests read and write options here the way the panel does.
//
// The panel calls getters every frame it draws, setters when the developer edits a field and actions when a
// button is pressed; all on the main thread. An option is removed with the id its registration returned.
//
// Current() is the running application's registry (a slot of its engine context).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

enum class OptionKind
{
    Int,
    Float,
    Bool,
    Text,
    Enum,   ///< an int value that indexes EnumNames
    Action, ///< a button
    Plot,   ///< recent values, oldest first, with a caption
    Lines   ///< text lines, oldest first
};

/// A field's value: int for Int and Enum, float, bool or text.
using OptionValue = std::variant<int, float, bool, std::string>;

/// What a Plot option shows.
struct OptionPlot
{
    std::span<const float> Values; ///< oldest first
    std::string Caption;           ///< for example "16.7 ms"
    float Max = 0;                 ///< top of the scale; 0 scales to the values
};

struct Option
{
    int Id = 0;
    OptionKind Kind = OptionKind::Int;
    std::string Category;
    std::string Name;
    std::vector<std::string> EnumNames;                     ///< Enum: the name of each value
    std::function<OptionValue()> Get;                       ///< fields
    std::function<void(const OptionValue&)> Set;            ///< fields; empty: read-only
    std::function<void()> Press;                            ///< Action
    std::function<OptionPlot()> GetPlot;                    ///< Plot
    std::function<std::span<const std::string>()> GetLines; ///< Lines

    bool ReadOnly() const noexcept { return !Set; }
};

class OptionRegistry
{
public:
    template <class T>
    using Getter = std::function<T()>;
    template <class T>
    using Setter = std::function<void(T)>;

    /// The running application's registry.
    static OptionRegistry& Current();

    int AddInt(std::string_view category, std::string_view name, Getter<int> get, Setter<int> set = {});
    int AddFloat(std::string_view category, std::string_view name, Getter<float> get, Setter<float> set = {});
    int AddBool(std::string_view category, std::string_view name, Getter<bool> get, Setter<bool> set = {});
    int AddText(std::string_view category, std::string_view name, Getter<std::string> get,
                Setter<const std::string&> set = {});
    /// An enumeration field: the value is an index into `names`; a write outside them is ignored.
    int AddEnum(std::string_view category, std::string_view name, std::vector<std::string> names,
                Getter<int> get, Setter<int> set = {});
    int AddAction(std::string_view category, std::string_view name, std::function<void()> press);
    int AddPlot(std::string_view category, std::string_view name, std::function<OptionPlot()> get);
    int AddLines(std::string_view category, std::string_view name,
                 std::function<std::span<const std::string>()> get);

    void Remove(int id);

    /// The categories in the order they were first registered in.
    const std::vector<std::string>& Categories() const noexcept { return _categories; }
    /// Every option, categories together in category order, each in registration order.
    const std::vector<Option>& Options() const noexcept { return _options; }
    /// The option `name` of `category`, or nullptr.
    const Option* Find(std::string_view category, std::string_view name) const;

    // --- using an option as the panel does; each throws std::invalid_argument naming an unknown option or
    //     the wrong kind ---
    OptionValue Read(std::string_view category, std::string_view name) const;
    /// Writes a field; a read-only one throws std::invalid_argument too.
    void Write(std::string_view category, std::string_view name, const OptionValue& value);
    void Press(std::string_view category, std::string_view name);

private:
    int Add(Option option);
    const Option& Require(std::string_view category, std::string_view name) const;

    std::vector<std::string> _categories;
    std::vector<Option> _options;
    int _lastId = 0;
};

} // namespace Engine
