// AssetError: the one error type of data loading, naming the file and the JSON location of the problem.
//
// File() is the asset path relative to the assets root, JsonPath() a JSON pointer into that file
// ("/objects/2/behaviours/0/fields/Height", empty for file-level problems such as a syntax error) and
// Message() the description. what() joins them as "<file>: <jsonpath>: <message>".
#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

class AssetError : public std::runtime_error
{
public:
    /// An error about the location `jsonPath` of `file`.
    AssetError(std::string file, std::string jsonPath, std::string message)
        : std::runtime_error(Format(file, jsonPath, message)), _file(std::move(file)),
          _jsonPath(std::move(jsonPath)), _message(std::move(message))
    {
    }
    /// An error about `file` as a whole.
    AssetError(std::string file, std::string message) : AssetError(std::move(file), {}, std::move(message)) {}

    /// The asset path, relative to the assets root.
    const std::string& File() const noexcept { return _file; }
    /// The JSON pointer of the offending value; empty when the problem concerns the whole file.
    const std::string& JsonPath() const noexcept { return _jsonPath; }
    /// The description alone, without file and path.
    const std::string& Message() const noexcept { return _message; }

private:
    static std::string Format(const std::string& file, const std::string& jsonPath,
                              const std::string& message)
    {
        std::string out;
        if (!file.empty())
            out += file + ": ";
        if (!jsonPath.empty())
            out += jsonPath + ": ";
        return out + message;
    }

    std::string _file;
    std::string _jsonPath;
    std::string _message;
};

} // namespace Engine
