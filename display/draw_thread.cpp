/*
 * Draws the terminal's frames on a thread of their own and manages that thread's life. Execute
 * repeats Passo, which decides whether the map is redrawn, composes the picture in disegnaFrame
 * under the job lock, publishes it and then sleeps or waits for a change. Atomics carry the
 * heartbeat, the frame rate and the button flag between threads, while the private pass counters
 * belong to the drawing loop alone. ThreadGrafico holds one current run under m_ and moves a run
 * that overstays its stop to sospesi_, where it is joined later or detached at destruction.
 */
#include "display/draw_thread.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/funzioni_grafiche.h"
#include "display/agg_canvas.h"
#include "display/barra_domande.h"

namespace velkor {

FrameHost::~FrameHost() = default;

HostSenzaFinestra::HostSenzaFinestra(FramePresenter& presenter, int width, int height)
    : width_(width), height_(height)
{
    // The callback holds a reference, so the presenter must outlive every call of it.
    presenter.ImpostaNotifica([&presenter] { presenter.Mostra(nullptr); });
}

std::pair<int, int> HostSenzaFinestra::DimensioniClient() const
{
    return {width_.load(), height_.load()};
}

void HostSenzaFinestra::ImpostaDimensioni(int width, int height)
{
    width_.store(width);
    height_.store(height);
}

// ---------------------------------------------------------------------------
// TDraw

namespace {

// A factory that is unset or returns null falls back to AggCanvas, so the result is never null.
std::unique_ptr<Canvas> nuovoCanvas(const TDrawDeps& deps)
{
    if (deps.CreaCanvas)
        if (auto c = deps.CreaCanvas())
            return c;
    return std::make_unique<AggCanvas>();
}

// Called while the base class is being initialised, so a null view port throws before any TDraw
// member exists.
const TViewPorta& richiesto(const TViewPorta* vp)
{
    if (vp == nullptr)
        throw std::invalid_argument("TDraw needs the view port");
    return *vp;
}

void chiama(const LivelloDisegno& livello, TDraw& d)
{
    if (livello)
        livello(d);
}

constexpr std::uint32_t kArgentoDrawThread = 0xC0C0C0;

} // namespace

// The base class is initialised before deps_, so the view port and the canvas factory are read
// from the parameter while it is still whole; only then is it moved. The body must use deps_, not
// deps.
TDraw::TDraw(TDrawDeps deps) : DrawSurface(richiesto(deps.ViewPorta), nuovoCanvas(deps)), deps_(std::move(deps))
{
    if (deps_.Host != nullptr) {
        const auto [w, h] = deps_.Host->DimensioniClient();
        BmpXVG().resize(w, h, 0xFF000000u);
    }
    // A canvas of its own is a test's: it sees every text drawn.
    UsaCacheEtichette(!deps_.CreaCanvas);
}

platform::Clock& TDraw::clock() const
{
    return deps_.Clock != nullptr ? *deps_.Clock : platform::systemClock();
}

// A sleep of 25 ms runs as steps of 10, 10 and 5, with the stop token checked before each one; 0
// returns at once.
void TDraw::dormi(std::uint32_t ms, const std::stop_token& stop) const
{
    // In short steps, so a stop request is seen within 10 ms.
    while (ms > 0 && !stop.stop_requested()) {
        const std::uint32_t step = std::min<std::uint32_t>(ms, 10);
        clock().sleepFor(step);
        ms -= step;
    }
}

void TDraw::Execute(std::stop_token stop)
{
    DrawMainButtons.store(true);
    for (;;) {
        try {
            if (!Passo(stop))
                break;
        } catch (...) {
            // Whatever escapes a pass (a failing hook, no memory for the
            // hand-over copy) costs that pass only; the loop goes on.
            dormi(10, stop);
        }
    }
    clock().sleepFor(1);
}

// True means "call again" and also covers a paused, idle or failed pass. False comes only from a
// stop request or application state 3.
bool TDraw::Passo(std::stop_token stop)
{
    if (stop.stop_requested())
        return false;
    bool saltaMappa = false;
    mappaRimandata_ = false;

    // Parked while another thread restructures the job.
    if (deps_.Lock != nullptr && deps_.Lock->PauseAttive() > 0) {
        dormi(10, stop);
        return true;
    }

    const platform::Tick now = clock().now();
    ThrLastTick.store(now);

    const int app = deps_.AppStatus != nullptr ? deps_.AppStatus->load() : 1;
    // The idle check follows the heartbeat store, so ThrLastTick keeps advancing about every 100
    // ms while nothing is drawn, unlike in the pause above.
    if (app == 0) {
        dormi(100, stop);
        return true;
    }
    if (app == 3)
        return false;

    if (deps_.Posizione) {
        try {
            Pos = deps_.Posizione();
        } catch (...) {
            // The previous frame's position stays.
        }
    }

    TViewPorta& vp = *deps_.ViewPorta;
    const int rate = vp.GrpMain_RefreshRate.load();
    // With a rate of 500 and the last refresh at tick 1000, a pass at 1300 skips the map, and one
    // at 1500 draws it and stores 1500. A rate of 0 or less turns the rule off.
    if (rate > 0 && vp.FormVirtual.load() == kPaginaMappa) {
        if (static_cast<std::uint32_t>(rate) > platform::ticksBetween(vp.GrpMain_LastRefresh.load(), now))
            saltaMappa = true;
        else
            vp.GrpMain_LastRefresh.store(now);
    }

    // Zero marks a window not yet started. With passes every 20 ms from tick 5000, the pass at
    // 6000 publishes 50 and then counts itself as the first of the new window. Passes that skip
    // the map count too.
    if (ThrFreqStart_ == 0) {
        ThrFreqStart_ = now;
    } else if (platform::ticksBetween(ThrFreqStart_, now) >= 1000) {
        ThrFreqValue.store(ThrFreqCounter_);
        ThrFreqCounter_ = 0;
        ThrFreqStart_ = now;
    }
    ++ThrFreqCounter_;

    if (stop.stop_requested())
        return false;

    // Changes from here on are the next frame's (this one may miss them).
    if (deps_.Cambio != nullptr)
        cambioVisto_ = deps_.Cambio->Valore();
    try {
        // The shared hold on the job lasts to the end of the try block, also when a layer throws.
        // It is therefore released before the hand-over and the sleeps, which would otherwise keep
        // a restructuring thread waiting.
        std::optional<DrawFrame> frame;
        if (deps_.Lock != nullptr)
            frame.emplace(*deps_.Lock);
        const bool scena = frame ? frame->MapScene() : true;
        // A new window size: the picture is made again at that size, and the
        // whole frame is drawn (there is no previous picture to keep).
        if (deps_.Host != nullptr) {
            const auto [w, h] = deps_.Host->DimensioniClient();
            if (w != BmpXVG().width() || h != BmpXVG().height()) {
                BmpXVG().resize(w, h, 0xFF000000u);
                saltaMappa = false;
            }
        }
        // Recorded after the size check, because a resize forces the map to be drawn and nothing
        // is then left for attendiCambio to catch up on.
        mappaRimandata_ = saltaMappa;
        disegnaFrame(saltaMappa, scena, now);
    } catch (...) {
        // The frame ends here and is not shown; the next pass draws again.
        return true;
    }
    FrameCompleti.fetch_add(1);

    if (stop.stop_requested())
        return false;
    if (deps_.Presenter != nullptr) {
        const std::uint64_t n = deps_.Presenter->Pubblica(BmpXVG());
        deps_.Presenter->AttendiMostrato(n, deps_.AttesaMostra, stop);
    }
    if (stop.stop_requested())
        return false;

    // The time spent covers drawing and the wait for the window. On the map page with the default
    // 16 ms minimum, a pass that took 5 ms sleeps 11 more; one that took 20 does not sleep.
    const std::uint32_t spent = platform::ticksBetween(now, clock().now());
    const std::uint32_t minimo = deps_.ViewPorta->FormVirtual.load() == kPaginaMappa
                                     ? std::min(deps_.MinimoMsFrame, deps_.MinimoMsFrameMappa)
                                     : deps_.MinimoMsFrame;
    if (spent < minimo)
        dormi(minimo - spent, stop);
    attendiCambio(stop);
    return true;
}

void TDraw::attendiCambio(const std::stop_token& stop)
{
    if (deps_.Cambio == nullptr || stop.stop_requested())
        return;
    // The start page's notice scrolls, and the webcam pictures move: those
    // frames keep the fixed pacing.
    const TLivelliDisegno& l = deps_.Livelli;
    const int pagina = deps_.ViewPorta->FormVirtual.load();
    if (pagina == kPaginaPresentazione || (l.FaseWebcam && l.FaseWebcam() > 0))
        return;
    const bool lampeggia = FlashTxt.Enabled || CounterTxt.Enabled || FlashIcon.Enabled;
    // With the defaults, a deferred map at a rate of 500 shortens the wait from 1000 to 500 ms,
    // while a blinking text keeps it at 100. The rate is read again here and may have dropped to 0
    // meanwhile, so the lower bound of 1 keeps the wait positive.
    std::chrono::milliseconds limite = lampeggia ? deps_.AttesaLampeggio : deps_.AttesaMassima;
    // A frame that left the map out for the refresh rate draws it once the
    // rate allows, change or not.
    if (mappaRimandata_)
        limite = std::min(limite, std::chrono::milliseconds(std::max(1, deps_.ViewPorta->GrpMain_RefreshRate.load())));
    deps_.Cambio->Attendi(cambioVisto_, limite, stop);
}

void TDraw::PulisciAreaGrafica(bool SoloPulsantiEDati)
{
    if (!Attacca())
        return;
    const std::uint32_t colore = Colori().ColWindowNero;
    if (SoloPulsantiEDati) {
        // The clip box is narrowed before clearing, so the map of the previous frame survives
        // beside the information column.
        Clippa(Pannelli().Pnl_Info.Area);
        VG().clearClipBox(colore);
        return;
    }
    const TLivelliDisegno& l = deps_.Livelli;
    const int fase = l.FaseWebcam ? l.FaseWebcam() : 0;
    // Any positive phase leaves the picture uncleared, but only phases 1 and 2 draw something.
    // Away from the map page the webcam is ignored and the picture is cleared as usual.
    if (fase > 0 && ViewPorta().FormVirtual.load() == kPaginaMappa) {
        if (fase == 1)
            chiama(l.DisegnaWebCamPiccole, *this);
        else if (fase == 2)
            chiama(l.DisegnaWebCamGrande, *this);
        return;
    }
    VG().clearAll(colore);
}

// The order of the calls is the stacking order: a later layer paints over an earlier one. Passo
// calls this with the job lock held shared when there is one, so layers may read the job but must
// not wait for exclusive access to it.
void TDraw::disegnaFrame(bool saltaMappa, bool scena, platform::Tick now)
{
    InizioFrame();
    ScritteAnsi = velkor::ScritteAnsi(deps_.Lingua ? deps_.Lingua() : 1);
    if (!Attacca())
        return;
    Clippa(Pannelli().Pnl_Disegno.Area);
    PulisciAreaGrafica(saltaMappa);

    TViewPorta& vp = *deps_.ViewPorta;
    const TLivelliDisegno& l = deps_.Livelli;
    const int page = vp.FormVirtual.load();
    // A map page that skips its map also enters this branch; it matches no case below, so the old
    // map stays as it was.
    if (saltaMappa || page != kPaginaMappa) {
        // A page over the map: the device panels' buttons are not there.
        if (page != kPaginaMappa)
            l.SovrapposizioniDispositivi.Disegna(*this, vp.BtnsGraf, false);
        switch (page) {
        case kPaginaSettaggi:
            chiama(l.DisegnaSettaggiGenFV, *this);
            break;
        case kPaginaGPS:
            chiama(l.DisegnaGPSInfoFV, *this);
            break;
        case kPaginaPresentazione:
            if (deps_.TestoAvviso)
                Avviso.Testo = deps_.TestoAvviso();
        {
            // The local shared pointer keeps the newer pictures alive until the page is drawn,
            // even if another set is published meanwhile.
            const std::shared_ptr<const TImmagini> aggiornate =
                deps_.ImmaginiAggiornate ? deps_.ImmaginiAggiornate->load() : nullptr;
            DisegnaPresentazione(*this, aggiornate ? aggiornate.get() : deps_.Immagini.get(),
                                 deps_.TitoloFinP ? deps_.TitoloFinP() : std::string(), Avviso, now);
        }
            break;
        case kPaginaNuovoLavoro:
            chiama(l.DisegnaNewJobFV, *this);
            break;
        case kPaginaJobManager:
            chiama(l.DisegnaJobManFV, *this);
            break;
        case kPaginaDxfManager:
            chiama(l.DisegnaDxfManFV, *this);
            break;
        default:
            break;
        }
    } else {
        // Only the scene is held back; the overlays are still drawn, over the cleared background.
        if (scena)
            chiama(l.Disegna, *this);
        chiama(l.DisegnaMessaggioAlto, *this);
        chiama(l.DisegnaBottoni, *this);
        chiama(l.DisegnaBussola, *this);
        chiama(l.DisegnaAssiInclinati, *this);
        chiama(l.DisegnaMacchinaFuoriRaggio, *this);
        l.SovrapposizioniDispositivi.Disegna(*this, vp.BtnsGraf, true);
        chiama(l.ScriviInfo, *this);
    }

    // Question bar and flashing items lie over the map, so they are left alone when the previous
    // map picture is kept.
    if (!saltaMappa) {
        if (deps_.GraphButton != nullptr) {
            const TBarraDomanda bar = deps_.GraphButton->Copia();
            if (!bar.Btns.empty())
                VKMostraButton(*this, bar);
        }
        FlashTxt.Gestione(*this, vp, now);
        CounterTxt.Gestione(*this, vp, now);
        FlashIcon.Gestione(*this, vp, deps_.Immagini.get(), now);
    }

    if (DrawMainButtons.load()) {
        chiama(l.DisegnaAreaPulsanti, *this);
        if (page == kPaginaMappa && l.LavoroAperto && l.LavoroAperto())
            chiama(l.DisegnaOffSet, *this);
    } else if (Attacca()) {
        VG().fillColor(kArgentoDrawThread, 255);
        VG().lineColor(kArgentoDrawThread, 255);
        const TRect& b = Pannelli().Pnl_Buttons.Area;
        VG().rectangle(b.Left, b.Top, b.Right, b.Bottom);
    }

    chiama(l.DisegnaInfo, *this);
    // Layers leave their own clip boxes behind, so the whole picture is opened again at the end of
    // the frame.
    if (Attacca())
        Clippa({0, 0, BmpXVG().width(), BmpXVG().height()});
}

// ---------------------------------------------------------------------------
// ThreadGrafico

ThreadGrafico::ThreadGrafico(std::function<TDrawDeps()> deps) : deps_(std::move(deps)) {}

ThreadGrafico::~ThreadGrafico()
{
    // A run that does not end in time here lands in sospesi_ and gets a second wait in the loop
    // below.
    ThreadGraficoFerma();
    std::lock_guard lock(m_);
    for (Corsa& c : sospesi_) {
        c.thread.request_stop();
        for (auto waited = std::chrono::milliseconds(0); waited < kAttesaFine && !c.finita->load();
             waited += std::chrono::milliseconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A thread that never ends is left to the end of the process: it
        // keeps its own TDraw alive.
        if (!c.finita->load())
            c.thread.detach();
    }
    // Destroying a jthread joins it, so a thread still running would block here had it not been
    // detached above.
    sospesi_.clear();
}

void ThreadGrafico::raccogli()
{
    std::erase_if(sospesi_, [](Corsa& c) {
        if (!c.finita->load())
            return false;
        // finita is stored as the last step of the thread body, so this join returns almost at
        // once.
        c.thread.join();
        return true;
    });
}

void ThreadGrafico::ThreadGraficoInizia()
{
    bool stopped = false;
    {
        // The lock covers only the check, because ThreadGraficoFerma takes m_ itself and the mutex
        // is not recursive.
        std::lock_guard lock(m_);
        stopped = corrente_.has_value();
    }
    if (stopped) {
        ThreadGraficoFerma();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The new TDraw is built after the old run was stopped; if building it throws, no run is
    // current.
    auto draw = std::make_shared<TDraw>(deps_());
    auto finita = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([draw, finita](std::stop_token stop) {
        draw->Execute(stop);
        finita->store(true);
    });
    std::lock_guard lock(m_);
    raccogli();
    corrente_ = Corsa{std::move(draw), std::move(finita), std::move(thread)};
}

void ThreadGrafico::ThreadGraficoFerma()
{
    std::optional<Corsa> c;
    {
        std::lock_guard lock(m_);
        // Taking the run out under the lock empties ThrGraf at once and lets the wait below go on
        // without holding m_.
        c.swap(corrente_);
        raccogli();
    }
    if (!c)
        return;
    c->thread.request_stop();
    // A join has no time limit, so the end flag is polled every 5 ms instead.
    for (auto waited = std::chrono::milliseconds(0); waited < kAttesaFine && !c->finita->load();
         waited += std::chrono::milliseconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (c->finita->load()) {
        c->thread.join();
        return;
    }
    std::lock_guard lock(m_);
    sospesi_.push_back(std::move(*c));
}

// The returned pointer shares ownership, so the TDraw stays valid for the caller even after its
// thread was stopped and forgotten.
std::shared_ptr<TDraw> ThreadGrafico::ThrGraf() const
{
    std::lock_guard lock(m_);
    return corrente_ ? corrente_->draw : nullptr;
}

int ThreadGrafico::InSospeso()
{
    std::lock_guard lock(m_);
    raccogli();
    return static_cast<int>(sospesi_.size());
}

} // namespace velkor
