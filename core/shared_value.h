// A value that several threads read and write as a whole: a text, a small
// record. Every access copies under the value's own mutex, so a reader never
// sees half of a change. Numbers and flags use std::atomic instead.
#pragma once

#include <mutex>
#include <utility>

namespace velkor {

template <class T>
class SharedValue {
public:
    SharedValue() = default;
    SharedValue(T initial) : value_(std::move(initial)) {}  // NOLINT: implicit on purpose, for member defaults

    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    T get() const
    {
        std::lock_guard guard(mutex_);
        return value_;
    }

    void set(T v)
    {
        std::lock_guard guard(mutex_);
        value_ = std::move(v);
    }

    // Changes the value in place under the lock; `change` must not block.
    template <class F>
    void update(F&& change)
    {
        std::lock_guard guard(mutex_);
        change(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace velkor
