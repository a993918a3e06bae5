/*
 * Maps an operation's run-time class to a handle on it. OnCreate takes in the operations attached
 * to its scene object at that moment, and Find, which Run<T>() relies on, matches the exact class
 * only, so asking for a base class does not reach a derived operation.
 */
#include "framework/core/operations/Operations.h"

#include "engine/core/EngineContext.h"
#include "engine/core/TypeRegistration.h"

#include <vector>

namespace Vantor::Core::OperationsCore {

std::unordered_map<std::type_index, Engine::Handle<OperationBase<void>>>& Operations::Registered()
{
    struct Slot // the operations of this application
    {
        std::unordered_map<std::type_index, Engine::Handle<OperationBase<void>>> Value;
    };
    return Engine::ContextState<Slot>().Value;
}

OperationBase<void>* Operations::Find(std::type_index type)
{
    const auto& registered = Registered();
    const auto it = registered.find(type);
    return it == registered.end() ? nullptr : it->second.Get();
}

void Operations::OnCreate()
{
    std::vector<OperationBase<void>*> operations;
    GetSceneObject().GetBehaviours(operations);
    auto& registered = Registered();
    for (OperationBase<void>* operation : operations)
    {
        const std::type_index type = typeid(*operation);
        // Find returns null for an entry whose operation was destroyed, so that one is replaced;
        // while the first is alive, a second of its class is skipped.
        if (Find(type))
        {
            Engine::Log::Error("[Operations]: " + Engine::TypeRegistry::QualifiedNameOf(type) +
                               " operation is already registered");
            continue;
        }
        registered[type] = Engine::Handle<OperationBase<void>>(operation);
    }
}

} // namespace Vantor::Core::OperationsCore

ENGINE_REGISTER_TYPE(Vantor::Core::OperationsCore::Operations, Engine::Behaviour)
