// The job lock and the two "pause the drawing" hand-shakes, against a fake
// drawing loop that walks the job like the drawing thread does.
// labels: model threads

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/job_lock.h"
#include "core/lavoro_corrente.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

// Waits until `cond` holds; the loops below always get there, the bound only
// keeps a broken build from hanging the test run.
template <class F>
bool eventually(F cond)
{
    for (int i = 0; i < 20000; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A one-shot gate a thread can wait at.
class Gate {
public:
    void open()
    {
        std::lock_guard l(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// The drawing thread as far as the job is concerned: every frame takes the
// lock shared, walks the passes, curves and track when the map scene may be
// drawn, and checks that what it walks is whole. `pausers` counts the
// threads inside a pause: a frame must never overlap one.
class FakeDrawLoop {
public:
    FakeDrawLoop(LavoroCorrente& job, std::atomic<int>& pausers) : job_(job), pausers_(pausers)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~FakeDrawLoop() { stop(); }

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    std::atomic<long> frames{0};
    std::atomic<long> mapFrames{0};
    std::atomic<long> problems{0};
    std::atomic<long> pointsSeen{0};
    // Optional hooks for the hand-shake tests (set before the loop sees them).
    std::atomic<Gate*> holdFrame{nullptr};
    std::atomic<bool> inFrame{false};
    std::atomic<bool> frameDone{false};

private:
    void run()
    {
        while (!stop_) {
            {
                DrawFrame frame(job_.Lock());
                inFrame = true;
                if (pausers_.load() != 0)
                    ++problems;
                if (frame.MapScene()) {
                    ++mapFrames;
                    walk();
                }
                if (Gate* g = holdFrame.exchange(nullptr)) {
                    g->wait();
                    frameDone = true;
                }
                inFrame = false;
            }
            ++frames;
            std::this_thread::sleep_for(50us);
        }
    }

    void walk()
    {
        const std::shared_ptr<TWork> w = job_.Work();
        if (!w)
            return;
        // Every pass of one generation carries the same stamp and a full list
        // of projected points: a half-rebuilt list would show.
        const std::size_t n = w->LFile.size();
        for (const TFile& f : w->LFile) {
            if (f.Num != w->FilaCorr || f.LPtPrg.size() != 8 || w->LFile.size() != n)
                ++problems;
            for (const TPunti& p : f.LPtPrg)
                if (p.Fila != f.Num)
                    ++problems;
        }
        for (const CCurva& c : w->Curve)
            if (c.LPtCurva.size() != 4)
                ++problems;
        // The track: every published point is complete.
        long seen = 0;
        for (const TPunti& p : w->LPunti) {
            if (p.Nord != p.Est * 2 || (p.Nota != "" && p.Nota != "TRACK" && p.Nota != "MappeDiResa_1"))
                ++problems;
            ++seen;
        }
        pointsSeen = seen;
    }

    LavoroCorrente& job_;
    std::atomic<int>& pausers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Rebuilds the passes and curves of the job with a new stamp, as a command
// that recomputes the passes does.
void rebuild(TWork& w, int stamp, int passes)
{
    w.LFile.clear();
    w.CurvesClear();
    w.FilaCorr = stamp;
    for (int i = 0; i < passes; ++i) {
        TFile f;
        f.Num = stamp;
        for (int k = 0; k < 8; ++k) {
            TPunti p;
            p.Fila = stamp;
            f.LPtPrg.push_back(p);
        }
        w.LFile.push_back(std::move(f));
        w.Curve.push_back(CCurva(i, i + 1, std::vector<TPunti>(4)));
    }
}

std::shared_ptr<TWork> jobWithPasses()
{
    auto w = std::make_shared<TWork>();
    rebuild(*w, 1, 20);
    return w;
}

TEST(JobLock, PauseReturnsOnlyOnceTheLoopIsParked)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    FakeDrawLoop loop(job, pausers);
    Gate frameGate;
    loop.holdFrame = &frameGate;
    ASSERT_TRUE(eventually([&] { return loop.inFrame.load() && loop.holdFrame.load() == nullptr; }));

    std::atomic<bool> returned{false};
    std::atomic<bool> frameWasDone{false};
    std::atomic<int> framesAtReturn{-1};
    std::thread pauser([&] {
        DrawPause p = Grafica_PausaIntelligente(job.Lock());
        frameWasDone = loop.frameDone.load();
        framesAtReturn = job.Lock().FramesInCorso();
        returned = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned.load()); // the frame is still being drawn
    frameGate.open();
    pauser.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(frameWasDone.load());
    EXPECT_EQ(framesAtReturn.load(), 0);
    loop.stop();
    EXPECT_EQ(loop.problems.load(), 0);
}

TEST(JobLock, NestedPauseReturnsAtOnceAndResumesWithTheOuterOne)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    FakeDrawLoop loop(job, pausers);
    ASSERT_TRUE(eventually([&] { return loop.frames.load() > 2; }));

    DrawPause outer = Grafica_PausaIntelligente(job.Lock());
    const long parkedAt = loop.frames.load();
    {
        DrawPause inner = Grafica_PausaIntelligente(job.Lock()); // same thread: at once
        EXPECT_EQ(job.Lock().PauseAttive(), 2);
        auto w = job.Scrivi(); // a routine that pauses on its own, inside ours
        rebuild(*w, 2, 5);
    }
    EXPECT_EQ(job.Lock().PauseAttive(), 1);
    EXPECT_EQ(job.Lock().FramesInCorso(), 0);
    // The inner resume did not let the loop go: it is still where it parked.
    EXPECT_LE(loop.frames.load(), parkedAt + 1);
    EXPECT_EQ(loop.inFrame.load(), false);
    Grafica_RiprendiIntelligente(outer);
    Grafica_RiprendiIntelligente(outer); // a second resume of the same pause does nothing
    EXPECT_EQ(job.Lock().PauseAttive(), 0);
    EXPECT_TRUE(eventually([&] { return loop.frames.load() > parkedAt + 3; }));
    loop.stop();
    EXPECT_EQ(loop.problems.load(), 0);
}

// Two threads restructure the job with the drawing paused (the computation
// thread and the demo replay): they exclude each other, and neither's
// resume lets the loop in while the other is still rebuilding.
TEST(JobLock, TwoPausersNeverReleaseEachOther)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    std::atomic<int> overlap{0};
    FakeDrawLoop loop(job, pausers);

    auto restructurer = [&](int base) {
        for (int i = 0; i < 200; ++i) {
            DrawPause p = Grafica_PausaIntelligente(job.Lock());
            if (pausers.fetch_add(1) != 0)
                ++overlap;
            auto w = job.Work();
            rebuild(*w, base + i, 10 + i % 7);
            std::this_thread::yield();
            pausers.fetch_sub(1);
        }
    };
    std::thread a(restructurer, 1000);
    std::thread b(restructurer, 5000);
    a.join();
    b.join();
    EXPECT_TRUE(eventually([&] { return loop.mapFrames.load() > 5; }));
    loop.stop();
    EXPECT_EQ(overlap.load(), 0);
    EXPECT_EQ(loop.problems.load(), 0);
}

// The loop walks the passes while the job is emptied and refilled, and while
// it is replaced by another job.
TEST(JobLock, RestructureWhileAReaderIterates)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    FakeDrawLoop loop(job, pausers);

    for (int i = 0; i < 300; ++i) {
        if (i % 50 == 49) {
            auto fresh = jobWithPasses();
            std::shared_ptr<TWork> old;
            {
                DrawPause p(job.Lock());
                pausers = 1;
                old = job.Sostituisci(fresh);
                pausers = 0;
            }
            // The old job is freed here, outside every lock: nobody reads it.
            continue;
        }
        auto w = job.Scrivi();
        pausers = 1;
        w->Empty();
        rebuild(*w, i + 10, 1 + i % 30);
        pausers = 0;
    }
    EXPECT_TRUE(eventually([&] { return loop.mapFrames.load() > 5; }));
    loop.stop();
    EXPECT_EQ(loop.problems.load(), 0);
}

// The computation thread appends track points without pausing the drawing
// while the loop walks the track; a device writes notes into recorded points
// under the exclusive hold.
TEST(JobLock, AppendsWhileAReaderDraws)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    FakeDrawLoop loop(job, pausers);

    constexpr int kPoints = 20000;
    std::atomic<bool> appending{true};
    std::thread computation([&] {
        for (int i = 0; i < kPoints; ++i) {
            TPunti p;
            p.Est = i;
            p.Nord = 2.0 * i;
            p.Nota = (i % 100 == 0) ? "TRACK" : "";
            p.LargAttStr = "-2.00;2.00";
            ASSERT_TRUE(job.AccodaPunto(p));
        }
        appending = false;
    });
    std::thread yieldMap([&] {
        std::size_t marked = 0;
        while (appending) {
            {
                auto w = job.Scrivi();
                const std::size_t n = w->LPunti.size();
                for (; marked < n; ++marked)
                    if (w->LPunti[marked].Nota.empty())
                        w->LPunti.Modifica(marked).Nota = "MappeDiResa_1";
            }
            std::this_thread::sleep_for(200us); // a device cycle
        }
    });
    computation.join();
    yieldMap.join();
    EXPECT_TRUE(eventually([&] { return loop.pointsSeen.load() == kPoints; }));
    loop.stop();
    EXPECT_EQ(loop.problems.load(), 0);
    auto r = job.Leggi();
    EXPECT_EQ(r->LPunti.size(), static_cast<std::size_t>(kPoints));
}

TEST(JobLock, MapSceneHoldsAreCountedAndTheLoopGoesOn)
{
    LavoroCorrente job;
    job.Sostituisci(jobWithPasses());
    std::atomic<int> pausers{0};
    FakeDrawLoop loop(job, pausers);
    ASSERT_TRUE(eventually([&] { return loop.mapFrames.load() > 2; }));

    std::optional<MapSceneHold> first(Grafica_Wait(job.Lock())); // command 1000
    MapSceneHold second = Grafica_Wait(job.Lock());              // another thread's hold
    const long mapAt = loop.mapFrames.load();
    const long framesAt = loop.frames.load();
    ASSERT_TRUE(eventually([&] { return loop.frames.load() > framesAt + 5; })); // the loop still runs
    EXPECT_EQ(loop.mapFrames.load(), mapAt);                                    // without the map
    first.reset(); // command 1001 of the first holder
    const long framesAt2 = loop.frames.load();
    ASSERT_TRUE(eventually([&] { return loop.frames.load() > framesAt2 + 5; }));
    EXPECT_EQ(loop.mapFrames.load(), mapAt); // the other hold still stands
    Grafica_Resume(second);
    EXPECT_TRUE(eventually([&] { return loop.mapFrames.load() > mapAt + 2; }));
    loop.stop();
    EXPECT_EQ(loop.problems.load(), 0);
}

TEST(JobLock, MisuseIsReportedNotHung)
{
    JobLock l;
    {
        JobReadLock r(l);
        JobReadLock nested(l); // nesting shared holds is fine
        EXPECT_THROW(l.LockExclusive(), std::logic_error);
    }
    {
        DrawPause p(l);
        JobReadLock inside(l); // reading inside one's own pause is fine
        EXPECT_TRUE(l.HeldExclusiveByMe());
        MapSceneHold h(l); // no frame can run: returns at once
    }
    EXPECT_THROW(l.UnlockExclusive(), std::logic_error);
    EXPECT_THROW(l.UnlockShared(), std::logic_error);
    EXPECT_FALSE(l.HeldByMe());

    // A pause released before the read taken inside it: the exclusive hold
    // lasts until the read ends, so the read never runs unguarded.
    {
        auto pause = std::make_unique<DrawPause>(l);
        JobReadLock inside(l);
        pause.reset();
        EXPECT_TRUE(l.HeldExclusiveByMe());
        EXPECT_THROW(l.UnlockExclusive(), std::logic_error);
    }
    EXPECT_FALSE(l.HeldByMe());
    std::thread other([&] { DrawPause p(l); });
    other.join();
}

// A waiting restructure stops new readers, so a stream of overlapping
// readers cannot keep it out for ever.
TEST(JobLock, WaitingWriterIsNotStarvedByOverlappingReaders)
{
    JobLock l;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                JobReadLock r(l);
                std::this_thread::sleep_for(200us);
            }
        });
    for (int i = 0; i < 50; ++i) {
        DrawPause p(l);
        EXPECT_TRUE(l.HeldExclusiveByMe());
    }
    stop = true;
    for (auto& t : readers)
        t.join();
}

} // namespace
} // namespace velkor
