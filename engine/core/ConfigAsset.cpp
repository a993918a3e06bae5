/*
 * Derives a config's name from its path: "configs/Core.json" gives "Core".
 */
#include "engine/core/ConfigAsset.h"

#include <filesystem>

namespace Engine {

std::string ConfigAsset::Name() const
{
    return std::filesystem::path(_assetPath).stem().string();
}

} // namespace Engine
