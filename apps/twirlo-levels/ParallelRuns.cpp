/*
 * Fans scenario runs out over forked processes and gathers the results in script order. RunAll
 * opens one pipe per child; WorkerMain plays that child's share and writes a Record after each
 * run, while the parent drains the pipes one by one and stores each result by its Index. Only then
 * does it wait for the children and mark whatever never arrived as Failed. With one worker or at
 * most one script it forks nothing and calls RunOne in the calling process.
 */
#include "apps/twirlo-levels/ParallelRuns.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Twirlo::Levels {
namespace {

/// One result on the wire: the script's index and its result (plain data, same binary on both ends).
struct Record
{
    std::uint64_t Index = 0;
    RunResult Result;
};

// A pipe may take only part of the bytes, and a signal may interrupt the call, so this loops until
// the whole block is out; any other failure gives false.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

/// Reads one record; false at the end of the stream.
bool ReadRecord(int fd, Record& record)
{
    // Fills the record's raw bytes, so RunResult must stay trivially copyable: a string or vector
    // member would arrive as a pointer into the child's memory.
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t got = 0;
    while (got < sizeof record)
    {
        const ssize_t n = ::read(fd, bytes + got, sizeof record - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A stream that ends partway through a record also gives false, so a half-sent result is
        // never stored.
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void WorkerMain(const Scenarios::ScenarioSettings& settings,
                             const std::vector<Scenarios::ScenarioScript>& scripts, std::size_t first,
                             std::size_t stride, int fd)
{
    // With 3 workers and 8 scripts, the child with first = 1 plays 1, 4 and 7.
    for (std::size_t i = first; i < scripts.size(); i += stride)
    {
        Record record{i, ParallelRuns::RunOne(settings, scripts[i])};
        if (!WriteAll(fd, &record, sizeof record))
            ::_exit(1);
    }
    ::close(fd);
    std::fflush(stderr);
    ::_exit(0); // no static destructors: they belong to the parent
}

} // namespace

ParallelRuns::ParallelRuns(Scenarios::ScenarioSettings settings, int workers)
    : _settings(std::move(settings)), _workers(std::max(1, workers))
{
}

RunResult ParallelRuns::RunOne(const Scenarios::ScenarioSettings& settings,
                               const Scenarios::ScenarioScript& script)
{
    RunResult result;
    try
    {
        const Scenarios::ScenarioOutcome outcome = Scenarios::PlayScenario(settings, script);
        result.Won = outcome.Won();
        result.Fell = outcome.Count(Scenarios::TraceEvent::Fell) > 0;
        result.Exploded = outcome.Count(Scenarios::TraceEvent::Explosion) > 0;
        result.FinishMultiplier = result.Won ? outcome.FinishMultiplier : 0;
        result.Coins = outcome.Coins.value_or(0);
        result.Time = outcome.Time;
        result.FurthestLeadX = outcome.FurthestLeadX;
        result.Errors = outcome.Errors;
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo-levels: a run failed: %s\n", e.what());
        result.Failed = true;
    }
    return result;
}

std::vector<RunResult> ParallelRuns::RunAll(const std::vector<Scenarios::ScenarioScript>& scripts) const
{
    std::vector<RunResult> results(scripts.size());
    // Caps the workers at the script count: 8 workers for 3 scripts become 3. No scripts give 0,
    // which takes the branch below and returns an empty list.
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(_workers), scripts.size());
    if (workers <= 1)
    {
        for (std::size_t i = 0; i < scripts.size(); ++i)
            results[i] = RunOne(_settings, scripts[i]);
        return results;
    }
    std::fflush(stdout); // a child must not write the parent's buffered text again
    std::fflush(stderr);
    std::vector<int> pipes;
    std::vector<pid_t> children;
    for (std::size_t k = 0; k < workers; ++k)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("cannot make a pipe for a worker");
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("cannot start a worker process");
        if (pid == 0)
        {
            ::close(fds[0]);
            for (int fd : pipes)
                ::close(fd);
            WorkerMain(_settings, scripts, k, workers, fds[1]);
        }
        ::close(fds[1]);
        // The parent's write end is closed before the next fork, so no later child inherits it; an
        // open copy would keep ReadRecord from seeing the end of this stream.
        pipes.push_back(fds[0]);
        children.push_back(pid);
    }
    std::vector<bool> received(scripts.size(), false);
    // Read each worker to its end in turn: a worker blocked on a full pipe waits only for its own turn.
    for (int fd : pipes)
    {
        for (Record record; ReadRecord(fd, record);)
            if (record.Index < results.size())
            {
                results[record.Index] = record.Result;
                received[record.Index] = true;
            }
        ::close(fd);
    }
    for (pid_t pid : children)
    {
        int status = 0;
        // The streams are drained by now, so no child can still be blocked on a full pipe.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i)
        if (!received[i])
            results[i].Failed = true; // its worker died before reporting it
    return results;
}

} // namespace Twirlo::Levels
