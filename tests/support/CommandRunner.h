// Running a program of ours as a user would, for tests of executables: output and exit status.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace EngineTest {

struct RunResult
{
    int ExitCode = -1;
    std::string Output; // stdout and stderr together
};

/// Runs `executable` with `arguments` (already quoted as a shell needs them) and collects what it prints.
inline RunResult RunCommand(const std::string& executable, const std::string& arguments)
{
    const std::string command = "'" + executable + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        result.Output += buffer.data();
    const int status = pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace EngineTest
