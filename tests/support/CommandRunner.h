// Running a program of ours as a user would, for tests of executables: output and exit status.
//
// Every run has a time-out: a program that hangs is killed with everything it started, and the test fails
// saying which command it was, instead of stalling the whole suite.
#pragma once

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace EngineTest {

struct RunResult
{
    int ExitCode = -1;
    std::string Output;    // stdout and stderr together
    bool TimedOut = false; // killed at its time-out (ExitCode is then -1)
};

/// Long enough for the game's slowest run in a sanitizer build on a loaded machine.
inline constexpr std::chrono::seconds DefaultCommandTimeout{120};

/// Waits for `pid` until `deadline`; true once it has ended (its status in `status`).
inline bool WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status)
{
    while (true)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(10'000);
    }
}

/// Runs `executable` with `arguments` (already quoted as a shell needs them) and collects what it prints.
/// After `timeout` the program and everything it started are killed, and the current test fails.
inline RunResult RunCommand(const std::string& executable, const std::string& arguments,
                            std::chrono::seconds timeout = DefaultCommandTimeout)
{
    const std::string command = "'" + executable + "' " + arguments + " 2>&1";
    RunResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "cannot make a pipe to run: " << command;
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(out[0]);
        close(out[1]);
        ADD_FAILURE() << "cannot start: " << command;
        return result;
    }
    if (pid == 0)
    {
        setpgid(0, 0); // its own process group, so a time-out can end everything it started
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid); // also from here: whichever runs first, the group exists before any kill
    close(out[1]);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<char, 4096> buffer{};
    bool open = true;
    while (open && !result.TimedOut)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            result.TimedOut = true;
            break;
        }
        pollfd readable{out[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline is checked above
        const ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n > 0)
            result.Output.append(buffer.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    close(out[0]);

    int status = 0;
    if (!result.TimedOut && !WaitForExit(pid, deadline, status))
        result.TimedOut = true;
    if (result.TimedOut)
    {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.Output += "\n[killed after " + std::to_string(timeout.count()) + " s]\n";
        ADD_FAILURE() << "timed out after " << timeout.count() << " s and was killed: " << command
                      << "\noutput so far:\n"
                      << result.Output;
        return result;
    }
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace EngineTest
