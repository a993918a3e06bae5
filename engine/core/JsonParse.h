// JsonParse: parsing outside JSON with a bound on how deeply it nests.
//
// Every loader that walks a document (template planner and builder, field codecs, scenario scripts) recurses
// once per level of nesting, so a hostile or broken file nested thousands of levels deep would overflow the
// stack. Parsing refuses such a file before any loader sees it, naming the first value that is too deep.
// A number beyond a double's range ("1e999") is refused the same way, at its JSON pointer, instead of
// escaping as the parser's own out_of_range exception.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// The deepest nesting of arrays and objects a loaded file may have (the root object is level 1). A
/// template's node tree of depth N nests 2N - 1 levels; no real asset comes near the bound.
inline constexpr std::size_t MaxJsonDepth = 256;

/// Why a syntactically valid text was refused: the JSON pointer of the value and what is wrong with it.
struct JsonRefusal
{
    std::string JsonPath;
    std::string Message;
};

/// Parses `text` into `out` as nlohmann::json::parse does, throwing its parse_error for bad syntax. Returns
/// a refusal, leaving `out` unspecified, when an array or object lies deeper than `maxDepth` or a number
/// does not fit a double.
std::optional<JsonRefusal> ParseJsonBounded(std::string_view text, nlohmann::json& out,
                                            std::size_t maxDepth = MaxJsonDepth);

} // namespace Engine
