/*
 * Replaces one value in JSON text by finding its character offsets and splicing new text between
 * them, so the layout around it survives. SetMember drives the work: it has a Scanner read the
 * object at each level of the path, picks the member with the wanted key, and steps into its value
 * until the last key is reached. The Scanner keeps no position of its own; its methods take an
 * offset and return the one just past what they read, or throw when the text does not fit.
 * FormatJson supplies the text that is put in.
 */
#include "apps/twirlo-assets/JsonText.h"

#include <stdexcept>

namespace Twirlo::AssetTool {
namespace {

// One key and where its value lies, as offsets into the scanned text; whitespace around the value
// is outside the range.
struct Member
{
    // Decoded, so a key written with escapes still compares equal to its plain form.
    std::string Key;
    std::size_t ValueBegin = 0;
    std::size_t ValueEnd = 0; ///< one past the value
};

// Members stay in text order, and repeated keys are all kept.
struct ObjectSpan
{
    std::vector<Member> Members;
    std::size_t End = 0; ///< one past the closing brace
};

/// A scanner over well-formed JSON text that knows where each value starts and ends.
class Scanner
{
public:
    // Only a view is stored: the text must outlive the scanner.
    explicit Scanner(std::string_view text) : _text(text) {}

    // May return the size of the text, so callers check with Need or Expect before reading there.
    std::size_t SkipSpace(std::size_t at) const
    {
        while (at < _text.size() &&
               (_text[at] == ' ' || _text[at] == '\t' || _text[at] == '\n' || _text[at] == '\r'))
            ++at;
        return at;
    }

    /// One past the value starting at `at`.
    std::size_t SkipValue(std::size_t at) const
    {
        Need(at);
        const char c = _text[at];
        if (c == '"')
            return ReadString(at, nullptr);
        if (c == '{')
            return ReadObject(at).End;
        if (c == '[')
        {
            std::size_t p = SkipSpace(at + 1);
            Need(p);
            // The empty array is handled apart because the loop expects a value first. That also
            // refuses "[1,]": after the comma, SkipValue meets ']' and finds no value.
            if (_text[p] == ']')
                return p + 1;
            for (;;)
            {
                // Recursion steps over nested arrays and objects whole, so their commas and
                // brackets are not mistaken for this array's.
                p = SkipSpace(SkipValue(p));
                Need(p);
                if (_text[p] == ']')
                    return p + 1;
                Expect(p, ',');
                p = SkipSpace(p + 1);
            }
        }
        // A number or a literal: up to the next delimiter.
        std::size_t p = at;
        // Only the extent is found; the characters of the number or literal are not checked.
        while (p < _text.size() && std::string_view(",]} \t\r\n").find(_text[p]) == std::string_view::npos)
            ++p;
        // A delimiter where a value should start would give an empty value.
        if (p == at)
            Malformed(at);
        return p;
    }

    // For {"a": 1} at offset 0, the key ends at 4 on the colon, the value spans 6 to 7, and End is
    // 8.
    ObjectSpan ReadObject(std::size_t at) const
    {
        Expect(at, '{');
        ObjectSpan object;
        std::size_t p = SkipSpace(at + 1);
        Need(p);
        if (_text[p] == '}')
        {
            object.End = p + 1;
            return object;
        }
        for (;;)
        {
            Member m;
            p = SkipSpace(ReadString(p, &m.Key));
            Expect(p, ':');
            m.ValueBegin = SkipSpace(p + 1);
            m.ValueEnd = SkipValue(m.ValueBegin);
            object.Members.push_back(std::move(m));
            p = SkipSpace(object.Members.back().ValueEnd);
            Need(p);
            if (_text[p] == '}')
            {
                object.End = p + 1;
                return object;
            }
            Expect(p, ',');
            p = SkipSpace(p + 1);
        }
    }

private:
    /// One past the string starting at `at`; its decoded characters go to `decoded` when given.
    std::size_t ReadString(std::size_t at, std::string* decoded) const
    {
        Expect(at, '"');
        std::size_t p = at + 1;
        for (;;)
        {
            // Checked on every round, so a string that is never closed throws instead of reading
            // past the end.
            Need(p);
            const char c = _text[p];
            if (c == '"')
                return p + 1;
            if (c != '\\')
            {
                // Bytes are copied one by one, which leaves multi-byte UTF-8 characters intact.
                if (decoded)
                    *decoded += c;
                ++p;
                continue;
            }
            Need(p + 1);
            const char e = _text[p + 1];
            if (e == 'u')
            {
                // Decoding \uXXXX (with surrogate pairs) through the JSON library keeps this exact.
                std::size_t end = p + 6;
                if (end + 1 < _text.size() && _text[end] == '\\' && _text[end + 1] == 'u')
                    end += 6;
                Need(end - 1);
                if (decoded)
                {
                    try
                    {
                        *decoded += nlohmann::json::parse("\"" + std::string(_text.substr(p, end - p)) + "\"")
                                        .get<std::string>();
                    } catch (const nlohmann::json::exception&)
                    {
                        Malformed(p);
                    }
                }
                p = end;
                continue;
            }
            // The two tables match by index: 'n' is at 5 in `from`, and `to` has the newline at 5.
            static constexpr std::string_view from = "\"\\/bfnrt";
            static constexpr std::string_view to = "\"\\/\b\f\n\r\t";
            const auto k = from.find(e);
            if (k == std::string_view::npos)
                Malformed(p);
            if (decoded)
                *decoded += to[k];
            p += 2;
        }
    }

    // Indexing a string_view is unchecked, so this has to come before each read that may lie past
    // the end.
    void Need(std::size_t at) const
    {
        if (at >= _text.size())
            throw std::runtime_error("the JSON text ends early");
    }
    void Expect(std::size_t at, char c) const
    {
        Need(at);
        if (_text[at] != c)
            Malformed(at);
    }
    [[noreturn]] void Malformed(std::size_t at) const
    {
        throw std::runtime_error("the JSON text is malformed at offset " + std::to_string(at));
    }

    std::string_view _text;
};

} // namespace

// dump() without an indent writes no spaces, so arrays and objects are put together here by
// recursion and only scalars and keys go through it.
std::string FormatJson(const nlohmann::json& value)
{
    if (value.is_array())
    {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            out += (i ? ", " : "") + FormatJson(value[i]);
        return out + "]";
    }
    if (value.is_object())
    {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : value.items())
        {
            out += (first ? "" : ", ") + nlohmann::json(key).dump() + ": " + FormatJson(item);
            first = false;
        }
        return out + "}";
    }
    return value.dump();
}

// With {"fields": {"Interval": 3}} and the path fields, Interval, the first round finds the object
// at offset 11, the second finds the value at 24 to 25, and the result is the text before 24, the
// new value, and the text from 25 on.
std::string SetMember(std::string_view text, const std::vector<std::string>& path,
                      const nlohmann::json& value)
{
    // The loop reads path[0] before any test of the length.
    if (path.empty())
        throw std::invalid_argument("SetMember needs a member path");
    const Scanner scanner(text);
    // ReadObject throws when the root does not start with a brace.
    std::size_t objectAt = scanner.SkipSpace(0);
    std::string where;
    for (std::size_t i = 0;; ++i)
    {
        where += "/" + path[i];
        const ObjectSpan object = scanner.ReadObject(objectAt);
        const Member* found = nullptr;
        for (const Member& m : object.Members) // the last of equal keys is the one parsers keep
            if (m.Key == path[i])
                found = &m;
        if (!found)
            throw std::runtime_error("the file has no " + where);
        // Last key of the path: the value may be of any type, as it is replaced whole.
        if (i + 1 == path.size())
            return std::string(text.substr(0, found->ValueBegin)) + FormatJson(value) +
                   std::string(text.substr(found->ValueEnd));
        // Keys remain, so the value has to be an object to step into.
        if (text[found->ValueBegin] != '{')
            throw std::runtime_error(where + " is not an object");
        objectAt = found->ValueBegin;
    }
}

} // namespace Twirlo::AssetTool
