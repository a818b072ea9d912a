// The job lock: a reader-writer lock around the current job (and everything
// the drawing thread walks with it), and the two "pause the drawing"
// hand-shakes built on it.
//
// Who takes what:
// - the drawing thread holds it shared for one frame (DrawFrame);
// - device threads reading the job hold it shared for their read;
// - the computation thread appends track points holding it shared (the
//   track is an append-only list, see core/chunked_list.h), so a long frame
//   never holds up the 5 ms cycle for an append;
// - whoever restructures the job (empties or refills a list, replaces the
//   job, writes into existing points) holds it exclusive.
//
// Grafica_PausaIntelligente is the exclusive hold in RAII form: it returns
// once no frame is being drawn, and until the pause is released no frame
// starts. Pauses are counted: the same thread may pause again inside a pause
// (it returns at once) and the drawing resumes only when the outer pause is
// released; a pause of another thread waits for the first to end, so two
// pausers never release each other.
//
// Grafica_Wait is the lighter hand-shake: the drawing goes on but leaves out
// the map scene. It returns once no map scene is being drawn; while any hold
// is alive no frame draws the map scene. Holds are counted too.
//
// Rules: the lock is writer-preferring (a waiting restructure stops new
// frames from starting); a thread may nest shared holds, and may take a
// shared hold inside its own exclusive one; a thread that holds the lock
// shared must not ask for it exclusive (that would wait for itself):
// LockExclusive throws std::logic_error instead of hanging.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velkor {

namespace job_lock_detail {
struct LocalHold;
}

class JobLock {
public:
    JobLock() = default;
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;
    ~JobLock();

    void LockShared();
    void UnlockShared();
    void LockExclusive();
    void UnlockExclusive();

    // The calling thread holds the lock exclusive / at least shared.
    bool HeldExclusiveByMe() const;
    bool HeldByMe() const;

    // Counted holds of the map scene (Grafica_Wait).
    void HoldMapScene();
    void ReleaseMapScene();

    // For the drawing loop: takes the lock shared for a frame and tells
    // whether this frame may draw the map scene.
    bool BeginFrame();
    void EndFrame(bool mapScene);

    // Frames running now (for tests and the watchdog's information).
    int FramesInCorso() const;
    int PauseAttive() const;

private:
    using LocalHold = job_lock_detail::LocalHold;
    LocalHold* local() const; // this thread's record for this lock, or nullptr
    LocalHold& localOrNew();
    void dropLocal();

    mutable std::mutex m_;
    std::condition_variable cv_;
    int readers_ = 0;
    int writersWaiting_ = 0;
    bool writer_ = false;
    std::thread::id owner_;
    int ownerDepth_ = 0;
    int mapHolds_ = 0;
    int mapFrames_ = 0;
    int frames_ = 0;
};

// A shared hold for one read (or one append of track points).
class JobReadLock {
public:
    explicit JobReadLock(JobLock& l) : l_(&l) { l_->LockShared(); }
    ~JobReadLock() { Release(); }
    JobReadLock(const JobReadLock&) = delete;
    JobReadLock& operator=(const JobReadLock&) = delete;
    JobReadLock(JobReadLock&& o) noexcept : l_(o.l_) { o.l_ = nullptr; }
    void Release()
    {
        if (l_)
            l_->UnlockShared();
        l_ = nullptr;
    }

private:
    JobLock* l_;
};

// An exclusive hold: the pause of the drawing thread. Released by
// Riprendi() or by its destructor, once.
class DrawPause {
public:
    explicit DrawPause(JobLock& l) : l_(&l) { l_->LockExclusive(); }
    ~DrawPause() { Riprendi(); }
    DrawPause(const DrawPause&) = delete;
    DrawPause& operator=(const DrawPause&) = delete;
    DrawPause(DrawPause&& o) noexcept : l_(o.l_) { o.l_ = nullptr; }
    DrawPause& operator=(DrawPause&& o) noexcept
    {
        if (this != &o) {
            Riprendi();
            l_ = o.l_;
            o.l_ = nullptr;
        }
        return *this;
    }
    void Riprendi()
    {
        if (l_)
            l_->UnlockExclusive();
        l_ = nullptr;
    }
    bool Attiva() const { return l_ != nullptr; }

private:
    JobLock* l_;
};

// A hold of the map scene. Released by Resume() or by its destructor, once.
// It may be kept across cycles (commands 1000 and 1001 are two commands):
// keep it in a std::optional and reset it on the resume.
class MapSceneHold {
public:
    explicit MapSceneHold(JobLock& l) : l_(&l) { l_->HoldMapScene(); }
    ~MapSceneHold() { Resume(); }
    MapSceneHold(const MapSceneHold&) = delete;
    MapSceneHold& operator=(const MapSceneHold&) = delete;
    MapSceneHold(MapSceneHold&& o) noexcept : l_(o.l_) { o.l_ = nullptr; }
    void Resume()
    {
        if (l_)
            l_->ReleaseMapScene();
        l_ = nullptr;
    }

private:
    JobLock* l_;
};

// One frame of the drawing loop: the lock held shared, and whether the map
// scene may be drawn in it.
class DrawFrame {
public:
    explicit DrawFrame(JobLock& l) : l_(&l), map_(l.BeginFrame()) {}
    ~DrawFrame()
    {
        if (l_)
            l_->EndFrame(map_);
    }
    DrawFrame(const DrawFrame&) = delete;
    DrawFrame& operator=(const DrawFrame&) = delete;
    bool MapScene() const { return map_; }

private:
    JobLock* l_;
    bool map_;
};

// The design's names for the hand-shakes.
[[nodiscard]] inline DrawPause Grafica_PausaIntelligente(JobLock& l) { return DrawPause(l); }
inline void Grafica_RiprendiIntelligente(DrawPause& p) { p.Riprendi(); }
[[nodiscard]] inline MapSceneHold Grafica_Wait(JobLock& l) { return MapSceneHold(l); }
inline void Grafica_Resume(MapSceneHold& h) { h.Resume(); }

} // namespace velkor
