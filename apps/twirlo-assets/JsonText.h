// Editing one value inside a JSON file's text while keeping every other character as it was.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Twirlo::AssetTool {

/// `value` as compact JSON text with a space after each comma and colon: [0, 4], {"a": 1}.
std::string FormatJson(const nlohmann::json& value);

/// `text` (a JSON document whose root is an object) with the value of the member at `path` (object keys from
/// the root, e.g. {"fields", "Interval"}) replaced by `value`; every other character stays as it was.
/// Throws std::runtime_error when the text is not well-formed or has no such member.
std::string SetMember(std::string_view text, const std::vector<std::string>& path,
                      const nlohmann::json& value);

} // namespace Twirlo::AssetTool
