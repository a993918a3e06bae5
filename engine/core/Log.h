// Log: the platform log with information, warning and error levels.
//
// Each entry carries an optional context object (the scene object or behaviour it is about). The text may
// contain the rich-text bold markup "<b>...</b>": a terminal shows it bold, a plain stream drops the tags.
// Log::SetEnabled(false) switches the log off entirely (release builds do so at start-up); listeners added
// by tests still see nothing while it is off. The switch belongs to the application (its engine context);
// the console output and the listeners are the process's sinks, so a recorder made before an application
// hears it. Main thread only.
//
// The terminal gets each entry as a line on stderr. While the console is held (ConsoleHold: the main loop
// holds it for each frame) information lines are collected and written together when the hold ends, one
// write for a frame's lines instead of one per line; a warning or an error is written at once, after the
// lines held before it. Outside a hold every line is written at once.
//
// Log::Exception reports what a callback threw: the engine catches at each call of a handler, tick,
// reaction, timer or coroutine, logs the error once with the object it was about, and carries on.
#pragma once

#include "engine/core/Handle.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class Object;

enum class LogLevel
{
    Info,
    Warning,
    Error
};

/// One log entry as listeners receive it. Transient: copy what you keep.
struct LogEntry
{
    LogLevel Level;
    std::string_view Text;
    Handle<Object> Context;
};

class Log
{
public:
    using Listener = std::function<void(const LogEntry&)>;

    static void Info(std::string_view text, const Object* context = nullptr);    ///< information level
    static void Warning(std::string_view text, const Object* context = nullptr); ///< warning level
    static void Error(std::string_view text, const Object* context = nullptr);   ///< error level
    static void Write(LogLevel level, std::string_view text, const Object* context = nullptr);
    /// Logs `error` as an error "Unhandled exception in <where>[ of <context>]: <what>", with `context`
    /// (a behaviour is named by type and object). Never throws: a listener that throws is ignored here.
    static void Exception(const std::exception_ptr& error, std::string_view where,
                          const Object* context = nullptr) noexcept;

    static void SetEnabled(bool enabled); ///< this application's switch; off drops every entry
    static bool IsEnabled();

    /// Echo to the terminal (stderr) on or off; listeners keep receiving entries either way.
    static void SetConsoleOutput(bool enabled);

    /// Holds information lines for the terminal while alive (holds nest); the last one to end writes them.
    class ConsoleHold
    {
    public:
        ConsoleHold() noexcept;
        ~ConsoleHold();
        ConsoleHold(const ConsoleHold&) = delete;
        ConsoleHold& operator=(const ConsoleHold&) = delete;
    };
    /// Writes the lines held for the terminal now.
    static void FlushConsole() noexcept;

    /// Adds a listener; returns an id for RemoveListener. Listeners run in the order they were added.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    /// The text as a terminal shows it: "<b>" markup turned into bold escapes, or dropped when plain.
    static std::string FormatForTerminal(std::string_view text, bool ansi);
};

} // namespace Engine
