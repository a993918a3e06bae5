// BackgroundProgram: a program of ours running beside a test (a collector, the game), with its output
// read line by line and its end chosen by the test: a signal, or SIGKILL as a crash would.
#pragma once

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

class BackgroundProgram
{
public:
    /// Starts `command` (a shell command line) in a process group of its own.
    explicit BackgroundProgram(const std::string& command)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "cannot make a pipe for: " << command;
            return;
        }
        _pid = fork();
        if (_pid == 0)
        {
            setpgid(0, 0);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(_pid, _pid);
        close(out[1]);
        _out = out[0];
    }
    ~BackgroundProgram()
    {
        Signal(SIGKILL);
        Wait();
        if (_out >= 0)
            close(_out);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    /// Reads output until a line holding `part` arrives (returned whole), or `timeout` passes (empty, and
    /// the test fails with what was read).
    std::string WaitForLine(const std::string& part, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;)
        {
            for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;)
            {
                std::string line = _pending.substr(0, end);
                _pending.erase(0, end + 1);
                Output += line + "\n";
                if (line.find(part) != std::string::npos)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0 || !ReadSome())
            {
                ADD_FAILURE() << "no line with \"" << part << "\" came; the output was:\n"
                              << Output << _pending;
                return {};
            }
        }
    }

    void Signal(int signal)
    {
        if (_pid > 0 && !_ended)
            kill(-_pid, signal);
    }
    /// Waits for the program to end; its exit code, or -signal when a signal ended it.
    int Wait()
    {
        if (_pid <= 0)
            return -1;
        if (!_ended)
        {
            int status = 0;
            while (waitpid(_pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            _ended = true;
        }
        return _status;
    }

    std::string Output; ///< the lines read so far

private:
    bool ReadSome()
    {
        char buffer[4096];
        const ssize_t n = read(_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        _pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    bool _ended = false;
    int _status = -1;
    std::string _pending;
};

} // namespace EngineTest
