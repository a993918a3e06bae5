#include "apps/twirlo/BackendModules.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/WebRequest.h"
#include "engine/platform/Window.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

/// The transport of twirlo-web.so, which its first request loads on a thread of its own: libcurl maps some
/// twenty libraries, which would otherwise hold up the game's start or the frame that asks first.
class ModuleWebTransport final : public Engine::WebTransport
{
public:
    ModuleWebTransport() = default;
    ModuleWebTransport(const ModuleWebTransport&) = delete;
    ModuleWebTransport& operator=(const ModuleWebTransport&) = delete;
    ~ModuleWebTransport() override
    {
        if (_loader.joinable())
            _loader.join(); // the loaded transport, destroyed with this one, ends what is still under way
        Warn(std::exchange(_unreported, {})); // a failed load no later request has reported
    }

    const char* Name() const override { return "curl"; }

    void Start(std::shared_ptr<Engine::WebTransfer> transfer) override
    {
        std::unique_lock lock(_mutex);
        if (!_loaded)
        {
            _waiting.push_back(std::move(transfer));
            if (!_loader.joinable())
                _loader = std::thread([this] { Load(); });
            return;
        }
        const std::shared_ptr<Engine::WebTransport> loaded = _loaded;
        // The log is the main thread's, where the game makes its requests and ends; the loader only notes
        // why it failed, for the next request or the end to say.
        const std::string unreported = std::exchange(_unreported, {});
        lock.unlock();
        Warn(unreported);
        loaded->Start(std::move(transfer));
    }

    void Cancel(const std::shared_ptr<Engine::WebTransfer>& transfer) override
    {
        std::unique_lock lock(_mutex);
        if (!_loaded)
            return; // still waiting: it is handed over marked cancelled, and ends so at once
        const std::shared_ptr<Engine::WebTransport> loaded = _loaded;
        lock.unlock();
        loaded->Cancel(transfer);
    }

    std::size_t Unfinished() const noexcept override
    {
        std::lock_guard lock(_mutex);
        return _waiting.size() + (_loaded ? _loaded->Unfinished() : 0);
    }

private:
    static void Warn(const std::string& why)
    {
        if (!why.empty())
            Engine::Log::Warning("No web requests (" + why + "); the game plays on without the network");
    }

    void Load()
    {
        using Factory = Engine::BackendRegistry::WebTransportFactory (*)();
        std::string why;
        const auto factory =
            reinterpret_cast<Factory>(ModuleSymbol("twirlo-web.so", "TwirloWebTransportFactory", why));
        std::shared_ptr<Engine::WebTransport> loaded;
        if (factory)
            loaded = factory()();
        else
        {
            why = "the web request libraries cannot be loaded: " + why;
            loaded = std::make_shared<Engine::RefusingWebTransport>(why);
        }
        std::vector<std::shared_ptr<Engine::WebTransfer>> waiting;
        {
            std::lock_guard lock(_mutex);
            for (const auto& transfer : _waiting)
                loaded->Start(transfer); // before _loaded is set: in the order they were started
            waiting.swap(_waiting);
            _loaded = loaded;
            if (!factory)
                _unreported = why;
        }
        for (const auto& transfer : waiting)
            if (transfer->IsCancelled())
                loaded->Cancel(transfer);
    }

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Engine::WebTransfer>> _waiting; // under _mutex
    std::shared_ptr<Engine::WebTransport> _loaded;              // under _mutex; set once
    std::string _unreported; // under _mutex: why the module could not be loaded, until it is said
    std::thread _loader;     // under _mutex
};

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
        return std::make_shared<ModuleWebTransport>();
    };
}

} // namespace Twirlo
