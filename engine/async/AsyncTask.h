// AsyncTask / AsyncTask<T>: eager asynchronous operations on the main thread.
//
// Calling a coroutine that returns AsyncTask runs its body at once, up to its first wait; it resumes later
// from the scheduler (or inside whatever completes its wait) on the main thread. `co_await task` gives the
// result or rethrows the task's error. A task nobody awaits may be dropped or Forget()-ed: it runs on, and
// an error it ends with is logged as unhandled, never fatal. OperationCanceled ends a flow quietly.
//
// WARNING: a coroutine lambda that captures by reference dangles at its first wait. Write tasks as member
// or free functions taking parameters by value, or capture by value.
#pragma once

#include "engine/async/Cancellation.h"
#include "engine/async/detail/Promise.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace Engine {

template <class T = void>
class AsyncTask;

namespace detail {

template <class T>
class TaskPromise;

template <class T>
struct TaskPromiseStorage
{
    std::optional<T> Value;
    template <class U>
    void return_value(U&& v)
    {
        Value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromiseStorage<void>
{
    void return_void() noexcept {}
};

template <class T>
class TaskPromise final : public PromiseBase, public TaskPromiseStorage<T>
{
public:
    TaskPromise() = default;
    template <class... Args>
    explicit TaskPromise(Args&... args) : PromiseBase(args...)
    {
    }

    AsyncTask<T> get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept
    {
        OnStart();
        return {};
    }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { OnException(std::current_exception()); }

    void Attach(std::coroutine_handle<TaskPromise> h) noexcept { SetHandle(h); }
};

/// What `co_await task` suspends on: the task's end.
template <class T>
struct TaskAwaiter : EndAwaiter<TaskPromise<T>>
{
    T await_resume()
    {
        auto& task = *this->Target;
        this->Waiting = nullptr;
        task.MarkObserved();
        if (task.IsCanceled())
            throw OperationCanceled();
        if (auto e = task.Error())
            std::rethrow_exception(e);
        if constexpr (!std::is_void_v<T>)
            return std::move(*task.Value);
    }
};

} // namespace detail

template <class T>
class [[nodiscard]] AsyncTask
{
public:
    using promise_type = detail::TaskPromise<T>;

    AsyncTask() = default;
    explicit AsyncTask(detail::RefPtr<promise_type> p) : _promise(std::move(p)) {}

    bool IsValid() const noexcept { return static_cast<bool>(_promise); }
    bool IsCompleted() const noexcept { return _promise && _promise->IsDone(); }
    bool IsFaulted() const noexcept { return _promise && _promise->IsFaulted(); }
    bool IsCanceled() const noexcept { return _promise && _promise->IsCanceled(); }

    /// The result of a completed task; rethrows its error. Throws std::logic_error while it runs.
    decltype(auto) Result() const
    {
        if (!IsCompleted())
            throw std::logic_error("AsyncTask::Result called before the task completed");
        detail::TaskAwaiter<T> a{{_promise}};
        if constexpr (std::is_void_v<T>)
            a.await_resume();
        else
            return a.await_resume();
    }

    /// Lets the task run on by itself; an error it ends with is logged as unhandled.
    void Forget() noexcept { _promise.Reset(); }

    detail::TaskAwaiter<T> operator co_await() const noexcept { return detail::TaskAwaiter<T>{{_promise}}; }

    /// A task that is already complete.
    static AsyncTask CompletedTask() requires std::is_void_v<T>;

private:
    detail::RefPtr<promise_type> _promise;
};

namespace detail {

template <class T>
AsyncTask<T> TaskPromise<T>::get_return_object() noexcept
{
    Attach(std::coroutine_handle<TaskPromise>::from_promise(*this));
    return AsyncTask<T>(RefPtr<TaskPromise>(this));
}

} // namespace detail

template <class T>
AsyncTask<T> AsyncTask<T>::CompletedTask() requires std::is_void_v<T>
{
    co_return;
}

} // namespace Engine
