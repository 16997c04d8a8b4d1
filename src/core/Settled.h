#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// How a task ended: with its value, or with the failure it threw. Code that goes on either way awaits
// `settle(task)` instead of wrapping the co_await in a try block of its own, and reads the failure where it
// needs to know which one it was (`apiFailure()`); `take()` gives the value, or throws the failure on to the
// caller. A task without a value settles as `Settled<void>`, true when it succeeded.
template <typename T>
class Settled {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    explicit operator bool() const { return m_value.has_value(); }
    const Value &operator*() const & { return *m_value; }
    Value &operator*() & { return *m_value; }
    const Value *operator->() const { return &*m_value; }
    std::exception_ptr failure() const { return m_failure; }

    T take() && {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_value);
    }

private:
    template <typename U>
    friend QCoro::Task<Settled<U>> settle(QCoro::Task<U> task);

    std::optional<Value> m_value;
    std::exception_ptr m_failure;
};

template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            settled.m_value.emplace();
        } else {
            settled.m_value.emplace(co_await std::move(task));
        }
    } catch (...) {
        settled.m_failure = std::current_exception();
    }
    co_return settled;
}
