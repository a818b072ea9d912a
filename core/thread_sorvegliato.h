// A worker thread as the main window's watchdog and the shut-down see it:
// the computation thread and the drawing thread. They live in higher
// libraries; each gives the shell this small face.
//
// Stopping is cooperative: a thread is asked to end and then waited for,
// with a bound. A thread never blocks without a time-out, so the bound is
// met; when it is not, the caller must not free anything the thread uses.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace velkor {

class ThreadSorvegliato {
public:
    virtual ~ThreadSorvegliato() = default;

    // ThrLastTick: the tick of the thread's last cycle.
    virtual platform::Tick UltimoBattito() const = 0;
    // Starts a new thread (the old one must have been stopped).
    virtual void Inizia() = 0;
    // Asks the thread to end; does not wait.
    virtual void SegnalaArresto() = 0;
    // Waits for the end of the thread asked to stop, at most `limite`; true
    // when no thread of this kind runs any more.
    virtual bool AttendiArresto(std::chrono::milliseconds limite) = 0;
};

} // namespace velkor
