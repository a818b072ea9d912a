/*
 * Runs the repeating cycle that turns button codes, the current position and the open job into
 * guidance steps. Ciclo takes the button codes first, then passoLavoro takes one position snapshot
 * and hands it to the mode found in the registry, and the optional hooks and the touch repeat
 * follow. Commands run before the snapshot is taken, so the cycle record they get still has a null
 * position pointer. Starting and stopping share inCorso_ under threadMutex_: a stop is requested,
 * then awaited, and only then can a new thread start.
 */
#include "guidance/thread_calcoli.h"

#include <cmath>
#include <exception>

#include "core/funzioni_math.h"
#include "core/segnale_cambio.h"

namespace velkor {

namespace {

constexpr std::uint32_t kPausaCiclo = 5;    // ms slept at the end of a cycle
constexpr std::uint32_t kAttesaIniziale = 500;
constexpr double kPassoTracciaPausa = 10.0; // m

bool paginaConRipetizione(int pagina) { return pagina == 1 || pagina == 5 || pagina == 6; }

} // namespace

void RegistroModalita::Registra(int modalita, std::shared_ptr<PassoModalita> passo)
{
    // Registering a number again replaces its mode. Trova hands out raw pointers, so a replacement
    // during a cycle could free the object that cycle is using.
    modi_[modalita] = std::move(passo);
}

PassoModalita* RegistroModalita::Trova(int modalita) const
{
    auto it = modi_.find(modalita);
    // Null still comes back when mode 1 itself is not registered, which is why the callers test
    // the result.
    if (it == modi_.end())
        it = modi_.find(1);
    return it == modi_.end() ? nullptr : it->second.get();
}

bool PausaTracciaDovuta(double& PausaLastX, double& PausaLastY, double E, double N)
{
    // Written as a negated ">" so that a NaN distance counts as not due and never becomes the
    // stored last point; a plain "<=" test would let it through.
    if (!(Distanza2D(PausaLastX, PausaLastY, E, N) > kPassoTracciaPausa))
        return false;
    PausaLastX = E;
    PausaLastY = N;
    return true;
}

double DiffByTime(std::atomic<std::uint32_t>& TimeStart, std::atomic<std::uint32_t>& TimeElab, platform::Tick now)
{
    if (platform::ticksBetween(TimeElab.load(), now) < 250)
        return 0.0;
    // Two separate times: TimeStart picks the size, TimeElab the spacing. Held for 700 ms with the
    // last step 300 ms ago gives 0.1; with the last step 200 ms ago it gives 0.
    const std::uint32_t t = platform::ticksBetween(TimeStart.load(), now);
    double passo = 0.0;
    if (t < 600)
        passo = 0.01;
    else if (t < 3600)
        passo = 0.1;
    else if (t < 6600)
        passo = 0.5;
    else if (t < 9600)
        passo = 1.0;
    // Also stored when the step is 0 past 9.6 s; the early return above leaves it alone, or the
    // 250 ms would never run out.
    TimeElab.store(now);
    return passo;
}

TCalcoli::TCalcoli(Dipendenze d) : d_(std::move(d)) {}

// thread_ is the last member and so is destroyed first: the mutex and the condition variable still
// exist while the jthread joins.
TCalcoli::~TCalcoli()
{
    SegnalaArresto();
    AttendiArresto(std::chrono::milliseconds(10000));
    // A thread that did not end in time is joined by the jthread itself.
}

void TCalcoli::comandi(TButtons& set, InsiemeBottoni quale, const CicloCalcoli& ciclo, bool mantieniRegola)
{
    // Reading and clearing in one step: with a load and a separate store of 0, a code written
    // between the two would be lost.
    const std::int32_t codice = set.LastPressed.exchange(0);
    if (codice == 0)
        return;
    if (d_.Comandi)
        d_.Comandi->Esegui(quale, codice, ciclo);
    // What the code changed (a page, a zoom, a setting) is drawn now.
    segnaleDisegno().Notifica();
    // The adjust buttons repeat every cycle while held; a code touched in
    // the meantime wins.
    if (mantieniRegola && (codice == kCodiceRegolaMeno || codice == kCodiceRegolaPiu) && d_.ViewPorta.ButtonHold.load()) {
        // Succeeds only while the slot is still 0. If 206 ran and 202 was written meanwhile, 202
        // stays and 206 is dropped.
        std::int32_t atteso = 0;
        set.LastPressed.compare_exchange_strong(atteso, codice);
    }
}

bool TCalcoli::Ciclo()
{
    if (d_.Programma.AppStatus.load() == 3)
        return false;
    const platform::Tick adesso = d_.Orologio.now();
    if (d_.Hooks.TempoLavorazione)
        d_.Hooks.TempoLavorazione();

    // Heartbeat and cycles per second.
    ThrLastTick.store(adesso);
    // A start of 0 means no counting window is open yet. Each window counts the cycle that opens
    // it and leaves the one that closes it to the next window.
    if (ThrFreqStart == 0) {
        ThrFreqStart = adesso;
    } else if (platform::ticksBetween(ThrFreqStart, adesso) >= 1000) {
        ThrFreqValue.store(ThrFreqCounter);
        ThrFreqCounter = 0;
        ThrFreqStart = adesso;
    }
    ++ThrFreqCounter;

    // The exchange stands first so that the request is cleared even when no hook is set.
    if (d_.ViewPorta.ClearGraphButton.exchange(false) && d_.Hooks.ClearGrafBtn)
        d_.Hooks.ClearGrafBtn();

    CicloCalcoli ciclo;
    ciclo.Adesso = adesso;
    ciclo.Lavoro = &d_.Lavoro;
    // The codes are taken one set at a time; the held adjust codes go back
    // after the command ran, i.e. at the end of their set's turn, which is
    // what "kept while held" needs: the next cycle sees them again.
    comandi(d_.ViewPorta.Buttons, InsiemeBottoni::Buttons, ciclo, true);
    comandi(d_.ViewPorta.BtnsGraf, InsiemeBottoni::BtnsGraf, ciclo, false);
    comandi(d_.ViewPorta.BtnsInfo, InsiemeBottoni::BtnsInfo, ciclo, false);

    // Owned here beside ciclo because passoLavoro stores its address there; a local of passoLavoro
    // would leave that pointer dangling on return.
    GnssSnapshot snap;
    passoLavoro(ciclo, snap);

    const int edizione = d_.Programma.VKModalita;
    if ((edizione == 6 || edizione == 8) && d_.Hooks.PiantaPali)
        d_.Hooks.PiantaPali(adesso);
    if (d_.Hooks.Allineamento)
        d_.Hooks.Allineamento(adesso);

    ripetizioneTocco(adesso);
    return true;
}

void TCalcoli::passoLavoro(CicloCalcoli& ciclo, GnssSnapshot& snap)
{
    bool aperto = false;
    bool inPausa = false;
    int modo = 0;
    double lastX = 0.0, lastY = 0.0;
    {
        // The values are copied out and the read access ends with this block, before Scrivi or the
        // mode step reaches for the job.
        auto l = d_.Lavoro.Leggi();
        if (l) {
            aperto = true;
            inPausa = l->InPausa;
            modo = l->Modalita;
            lastX = l->PausaLastX;
            lastY = l->PausaLastY;
        }
    }
    if (!aperto)
        return;
    snap = d_.Gnss.Snapshot();
    ciclo.Gnss = &snap;
    const TStatoGPS& s = snap.StatoGPS;
    if (inPausa) {
        // Works on the local copies, so the job is opened for writing only when a marker is due.
        if (PausaTracciaDovuta(lastX, lastY, s.EstLav, s.NordLav)) {
            {
                auto w = d_.Lavoro.Scrivi();
                if (w) {
                    w->PausaLastX = lastX;
                    w->PausaLastY = lastY;
                }
            }
            if (d_.Hooks.TracciaPausa)
                d_.Hooks.TracciaPausa(s.EstLav, s.NordLav, s.Direz);
        }
        // A paused job also skips the hook after the mode step and the light bar.
        return;
    }
    if (PassoModalita* p = d_.Modi ? d_.Modi->Trova(modo) : nullptr)
        p->Passo(ciclo);
    if (d_.Hooks.DopoPassoModalita)
        d_.Hooks.DopoPassoModalita(ciclo);
    // The engaged autosteer shows its own distance on the light bar.
    if (d_.Hooks.DistanzaAutosterzo)
        if (const auto dist = d_.Hooks.DistanzaAutosterzo(); dist && std::isfinite(*dist))
            d_.Programma.DistBarLed.store(*dist);
}

void TCalcoli::ripetizioneTocco(platform::Tick adesso)
{
    TViewPorta& v = d_.ViewPorta;
    const int pagina = v.FormVirtual.load();
    if (!paginaConRipetizione(pagina) || !v.ButtonHold.load())
        return;
    // The whole hold decides the start and the multiplier, ButtonTimeElab only the spacing. With
    // the last repeat 300 ms ago, a hold of 1500 ms passes 1 and one of 2300 ms passes 10.
    const std::uint32_t tenuto = platform::ticksBetween(v.ButtonTimeStart.load(), adesso);
    if (tenuto > 500 && platform::ticksBetween(v.ButtonTimeElab.load(), adesso) > 250) {
        if (d_.Hooks.InterceptTocco)
            d_.Hooks.InterceptTocco(pagina, tenuto > 2000 ? 10 : 1);
        v.ButtonTimeElab.store(adesso);
    }
}

void TCalcoli::Esegui(std::stop_token stop)
{
    // The wait is cut into 100 slices of 5 ms so that a stop request is noticed within one slice.
    for (std::uint32_t t = 0; t < kAttesaIniziale && !stop.stop_requested(); t += kPausaCiclo)
        d_.Orologio.sleepFor(kPausaCiclo);
    while (!stop.stop_requested()) {
        if (!Ciclo())
            break;
        d_.Orologio.sleepFor(kPausaCiclo);
    }
}

void TCalcoli::AggancioManuale()
{
    if (d_.Hooks.VKTogliBarraOffset)
        d_.Hooks.VKTogliBarraOffset();
    int modo = 0, fase = 0;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l)
            return;
        modo = l->Modalita;
        fase = l->Fase;
    }
    PassoModalita* p = d_.Modi ? d_.Modi->Trova(modo) : nullptr;
    if (!p || !p->AggancioManualeAmmesso())
        return;
    // Runs before the phase is looked at, so the sections are checked even when the press then
    // hooks nothing.
    p->VerificaSezioni();
    const int lavorazione = p->FaseLavorazione();
    if (fase == lavorazione) {
        p->AggancioManuale();
        return;
    }
    // A finished job resumes its working phase; no hook in this press.
    if (fase == lavorazione + 1) {
        {
            // For a mode that works in phase 3, phase 4 goes back to 3 here; the next press finds
            // the working phase and hooks.
            auto w = d_.Lavoro.Scrivi();
            if (w)
                w->Fase = lavorazione;
        }
        d_.ViewPorta.TipoCoord.store(1);
        d_.ViewPorta.Zoom_Type.store(ZT_Tractor);
    }
}

void TCalcoli::TerminaFila()
{
    int modo = 0;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l)
            return;
        modo = l->Modalita;
    }
    if (PassoModalita* p = d_.Modi ? d_.Modi->Trova(modo) : nullptr)
        p->TerminaFila();
}

void TCalcoli::Inizia()
{
    std::unique_lock lock(threadMutex_);
    if (inCorso_)
        return; // the running thread must be stopped first
    // Joining with the mutex held cannot deadlock: the old thread cleared inCorso_ under this
    // mutex and has no further need of it.
    if (thread_.joinable())
        thread_.join();
    inCorso_ = true;
    thread_ = std::jthread([this](std::stop_token stop) {
        try {
            Esegui(stop);
        } catch (const std::exception&) {
            // The thread ends; its heartbeat stops and the watchdog
            // replaces it.
        }
        // Reached after a normal end and after a caught exception alike; without it Inizia would
        // keep refusing and AttendiArresto would run to its limit.
        std::lock_guard fine(threadMutex_);
        inCorso_ = false;
        fineCv_.notify_all();
    });
}

void TCalcoli::SegnalaArresto()
{
    std::lock_guard lock(threadMutex_);
    thread_.request_stop();
}

bool TCalcoli::AttendiArresto(std::chrono::milliseconds limite)
{
    std::unique_lock lock(threadMutex_);
    // Waits on the flag because a join has no time limit. The wait releases the mutex, which the
    // ending thread needs to clear inCorso_. A thread that was never started passes at once.
    if (!fineCv_.wait_for(lock, limite, [this] { return !inCorso_; }))
        return false;
    if (thread_.joinable())
        thread_.join();
    return true;
}

bool TCalcoli::InEsecuzione() const
{
    std::lock_guard lock(threadMutex_);
    return inCorso_;
}

bool ThreadCalcoliFerma(TCalcoli& t, std::chrono::milliseconds limite)
{
    t.SegnalaArresto();
    return t.AttendiArresto(limite);
}

bool ThreadCalcoliInizia(TCalcoli& t, std::chrono::milliseconds limite)
{
    // Without this exit Inizia would return quietly with the old thread still running, and the
    // caller would be told true.
    if (!ThreadCalcoliFerma(t, limite))
        return false;
    t.Inizia();
    return true;
}

} // namespace velkor
