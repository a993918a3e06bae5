/*
 * Finds, parses and caches the asset files below one root folder. Paths are normalized first, so
 * that different spellings of a file share one cache entry. Configs and templates each have a
 * stack of the files in progress: meeting a path already on it is a cycle, and its size limits the
 * recursion. A config or plan enters its cache only once it is complete, so a failed one is built
 * again at the next request, though from the parsed JSON if that was already cached.
 */
#include "engine/core/AssetDatabase.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/JsonParse.h"
#include "engine/core/LoadContext.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/detail/TemplatePlan.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Engine {
namespace {

/// Pushes a path on a stack of files being read and pops it again, also when reading fails.
class StackEntry
{
public:
    StackEntry(std::vector<std::string>& stack, const std::string& path) : _stack(&stack)
    {
        stack.push_back(path);
    }
    // A copy would pop the stack a second time.
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;
    ~StackEntry() { _stack->pop_back(); }

private:
    std::vector<std::string>* _stack;
};

/// "invalid JSON at line L, column C: <reason>" from the parser's byte offset into `text`.
std::string SyntaxMessage(const std::string& text, const nlohmann::json::parse_error& error)
{
    // error.byte counts the characters read, the offending one included.
    std::size_t offending = error.byte == 0 ? 0 : error.byte - 1;
    // The parser's position can lie past the end of the text when the input breaks off.
    offending = std::min(offending, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offending; ++i)
        if (text[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    const std::size_t column = offending - lineStart + 1;

    // The parser's own text reads "[json.exception.parse_error.101] parse error at ...: <reason>".
    std::string reason = error.what();
    if (const auto at = reason.find(": "); at != std::string::npos)
        reason = reason.substr(at + 2);
    return "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           reason;
}

} // namespace

AssetDatabase::AssetDatabase(std::filesystem::path root) : _root(std::move(root)) {}

AssetDatabase::~AssetDatabase() = default;

// Reports through the referring file's context when there is one, so the error points at the
// reference; otherwise it names the file itself. Callers carry on as though it never returns.
void AssetDatabase::Fail(const LoadContext* referrer, std::string_view file, const std::string& message)
{
    if (referrer)
        referrer->Fail(message);
    throw AssetError(std::string(file), message);
}

std::string AssetDatabase::NormalizePath(std::string_view path, const LoadContext* referrer) const
{
    if (path.empty())
        Fail(referrer, path, "an asset path cannot be empty");
    const std::filesystem::path p(path);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        Fail(referrer, path,
             "absolute path '" + std::string(path) +
                 "' is not allowed: asset paths are relative to the assets root");
    // Works on the text alone, so the file need not exist. "a/./b/../c.json" becomes "a/c.json",
    // and "a/../../c.json" becomes "../c.json": in a relative path, any ".." that remains stands
    // at the front, where the next test looks.
    const std::filesystem::path normal = p.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..")
        Fail(referrer, path, "path '" + std::string(path) + "' leaves the assets root");
    // Forward slashes on every platform keep the cache keys uniform. "a/.." has become "." by now
    // and "a/" still ends in its slash; neither names a file.
    std::string out = normal.generic_string();
    if (out.empty() || out == "." || out.back() == '/')
        Fail(referrer, path, "'" + std::string(path) + "' does not name a file");
    return out;
}

bool AssetDatabase::Exists(std::string_view path, const LoadContext* referrer)
{
    const std::string normal = NormalizePath(path, referrer);
    // Only files that were found are remembered. A missing one is looked up afresh each time, so
    // it can appear later, while one deleted after being found still counts as existing.
    if (_existing.contains(normal))
        return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(_root / normal, ec))
        return false;
    _existing.insert(normal);
    return true;
}

// The document is held through a unique_ptr, so the returned reference stays valid while other
// files are added. A successful ReloadTemplate of the same path ends it.
const nlohmann::json& AssetDatabase::ReadJson(std::string_view path)
{
    const std::string normal = NormalizePath(path);
    if (auto it = _json.find(normal); it != _json.end())
        return *it->second;
    const std::filesystem::path full = _root / normal;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec))
        throw AssetError(normal, std::filesystem::exists(full, ec) ? "not a regular file" : "file not found");
    std::ifstream in(full, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // A file that could not be opened also ends here, since it sets the fail state without
    // reaching the end.
    if (!in && !in.eof())
        throw AssetError(normal, "the file cannot be read");
    const std::string text = buffer.str();
    auto parsed = std::make_unique<nlohmann::json>();
    try
    {
        // Failure comes in two forms: a refusal returned with its JSON path, and a parse_error
        // thrown with a byte offset, which the catch turns into line and column.
        if (auto refusal = ParseJsonBounded(text, *parsed))
            throw AssetError(normal, std::move(refusal->JsonPath), std::move(refusal->Message));
    } catch (const nlohmann::json::parse_error& e)
    {
        throw AssetError(normal, SyntaxMessage(text, e));
    }
    _existing.insert(normal);
    return *_json.emplace(normal, std::move(parsed)).first->second;
}

ConfigAsset* AssetDatabase::LoadConfig(std::string_view path)
{
    return LoadConfigAt(NormalizePath(path), nullptr);
}

ConfigAsset* AssetDatabase::LoadConfig(std::string_view path, const LoadContext& referrer)
{
    return LoadConfigAt(NormalizePath(path, &referrer), &referrer);
}

std::string AssetDatabase::ChainTooLongText(const char* what, const std::vector<std::string>& stack,
                                            const std::string& path)
{
    // Loading recurses once per file of the chain, so its length is bounded like the nesting of one file.
    return std::string(what) + " nest more than " + std::to_string(MaxReferenceChain) + " files deep, from " +
           stack.front() + " to " + path;
}

// Starts at the first occurrence of path and so leaves out the files that merely led to the cycle:
// a stack of a, b, c with path b gives "b -> c -> b".
std::string AssetDatabase::CycleText(const std::vector<std::string>& stack, const std::string& path) const
{
    std::string chain;
    auto it = std::find(stack.begin(), stack.end(), path);
    for (; it != stack.end(); ++it)
        chain += *it + " -> ";
    return chain + path;
}

// Expects a normalized path. The cache is asked first, then the cycle and depth tests run before
// the file is touched. The database keeps ownership of the config it returns, and later calls give
// the same pointer.
ConfigAsset* AssetDatabase::LoadConfigAt(const std::string& path, const LoadContext* referrer)
{
    if (auto it = _configs.find(path); it != _configs.end())
        return it->second.get();
    if (std::find(_loadingConfigs.begin(), _loadingConfigs.end(), path) != _loadingConfigs.end())
        Fail(referrer, path, "config reference cycle: " + CycleText(_loadingConfigs, path));
    if (_loadingConfigs.size() >= MaxReferenceChain)
        Fail(referrer, path, ChainTooLongText("configs", _loadingConfigs, path));
    // With a referrer a missing file is reported at the reference; without one, ReadJson throws
    // for it.
    if (referrer && !Exists(path))
        referrer->Fail("config file '" + path + "' not found");

    const nlohmann::json& root = ReadJson(path);
    // Has to be in place before the fields are read, because a field can refer to another config
    // and come back to this function.
    StackEntry loading(_loadingConfigs, path);
    LoadContext context(*this, path);
    if (!root.is_object())
        detail::FailExpected(context, "a config object {\"type\": ..., \"fields\": {...}}", root);
    for (const auto& [key, value] : root.items())
        if (key != "type" && key != "fields")
        {
            auto guard = context.Enter(key);
            context.Fail("unknown key '" + key + "'; a config has \"type\" and \"fields\"");
        }

    const TypeInfo* type = nullptr;
    {
        auto it = root.find("type");
        if (it == root.end())
            context.Fail("the config lacks its \"type\"");
        auto guard = context.Enter("type");
        if (!it->is_string())
            detail::FailExpected(context, "a config type name", *it);
        const auto& name = it->get_ref<const std::string&>();
        type = TypeRegistry::Find(name);
        if (!type)
            context.Fail("unknown config type '" + name + "'");
        if (type->Category != TypeCategory::ConfigAsset)
            context.Fail("'" + type->QualifiedName + "' is not a config asset type");
        if (!type->CreateAsset)
            context.Fail("'" + type->QualifiedName +
                         "' cannot be created from data (abstract, or no default constructor)");
    }

    std::unique_ptr<ConfigAsset> asset = type->CreateAsset();
    asset->_assetPath = path;
    if (auto it = root.find("fields"); it != root.end())
    {
        auto guard = context.Enter("fields");
        if (!it->is_object())
            detail::FailExpected(context, "an object of field values", *it);
        // A field the file does not list keeps the value CreateAsset gave it.
        for (const auto& [name, value] : it->items())
        {
            auto field = context.Enter(name);
            const FieldInfo* info = type->FindField(name);
            if (!info)
            {
                std::string known;
                for (const std::string& n : type->AllFieldNames())
                    known += (known.empty() ? "" : ", ") + n;
                context.Fail("unknown field '" + name + "' of " + type->QualifiedName +
                             (known.empty() ? std::string("; it has no fields") : "; fields: " + known));
            }
            info->Read(static_cast<void*>(asset.get()), value, context);
        }
    }
    // Until this point the asset is only on the loading stack, so a reference back to it is
    // reported as a cycle instead of receiving a half-filled object. If a field fails, the asset
    // is destroyed.
    return _configs.emplace(path, std::move(asset)).first->second.get();
}

ObjectTemplate AssetDatabase::Template(std::string_view path)
{
    const std::string normal = NormalizePath(path);
    // Called for its effect: a broken template fails here, and the plan is left in the cache.
    TemplatePlan(normal);
    return ObjectTemplate(*this, normal);
}

ObjectTemplate AssetDatabase::ReloadTemplate(std::string_view path)
{
    const std::string normal = NormalizePath(path);
    // Taking both entries out makes TemplatePlan miss the caches and read the file again, while
    // the old ones are kept for a failure. Other templates' cached plans are left alone.
    auto oldJson = _json.extract(normal);
    auto oldPlan = _templates.extract(normal);
    try
    {
        TemplatePlan(normal);
    } catch (...)
    {
        // The new JSON may have been cached before planning failed. It must go first, because
        // insert does not replace an existing key and the old document would be lost. The previous
        // template then stays in use.
        _json.erase(normal);
        _templates.erase(normal);
        if (oldJson)
            _json.insert(std::move(oldJson));
        if (oldPlan)
            _templates.insert(std::move(oldPlan));
        throw;
    }
    return ObjectTemplate(*this, normal);
}

// Plans are shared, so one already handed out survives a reload of its template.
std::shared_ptr<const detail::TemplatePlan> AssetDatabase::TemplatePlan(std::string_view path,
                                                                        const LoadContext* referrer)
{
    const std::string normal = NormalizePath(path, referrer);
    if (auto it = _templates.find(normal); it != _templates.end())
        return it->second;
    if (std::find(_planning.begin(), _planning.end(), normal) != _planning.end())
        Fail(referrer, normal, "template cycle: " + CycleText(_planning, normal));
    if (_planning.size() >= MaxReferenceChain)
        Fail(referrer, normal, ChainTooLongText("templates", _planning, normal));
    if (referrer && !Exists(normal))
        referrer->Fail("template file '" + normal + "' not found");
    const nlohmann::json& root = ReadJson(normal);
    // Pushed before planning, since a template that names another leads back here.
    StackEntry planning(_planning, normal);
    std::shared_ptr<const detail::TemplatePlan> plan = detail::PlanTemplate(*this, normal, root);
    _templates.emplace(normal, plan);
    return plan;
}

std::shared_ptr<const detail::TemplatePlan> AssetDatabase::ScenePlan(std::string_view path)
{
    const std::string normal = NormalizePath(path);
    if (auto it = _scenes.find(normal); it != _scenes.end())
        return it->second;
    const nlohmann::json& root = ReadJson(normal);
    // A scene shares the templates' stack: it counts as one file of their chain, and a template
    // leading back to it would be reported as a cycle.
    StackEntry planning(_planning, normal);
    std::shared_ptr<const detail::TemplatePlan> plan = detail::PlanScene(*this, normal, root);
    _scenes.emplace(normal, plan);
    return plan;
}

const ProjectSettings& AssetDatabase::Settings()
{
    // Loaded at the first call. If loading throws, the pointer stays empty and the next call tries
    // again.
    if (!_settings)
        _settings = std::make_unique<ProjectSettings>(ProjectSettings::Load(*this));
    return *_settings;
}

} // namespace Engine
