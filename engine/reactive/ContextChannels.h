// ContextEventChannel<T>, ContextObservableValue<T>: a channel or value declared once, as a static, whose
// subscribers and value belong to the current engine context (engine/core/EngineContext.h).
//
// A game's globals (`Events::RoundStarted.Fire()`, `AppCore::AppInitialized = true`) keep their call
// sites, but each application hears only its own subscribers and starts from the declared initial value:
// nothing of one application's run reaches the next. Each declaration takes an index once per process; the
// channel or value itself is made in a context on first use there. Main thread only.
#pragma once

#include "engine/core/EngineContext.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {
namespace detail {

/// The per-context instances of every declaration of one kind V, by declaration index.
template <class V>
class ContextInstances
{
public:
    template <class Make>
    static V& Of(std::size_t index, Make&& make)
    {
        auto& list = ContextState<Table>().List;
        if (index >= list.size())
            list.resize(index + 1);
        if (!list[index])
            list[index] = make();
        return *list[index];
    }
    static std::size_t NextIndex() noexcept
    {
        static std::size_t next = 0; // handed out during static initialisation, on the main thread
        return next++;
    }

private:
    struct Table
    {
        std::vector<std::unique_ptr<V>> List;
    };
};

} // namespace detail

/// An EventChannel<T> per engine context, reached through one static declaration.
template <class T = Unit>
class ContextEventChannel
{
    using Instances = detail::ContextInstances<EventChannel<T>>;

public:
    ContextEventChannel() : _index(Instances::NextIndex()) {}
    ContextEventChannel(const ContextEventChannel&) = delete;
    ContextEventChannel& operator=(const ContextEventChannel&) = delete;

    /// The current context's channel.
    const EventChannel<T>& Get() const
    {
        return Instances::Of(_index, [] { return std::make_unique<EventChannel<T>>(); });
    }
    operator const EventChannel<T>&() const { return Get(); }

    void Fire(const T& value) const { Get().Fire(value); }
    void Fire() const requires std::is_same_v<T, Unit> { Get().Fire(); }
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        return Get().Subscribe(std::forward<F>(handler));
    }
    Stream<T> AsStream() const { return Get().AsStream(); }
    operator Stream<T>() const { return AsStream(); }
    std::size_t SubscriberCount() const { return Get().SubscriberCount(); }

private:
    std::size_t _index;
};

/// An ObservableValue<T> per engine context, starting at `initial` in each, reached through one static.
template <class T>
class ContextObservableValue
{
    using Instances = detail::ContextInstances<ObservableValue<T>>;

public:
    explicit ContextObservableValue(T initial = T{})
        : _initial(std::move(initial)), _index(Instances::NextIndex())
    {
    }
    ContextObservableValue(const ContextObservableValue&) = delete;
    ContextObservableValue& operator=(const ContextObservableValue&) = delete;

    /// The current context's value.
    ObservableValue<T>& Get() const
    {
        return Instances::Of(_index, [this] { return std::make_unique<ObservableValue<T>>(_initial); });
    }
    operator ObservableValue<T>&() const { return Get(); }

    const T& Value() const { return Get().Value(); }
    void SetValue(T value) const { Get().SetValue(std::move(value)); }
    const ContextObservableValue& operator=(T value) const
    {
        Get() = std::move(value);
        return *this;
    }
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        return Get().Subscribe(std::forward<F>(handler));
    }
    ReadOnlyObservableValue<T> AsReadOnly() const { return Get().AsReadOnly(); }
    Stream<T> AsStream() const { return Get().AsStream(); }
    operator Stream<T>() const { return AsStream(); }
    std::size_t SubscriberCount() const { return Get().SubscriberCount(); }

private:
    T _initial;
    std::size_t _index;
};

} // namespace Engine
