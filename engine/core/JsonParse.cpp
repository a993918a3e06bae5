#include "engine/core/JsonParse.h"

#include <type_traits>
#include <vector>

namespace Engine {
namespace {

using Json = nlohmann::json;

/// nlohmann's own DOM builder, fed through a counter of open containers that stops the parse at the bound.
class BoundedSax
{
public:
    BoundedSax(Json& out, std::size_t maxDepth) : _dom(out, true), _maxDepth(maxDepth) {}

    bool null() { return Value() && _dom.null(); }
    bool boolean(bool value) { return Value() && _dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return Value() && _dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Value() && _dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return Value() && _dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return Value() && _dom.string(value); }
    bool binary(Json::binary_t& value) { return Value() && _dom.binary(value); }
    bool start_object(std::size_t size) { return Open(false) && _dom.start_object(size); }
    bool key(Json::string_t& key)
    {
        _levels.back().Key = key;
        return _dom.key(key);
    }
    bool end_object() { return Close() && _dom.end_object(); }
    bool start_array(std::size_t size) { return Open(true) && _dom.start_array(size); }
    bool end_array() { return Close() && _dom.end_array(); }
    /// Templated as nlohmann's own builder is, so a syntax error is rethrown as its own type.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        if constexpr (std::is_same_v<Exception, nlohmann::detail::out_of_range>)
        {
            // The only range error of the parser: a number literal beyond a double ("1e999").
            _refusal = JsonRefusal{PathOf(false), "the number " + token + " is out of range"};
            return false;
        }
        return _dom.parse_error(position, token, error);
    }

    const std::optional<JsonRefusal>& Refusal() const noexcept { return _refusal; }

private:
    struct Level
    {
        bool IsArray = false;
        std::size_t Elements = 0; // arrays: elements begun so far
        std::string Key;          // objects: the member being read
    };

    /// Every value begins here; an array counts its elements to know the current index.
    bool Value()
    {
        if (!_levels.empty() && _levels.back().IsArray)
            ++_levels.back().Elements;
        return true;
    }

    bool Open(bool isArray)
    {
        Value();
        if (_levels.size() >= _maxDepth)
        {
            _refusal = JsonRefusal{PathOf(true), "nested deeper than " + std::to_string(_maxDepth) +
                                                     " levels of arrays and objects"};
            return false;
        }
        _levels.push_back(Level{isArray, 0, {}});
        return true;
    }

    bool Close()
    {
        _levels.pop_back();
        return true;
    }

    /// The JSON pointer of the value just begun (`begun`) or about to begin, "~" and "/" in keys escaped.
    std::string PathOf(bool begun) const
    {
        std::string path;
        for (const Level& level : _levels)
        {
            path += '/';
            // Every outer array is inside an element it has begun; only the innermost may be before one.
            const bool innermost = &level == &_levels.back();
            if (level.IsArray)
                path += std::to_string(begun || !innermost ? level.Elements - 1 : level.Elements);
            else
                for (const char c : level.Key)
                    path += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        }
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    std::size_t _maxDepth;
    std::vector<Level> _levels;
    std::optional<JsonRefusal> _refusal;
};

} // namespace

std::optional<JsonRefusal> ParseJsonBounded(std::string_view text, nlohmann::json& out, std::size_t maxDepth)
{
    BoundedSax sax(out, maxDepth);
    if (Json::sax_parse(text, &sax))
        return std::nullopt;
    return sax.Refusal();
}

} // namespace Engine
