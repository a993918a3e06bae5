// AssetFileFuzzing: one data file of the game, read as the game reads it, for the asset fuzz targets.
//
// The file is written into a private copy of the shipped assets (made once per process), so the templates,
// configs and materials it names are there, and a fresh asset database reads it. The loaders' contract is
// the oracle: bad data ends in Engine::AssetError; any other exception, a crash or a sanitizer report is a
// finding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TwirloFuzz {

enum class AssetFileKind
{
    Scene,    ///< scenes/<name>.json, planned as the scene loader plans it
    Template, ///< a template file, checked as AssetDatabase::Template checks it
    Config,   ///< a config asset, loaded and typed
    Project   ///< project.json, with the first scene it lists
};

/// Loads `size` bytes at `data` as a file of `kind`; returns 0 (libFuzzer's "keep going").
int LoadAssetFile(AssetFileKind kind, const std::uint8_t* data, std::size_t size);

} // namespace TwirloFuzz
