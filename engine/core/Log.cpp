#include "engine/core/Log.h"

#include "engine/core/Behaviour.h"
#include "engine/core/DataErrors.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Object.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace Engine {
namespace {

// The sinks: the terminal and the listeners a process (a test, a tool) installs around its applications.
struct LogState
{
    bool Console = true;
    int NextListenerId = 1;
    std::vector<std::pair<int, Log::Listener>> Listeners;
    int ConsoleHolds = 0;
    std::string Pending; // terminal text not written yet
};

// Room for a frame's lines, made at the first one; held lines beyond FlushAt are written straight away.
constexpr std::size_t PendingRoom = 16 * 1024;
constexpr std::size_t FlushAt = 12 * 1024;

LogState& State()
{
    static LogState s;
    return s;
}

// Whether this application logs at all (a release build switches it off at start-up).
struct LogSwitch
{
    bool Enabled = true;
};

const char* LevelTag(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Info:
        return "";
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    }
    return "";
}

// " of Type on 'name'" for a behaviour, " of 'name'" for a scene object.
std::string DescribeContext(const Object* context)
{
    if (!context)
        return {};
    if (const auto* b = dynamic_cast<const Behaviour*>(context))
        return " of " + b->TypeName() + " on '" + b->Name() + "'";
    return " of '" + context->Name() + "'";
}

/// Appends `text` as a terminal shows it: see Log::FormatForTerminal.
void AppendForTerminal(std::string& out, std::string_view text, bool ansi)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text.compare(i, 3, "<b>") == 0)
        {
            if (ansi)
                out += "\x1b[1m";
            i += 3;
        }
        else if (text.compare(i, 4, "</b>") == 0)
        {
            if (ansi)
                out += "\x1b[22m";
            i += 4;
        }
        else
            out += text[i++];
    }
}

} // namespace

std::string Log::FormatForTerminal(std::string_view text, bool ansi)
{
    std::string out;
    out.reserve(text.size() + 8);
    AppendForTerminal(out, text, ansi);
    return out;
}

void Log::Write(LogLevel level, std::string_view text, const Object* context)
{
    if (!ContextState<LogSwitch>().Enabled)
        return;
    auto& s = State();
    if (s.Console)
    {
        static const bool ansi = isatty(fileno(stderr)) != 0;
        const char* colour = "";
        if (ansi)
            colour = level == LogLevel::Error ? "\x1b[31m" : level == LogLevel::Warning ? "\x1b[33m" : "";
        if (s.Pending.capacity() < PendingRoom)
            s.Pending.reserve(PendingRoom);
        s.Pending.append(colour).append(LevelTag(level));
        AppendForTerminal(s.Pending, text.substr(0, text.find('\0')), ansi); // a C string's end, as before
        s.Pending.append(ansi ? "\x1b[0m\n" : "\n");
        if (s.ConsoleHolds == 0 || level != LogLevel::Info || s.Pending.size() >= FlushAt)
            FlushConsole();
    }
    if (s.Listeners.empty())
        return;
    const LogEntry entry{level, text, Handle<Object>(context)};
    // Copy: a listener may add or remove listeners.
    const auto listeners = s.Listeners;
    for (const auto& [id, listener] : listeners)
        listener(entry);
}

void Log::Info(std::string_view text, const Object* context)
{
    Write(LogLevel::Info, text, context);
}
void Log::Warning(std::string_view text, const Object* context)
{
    Write(LogLevel::Warning, text, context);
}
void Log::Error(std::string_view text, const Object* context)
{
    Write(LogLevel::Error, text, context);
}
void Log::Exception(const std::exception_ptr& error, std::string_view where, const Object* context) noexcept
{
    if (!error)
        return;
    try
    {
        const std::string about = std::string(where) + DescribeContext(context);
        try
        {
            std::rethrow_exception(error);
        } catch (const AssetError& e)
        {
            if (!DataErrors::Stop(e))
                Error("Unhandled exception in " + about + ": " + e.what(), context);
        } catch (const std::exception& e)
        {
            Error("Unhandled exception in " + about + ": " + e.what(), context);
        } catch (...)
        {
            Error("Unhandled exception of unknown type in " + about + ".", context);
        }
    } catch (...)
    {
        // Reporting failed (out of memory, or a listener threw): the caller carries on all the same.
    }
}

void Log::SetEnabled(bool enabled)
{
    ContextState<LogSwitch>().Enabled = enabled;
}
bool Log::IsEnabled()
{
    return ContextState<LogSwitch>().Enabled;
}
void Log::SetConsoleOutput(bool enabled)
{
    FlushConsole();
    State().Console = enabled;
}

Log::ConsoleHold::ConsoleHold() noexcept
{
    // A process that exits inside a hold (std::exit from a frame) still writes what was held.
    static const bool flushAtExit = std::atexit([] { FlushConsole(); }) == 0;
    (void)flushAtExit;
    ++State().ConsoleHolds;
}

Log::ConsoleHold::~ConsoleHold()
{
    if (--State().ConsoleHolds == 0)
        FlushConsole();
}

void Log::FlushConsole() noexcept
{
    std::string& pending = State().Pending;
    if (pending.empty())
        return;
    std::fwrite(pending.data(), 1, pending.size(), stderr);
    std::fflush(stderr);
    pending.clear();
}

int Log::AddListener(Listener listener)
{
    auto& s = State();
    const int id = s.NextListenerId++;
    s.Listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id)
{
    std::erase_if(State().Listeners, [id](const auto& p) { return p.first == id; });
}

} // namespace Engine
