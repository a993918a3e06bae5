// ObservableValue<T>: a value cell that tells subscribers about its value.
//
// A new subscriber is called at once with the current value, then every subscriber with every new value.
// Assigning the value the cell already holds notifies nobody. ReadOnlyObservableValue<T> is a view with the
// same notifications and no assignment; it keeps the cell's state alive, so it never dangles.
#pragma once

#include "engine/reactive/Stream.h"
#include "engine/reactive/detail/HandlerList.h"

namespace Engine {
namespace detail {

template <class T>
struct ValueCell final : RefCounted
{
    explicit ValueCell(T v) : Value(std::move(v)), Handlers(MakeRef<HandlerList<T>>(Role)) {}
    static constexpr const char* Role = "an observable value's handler";
    T Value;
    RefPtr<HandlerList<T>> Handlers;

    Subscription Subscribe(std::function<void(const T&)> h)
    {
        // The current value first, then the handler joins the list: a handler that changes the value
        // from this first call does not hear about its own change twice. A handler that throws on it is
        // logged like one that throws in a firing, and stays subscribed.
        const T current = Value;
        try
        {
            h(current);
        } catch (...)
        {
            Log::Exception(std::current_exception(), Role);
        }
        const auto id = Handlers->Add(std::move(h));
        return Subscription(Handlers, id);
    }
};

} // namespace detail

template <class T>
class ReadOnlyObservableValue
{
public:
    explicit ReadOnlyObservableValue(detail::RefPtr<detail::ValueCell<T>> cell) : _cell(std::move(cell)) {}

    const T& Value() const noexcept { return _cell->Value; } ///< the current value

    /// Calls `handler` now with the current value and later with every new one.
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        return _cell->Subscribe(detail::AdaptHandler<T>(std::forward<F>(handler)));
    }
    Stream<T> AsStream() const
    {
        auto cell = _cell;
        return Stream<T>([cell](typename Stream<T>::Handler h) { return cell->Subscribe(std::move(h)); });
    }
    operator Stream<T>() const { return AsStream(); }

private:
    detail::RefPtr<detail::ValueCell<T>> _cell;
};

template <class T>
class ObservableValue
{
public:
    ObservableValue() : ObservableValue(T{}) {}
    explicit ObservableValue(T initial) : _cell(detail::MakeRef<detail::ValueCell<T>>(std::move(initial))) {}
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;
    ~ObservableValue() { _cell->Handlers->Clear(); }

    const T& Value() const noexcept { return _cell->Value; } ///< the current value

    /// Stores `value` and notifies every subscriber, unless it equals the current value.
    void SetValue(T value)
    {
        if (value == _cell->Value)
            return;
        _cell->Value = std::move(value);
        const T delivered = _cell->Value; // handlers may assign again while this notification runs
        _cell->Handlers->Fire(delivered);
    }
    ObservableValue& operator=(T value)
    {
        SetValue(std::move(value));
        return *this;
    }

    /// Calls `handler` now with the current value and later with every new one.
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        return _cell->Subscribe(detail::AdaptHandler<T>(std::forward<F>(handler)));
    }

    ReadOnlyObservableValue<T> AsReadOnly() const { return ReadOnlyObservableValue<T>(_cell); }
    Stream<T> AsStream() const { return AsReadOnly().AsStream(); }
    operator Stream<T>() const { return AsStream(); }

    std::size_t SubscriberCount() const noexcept { return _cell->Handlers->Count(); }

private:
    detail::RefPtr<detail::ValueCell<T>> _cell;
};

} // namespace Engine
