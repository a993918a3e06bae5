// LoadContext: where a loader is while it reads a JSON file, so that every error names the exact value.
//
// A context carries the file being read, the JSON path of the value being read (pushed and popped with
// Enter() guards as the loader descends), the AssetDatabase that referenced assets come from, and the
// ReferenceScope that resolves {"ref": "id"} values: the local ids of the template or scene being loaded.
// Field codecs receive the context and report bad data through Fail(), which throws AssetError.
#pragma once

#include "engine/core/AssetError.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Engine {

class AssetDatabase;
class Behaviour;
class LoadContext;
class Object;

/// What a reference value must point at: the scene object itself, or its first behaviour passing a test.
struct ReferenceQuery
{
    /// Null asks for the scene object; otherwise true for behaviours of the wanted type.
    bool (*Matches)(const Behaviour& behaviour) = nullptr;
    /// The wanted behaviour type, for messages.
    const std::type_info* Type = nullptr;
};

/// Resolves reference paths ("id", or "id/innerId" into nested templates) for a LoadContext.
class ReferenceScope
{
public:
    virtual ~ReferenceScope() = default;
    /// The SceneObject or Behaviour named by `path`; may answer nullptr while a tree is only being checked
    /// (the reference is then checked once the whole tree is known). Reports failures through `context`.
    virtual Object* Resolve(std::string_view path, const ReferenceQuery& query, LoadContext& context) = 0;
};

class LoadContext
{
public:
    /// Pops the path segment it pushed when it goes out of scope.
    class [[nodiscard]] PathGuard
    {
    public:
        explicit PathGuard(LoadContext& context) : _context(&context) {}
        PathGuard(const PathGuard&) = delete;
        PathGuard& operator=(const PathGuard&) = delete;
        ~PathGuard() { _context->Pop(); }

    private:
        LoadContext* _context;
    };

    /// A context reading `file`; `basePath` is the JSON path the reading starts at (empty for the root).
    LoadContext(AssetDatabase& assets, std::string file, std::string basePath = {});

    /// The asset path of the file being read.
    const std::string& File() const noexcept { return _file; }
    /// The database that referenced assets are loaded through.
    AssetDatabase& Assets() const noexcept { return *_assets; }
    /// The JSON pointer of the value being read, e.g. "/behaviours/0/fields/Height".
    std::string JsonPath() const;

    /// Descends into the member `key`; the key's characters must outlive the guard.
    PathGuard Enter(std::string_view key);
    /// Descends into the array element `index`.
    PathGuard Enter(std::size_t index);

    /// Throws AssetError for the current file and JSON path.
    [[noreturn]] void Fail(std::string_view message) const;

    /// Starts over at `basePath` of `file` (keeps the database and the reference scope).
    void Reset(const std::string& file, const std::string& basePath);

    /// The scope that resolves reference values; null where references are not allowed (config assets).
    ReferenceScope* References() const noexcept { return _references; }
    void SetReferences(ReferenceScope* scope) noexcept { _references = scope; }
    /// Resolves a reference path through the scope, failing when this file allows no references.
    Object* ResolveReference(std::string_view path, const ReferenceQuery& query);

private:
    struct Segment
    {
        std::string_view Key;
        std::size_t Index = 0;
        bool IsIndex = false;
    };

    void Pop() noexcept { _segments.pop_back(); }

    AssetDatabase* _assets;
    std::string _file;
    std::string _basePath;
    std::vector<Segment> _segments;
    ReferenceScope* _references = nullptr;
};

} // namespace Engine
