// A value published to other threads as a shared_ptr<const T>: writers build
// a new value aside and swap it in, readers take the pointer once per cycle
// and keep using what they took, even if a newer value is published meanwhile.
//
// The pointer itself is guarded by a small mutex held only for the copy of
// the pointer. (std::atomic<std::shared_ptr> would do the same; the one in
// our standard library is reported as racy by ThreadSanitizer, which would
// hide real races behind false ones.)
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace velkor {

template <class T>
class Published {
public:
    Published() = default;
    explicit Published(std::shared_ptr<const T> value) : value_(std::move(value)) {}

    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    std::shared_ptr<const T> load() const
    {
        std::lock_guard lock(m_);
        return value_;
    }

    // The old value is released outside the lock (it may be large).
    void store(std::shared_ptr<const T> value)
    {
        {
            std::lock_guard lock(m_);
            value_.swap(value);
        }
    }

    std::shared_ptr<const T> exchange(std::shared_ptr<const T> value)
    {
        std::lock_guard lock(m_);
        value_.swap(value);
        return value;
    }

private:
    mutable std::mutex m_;
    std::shared_ptr<const T> value_;
};

} // namespace velkor
