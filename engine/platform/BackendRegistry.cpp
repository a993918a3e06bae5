#include "engine/platform/BackendRegistry.h"

namespace Engine {
namespace {

/// Plain function pointers, constant-initialised: an Install() in a static initialiser is safe.
struct Installed
{
    BackendRegistry::WindowOpener Window = nullptr;
    BackendRegistry::WindowOpener OffscreenWindow = nullptr;
    BackendRegistry::FrameRendererFactory FrameRenderer = nullptr;
    BackendRegistry::PngWriter Png = nullptr;
    BackendRegistry::FontFaceLoader FontFaces = nullptr;
    BackendRegistry::AudioDeviceOpener AudioDevice = nullptr;
    BackendRegistry::HapticsDeviceOpener HapticsDevice = nullptr;
    BackendRegistry::StoreOpener PlayerStore = nullptr;
    BackendRegistry::PhysicsWorldFactory Physics = nullptr;
    URLOpener* SystemURLOpener = nullptr;
};

constinit Installed installed;

} // namespace

void BackendRegistry::InstallWindow(WindowOpener open) noexcept
{
    installed.Window = open;
}
void BackendRegistry::InstallOffscreenWindow(WindowOpener open) noexcept
{
    installed.OffscreenWindow = open;
}
void BackendRegistry::InstallFrameRenderer(FrameRendererFactory make) noexcept
{
    installed.FrameRenderer = make;
}

void BackendRegistry::InstallPngWriter(PngWriter write) noexcept
{
    installed.Png = write;
}
void BackendRegistry::InstallFontFaceLoader(FontFaceLoader load) noexcept
{
    installed.FontFaces = load;
}
void BackendRegistry::InstallAudioDevice(AudioDeviceOpener open) noexcept
{
    installed.AudioDevice = open;
}
void BackendRegistry::InstallHapticsDevice(HapticsDeviceOpener open) noexcept
{
    installed.HapticsDevice = open;
}
void BackendRegistry::InstallPlayerStore(StoreOpener open) noexcept
{
    installed.PlayerStore = open;
}
void BackendRegistry::InstallPhysics(PhysicsWorldFactory make) noexcept
{
    installed.Physics = make;
}
void BackendRegistry::InstallURLOpener(URLOpener& opener) noexcept
{
    installed.SystemURLOpener = &opener;
}

BackendRegistry::WindowOpener BackendRegistry::WindowEntry() noexcept
{
    return installed.Window;
}
BackendRegistry::WindowOpener BackendRegistry::OffscreenWindowEntry() noexcept
{
    return installed.OffscreenWindow;
}
BackendRegistry::FrameRendererFactory BackendRegistry::FrameRendererEntry() noexcept
{
    return installed.FrameRenderer;
}

BackendRegistry::PngWriter BackendRegistry::PngEntry() noexcept
{
    return installed.Png;
}
BackendRegistry::FontFaceLoader BackendRegistry::FontFacesEntry() noexcept
{
    return installed.FontFaces;
}
BackendRegistry::AudioDeviceOpener BackendRegistry::AudioDeviceEntry() noexcept
{
    return installed.AudioDevice;
}
BackendRegistry::HapticsDeviceOpener BackendRegistry::HapticsDeviceEntry() noexcept
{
    return installed.HapticsDevice;
}
BackendRegistry::StoreOpener BackendRegistry::PlayerStoreEntry() noexcept
{
    return installed.PlayerStore;
}
BackendRegistry::PhysicsWorldFactory BackendRegistry::PhysicsEntry() noexcept
{
    return installed.Physics;
}
URLOpener* BackendRegistry::SystemURLOpenerEntry() noexcept
{
    return installed.SystemURLOpener;
}

std::string BackendRegistry::Missing(const char* what, const char* library, const char* install)
{
    return std::string("no ") + what + " backend is installed: link " + library + " and call " + install;
}

} // namespace Engine
