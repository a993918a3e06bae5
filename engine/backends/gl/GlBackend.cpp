#include "engine/backends/gl/GlBackend.h"

#include "engine/backends/gl/GlRenderer.h"
#include "engine/backends/gl/OffscreenWindow.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Gl {

void Install()
{
    BackendRegistry::Installed().OpenOffscreenWindow = &Backends::OpenOffscreenWindow;
    BackendRegistry::Installed().MakeFrameRenderer = [](int samples) -> std::unique_ptr<FrameRenderer> {
        return std::make_unique<Backends::GlRenderer>(samples);
    };
}

} // namespace Engine::Gl
