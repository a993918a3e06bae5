// ObjectTemplate: a reference to a template file, a tree of scene objects that can be instantiated.
//
// A template value is cheap to copy: the template's asset path and the AssetDatabase it belongs to. The
// database parses and checks the file once and keeps the resulting plan; each Instantiate builds from that
// plan without reading JSON again. Instantiation is one build: every object, behaviour, field value and
// reference exists before the first creation reaction runs (parents first, behaviours in attachment order).
// A template with an error fails before any object is made, so a failed Instantiate leaves the world as it
// was. The file format is described in docs/data-formats.md.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace Engine {

class AssetDatabase;
class SceneObject;
class World;

class ObjectTemplate
{
public:
    /// An empty template: IsValid() is false and it cannot be instantiated.
    ObjectTemplate() = default;
    /// The template at `path` (normalised, relative to the assets root) of `assets`; not checked here
    /// (AssetDatabase::Template checks the file).
    ObjectTemplate(AssetDatabase& assets, std::string path) : _assets(&assets), _path(std::move(path)) {}

    /// True when the value names a template file.
    bool IsValid() const noexcept { return _assets && !_path.empty(); }
    /// The template's asset path, e.g. "templates/Step.json"; empty for an empty template.
    const std::string& Path() const noexcept { return _path; }
    /// The database the template is loaded through; null for an empty template.
    AssetDatabase* Assets() const noexcept { return _assets; }

    /// Builds the template's tree under `parent` (or as a root of the active scene) and runs its reactions.
    /// Throws AssetError when the file is bad (nothing is created then), std::logic_error when empty.
    SceneObject& Instantiate(World& world, SceneObject* parent = nullptr) const;
    /// Instantiate, with the root placed at the world position and rotation given.
    SceneObject& Instantiate(World& world, const glm::vec3& position, const glm::quat& rotation,
                             SceneObject* parent = nullptr) const;

    friend bool operator==(const ObjectTemplate&, const ObjectTemplate&) = default;

private:
    AssetDatabase* _assets = nullptr;
    std::string _path;
};

} // namespace Engine
