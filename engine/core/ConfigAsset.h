// ConfigAsset: a data object authored as a JSON file under assets/ and loaded by path.
//
// Concrete config classes derive from ConfigAsset, register with ENGINE_REGISTER_TYPE and declare their
// fields; their constructors set the defaults a new asset has, and absent fields keep them.
#pragma once

#include <string>

namespace Engine {

class ConfigAsset
{
public:
    virtual ~ConfigAsset() = default;

    /// The asset's path under assets/ (empty for an asset made in code).
    const std::string& AssetPath() const noexcept { return _assetPath; }
    /// The asset's name: its file name without extension.
    std::string Name() const;

private:
    friend class AssetDatabase;
    std::string _assetPath;
};

} // namespace Engine
