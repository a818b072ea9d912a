#include "core/job_lock.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velkor {

namespace job_lock_detail {

// What one thread holds of one lock: nested shared holds, whether the outer
// one is a real shared hold or rides on the thread's exclusive hold, and
// whether the thread is drawing a map scene.
struct LocalHold {
    const JobLock* lock = nullptr;
    int sharedDepth = 0;
    bool insideExclusive = false;
    int mapFrameDepth = 0;
    bool releaseExclusiveAfter = false;
};

} // namespace job_lock_detail

namespace {

// A thread holds few locks at a time; a small list is enough.
thread_local std::vector<job_lock_detail::LocalHold> tlsHolds;

} // namespace

JobLock::LocalHold* JobLock::local() const
{
    for (LocalHold& h : tlsHolds)
        if (h.lock == this)
            return &h;
    return nullptr;
}

JobLock::LocalHold& JobLock::localOrNew()
{
    if (LocalHold* h = local())
        return *h;
    tlsHolds.push_back(LocalHold{this, 0, false, 0, false});
    return tlsHolds.back();
}

void JobLock::dropLocal()
{
    tlsHolds.erase(std::remove_if(tlsHolds.begin(), tlsHolds.end(), [this](const LocalHold& h) { return h.lock == this; }),
                   tlsHolds.end());
}

JobLock::~JobLock() = default;

void JobLock::LockShared()
{
    LocalHold& h = localOrNew();
    if (h.sharedDepth > 0) {
        ++h.sharedDepth;
        return;
    }
    std::unique_lock lk(m_);
    if (writer_ && owner_ == std::this_thread::get_id()) {
        // Inside our own exclusive hold: nothing to wait for.
        h.insideExclusive = true;
        h.sharedDepth = 1;
        return;
    }
    cv_.wait(lk, [this] { return !writer_ && writersWaiting_ == 0; });
    ++readers_;
    h.insideExclusive = false;
    h.sharedDepth = 1;
}

void JobLock::UnlockShared()
{
    LocalHold* h = local();
    if (h == nullptr || h->sharedDepth <= 0)
        throw std::logic_error("JobLock: shared unlock without a hold");
    if (--h->sharedDepth > 0)
        return;
    const bool real = !h->insideExclusive;
    const bool releaseExclusive = h->releaseExclusiveAfter;
    dropLocal();
    std::lock_guard lk(m_);
    if (releaseExclusive && ownerDepth_ == 0 && owner_ == std::this_thread::get_id()) {
        writer_ = false;
        owner_ = std::thread::id();
        cv_.notify_all();
        return;
    }
    if (real && --readers_ == 0)
        cv_.notify_all();
}

void JobLock::LockExclusive()
{
    std::unique_lock lk(m_);
    if (writer_ && owner_ == std::this_thread::get_id()) {
        ++ownerDepth_;
        return;
    }
    if (const LocalHold* h = local(); h != nullptr && h->sharedDepth > 0)
        throw std::logic_error("JobLock: exclusive hold asked while holding it shared");
    ++writersWaiting_;
    cv_.wait(lk, [this] { return !writer_ && readers_ == 0; });
    --writersWaiting_;
    writer_ = true;
    owner_ = std::this_thread::get_id();
    ownerDepth_ = 1;
}

void JobLock::UnlockExclusive()
{
    std::lock_guard lk(m_);
    if (!writer_ || owner_ != std::this_thread::get_id() || ownerDepth_ <= 0)
        throw std::logic_error("JobLock: exclusive unlock by a thread that does not hold it");
    if (--ownerDepth_ > 0)
        return;
    // A shared hold taken inside this exclusive one and still held (the holds
    // were released out of order): the exclusive hold lasts until it ends,
    // so the thread never reads without a hold.
    if (LocalHold* h = local(); h != nullptr && h->sharedDepth > 0 && h->insideExclusive) {
        h->releaseExclusiveAfter = true;
        return;
    }
    writer_ = false;
    owner_ = std::thread::id();
    cv_.notify_all();
}

bool JobLock::HeldExclusiveByMe() const
{
    std::lock_guard lk(m_);
    return writer_ && owner_ == std::this_thread::get_id();
}

bool JobLock::HeldByMe() const
{
    if (const LocalHold* h = local(); h != nullptr && h->sharedDepth > 0)
        return true;
    return HeldExclusiveByMe();
}

void JobLock::HoldMapScene()
{
    std::unique_lock lk(m_);
    ++mapHolds_;
    // Wait for the map scenes already being drawn; new ones no longer start.
    // A thread drawing a map scene itself cannot wait for its own; under an
    // exclusive hold no frame runs at all.
    const LocalHold* h = local();
    const int own = h != nullptr ? h->mapFrameDepth : 0;
    cv_.wait(lk, [this, own] { return mapFrames_ - own == 0; });
}

void JobLock::ReleaseMapScene()
{
    std::lock_guard lk(m_);
    if (mapHolds_ > 0)
        --mapHolds_;
}

bool JobLock::BeginFrame()
{
    LockShared();
    std::lock_guard lk(m_);
    ++frames_;
    const bool map = mapHolds_ == 0;
    if (map) {
        ++mapFrames_;
        ++localOrNew().mapFrameDepth;
    }
    return map;
}

void JobLock::EndFrame(bool mapScene)
{
    {
        std::lock_guard lk(m_);
        --frames_;
        if (mapScene) {
            if (LocalHold* h = local(); h != nullptr && h->mapFrameDepth > 0)
                --h->mapFrameDepth;
            if (--mapFrames_ == 0)
                cv_.notify_all();
        }
    }
    UnlockShared();
}

int JobLock::FramesInCorso() const
{
    std::lock_guard lk(m_);
    return frames_;
}

int JobLock::PauseAttive() const
{
    std::lock_guard lk(m_);
    return writer_ ? ownerDepth_ : 0;
}

} // namespace velkor
