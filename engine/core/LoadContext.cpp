/*
 * Keeps the position of a JSON read as a stack of segments and builds its text on demand. Each
 * Enter() pushes one segment and the guard it returns pops the last one, so guards must end in
 * reverse order of creation. Fail() joins file, path and message into an AssetError.
 */
#include "engine/core/LoadContext.h"

namespace Engine {

LoadContext::LoadContext(AssetDatabase& assets, std::string file, std::string basePath)
    : _assets(&assets), _file(std::move(file)), _basePath(std::move(basePath))
{
    _segments.reserve(8);
}

// With base "/a" and segments "b/c" and 2 the result is "/a/b~1c/2"; the base is copied unchanged,
// so it must already be escaped.
std::string LoadContext::JsonPath() const
{
    std::string out = _basePath;
    for (const Segment& s : _segments)
    {
        out += '/';
        if (s.IsIndex)
        {
            out += std::to_string(s.Index);
            continue;
        }
        // JSON pointer escaping: "~" is written "~0" and "/" is written "~1".
        for (const char c : s.Key)
        {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
    }
    return out;
}

LoadContext::PathGuard LoadContext::Enter(std::string_view key)
{
    _segments.push_back(Segment{key, 0, false});
    return PathGuard(*this);
}

LoadContext::PathGuard LoadContext::Enter(std::size_t index)
{
    _segments.push_back(Segment{{}, index, true});
    return PathGuard(*this);
}

void LoadContext::Fail(std::string_view message) const
{
    throw AssetError(_file, JsonPath(), std::string(message));
}

void LoadContext::Reset(const std::string& file, const std::string& basePath)
{
    _file = file;
    _basePath = basePath;
    // No guard may still be alive here, since its destructor would pop a segment that is gone.
    _segments.clear();
}

Object* LoadContext::ResolveReference(std::string_view path, const ReferenceQuery& query)
{
    if (!_references)
        Fail("references to scene objects are only allowed in templates and scenes");
    return _references->Resolve(path, query, *this);
}

} // namespace Engine
