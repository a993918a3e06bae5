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

/// The module's function `name`; nullptr with `why` saying that its `libraries` cannot be loaded, and why
/// not, when it cannot be had.
template <class Function>
Function* ModuleFunction(const char* file, const char* name, const char* libraries, std::string& why)
{
    std::string error;
    auto* function = reinterpret_cast<Function*>(ModuleSymbol(file, name, error));
    if (!function)
        why = std::string("the ") + libraries + " cannot be loaded: " + error;
    return function;
}

std::unique_ptr<Engine::AudioDevice> OpenThroughSoundModule(std::string& error)
{
    const auto opener = ModuleFunction<Engine::BackendRegistry::AudioDeviceOpener()>(
        "twirlo-sound.so", "TwirloSoundDeviceOpener", "sound libraries", error);
    return opener ? opener()(error) : nullptr;
}

/// The web transport of twirlo-web.so; nullptr with `why` set when the module cannot be loaded.
std::shared_ptr<Engine::WebTransport> LoadWebTransport(std::string& why)
{
    const auto factory = ModuleFunction<Engine::BackendRegistry::WebTransportFactory()>(
        "twirlo-web.so", "TwirloWebTransportFactory", "web request libraries", why);
    return factory ? factory()() : nullptr;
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
