// Operations: the registry of operations by class (see OperationBase.h).
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "framework/core/operations/OperationBase.h"

#include <typeindex>
#include <unordered_map>

namespace Vantor::Core::OperationsCore {

class Operations final : public Engine::Behaviour
{
public:
    /// Runs the registered operation of class T and completes when it does; errors reach the awaiter.
    /// An unregistered class logs "[Operations]: <T> operation is not registered" and completes at once.
    template <class T>
    static Engine::AsyncTask<> Run()
    {
        OperationBase<void>* operation = Find(typeid(T));
        if (!operation)
        {
            Engine::Log::Error("[Operations]: " + Engine::TypeRegistry::QualifiedNameOf(typeid(T)) +
                               " operation is not registered");
            co_return;
        }
        co_await operation->Run();
    }

    /// The registered operation of a class, or nullptr.
    static OperationBase<void>* Find(std::type_index type);

protected:
    /// Registers every operation on this scene object, in attachment order, under its run-time class.
    void OnCreate() override;

private:
    // Process-wide, never emptied; an entry whose operation was destroyed reads as unregistered.
    static std::unordered_map<std::type_index, Engine::Handle<OperationBase<void>>>& Registered();
};

} // namespace Vantor::Core::OperationsCore
