/*
 * Prefixes log messages with the run-time class name and passes them to the engine log with a
 * scene object as context.
 */
#include "framework/base/MBWithLog.h"

#include "engine/core/TypeRegistry.h"

namespace Vantor::Utilities {

std::string MBWithLog::ClassName() const
{
    // Dereferencing a polymorphic this makes typeid yield the most derived class.
    return Engine::TypeRegistry::SimpleNameOf(typeid(*this));
}

std::string MBWithLog::GetPrefix() const
{
    return "<b>[" + ClassName() + "]:</b> ";
}

void MBWithLog::Write(Engine::LogLevel level, const std::string& message) const
{
    const std::string text = GetPrefix() + message;
    try
    {
        Engine::Log::Write(level, text, &GetSceneObject());
    } catch (...)
    {
        // The entry could not carry its context: send the same text without one.
        Engine::Log::Write(level, text);
    }
}

std::string MBSystemWithLog::GetPrefix(const Engine::SceneObject& go) const
{
    return "<b>[" + ClassName() + ", " + go.Name() + "]:</b> ";
}

void MBSystemWithLog::EWrite(Engine::LogLevel level, const std::string& message,
                             const Engine::Behaviour& o) const
{
    // The context and object name come from o, while the class name is still this system's own.
    const Engine::SceneObject& go = o.GetSceneObject();
    Engine::Log::Write(level, GetPrefix(go) + message, &go);
}

} // namespace Vantor::Utilities
