// labels: threads mapview
#include "display/draw_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "display/recording_canvas.h"

using namespace velkor;
using namespace std::chrono_literals;

namespace {

// Waits until `ready` holds, giving up after a generous bound (the check is
// on the outcome, never on how long it took).
template <class F>
bool eventually(F ready)
{
    // Up to 2000 polls of 5 ms, so at least ten seconds pass before it gives up; a condition that
    // already holds returns without sleeping.
    for (int i = 0; i < 2000; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the final sleep, so a condition that came true during it still counts.
    return ready();
}

// The mutex lets a layer add names on one thread while the test takes them on another.
struct Log {
    void add(std::string s)
    {
        std::lock_guard lock(m);
        names.push_back(std::move(s));
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m);
        // Hands the names out and leaves an empty list, so a take() returns only what was added
        // since the one before. Tests use this to separate one frame's calls from the next.
        return std::exchange(names, {});
    }
    std::mutex m;
    std::vector<std::string> names;
};

// A 320 x 240 window with the information column: map (0, 0, 150, 150),
// info (150, 0, 320, 150), buttons (0, 150, 320, 240).
struct Disegno : ::testing::Test {
    Disegno()
    {
        vp.ImpostaDimensioniClient(320, 240);
        (void)vp.PrendiFlash();
    }

    // The dependencies point into the fixture, which outlives a TDraw or ThreadGrafico created in
    // a test body. With the fake clock the frame floor is 0 and the test steps Passo by hand; the
    // threaded tests pass false to get real time and a 5 ms floor.
    TDrawDeps deps(bool fakeClock = true)
    {
        TDrawDeps d;
        d.ViewPorta = &vp;
        d.GraphButton = &bar;
        d.Lock = &lock;
        d.AppStatus = &app;
        d.Host = &host;
        d.Presenter = &presenter;
        // The threaded tests expect the heartbeat to move by itself, which a fake clock that
        // nobody sets would not do.
        d.Clock = fakeClock ? &clock : nullptr;
        d.MinimoMsFrame = fakeClock ? 0 : 5;
        return d;
    }

    // Every layer slot writes its name into the log.
    void logEveryLayer(TDrawDeps& d)
    {
        // The returned closures hold the fixture pointer and a pointer to a string literal, so
        // they stay valid after the dependencies are moved into a TDraw.
        auto name = [this](const char* n) { return [this, n](TDraw&) { log.add(n); }; };
        TLivelliDisegno& l = d.Livelli;
        l.Disegna = name("scene");
        l.DisegnaMessaggioAlto = name("message");
        l.DisegnaBottoni = name("map buttons");
        l.DisegnaBussola = name("compass");
        l.DisegnaAssiInclinati = name("tilt");
        l.DisegnaMacchinaFuoriRaggio = name("out of range");
        auto pannello = [this](const char* n) {
            return SovrapposizioneMappa{[this, n](TDraw&) {
                log.add(n);
                return true;
            }, {}};
        };
        // Filled out of order: they are drawn in the slots' order.
        l.SovrapposizioniDispositivi.Imposta(SovrapposizioneDispositivo::BarraSezioni, pannello("device 2"));
        l.SovrapposizioniDispositivi.Imposta(SovrapposizioneDispositivo::DistanzePiantaPali, pannello("device 1"));
        l.ScriviInfo = name("map texts");
        l.DisegnaAreaPulsanti = name("button bar");
        l.DisegnaOffSet = name("offset");
        l.DisegnaInfo = name("info");
        l.DisegnaSettaggiGenFV = name("settings page");
        l.DisegnaGPSInfoFV = name("gnss page");
        l.LavoroAperto = [] { return true; };
    }

    // Declaration order matters here: bar is built from vp, and host from presenter, so those two
    // must be constructed first.
    TViewPorta vp;
    TVkMainButtons bar{vp};
    JobLock lock;
    // Read by the loop through a pointer. The tests use 1 for drawing, 0 for idling and 3 for
    // ending the loop.
    std::atomic<int> app{1};
    FramePresenter presenter;
    HostSenzaFinestra host{presenter, 320, 240};
    platform::FakeClock clock{1000};
    Log log;
    std::stop_source stop;
};

} // namespace

// Passo runs on the test's own thread and composes one frame per call, so the whole list of names
// can be compared exactly.
TEST_F(Disegno, MapFrameCallsTheLayersInTheirOrder)
{
    TDrawDeps d = deps();
    logEveryLayer(d);
    TDraw draw(std::move(d));
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"scene", "message", "map buttons", "compass", "tilt",
                                                    "out of range", "device 1", "device 2", "map texts",
                                                    "button bar", "offset", "info"}));
    EXPECT_EQ(draw.FrameCompleti.load(), 1u);
    EXPECT_EQ(presenter.UltimoMostrato(), 1u);

    // The view port is shared by pointer, so a page change takes effect on the next pass of the
    // same TDraw. The page layer replaces the map layers, while the button bar and the information
    // column are still drawn.
    vp.FormVirtual = kPaginaSettaggi;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"settings page", "button bar", "info"}));
}

TEST_F(Disegno, RefreshRateLeavesTheMapOutBetweenFullFrames)
{
    vp.GrpMain_RefreshRate = 500;
    TDrawDeps d = deps();
    logEveryLayer(d);
    // The scene paints the map red; a frame that skips the map must keep it.
    d.Livelli.Disegna = [this](TDraw& t) {
        // This closure replaces the one set by logEveryLayer, so it has to log its own name and
        // must be assigned after that call.
        log.add("scene");
        t.Attacca();
        // Canvas colours have red in the low byte, while pixel() returns ARGB; this red is
        // therefore read back as 0xFFFF0000 below.
        t.VG().fillColor(0x0000FF);
        t.VG().rectangle(0, 0, 150, 150);
    };
    TDraw draw(std::move(d));
    // The 500 ms count from the last full frame, not from the last pass: 1499 is 499 ms after 1000
    // and skips, 1500 is full and restarts the count, so the next full frame comes at 2000.
    const struct {
        platform::Tick at;
        bool full;
    } rows[] = {{1000, true}, {1200, false}, {1499, false}, {1500, true}, {1999, false}, {2000, true}, {2001, false}};
    for (const auto& r : rows) {
        clock.set(r.at);
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        const auto names = log.take();
        // The scene is the first layer of a full map frame, so the first name is enough to tell
        // the two kinds of frame apart.
        const bool scene = !names.empty() && names.front() == "scene";
        EXPECT_EQ(scene, r.full) << r.at;
        // Both kinds repaint the button bar and the information column.
        EXPECT_EQ(names.back(), "info") << r.at;
        const Image32 shown = presenter.Copia();
        EXPECT_EQ(shown.pixel(75, 75), 0xFFFF0000u) << r.at;  // the map stays
        // x = 200 lies in the information column. The info layer here only logs, so the pixel
        // shows the colour the column was cleared to.
        EXPECT_EQ(shown.pixel(200, 75), argbFromWin(vp.Colori().ColWindowNero, 255)) << r.at;
    }
    // On a full-screen page the rule never applies.
    vp.FormVirtual = kPaginaGPS;
    // Only 2 ms after the full frame at 2000, well inside the 500 ms, and the page is drawn all
    // the same.
    clock.set(2002);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(log.take().front(), "gnss page");
    // With a rate of 0 no interval applies: the clock still stands at 2002 and the scene is drawn
    // at once.
    vp.GrpMain_RefreshRate = 0;
    vp.FormVirtual = kPaginaMappa;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(log.take().front(), "scene");
}

TEST_F(Disegno, WithoutMainButtonsTheBarIsFlatSilver)
{
    TDrawDeps d = deps();
    logEveryLayer(d);
    TDraw draw(std::move(d));
    draw.DrawMainButtons = false;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    const auto names = log.take();
    EXPECT_EQ(std::count(names.begin(), names.end(), "button bar"), 0);
    // The point (100, 200) lies in the button area, which starts at y = 150. With the bar's layer
    // left out, the plain fill shows there.
    EXPECT_EQ(presenter.Copia().pixel(100, 200), 0xFFC0C0C0u);
}

// Passo returns true while the loop should go on, even if the pass drew nothing, and false when it
// should end.
TEST_F(Disegno, ApplicationStateIdlesOrEndsTheLoop)
{
    TDrawDeps d = deps();
    logEveryLayer(d);
    TDraw draw(std::move(d));
    app = 0;
    clock.set(7000);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(draw.ThrLastTick.load(), 7000u);  // idling keeps the heartbeat
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(draw.FrameCompleti.load(), 0u);
    app = 3;
    EXPECT_FALSE(draw.Passo(stop.get_token()));
    // Back to the drawing state, so the false that follows can only come from the stop request.
    app = 1;
    stop.request_stop();
    EXPECT_FALSE(draw.Passo(stop.get_token()));
}

TEST_F(Disegno, PausedLoopTouchesNothingAndLetsTheHeartbeatAge)
{
    TDrawDeps d = deps();
    logEveryLayer(d);
    TDraw draw(std::move(d));
    clock.set(2000);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    (void)log.take();
    {
        // Pause and pass are on the same thread, so this also shows that Passo returns during a
        // pause instead of blocking; otherwise the test would hang.
        DrawPause pause = Grafica_PausaIntelligente(lock);
        clock.set(30000);
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        // The heartbeat keeps the tick of the last pass that ran, 2000, although the clock says
        // 30000. An idle pass refreshes it, a paused one does not.
        EXPECT_EQ(draw.ThrLastTick.load(), 2000u);
        EXPECT_TRUE(log.take().empty());
    }
    // The pause ended with its scope, without an explicit resume call, and the next pass draws
    // again.
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_FALSE(log.take().empty());
}

TEST_F(Disegno, HeldMapSceneIsLeftOutAndTheRestDrawn)
{
    TDrawDeps d = deps();
    logEveryLayer(d);
    TDraw draw(std::move(d));
    {
        // Narrower than a pause: the frame is still composed, but it starts with the layer after
        // the scene. The hold ends with its scope.
        MapSceneHold hold = Grafica_Wait(lock);
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        const auto names = log.take();
        EXPECT_EQ(names.front(), "message");
        EXPECT_EQ(std::count(names.begin(), names.end(), "scene"), 0);
    }
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(log.take().front(), "scene");
}

TEST_F(Disegno, FailingLayerEndsOnlyThatFrame)
{
    std::atomic<bool> fail{true};
    TDrawDeps d = deps();
    d.Livelli.DisegnaBussola = [&](TDraw&) {
        if (fail)
            throw std::runtime_error("broken layer");
    };
    TDraw draw(std::move(d));
    // The exception stays inside Passo, which still returns true, so one broken layer does not end
    // the loop.
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(presenter.UltimoPubblicato(), 0u);  // the window keeps its picture
    EXPECT_EQ(draw.FrameCompleti.load(), 0u);
    fail = false;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    // The failed frame used up no number: the first good one is published as 1.
    EXPECT_EQ(presenter.UltimoPubblicato(), 1u);
}

TEST_F(Disegno, NewWindowSizeGivesAFrameOfThatSize)
{
    TDraw draw(deps());
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(presenter.Copia().width(), 320);
    // Only the host's size changes here; the next pass resizes the drawing surface to it, and the
    // picture handed over has the same size.
    host.ImpostaDimensioni(400, 300);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(draw.BmpXVG().width(), 400);
    EXPECT_EQ(presenter.Copia().height(), 300);
}

TEST_F(Disegno, ViewPortIsRequired)
{
    TDrawDeps d = deps();
    d.ViewPorta = nullptr;
    // The check is in the constructor, so a TDraw without a view port never comes into being.
    EXPECT_THROW(TDraw draw(std::move(d)), std::invalid_argument);
}

TEST_F(Disegno, FailingPositionHookCostsOnlyThatPass)
{
    std::atomic<int> calls{0};
    TDrawDeps d = deps();
    d.Posizione = [&]() -> TPosizioneFrame {
        // The post-increment yields the old value, so only the first call throws.
        if (calls++ == 0)
            throw std::runtime_error("no fix yet");
        TPosizioneFrame p;
        p.Pos_LavEst = 42.0;
        return p;
    };
    TDraw draw(std::move(d));
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    // The pass goes on after the failure and the position keeps its earlier value, here the
    // initial 0.
    EXPECT_EQ(draw.Pos.Pos_LavEst, 0.0);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(draw.Pos.Pos_LavEst, 42.0);
}

TEST_F(Disegno, HandOverWaitIsBounded)
{
    // The fixture's host is tied to the other presenter, so nothing marks the frames of this one
    // as shown.
    FramePresenter silent;  // a window that never shows anything
    TDrawDeps d = deps();
    d.Presenter = &silent;
    d.AttesaMostra = 20ms;
    TDraw draw(std::move(d));
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    // The first frame was never shown, yet after at most 20 ms of waiting the loop goes on and
    // publishes a second one.
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(silent.UltimoPubblicato(), 2u);
    EXPECT_EQ(silent.UltimoMostrato(), 0u);
}

TEST_F(Disegno, FlashMessagesAndQuestionBarAreDrawnOnMapFrames)
{
    TDrawDeps d = deps();
    TDraw draw(std::move(d));
    vp.FlashMsg("Hello", 0, 0);
    bar.SetDomanda("NULL_COMMAND", "");
    bar.Add("OK", -1, 100, -1, kBtnNormale, 0x00FF00, 0);
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_TRUE(vp.Messaggi().Flash_Active);  // taken over by the frame
    const Image32 shown = presenter.Copia();
    const TRect button = bar.Copia().Btns[0].Area;
    // Samples the box close to its upper edge. Green is the middle byte in both colour orders, so
    // the shift by 8 reads it whichever order the fill was given in.
    const std::uint32_t p = shown.pixel(button.Left + 20, button.Top + 3);
    EXPECT_GT((p >> 8) & 0xFF, 200u);  // green answer box
}

TEST_F(Disegno, FramesThatSkipTheMapDrawNoMessagesAndNoQuestion)
{
    vp.GrpMain_RefreshRate = 500;
    auto images = std::make_shared<TImmagini>();
    images->Bmp_FlashIcon.emplace_back(256, 256, 0xFF0000FFu);
    // The canvas belongs to the TDraw; this pointer only watches it and is valid while draw lives.
    // The factory runs inside the constructor, which the assertion after it relies on.
    RecordingCanvas* rec = nullptr;
    TDrawDeps d = deps();
    d.Immagini = images;
    d.CreaCanvas = [&rec] {
        auto c = std::make_unique<RecordingCanvas>();
        rec = c.get();
        return c;
    };
    TDraw draw(std::move(d));
    ASSERT_NE(rec, nullptr);
    vp.FlashMsg("Hook the pass", 0, 0);
    vp.CounterMsg("12 m", 5);
    vp.FlashIcon(2, 0, 0, 0, 0);
    bar.SetDomanda("NULL_COMMAND", "Warning");
    bar.Add("OK", -1, 100, -1, kBtnNormale, 0x00FF00, 0);

    const struct {
        platform::Tick at;
        bool full;
    } rows[] = {{1000, true}, {1200, false}, {1499, false}, {1500, true}, {1700, false}};
    for (const auto& r : rows) {
        clock.set(r.at);
        // Emptied before the pass, so the counts below belong to a single frame.
        rec->clear();
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        std::vector<std::string> texts;
        for (const RecordedCall& c : rec->callsOf("text"))
            texts.push_back(c.text);
        // Exactly once: a text drawn twice in a frame fails as much as a missing one.
        const auto has = [&texts](const char* t) { return std::count(texts.begin(), texts.end(), t) == 1; };
        // Flash message, counter text, the question's answer (the title's
        // box is too narrow for text on this small map).
        EXPECT_EQ(has("Hook the pass"), r.full) << r.at;
        EXPECT_EQ(has("12 m"), r.full) << r.at;
        EXPECT_EQ(has("OK"), r.full) << r.at;
        if (!r.full) {
            EXPECT_TRUE(texts.empty()) << r.at;
        }
        EXPECT_EQ(rec->callsOf("blendImage").size(), r.full ? 1u : 0u) << r.at;  // the icon
        EXPECT_EQ(rec->callsOf("roundedRect").size(), r.full ? 2u : 0u) << r.at;  // title and answer boxes
        // A skip frame clears the information column only; the map keeps
        // the last picture, messages included.
        EXPECT_EQ(rec->callsOf("clearAll").size(), r.full ? 1u : 0u) << r.at;
        if (!r.full) {
            const auto cleared = rec->callsOf("clearClipBox");
            ASSERT_EQ(cleared.size(), 1u) << r.at;
            // The clip recorded with the call shows that the clearing was confined to the
            // information column.
            EXPECT_EQ(cleared[0].state.clip, vp.Pannelli()->Pnl_Info.Area) << r.at;
        }
    }
}

TEST_F(Disegno, WebcamPicturesReplaceTheClearingOnTheMapPage)
{
    TDrawDeps d = deps();
    // Picked up by the FaseWebcam hook, so the test can switch between large pictures (2), small
    // ones (1) and none (0) from one frame to the next.
    std::atomic<int> fase{0};
    std::atomic<bool> mark{true};
    d.Livelli.FaseWebcam = [&fase] { return fase.load(); };
    d.Livelli.DisegnaWebCamGrande = [this](TDraw&) { log.add("webcam large"); };
    d.Livelli.DisegnaWebCamPiccole = [this](TDraw&) { log.add("webcam small"); };
    d.Livelli.Disegna = [this, &mark](TDraw& t) {
        log.add("scene");
        if (!mark.load())
            return;
        t.Attacca();
        t.VG().fillColor(0x0000FF);
        t.VG().rectangle(0, 0, 150, 150);
    };
    TDraw draw(std::move(d));
    const std::uint32_t window = argbFromWin(vp.Colori().ColWindowNero, 255);
    const std::uint32_t red = 0xFFFF0000u;
    // The scene marks the map once; whether the mark survives the next frame
    // tells whether that frame was cleared.
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    ASSERT_EQ(presenter.Copia().pixel(75, 75), red);
    mark = false;
    const struct {
        int fase;
        int page;
        const char* first;  // first layer called
        bool cleared;
    } rows[] = {
        {2, kPaginaMappa, "webcam large", false},
        {1, kPaginaMappa, "webcam small", false},
        {0, kPaginaMappa, "scene", true},
        {2, kPaginaGPS, nullptr, true},  // webcam pictures belong to the map page
    };
    for (const auto& r : rows) {
        vp.FormVirtual = kPaginaMappa;
        // A row first draws a red map with the webcam off, so its result does not depend on the
        // row before. The scene then stops painting, and red at (75, 75) can only be left over
        // from that frame.
        mark = true;
        fase = 0;
        ASSERT_TRUE(draw.Passo(stop.get_token()));  // a marked map
        mark = false;
        (void)log.take();
        fase = r.fase;
        vp.FormVirtual = r.page;
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        const auto names = log.take();
        if (r.first != nullptr) {
            ASSERT_FALSE(names.empty()) << r.fase;
            EXPECT_EQ(names.front(), r.first) << r.fase;
        } else {
            // No layer is filled in for the GNSS page here, so the log may be empty; what matters
            // is that no webcam layer comes first.
            EXPECT_TRUE(names.empty() || names.front().rfind("webcam", 0) != 0) << r.fase;
        }
        EXPECT_EQ(presenter.Copia().pixel(75, 75), r.cleared ? window : red) << r.fase << " page " << r.page;
    }
}

// ---------------------------------------------------------------------------
// The running thread

TEST_F(Disegno, ThreadDrawsAndBeatsAndStops)
{
    // The thread object gets a function that builds the dependencies, not the dependencies
    // themselves, so a restart can build a fresh set. Until the start there is no TDraw to ask
    // for.
    ThreadGrafico thr([this] { return deps(false); });
    EXPECT_EQ(thr.ThrGraf(), nullptr);
    thr.ThreadGraficoInizia();
    const auto draw = thr.ThrGraf();
    ASSERT_NE(draw, nullptr);
    EXPECT_TRUE(eventually([&] { return draw->FrameCompleti.load() >= 5; }));
    EXPECT_TRUE(eventually([&] { return presenter.UltimoMostrato() >= 5; }));
    // The value itself means nothing with the real clock; the test only waits for it to change.
    const platform::Tick beat = draw->ThrLastTick.load();
    EXPECT_TRUE(eventually([&] { return draw->ThrLastTick.load() != beat; }));
    thr.ThreadGraficoFerma();
    EXPECT_EQ(thr.ThrGraf(), nullptr);
    EXPECT_EQ(thr.InSospeso(), 0);
    thr.ThreadGraficoFerma();  // nothing to stop: nothing happens
}

TEST_F(Disegno, NoFrameRunsWhileAnyThreadPauses)
{
    std::atomic<int> pausing{0};
    std::atomic<int> violations{0};
    std::atomic<int> frames{0};
    ThreadGrafico thr([&] {
        TDrawDeps d = deps(false);
        // Scene and information column are the first and last layers of a map frame, so checking
        // in both catches a pause granted while a frame is under way.
        d.Livelli.Disegna = [&](TDraw&) {
            ++frames;
            if (pausing.load() > 0)
                ++violations;
        };
        d.Livelli.DisegnaInfo = [&](TDraw&) {
            if (pausing.load() > 0)
                ++violations;
        };
        return d;
    });
    thr.ThreadGraficoInizia();
    ASSERT_TRUE(eventually([&] { return frames.load() >= 3; }));
    // Two pausers, each restructuring while it holds the pause.
    auto pauser = [&] {
        for (int i = 0; i < 40; ++i) {
            DrawPause p = Grafica_PausaIntelligente(lock);
            // Raised after the pause is granted and lowered before it is given back, so it is
            // above zero only while a pause is held. It is a count because the two threads' pauses
            // may overlap, and the end of one must not let frames run during the other.
            ++pausing;
            std::this_thread::sleep_for(1ms);
            --pausing;
            Grafica_RiprendiIntelligente(p);
            // The gap gives the loop a chance to draw between pauses, so that later pauses can
            // meet a frame in progress.
            std::this_thread::sleep_for(2ms);
        }
    };
    std::thread a(pauser);
    std::thread b(pauser);
    a.join();
    b.join();
    // While a pause is held the loop stays parked.
    {
        DrawPause p = Grafica_PausaIntelligente(lock);
        // Read once the pause is granted, when no frame is running any more, so the count must
        // stay put for the whole 50 ms.
        const int before = frames.load();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(frames.load(), before);
    }
    const int after = frames.load();
    EXPECT_TRUE(eventually([&] { return frames.load() > after; }));
    // Stopped before the total is read, so no late frame can still add to it.
    thr.ThreadGraficoFerma();
    EXPECT_EQ(violations.load(), 0);
}

TEST_F(Disegno, MapSceneWaitReturnsWithNoSceneBeingDrawn)
{
    // The layers hold references to these counters, so they are declared before the thread object
    // and destroyed after it.
    std::atomic<int> scenes{0};
    std::atomic<int> inScene{0};
    std::atomic<int> infos{0};
    ThreadGrafico thr([&] {
        TDrawDeps d = deps(false);
        d.Livelli.Disegna = [&](TDraw&) {
            ++inScene;
            // Stretches the scene so that the wait below is likely to arrive in the middle of one.
            std::this_thread::sleep_for(2ms);
            ++scenes;
            --inScene;
        };
        d.Livelli.DisegnaInfo = [&](TDraw&) { ++infos; };
        return d;
    });
    thr.ThreadGraficoInizia();
    ASSERT_TRUE(eventually([&] { return scenes.load() >= 2; }));
    {
        MapSceneHold hold = Grafica_Wait(lock);
        // The wait returned only after a running scene had ended, so a caller may change the map's
        // data from here on.
        EXPECT_EQ(inScene.load(), 0);
        const int scenesBefore = scenes.load();
        const int infosBefore = infos.load();
        // Three more information columns while the scene count stands still: the loop goes on
        // composing frames and leaves out just the scene.
        EXPECT_TRUE(eventually([&] { return infos.load() >= infosBefore + 3; }));
        EXPECT_EQ(scenes.load(), scenesBefore);
        Grafica_Resume(hold);
    }
    const int resumed = scenes.load();
    EXPECT_TRUE(eventually([&] { return scenes.load() > resumed; }));
    thr.ThreadGraficoFerma();
}

TEST_F(Disegno, WatchdogRestartLeavesAStuckThreadAndStartsAFreshOne)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stuckOnce{true};
    std::atomic<int> entered{0};
    ThreadGrafico thr([&] {
        TDrawDeps d = deps(false);
        d.Livelli.DisegnaBussola = [&, released](TDraw&) {
            ++entered;
            // exchange returns true to the first caller only, so the first thread hangs and the
            // compass of the fresh one passes straight through.
            if (stuckOnce.exchange(false))
                released.wait();  // a layer that hangs
        };
        return d;
    });
    thr.ThreadGraficoInizia();
    const auto stuck = thr.ThrGraf();
    // The frame count is read only once the layer hangs. That frame cannot complete, so the number
    // has to stay the same until the release.
    ASSERT_TRUE(eventually([&] { return entered.load() >= 1; }));
    const std::uint64_t frozen = stuck->FrameCompleti.load();
    const platform::Tick beat = stuck->ThrLastTick.load();
    // The watchdog: the heartbeat no longer moves, so stop and start again.
    thr.ThreadGraficoFerma();
    EXPECT_EQ(thr.ThrGraf(), nullptr);
    // The stop gives up waiting and sets the hanging thread aside, counted here, instead of
    // blocking the caller.
    EXPECT_EQ(thr.InSospeso(), 1);
    EXPECT_EQ(stuck->ThrLastTick.load(), beat);
    thr.ThreadGraficoInizia();
    const auto fresh = thr.ThrGraf();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, stuck);
    EXPECT_TRUE(eventually([&] { return fresh->FrameCompleti.load() >= 3; }));
    // The fresh thread has its own TDraw and counters, so its frames do not show up in the old
    // one.
    EXPECT_EQ(stuck->FrameCompleti.load(), frozen);
    // When the stuck layer comes back, the old thread sees its stop and ends.
    release.set_value();
    // The old thread ends in its own time after the release, hence the polling instead of a direct
    // check.
    EXPECT_TRUE(eventually([&] { return thr.InSospeso() == 0; }));
    thr.ThreadGraficoFerma();
}

TEST_F(Disegno, StopIsNotHeldUpByAWindowThatNeverShows)
{
    FramePresenter silent;
    ThreadGrafico thr([&] {
        TDrawDeps d = deps(false);
        d.Presenter = &silent;
        // Far longer than the stop waits for a thread: if the request did not break this wait, the
        // thread would be counted as set aside below.
        d.AttesaMostra = 60s;  // only the stop request can end the wait
        return d;
    });
    thr.ThreadGraficoInizia();
    // Once a frame is published, the thread goes on to wait for it to be shown, which is where the
    // stop has to reach it.
    ASSERT_TRUE(eventually([&] { return silent.UltimoPubblicato() >= 1; }));
    thr.ThreadGraficoFerma();
    EXPECT_EQ(thr.InSospeso(), 0);  // it ended within the stop's bound
}

// The map page runs at 60 frames a second, the other pages keep the longer
// floor: a frame that takes no time sleeps 16 ms on the map, 33 elsewhere.
TEST_F(Disegno, MapPageSleepsToASixtiethOfASecond)
{
    TDrawDeps d = deps();
    // The fake clock moves on by the time slept, so the difference below is the sleep itself and
    // exact to the millisecond.
    d.MinimoMsFrame = 33;
    TDraw draw(std::move(d));
    const struct {
        int pagina;
        platform::Tick atteso;
    } casi[] = {{kPaginaMappa, 16}, {kPaginaSettaggi, 33}, {kPaginaMappa, 16}};
    for (const auto& c : casi) {
        vp.FormVirtual = c.pagina;
        const platform::Tick prima = clock.now();
        ASSERT_TRUE(draw.Passo(stop.get_token()));
        EXPECT_EQ(clock.now() - prima, c.atteso) << "page " << c.pagina;
    }
}

// With a change signal a frame is composed only after a change: standing
// still with nothing changing, the loop waits (here up to a minute, far
// longer than the test); each change, a touch or a fix, brings one frame;
// a flash text blinking shortens the wait to its own bound.
TEST_F(Disegno, WithAChangeSignalFramesComeOnlyAfterChanges)
{
    SegnaleCambio cambio;
    ThreadGrafico thr([this, &cambio] {
        TDrawDeps d = deps(false);
        d.Cambio = &cambio;
        // Both bounds are far beyond the test's length, so neither of them can bring a frame; what
        // arrives below comes from Notifica.
        d.AttesaMassima = 60s;
        d.AttesaLampeggio = 60s;
        return d;
    });
    vp.FormVirtual = kPaginaMappa;
    thr.ThreadGraficoInizia();
    const auto draw = thr.ThrGraf();
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(eventually([&] { return draw->FrameCompleti.load() >= 1; }));
    // Let a frame that was under way end; then nothing changes.
    std::this_thread::sleep_for(50ms);
    const std::uint64_t fermo = draw->FrameCompleti.load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(draw->FrameCompleti.load(), fermo) << "frames were composed with nothing changed";
    for (int i = 1; i <= 3; ++i) {
        cambio.Notifica();
        EXPECT_TRUE(eventually([&] { return draw->FrameCompleti.load() >= fermo + i; })) << "change " << i;
        // Lets the frame for this change finish, so the next change does not fall into it and get
        // lost in the count.
        std::this_thread::sleep_for(50ms);
    }
    // Three changes bring three frames; one more is tolerated, for example for a change noticed
    // while a frame was already being composed.
    EXPECT_LE(draw->FrameCompleti.load(), fermo + 3 + 1);
    thr.ThreadGraficoFerma();
    // The loop was in its wait of up to a minute, so a count of 0 shows that the stop request
    // wakes it.
    EXPECT_EQ(thr.InSospeso(), 0);
}
