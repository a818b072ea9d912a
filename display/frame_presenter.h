// The hand-over of finished frames from the drawing thread to the window.
//
// The drawing thread paints into its own persistent picture (frames that
// skip the map repaint only some panels over the previous frame, so that
// picture is never swapped). At the end of a frame it copies it into the
// presentation image under a short lock (Pubblica), asks the window to
// repaint (a notification that must not block: a queued request), and waits
// for the window to have shown the frame, at most a bound and never past a
// stop request (AttendiMostrato): a window thread that is busy, or is itself
// waiting for the drawing thread to end, never deadlocks with it.
//
// The window paints the presentation image under the same lock (Mostra);
// so does anything else that needs the screen picture (the telemetry's
// screenshot).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>

#include "display/image32.h"

namespace velkor {

class FramePresenter {
public:
    FramePresenter() = default;
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // The window's repaint request, called after each published frame from
    // the drawing thread; it must return at once.
    void ImpostaNotifica(std::function<void()> notify);

    // Copies the frame into the presentation image; the number of the frame.
    std::uint64_t Pubblica(const Image32& frame);

    // Waits until frame `numero` (or a later one) has been shown, at most
    // `limite`, returning early on a stop request; true when it was shown.
    bool AttendiMostrato(std::uint64_t numero, std::chrono::milliseconds limite, std::stop_token stop);

    // The window's paint: f(image) runs under the lock, then the frame
    // counts as shown. Returns the number of the frame shown (0: none yet).
    std::uint64_t Mostra(const std::function<void(const Image32&)>& f);

    // A copy of the last published frame.
    Image32 Copia() const;
    std::uint64_t UltimoPubblicato() const;
    std::uint64_t UltimoMostrato() const;

private:
    mutable std::mutex m_;
    std::condition_variable_any shown_;
    Image32 image_;
    std::uint64_t published_ = 0;
    std::uint64_t displayed_ = 0;
    std::function<void()> notify_;
};

} // namespace velkor
