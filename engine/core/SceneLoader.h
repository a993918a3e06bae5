// SceneLoader: builds the objects of a scene file into the world's active scene.
//
// A scene is "scenes/<name>.json" under the assets root: {"name": "MainScene", "objects": [node, ...]},
// nodes as in templates (docs/data-formats.md). All root objects are built in one World build, so
// references between objects of the scene resolve and every creation reaction runs once all objects exist.
// The loader does not replace the scene: callers call World::ReplaceActiveScene first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class AssetDatabase;
class SceneObject;
class World;

class SceneLoader
{
public:
    /// Builds every object of the scene `sceneName` into `world`'s active scene; returns the root objects.
    /// Throws AssetError when the file is missing or malformed (nothing is created then).
    static std::vector<SceneObject*> Load(World& world, AssetDatabase& assets, std::string_view sceneName);
    /// The asset path of a scene: "scenes/<sceneName>.json".
    static std::string ScenePath(std::string_view sceneName);
};

} // namespace Engine
