// AssetDatabase: the data files under one assets root, loaded once and kept.
//
// Paths are relative to the root, with "/" separators ("configs/Core.json"); absolute paths and paths that
// leave the root through ".." are rejected. The database caches what it reads: parsed JSON, config assets
// (owned here, so pointers to them stay valid for the database's life), the checked plans of templates and
// scenes, and the project settings. Problems are reported as AssetError naming the file and JSON path.
//
// Config file format: {"type": "Qualified::Name", "fields": {"Field": value, ...}}; absent fields keep
// the defaults the constructor set. Configs may reference configs; a cycle of references is an error.
#pragma once

#include "engine/core/AssetError.h"
#include "engine/core/ConfigAsset.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/TypeRegistry.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class LoadContext;
class ProjectSettings;

namespace detail {
struct TemplatePlan;
}

class AssetDatabase
{
public:
    /// The longest chain of templates nested in templates, or of configs referencing configs, that loads.
    static constexpr std::size_t MaxReferenceChain = 64;

    /// A database reading files under `root`.
    explicit AssetDatabase(std::filesystem::path root);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    /// The assets root directory.
    const std::filesystem::path& Root() const noexcept { return _root; }

    /// `path` in normal form ("a/./b/../c.json" → "a/c.json"). Fails for empty or absolute paths and for
    /// paths leaving the root: at `referrer`'s field when given, else as an error about `path` itself.
    std::string NormalizePath(std::string_view path, const LoadContext* referrer = nullptr) const;
    /// True when the file exists under the root (the path is normalised first).
    bool Exists(std::string_view path, const LoadContext* referrer = nullptr);

    /// The parsed JSON of a file; cached. Throws AssetError for a missing file or a syntax error (with line
    /// and column).
    const nlohmann::json& ReadJson(std::string_view path);

    /// The config asset in `path`, loaded on first use and owned by the database.
    ConfigAsset* LoadConfig(std::string_view path);
    /// LoadConfig for a value read at `referrer`: a bad path, a missing file or a reference cycle are
    /// reported at that value; problems inside the config file are reported in that file.
    ConfigAsset* LoadConfig(std::string_view path, const LoadContext& referrer);
    /// LoadConfig, checking that the asset is a T (or derives from it).
    template <class T>
    T* LoadConfig(std::string_view path);

    /// The template at `path`, checked now (the file exists and is a valid template).
    ObjectTemplate Template(std::string_view path);
    /// Template, read again from its file (a designer edited it): later instances build from the new
    /// contents. Throws AssetError when the file is now bad, and then keeps what was loaded before, so the
    /// last good version still builds. Templates nested in it are not read again.
    ObjectTemplate ReloadTemplate(std::string_view path);

    /// The project settings from "project.json", loaded on first use (defaults when the file is absent).
    const ProjectSettings& Settings();

    /// The checked plan of a template file, cached; `referrer` is the nested-template node asking, so a
    /// missing file or a template that contains itself is reported there.
    std::shared_ptr<const detail::TemplatePlan> TemplatePlan(std::string_view path,
                                                             const LoadContext* referrer = nullptr);
    /// The checked plan of a scene file, cached.
    std::shared_ptr<const detail::TemplatePlan> ScenePlan(std::string_view path);

private:
    ConfigAsset* LoadConfigAt(const std::string& path, const LoadContext* referrer);
    std::string CycleText(const std::vector<std::string>& stack, const std::string& path) const;
    static std::string ChainTooLongText(const char* what, const std::vector<std::string>& stack,
                                        const std::string& path);
    [[noreturn]] static void Fail(const LoadContext* referrer, std::string_view file,
                                  const std::string& message);

    std::filesystem::path _root;
    std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> _json;
    std::set<std::string, std::less<>> _existing;
    std::map<std::string, std::unique_ptr<ConfigAsset>, std::less<>> _configs;
    std::map<std::string, std::shared_ptr<const detail::TemplatePlan>, std::less<>> _templates;
    std::map<std::string, std::shared_ptr<const detail::TemplatePlan>, std::less<>> _scenes;
    std::vector<std::string> _loadingConfigs; // configs being read, outermost first
    std::vector<std::string> _planning;       // templates being planned, outermost first
    std::unique_ptr<ProjectSettings> _settings;
};

template <class T>
T* AssetDatabase::LoadConfig(std::string_view path)
{
    static_assert(std::is_base_of_v<ConfigAsset, T>, "LoadConfig<T> takes a config asset type");
    ConfigAsset* asset = LoadConfig(path);
    if (auto* typed = dynamic_cast<T*>(asset))
        return typed;
    const ConfigAsset& loaded = *asset;
    throw AssetError(loaded.AssetPath(), "/type",
                     "the config is of type " + TypeRegistry::QualifiedNameOf(typeid(loaded)) +
                         ", expected " + TypeRegistry::QualifiedNameOf(typeid(T)) + " or a subclass");
}

} // namespace Engine
