/*
 * Passes pictures between threads by copying them and numbering each copy. Publishing raises
 * published_, showing lifts displayed_ up to it and wakes the waiters, and a waiter sleeps until
 * displayed_ reaches its frame's number. One mutex guards the picture, both counters and the
 * callback, so a picture and its number change together.
 */
#include "display/frame_presenter.h"

#include <algorithm>
#include <cstring>

namespace velkor {

void FramePresenter::ImpostaNotifica(std::function<void()> notify)
{
    std::lock_guard lock(m_);
    notify_ = std::move(notify);
}

std::uint64_t FramePresenter::Pubblica(const Image32& frame)
{
    std::function<void()> notify;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(m_);
        if (image_.width() != frame.width() || image_.height() != frame.height())
            image_.resize(frame.width(), frame.height());
        if (!frame.isNull())
            std::memcpy(image_.bits(), frame.bits(),
                        static_cast<std::size_t>(frame.stride()) * static_cast<std::size_t>(frame.height()));
        number = ++published_;
        notify = notify_;
    }
    // Called through a copy and after the lock is released: a callback that enters Mostra directly
    // would otherwise block on the same mutex.
    if (notify)
        notify();
    return number;
}

bool FramePresenter::AttendiMostrato(std::uint64_t numero, std::chrono::milliseconds limite, std::stop_token stop)
{
    std::unique_lock lock(m_);
    return shown_.wait_for(lock, stop, limite, [&] { return displayed_ >= numero; });
}

std::uint64_t FramePresenter::Mostra(const std::function<void(const Image32&)>& f)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lock(m_);
        if (f)
            f(image_);
        // Three frames published before one paint move this from 0 to 3, which also releases
        // waiters for 1 and 2.
        displayed_ = std::max(displayed_, published_);
        number = displayed_;
    }
    shown_.notify_all();
    return number;
}

Image32 FramePresenter::Copia() const
{
    std::lock_guard lock(m_);
    return image_;
}

std::uint64_t FramePresenter::UltimoPubblicato() const
{
    std::lock_guard lock(m_);
    return published_;
}

std::uint64_t FramePresenter::UltimoMostrato() const
{
    std::lock_guard lock(m_);
    return displayed_;
}

} // namespace velkor
