// Operations: named, reusable asynchronous steps of the application flow, started by class.
//
// Each operation is a behaviour on the scene object that also carries the Operations behaviour, which
// registers every operation there by its run-time class when it is created. Anyone runs one with
// Operations::Run<T>() and may await it, without a reference to the operation object.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/TypeRegistry.h"
#include "framework/base/MBWithLog.h"

#include <any>
#include <type_traits>
#include <utility>

namespace Vantor::Core::OperationsCore {

template <class T = void>
class OperationBase;

/// The base of every operation; game operations override Run() only.
template <>
class OperationBase<void> : public Utilities::MBWithLog
{
public:
    /// Runs the operation without arguments. Default: completes at once.
    virtual Engine::AsyncTask<> Run() { co_return; }
    /// Runs the operation with an argument of any type. Default: completes at once.
    virtual Engine::AsyncTask<> Run(std::any args)
    {
        (void)args;
        co_return;
    }
};

/// An operation that takes an argument of type T.
template <class T>
class OperationBase : public OperationBase<void>
{
public:
    /// Runs with an empty argument, which is not a T: reports the incorrect-arguments error.
    Engine::AsyncTask<> Run() final { co_await Run(std::any{}); }

    /// Runs Run(T) when `args` holds a T; otherwise logs the incorrect-arguments error and completes.
    Engine::AsyncTask<> Run(std::any args) final
    {
        if (!args.has_value() || args.type() != typeid(T))
        {
            Engine::Log::Error("[Operations]: operation " +
                               Engine::TypeRegistry::QualifiedNameOf(typeid(*this)) +
                               " called with incorrect arguments");
            co_return;
        }
        co_await Run(std::any_cast<T>(std::move(args)));
    }

    /// The typed run. Default: completes at once.
    virtual Engine::AsyncTask<> Run(T args)
    {
        (void)args;
        co_return;
    }

    /// The typed run with an argument of a type derived from T: an object of a subclass of T (copied as a
    /// T), or a pointer or shared pointer to one where T is a pointer or shared pointer to a base class.
    template <class A>
    requires(!std::is_same_v<std::remove_cvref_t<A>, T> &&
             !std::is_same_v<std::remove_cvref_t<A>, std::any> &&
             (std::is_class_v<T> ||
              std::is_pointer_v<T>)&&std::is_convertible_v<A&&, T>) Engine::AsyncTask<> Run(A&& args)
    {
        return Run(T(std::forward<A>(args)));
    }
};

} // namespace Vantor::Core::OperationsCore
