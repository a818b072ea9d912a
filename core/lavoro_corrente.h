// The current job (`Work`) shared between threads, behind the job lock.
//
// The job is held by shared_ptr: replacing it never frees a job that a
// thread is still reading, and a temporary job (one loaded only to rewrite
// its companion file) is just another TWork that never comes here.
#pragma once

#include <memory>

#include "core/job_lock.h"
#include "core/lavoro.h"

namespace velkor {

class LavoroCorrente {
public:
    // A shared hold and the job read under it; empty when no job is open.
    class Lettura {
    public:
        explicit operator bool() const { return work_ != nullptr; }
        const TWork& operator*() const { return *work_; }
        const TWork* operator->() const { return work_.get(); }
        const TWork* get() const { return work_.get(); }

    private:
        friend class LavoroCorrente;
        // `src` is read only after the hold is taken (members in order).
        Lettura(JobLock& l, const std::shared_ptr<TWork>& src) : hold_(l), work_(src) {}
        JobReadLock hold_;
        std::shared_ptr<const TWork> work_;
    };

    // An exclusive hold (the drawing paused) and the job to change under it.
    class Scrittura {
    public:
        explicit operator bool() const { return work_ != nullptr; }
        TWork& operator*() const { return *work_; }
        TWork* operator->() const { return work_.get(); }
        TWork* get() const { return work_.get(); }

    private:
        friend class LavoroCorrente;
        Scrittura(JobLock& l, const std::shared_ptr<TWork>& src) : pause_(l), work_(src) {}
        DrawPause pause_;
        std::shared_ptr<TWork> work_;
    };

    JobLock& Lock() { return lock_; }

    // The hold is taken first, then the pointer read: the job cannot be
    // replaced in between.
    Lettura Leggi() { return Lettura(lock_, work_); }
    Scrittura Scrivi() { return Scrittura(lock_, work_); }

    // Appends a complete track point without stopping the drawing (shared
    // hold). False when no job is open or the track is full.
    bool AccodaPunto(const TPunti& p);

    // Puts another job in place (nullptr: no job open) under an exclusive
    // hold, which nests in a pause the calling thread already holds. The
    // previous job is handed back; it is freed when its last holder lets go.
    std::shared_ptr<TWork> Sostituisci(std::shared_ptr<TWork> nuovo);

    // The job, for a thread that already holds the lock (shared or
    // exclusive); throws std::logic_error otherwise.
    std::shared_ptr<TWork> Work() const;

private:
    mutable JobLock lock_;
    std::shared_ptr<TWork> work_;
};

} // namespace velkor
