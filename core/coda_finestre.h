// Windows that a thread other than the window thread needs (the DXF folder
// window of the computation thread, for one): the thread posts the window
// here and gets a future; the main window's 100 ms timer opens it on the
// window thread, like every other requested window, and the answer reaches
// the future. The asking thread looks at the future in its cycles
// (wait_for(0)) and goes on with its work meanwhile, so its heartbeat never
// stops while the operator is busy with the window.
//
// At shut-down the queue is closed: waiting requests and later ones get a
// future that holds std::future_error (broken promise), so nobody waits for
// a window that will never open.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace velkor {

class CodaFinestre {
public:
    template <class T>
    std::future<T> Richiedi(std::function<T()> finestra)
    {
        auto compito = std::make_shared<std::packaged_task<T()>>(std::move(finestra));
        std::future<T> risposta = compito->get_future();
        std::lock_guard lock(m_);
        if (!chiusa_)
            coda_.push_back([compito] { (*compito)(); });
        return risposta;
    }

    // On the window thread: opens every window asked for so far, in order.
    void Esegui();
    // No more windows; the waiting ones are dropped.
    void Chiudi();
    // Open again (a test, or a program object made anew).
    void Riapri();
    std::size_t InAttesa() const;

private:
    mutable std::mutex m_;
    std::deque<std::function<void()>> coda_;
    bool chiusa_ = false;
};

// The program's queue.
CodaFinestre& codaFinestre();

} // namespace velkor
