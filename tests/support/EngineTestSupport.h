// Helpers shared by engine tests: an application on the virtual clock, a log recorder and a scoped
// environment variable.
#pragma once

#include "engine/app/Application.h"
#include "engine/core/Log.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EngineTest {

/// Records every log entry while alive; keeps the terminal quiet.
/// Sets an environment variable for the test's length.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : _name(name)
    {
        if (const char* old = std::getenv(name))
            _old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

class LogRecorder
{
public:
    struct Entry
    {
        Engine::LogLevel Level;
        std::string Text;
        Engine::Handle<Engine::Object> Context;
    };

    LogRecorder()
    {
        Engine::Log::SetConsoleOutput(false);
        _id = Engine::Log::AddListener([this](const Engine::LogEntry& e) {
            Entries.push_back({e.Level, std::string(e.Text), e.Context});
        });
    }
    ~LogRecorder()
    {
        Engine::Log::RemoveListener(_id);
        Engine::Log::SetConsoleOutput(true);
    }
    std::size_t Count(Engine::LogLevel level) const
    {
        std::size_t n = 0;
        for (const auto& e : Entries)
            n += e.Level == level;
        return n;
    }
    bool Contains(const std::string& part) const
    {
        for (const auto& e : Entries)
            if (e.Text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<Entry> Entries;

private:
    int _id = 0;
};

/// A test with a fresh application on the virtual clock (60 frames and 60 physics steps per second).
class EngineTestBase : public ::testing::Test
{
protected:
    EngineTestBase() : App(std::make_unique<Engine::Application>(MakeDef())) {}

    static Engine::ApplicationDef MakeDef()
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = "no-assets-for-this-test";
        def.VirtualClock = true;
        return def;
    }

    Engine::World& World() { return App->GetWorld(); }
    void Frames(int n) { App->RunFrames(n); }

    LogRecorder Logs; // constructed first, destroyed last: sees the application's shut-down too
    std::unique_ptr<Engine::Application> App;
};

} // namespace EngineTest
