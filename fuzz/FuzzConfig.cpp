// Fuzz target: a config file read by the asset database (fuzz/AssetFileFuzzing.h).
#include "fuzz/AssetFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return TwirloFuzz::LoadAssetFile(TwirloFuzz::AssetFileKind::Config, data, size);
}
