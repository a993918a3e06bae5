/*
 * Turns parsed JSON into C++ field values and reports bad data at its place in the file. The
 * codecs check the JSON kind first, then length, range or form, and assign their output only once
 * the whole value has been accepted. Shared readers in the detail namespace do the checking; they
 * rely on context.Fail not returning, since the code after a check uses the value without testing
 * it again. Guards from context.Enter add a key or index to the reported path while they are in
 * scope. References to configs and templates are resolved through the AssetDatabase of the
 * context.
 */
#include "engine/core/FieldCodec.h"

#include "engine/core/AssetDatabase.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace Engine {
namespace detail {
namespace {

// Accepts integers and floats alike, but not numbers written as strings. The result is finite, so
// callers can compare it with a limit without a NaN slipping through.
double ReadNumber(const nlohmann::json& value, LoadContext& context)
{
    if (!value.is_number())
        FailExpected(context, "a number", value);
    const double d = value.get<double>();
    if (!std::isfinite(d))
        context.Fail("expected a finite number");
    return d;
}

float ReadFloat(const nlohmann::json& value, LoadContext& context)
{
    const double d = ReadNumber(value, context);
    // Compared as double, because converting a double beyond the float range is undefined
    // behaviour. 1e39 is rejected here, while 0.1 passes and merely loses precision.
    if (std::fabs(d) > static_cast<double>(FLT_MAX))
        context.Fail(value.dump() + " is out of range for a float");
    return static_cast<float>(d);
}

// Fills `count` consecutive floats from an array of exactly that length. `out` must point at that
// much contiguous storage; the callers pass the first component of a glm vector. A bad later
// element leaves the earlier ones written, so callers read into a local and copy it afterwards.
void ReadFloats(const nlohmann::json& value, LoadContext& context, float* out, std::size_t count)
{
    if (!value.is_array())
        FailExpected(context, "an array of " + std::to_string(count) + " numbers", value);
    if (value.size() != count)
        context.Fail("expected an array of " + std::to_string(count) + " numbers, got " +
                     std::to_string(value.size()) + (value.size() == 1 ? " element" : " elements"));
    for (std::size_t i = 0; i < count; ++i)
    {
        // Without the guard a bad second number would be reported at the array instead of at
        // element 1.
        auto guard = context.Enter(i);
        out[i] = ReadFloat(value[i], context);
    }
}

// Gives 0 to 15 for a hexadecimal digit in either case and -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

glm::vec4 ReadColourString(const std::string& text, LoadContext& context)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        context.Fail("'" + text + "' is not a colour: expected \"#RRGGBB\" or \"#RRGGBBAA\"");
    // Starting from 1 makes a colour without alpha digits opaque.
    glm::vec4 colour(1.0f);
    // Component i uses the characters at 1 + 2i and 2 + 2i. Seven characters give i = 0 to 2
    // (RGB); nine also give i = 3 (alpha).
    for (std::size_t i = 0; 2 * i + 1 < text.size(); ++i)
    {
        const int hi = HexDigit(text[1 + 2 * i]);
        const int lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            context.Fail("'" + text +
                         "' is not a colour: expected \"#RRGGBB\" or \"#RRGGBBAA\" in hexadecimal");
        // "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502; "FF" gives exactly 1.
        colour[static_cast<glm::length_t>(i)] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return colour;
}

/// Reads {"<key>": "path"} or "path"; nullopt for null.
std::optional<std::string_view> ReadPathValue(const nlohmann::json& value, LoadContext& context,
                                              const char* key, const char* what)
{
    if (value.is_null())
        return std::nullopt;
    const nlohmann::json* text = &value;
    if (value.is_object())
    {
        // A second key is an error even when the expected one is present, so a stray or misspelt
        // key is not silently ignored.
        if (value.size() != 1 || !value.contains(key))
            context.Fail(std::string("expected {\"") + key + "\": \"<path>\"} with no other keys");
        text = &value[key];
        auto guard = context.Enter(key);
        if (!text->is_string())
            FailExpected(context, std::string("the path of ") + what, *text);
        if (text->get_ref<const std::string&>().empty())
            context.Fail(std::string("the path of ") + what + " cannot be empty");
        // The view points into the string inside `value`, so it is valid only while that JSON
        // stays alive and unchanged. The guard ends on return; a caller that reports on the path
        // must enter the key again.
        return std::string_view(text->get_ref<const std::string&>());
    }
    if (!value.is_string())
        FailExpected(context,
                     std::string("the path of ") + what + " (a string, or {\"" + key + "\": \"<path>\"})",
                     value);
    if (value.get_ref<const std::string&>().empty())
        context.Fail(std::string("the path of ") + what + " cannot be empty");
    return std::string_view(value.get_ref<const std::string&>());
}

} // namespace

// Words a value for the "got ..." part of a message. Objects and arrays are only named, as their
// full text could be very long; numbers and booleans appear as JSON text.
std::string DescribeJson(const nlohmann::json& value)
{
    switch (value.type())
    {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
    {
        std::string text = value.get<std::string>();
        // Strings of more than 40 bytes become 37 bytes plus three dots, so the quoted text stays
        // within 40.
        if (text.size() > 40)
            text = text.substr(0, 37) + "...";
        return "the string \"" + text + "\"";
    }
    default:
        return value.dump();
    }
}

void FailExpected(LoadContext& context, std::string_view expected, const nlohmann::json& value)
{
    context.Fail("expected " + std::string(expected) + ", got " + DescribeJson(value));
}

// Reads a whole number of up to 64 bits without yet knowing the target type. Negative tells which
// member holds the result: Signed when true, Unsigned when false. Signed is not filled in on every
// non-negative route, so test Negative first.
IntegerValue ReadIntegerValue(const nlohmann::json& value, LoadContext& context)
{
    IntegerValue out;
    // Must come before the is_number_integer test, which is also true for unsigned values: a
    // number above the int64 maximum would be misread there.
    if (value.is_number_unsigned())
    {
        out.Unsigned = value.get<std::uint64_t>();
        return out;
    }
    if (value.is_number_integer())
    {
        const auto i = value.get<std::int64_t>();
        out.Negative = i < 0;
        out.Signed = i;
        out.Unsigned = out.Negative ? 0 : static_cast<std::uint64_t>(i);
        return out;
    }
    if (!value.is_number_float())
        FailExpected(context, "an integer", value);
    const double d = value.get<double>();
    // The finite test is needed as well, since trunc of infinity equals infinity and would pass as
    // whole. 2.5 fails because trunc gives 2.
    if (!std::isfinite(d) || std::trunc(d) != d)
        FailExpected(context, "an integer", value);
    // Whole values written with a fraction or exponent ("2.0", "1e3"), within 64-bit range.
    if (d < 0)
    {
        // -2^63 is the int64 minimum and exact as a double, so it is still accepted; only values
        // below it fail. The check keeps the cast below defined.
        if (d < -0x1p63)
            FailRange(context, value, std::to_string(std::numeric_limits<std::int64_t>::min()), "...");
        out.Negative = true;
        out.Signed = static_cast<std::int64_t>(d);
        return out;
    }
    // The uint64 maximum, 2^64 - 1, has no exact double, so the limit is tested as "2^64 or more".
    // The largest double below 2^64 still fits the cast.
    if (d >= 0x1p64)
        FailRange(context, value, "0", std::to_string(std::numeric_limits<std::uint64_t>::max()));
    out.Unsigned = static_cast<std::uint64_t>(d);
    return out;
}

void FailRange(LoadContext& context, const nlohmann::json& value, std::string_view min, std::string_view max)
{
    context.Fail(value.dump() + " is out of range [" + std::string(min) + ", " + std::string(max) + "]");
}

// Returns the id path of a reference, or nullopt for null. The view refers to the string inside
// `value` and must not outlive it.
std::optional<std::string_view> ReadReferencePath(const nlohmann::json& value, LoadContext& context)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object() || value.size() != 1 || !value.contains("ref"))
        FailExpected(context, "a reference {\"ref\": \"<id>\"} or null", value);
    auto guard = context.Enter("ref");
    const nlohmann::json& ref = value["ref"];
    if (!ref.is_string())
        FailExpected(context, "an object id (\"id\" or \"id/innerId\")", ref);
    const auto& path = ref.get_ref<const std::string&>();
    // Rejects empty path segments: "door/handle" passes, while "/door", "door/" and "door//handle"
    // fail. Whether the object exists is not checked here.
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        context.Fail("'" + path + "' is not an object id (\"id\" or \"id/innerId\")");
    return std::string_view(path);
}

ConfigAsset* ReadConfigReference(const nlohmann::json& value, LoadContext& context)
{
    const std::optional<std::string_view> path = ReadPathValue(value, context, "asset", "a config asset");
    if (!path)
        return nullptr;
    if (value.is_object())
    {
        // ReadPathValue's own guard has ended, so the key is entered again; a missing file or a
        // reference cycle is then reported at the "asset" value. The plain string form has no
        // inner key to enter.
        auto guard = context.Enter("asset");
        return context.Assets().LoadConfig(*path, context);
    }
    return context.Assets().LoadConfig(*path, context);
}

void FailConfigType(LoadContext& context, const ConfigAsset& asset, const std::type_info& wanted)
{
    // typeid on the reference gives the run-time class of the loaded asset, not ConfigAsset.
    context.Fail(asset.AssetPath() + " is of type " + TypeRegistry::QualifiedNameOf(typeid(asset)) +
                 ", expected " + TypeRegistry::QualifiedNameOf(wanted) + " or a subclass");
}

// Finds the registration of a value type. The result is a reference, so an unregistered type has
// to fail here; the message shows the registration to add.
const TypeInfo& ValueTypeInfo(std::type_index type, LoadContext& context)
{
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info)
    {
        const std::string name = TypeRegistry::QualifiedNameOf(type);
        context.Fail(name + " is not a registered value type; register it with ENGINE_REGISTER_TYPE(" + name +
                     ", void, .Field(...))");
    }
    return *info;
}

// Reads the fields present in the JSON into `instance`, which must be an object of the type `info`
// describes. Absent fields keep their current values. Fields are stored one by one, so those read
// before a failure stay changed.
void ReadValueFields(const TypeInfo& info, const nlohmann::json& value, void* instance, LoadContext& context)
{
    if (!value.is_object())
        FailExpected(context, "an object of " + info.QualifiedName + " fields", value);
    for (const auto& [name, fieldValue] : value.items())
    {
        auto guard = context.Enter(name);
        const FieldInfo* field = info.FindField(name);
        if (!field)
        {
            // Listing the known names lets whoever edits the data spot a misspelling from the
            // message alone.
            std::string known;
            for (const std::string& n : info.AllFieldNames())
                known += (known.empty() ? "" : ", ") + n;
            context.Fail("unknown field '" + name + "' of " + info.QualifiedName +
                         (known.empty() ? std::string("; it has no fields") : "; fields: " + known));
        }
        field->Read(instance, fieldValue, context);
    }
}

void CheckMapEntry(const nlohmann::json& entry, LoadContext& context)
{
    if (!entry.is_object())
        FailExpected(context, "a map entry {\"Key\": ..., \"Value\": ...}", entry);
    // Unknown keys are looked for before missing ones, so {"key": 1, "Value": 2} is reported as
    // the unknown key 'key', which shows the misspelling, rather than as an entry without "Key".
    for (const auto& [key, item] : entry.items())
        if (key != "Key" && key != "Value")
        {
            auto guard = context.Enter(key);
            context.Fail("unknown key '" + key + "' of a map entry; an entry has \"Key\" and \"Value\"");
        }
    if (!entry.contains("Key"))
        context.Fail("the map entry lacks its \"Key\"");
    if (!entry.contains("Value"))
        context.Fail("the map entry lacks its \"Value\"");
}

// Turns key text into the JSON an enum codec accepts: "12" becomes the integer 12, "-3" becomes
// -3, and "Red" stays a string.
nlohmann::json EnumKeyJson(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (!text.empty() && text.front() == '-')
    {
        std::int64_t i = 0;
        // The whole text must be consumed and fit. "-3x", a lone "-" or an overflowing number
        // falls through and is returned as text.
        if (auto [end, ec] = std::from_chars(first, last, i); ec == std::errc() && end == last)
            return i;
    }
    else
    {
        // Unsigned parsing covers values above the int64 maximum. Empty text also comes here,
        // fails to parse and is returned as a string.
        std::uint64_t u = 0;
        if (auto [end, ec] = std::from_chars(first, last, u); ec == std::errc() && end == last)
            return u;
    }
    return text;
}

} // namespace detail

void FieldCodec<bool>::Read(const nlohmann::json& value, bool& out, LoadContext& context)
{
    // Numbers are not converted: 0 and 1 are errors, as is "true" in quotes.
    if (!value.is_boolean())
        detail::FailExpected(context, "true or false", value);
    out = value.get<bool>();
}

void FieldCodec<float>::Read(const nlohmann::json& value, float& out, LoadContext& context)
{
    out = detail::ReadFloat(value, context);
}

void FieldCodec<double>::Read(const nlohmann::json& value, double& out, LoadContext& context)
{
    out = detail::ReadNumber(value, context);
}

void FieldCodec<std::string>::Read(const nlohmann::json& value, std::string& out, LoadContext& context)
{
    if (!value.is_string())
        detail::FailExpected(context, "a string", value);
    out = value.get_ref<const std::string&>();
}

void FieldCodec<glm::vec2>::Read(const nlohmann::json& value, glm::vec2& out, LoadContext& context)
{
    // Read into a local, so `out` keeps its old value when the second number is bad.
    glm::vec2 v;
    detail::ReadFloats(value, context, &v.x, 2);
    out = v;
}

void FieldCodec<glm::vec3>::Read(const nlohmann::json& value, glm::vec3& out, LoadContext& context)
{
    glm::vec3 v;
    detail::ReadFloats(value, context, &v.x, 3);
    out = v;
}

void FieldCodec<glm::vec4>::Read(const nlohmann::json& value, glm::vec4& out, LoadContext& context)
{
    if (value.is_string())
    {
        out = detail::ReadColourString(value.get_ref<const std::string&>(), context);
        return;
    }
    // ReadFloats would reject this too, but its message would not mention the colour form.
    if (!value.is_array())
        detail::FailExpected(context, "an array of 4 numbers or a colour \"#RRGGBB\" / \"#RRGGBBAA\"", value);
    glm::vec4 v;
    detail::ReadFloats(value, context, &v.x, 4);
    out = v;
}

void FieldCodec<glm::ivec2>::Read(const nlohmann::json& value, glm::ivec2& out, LoadContext& context)
{
    if (!value.is_array())
        detail::FailExpected(context, "an array of 2 whole numbers", value);
    if (value.size() != 2)
        context.Fail("expected an array of 2 whole numbers, got " + std::to_string(value.size()) +
                     (value.size() == 1 ? " element" : " elements"));
    glm::ivec2 v;
    for (glm::length_t i = 0; i < 2; ++i)
    {
        auto guard = context.Enter(static_cast<std::size_t>(i));
        // Goes through the int codec instead of ReadFloats, so each component gets the integer
        // checks and no detour through float loses digits.
        FieldCodec<int>::Read(value[static_cast<std::size_t>(i)], v[i], context);
    }
    out = v;
}

void FieldCodec<glm::quat>::Read(const nlohmann::json& value, glm::quat& out, LoadContext& context)
{
    if (value.is_array())
    {
        if (value.size() != 3)
            context.Fail("expected Euler angles [x, y, z] in degrees, got " + std::to_string(value.size()) +
                         (value.size() == 1 ? " element" : " elements"));
        glm::vec3 degrees;
        detail::ReadFloats(value, context, &degrees.x, 3);
        // glm::angleAxis takes radians. For [0, 90, 0] only the Y factor turns, by about 1.571;
        // the other two are identity.
        const glm::vec3 r = glm::radians(degrees);
        // The order Transform::SetLocalEulerAngles uses: Z first, then X, then Y.
        out = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
              glm::angleAxis(r.z, glm::vec3(0, 0, 1));
        return;
    }
    if (!value.is_object())
        detail::FailExpected(
            context, "Euler angles [x, y, z] in degrees or a quaternion {\"x\", \"y\", \"z\", \"w\"}", value);
    // Checked before the components are read, so a wrongly named one is reported under its own key
    // rather than as a missing component.
    for (const auto& [key, component] : value.items())
        if (key != "x" && key != "y" && key != "z" && key != "w")
        {
            auto guard = context.Enter(key);
            context.Fail("unknown quaternion component '" + key + "'; components: x, y, z, w");
        }
    float c[4];
    static constexpr const char* names[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i)
    {
        auto it = value.find(names[i]);
        if (it == value.end())
            context.Fail(std::string("the quaternion lacks its '") + names[i] + "' component");
        auto guard = context.Enter(names[i]);
        c[i] = detail::ReadFloat(*it, context);
    }
    // This glm constructor takes w first, while c holds x, y, z, w.
    const glm::quat q(c[3], c[0], c[1], c[2]);
    const float length = glm::length(q);
    // The division below needs a length clearly above zero. Other lengths are accepted and
    // normalised: {"x": 0, "y": 0, "z": 0, "w": 2} becomes the identity with w = 1.
    if (!(length > 1e-6f))
        context.Fail("a rotation quaternion cannot be zero");
    out = q / length;
}

namespace {

ObjectTemplate ReadTemplatePath(std::string_view path, LoadContext& context)
{
    AssetDatabase& assets = context.Assets();
    // Passing the context makes a bad path, such as one leaving the root, fail at the field that
    // holds it. The normal form is also what the template handle keeps.
    std::string normal = assets.NormalizePath(path, &context);
    // Only existence is checked: a template may name itself (a step spawning the next step).
    if (!assets.Exists(normal))
        context.Fail("template file '" + normal + "' not found");
    return ObjectTemplate(assets, std::move(normal));
}

} // namespace

void FieldCodec<ObjectTemplate>::Read(const nlohmann::json& value, ObjectTemplate& out, LoadContext& context)
{
    const std::optional<std::string_view> path =
        detail::ReadPathValue(value, context, "template", "a template");
    if (!path)
    {
        // Null resets the field to a default-constructed template, replacing any default its owner
        // had set.
        out = ObjectTemplate();
        return;
    }
    if (value.is_object())
    {
        // Entered again because ReadPathValue has left the key; path errors then point at
        // "template" inside the object.
        auto guard = context.Enter("template");
        out = ReadTemplatePath(*path, context);
        return;
    }
    out = ReadTemplatePath(*path, context);
}

} // namespace Engine
