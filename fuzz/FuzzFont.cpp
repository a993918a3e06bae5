// Fuzz target: a TrueType file as text reads it: parsed by the installed font backend (stb_truetype) and
// packed into an atlas, as FontAtlas does for any font file a setting names.
#include "engine/backends/stb/StbBackend.h"
#include "engine/core/Log.h"
#include "engine/ui/FontAtlas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine::Stb::Install();
    Engine::Log::SetConsoleOutput(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A small size keeps each run short; the sizes the game draws at take the same paths.
    constexpr int PixelSize = 12;
    const auto atlas = Engine::FontAtlas::FromBytes(std::vector<unsigned char>(data, data + size), PixelSize);
    if (atlas)
    {
        const Engine::FontAtlas::Glyph& glyph = atlas->Find(U'A');
        if (glyph.Size.x < 0.0f || glyph.Size.y < 0.0f)
            __builtin_trap(); // a glyph's bitmap has no negative size
        static_cast<void>(atlas->Kerning(U'A', U'V'));
    }
    return 0;
}
