#include "engine/backends/launcher/SystemURLOpener.h"

#include "engine/backends/launcher/LauncherBackend.h"
#include "engine/core/Log.h"
#include "engine/platform/BackendRegistry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Engine {

SystemURLOpener::SystemURLOpener(std::string program) : _program(std::move(program)) {}

bool SystemURLOpener::Open(const std::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = _program;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        Log::Error("[Platform]: couldn't run " + _program + " to open an address: " + std::strerror(error));
        return false;
    }
    // The handler may run for as long as it likes; the game does not wait for it, only reaps it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

void Launcher::Install()
{
    static SystemURLOpener opener; // stateless apart from the program's name, which never changes
    BackendRegistry::Installed().SystemURLOpener = &opener;
}

} // namespace Engine
