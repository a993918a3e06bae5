#include "apps/twirlo/BackendModules.h"

#include "engine/audio/AudioDevice.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/LoadingWebTransport.h"
#include "engine/platform/Window.h"

#include <dlfcn.h>
#include <memory>
#include <string>
#include <system_error>

namespace Twirlo {
namespace {

/// The module's symbol `name`, loading `file` from the module folder first; nullptr with `error` set when
/// either cannot be had. Modules stay loaded for the life of the process: the registry keeps their functions.
void* ModuleSymbol(const char* file, const char* name, std::string& error)
{
    const std::filesystem::path dir = BackendModuleDir();
    if (dir.empty())
    {
        error = "the game's own folder cannot be found (/proc/self/exe cannot be read)";
        return nullptr;
    }
    const std::filesystem::path path = dir / file;
    // Lazy binding, as the libraries the executable links are bound; local, so nothing else resolves to them.
    void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
    {
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + path.string();
        ::dlerror(); // frees the message, which the loader keeps per thread until asked again
        return nullptr;
    }
    void* symbol = ::dlsym(module, name);
    if (!symbol)
        error = path.string() + " has no " + name;
    return symbol;
}

std::unique_ptr<Engine::AudioDevice> OpenThroughSoundModule(std::string& error)
{
    using Opener = Engine::BackendRegistry::AudioDeviceOpener (*)();
    std::string why;
    const auto opener =
        reinterpret_cast<Opener>(ModuleSymbol("twirlo-sound.so", "TwirloSoundDeviceOpener", why));
    if (!opener)
    {
        error = "the sound libraries cannot be loaded: " + why;
        return nullptr;
    }
    return opener()(error);
}

/// The web transport of twirlo-web.so; nullptr with `why` set when the module cannot be loaded.
std::shared_ptr<Engine::WebTransport> LoadWebTransport(std::string& why)
{
    using Factory = Engine::BackendRegistry::WebTransportFactory (*)();
    std::string error;
    const auto factory =
        reinterpret_cast<Factory>(ModuleSymbol("twirlo-web.so", "TwirloWebTransportFactory", error));
    if (!factory)
    {
        why = "the web request libraries cannot be loaded: " + error;
        return nullptr;
    }
    return factory()();
}

} // namespace

std::filesystem::path BackendModuleDir()
{
    std::error_code failed;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Never the working folder: a module is code, and only the game's own folder is trusted to hold it.
    return failed ? std::filesystem::path() : executable.parent_path();
}

void LoadWindowBackends()
{
    using Installer = void (*)();
    std::string why;
    const auto install =
        reinterpret_cast<Installer>(ModuleSymbol("twirlo-window.so", "TwirloInstallWindowBackends", why));
    if (!install)
        throw Engine::DisplayUnavailable("the window's libraries cannot be loaded (" + why + ")");
    install();
}

void InstallSoundModule()
{
    Engine::BackendRegistry::Installed().OpenAudioDevice = &OpenThroughSoundModule;
}

void InstallWebModule()
{
    Engine::BackendRegistry::Installed().MakeWebTransport = []() -> std::shared_ptr<Engine::WebTransport> {
        return std::make_shared<Engine::LoadingWebTransport>(&LoadWebTransport);
    };
}

} // namespace Twirlo
