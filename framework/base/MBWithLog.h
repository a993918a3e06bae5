// MBWithLog and MBSystemWithLog: behaviours that log with their class name as a bold, bracketed prefix.
//
//   "<b>[MGame]:</b> Round started"            (MBWithLog: the run-time class's simple name)
//   "<b>[ESTwirloMovement, Coil]:</b> ..."     (MBSystemWithLog: class name and the entity's object name)
//
// Entries go to the platform log with the behaviour's own scene object as context.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "framework/base/LogText.h"

#include <string>

namespace Vantor::Utilities {

class MBWithLog : public Engine::Behaviour
{
public:
    /// "<b>[" + simple name of the run-time class + "]:</b> ".
    std::string GetPrefix() const;

    template <class M>
    void Log(const M& message) const
    {
        Write(Engine::LogLevel::Info, ToLogText(message));
    }
    template <class M>
    void LogWarning(const M& message) const
    {
        Write(Engine::LogLevel::Warning, ToLogText(message));
    }
    template <class M>
    void LogError(const M& message) const
    {
        Write(Engine::LogLevel::Error, ToLogText(message));
    }

    /// The simple name of the run-time class (the qualified name after its last "::").
    std::string ClassName() const;

private:
    void Write(Engine::LogLevel level, const std::string& message) const;
};

class MBSystemWithLog : public MBWithLog
{
public:
    /// "<b>[" + class name + ", " + scene object name + "]:</b> ".
    std::string GetPrefix(const Engine::SceneObject& go) const;
    using MBWithLog::GetPrefix;

    /// Log about the behaviour `o` (an entity): its object names the entry and is its context.
    template <class M>
    void ELog(const M& message, const Engine::Behaviour& o) const
    {
        EWrite(Engine::LogLevel::Info, ToLogText(message), o);
    }
    template <class M>
    void ELogWarning(const M& message, const Engine::Behaviour& o) const
    {
        EWrite(Engine::LogLevel::Warning, ToLogText(message), o);
    }
    template <class M>
    void ELogError(const M& message, const Engine::Behaviour& o) const
    {
        EWrite(Engine::LogLevel::Error, ToLogText(message), o);
    }

private:
    void EWrite(Engine::LogLevel level, const std::string& message, const Engine::Behaviour& o) const;
};

} // namespace Vantor::Utilities
