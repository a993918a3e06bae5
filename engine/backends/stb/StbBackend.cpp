/*
 * Points the shared registry's font-loading and PNG-writing entries at the stb functions,
 * replacing whatever they held.
 */
#include "engine/backends/stb/StbBackend.h"

#include "engine/backends/stb/StbFontFace.h"
#include "engine/backends/stb/StbPngWriter.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Stb {

void Install()
{
    // Only the function's address is stored here; no font is parsed yet.
    BackendRegistry::Installed().LoadFontFace = &Backends::LoadStbFontFace;
    BackendRegistry::Installed().WritePng = &Backends::WritePng;
}

} // namespace Engine::Stb
