/*
 * Drives a section controller box over a serial port or the LAN from one worker thread.
 * AttivaThread picks the kinds in use, opens the port and starts the worker, which repeats turno:
 * one timer reads the dosage and sends the speed, the other exchanges section states or runs a
 * flow meter calibration step. Callers only change atomic wishes (PrgAperta, ChiusaForzata);
 * setStatus compares them with BoxAperta, the state the box is believed to hold, and GetStatus
 * corrects both from the box's reply. Stopping has two halves, SegnalaArresto and AttendiArresto,
 * between which the worker sends an all-closed state, closes the port and sets finito_.
 */
#include "tools/gestione_sezioni.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/lavoro_corrente.h"
#include "core/log_errori.h"
#include "core/text_format.h"
#include "core/traduzioni.h"
#include "guidance/crea_sezioni.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/ugelli.h"

namespace velkor {

namespace {

// Stored in TastoGenerale when the box reports a general valve state other than the wanted one.
constexpr std::int32_t kCodiceValvolaGenerale = 2601;
// The general valve opens only strictly above this speed: 0.30 opens it, 0.25 does not.
constexpr double kVelocitaMinimaGenerale = 0.25; // km/h
// Measured volumes and levels up to this value count as not measured.
constexpr double kVolumeMinimo = 1e-7;
constexpr std::string_view kCategoria = "Sezioni";

// The kinds in the order their status reports are read: the last one that
// reports wins.
constexpr TipoSezioni kOrdineLettura[] = {TipoSezioni::SectionEth, TipoSezioni::PointsMarker,
                                          TipoSezioni::Input8Eth,  TipoSezioni::Hydra,
                                          TipoSezioni::Sprayer2,   TipoSezioni::Sprayer3};

// Read from the steady clock, so a change of the system time cannot disturb the periods. The
// values only have meaning as differences.
std::int64_t adessoMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One bit per kind lets the whole set live in the single atomic tipi_. The enum values must stay
// below 32, the width of the shifted type.
std::uint32_t bit(TipoSezioni t) { return 1u << static_cast<unsigned>(t); }

// The first kind present of those that pass `f`, in kind order.
template <class F>
std::optional<TipoSezioni> primo(const TipiSezioni& tipi, F f)
{
    for (int i = 0; i < kTipiSezioni; ++i) {
        const auto t = static_cast<TipoSezioni>(i);
        if (tipi.Ha(t) && f(t))
            return t;
    }
    return std::nullopt;
}

// Flips the flag without losing a concurrent change: a failed exchange reloads v, so the next try
// negates the current value and not a stale one.
void inverti(std::atomic<bool>& a)
{
    bool v = a.load();
    while (!a.compare_exchange_weak(v, !v)) {
    }
}

} // namespace

TGestioneSezioniGen::TGestioneSezioniGen(DipendenzeGestioneSezioni d) : d_(std::move(d)) {}

// Joins without a time limit, unlike DisattThread, because the worker uses members of this object
// until its last line. SegnalaArresto takes controllo_ itself, so it has to run before the lock
// here.
TGestioneSezioniGen::~TGestioneSezioniGen()
{
    SegnalaArresto();
    std::lock_guard lock(controllo_);
    if (worker_.joinable())
        worker_.join();
}

TPorteUsate& TGestioneSezioniGen::porte() const { return d_.Porte ? *d_.Porte : PorteUsate(); }
TSchedeLan& TGestioneSezioniGen::lan() const { return d_.Lan ? *d_.Lan : SchedeLan(); }

// Callers keep the returned pointer for a whole step: the data they read stays alive and the same
// even if another set becomes current meanwhile. It is null when no source was given, so each user
// tests it.
std::shared_ptr<const TDatiAttrezzo> TGestioneSezioniGen::attrezzo() const
{
    return d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
}

// Unpacks the mask from a single load, so the returned set never mixes two configurations.
TipiSezioni TGestioneSezioniGen::Tipi() const
{
    TipiSezioni t;
    const std::uint32_t b = tipi_.load();
    for (int i = 0; i < kTipiSezioni; ++i)
        t.Imposta(static_cast<TipoSezioni>(i), (b & bit(static_cast<TipoSezioni>(i))) != 0);
    return t;
}

// ---- start and stop

void TGestioneSezioniGen::AttivaThread()
{
    // Held for the whole start, so a stop or a second start cannot come between the checks and the
    // creation of the thread.
    std::lock_guard lock(controllo_);
    if (attivo_.load())
        return;
    // A worker told to stop may still be sending its last message: never two.
    if (!attendiFine(std::chrono::steady_clock::now() + kAttesaArresto)) {
        VKSalvaLOGErrori("The section controller link did not stop; it is not started again");
        return;
    }
    // finito_ is already true here, so this join waits only for the last instructions of esegui.
    if (worker_.joinable())
        worker_.join();

    TipiSezioni tipi;
    if (d_.Attrezzo) {
        const ContestoEdizione ctx = d_.Edizione ? d_.Edizione() : ContestoEdizione{};
        // The names are indexed by the numeric value of the kind, so NomiControlloriSezioni must
        // list them in the order of the enum.
        const std::vector<std::string> nomi = NomiControlloriSezioni();
        for (int i = 0; i < kTipiSezioni && i < static_cast<int>(nomi.size()); ++i)
            tipi.Imposta(static_cast<TipoSezioni>(i),
                         DispositivoInUso(*d_.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCategoria,
                                          nomi[static_cast<std::size_t>(i)]));
    }
    std::uint32_t b = 0;
    for (int i = 0; i < kTipiSezioni; ++i)
        if (tipi.Ha(static_cast<TipoSezioni>(i)))
            b |= bit(static_cast<TipoSezioni>(i));
    // Stored before the early return, so Tipi() tells which kinds are in use even when no worker
    // is started.
    tipi_.store(b);
    const auto t = attrezzo();
    if (!tipi.Attivo() || !t)
        return;

    // An empty porta_ is the mark of a run without a serial port; turno, statoChiuso and esegui
    // test it before touching the port.
    porta_.clear();
    if (tipi.ModSerial()) {
        porta_ = t->GestioneSezioniDev.Porta;
        porte().ApriPorta(porta_, t->GestioneSezioniDev.BaudRate);
    }
    iniziaCiclo();
    {
        // Cleared before the thread exists. Done afterwards, it could overwrite the true set by a
        // worker that ended quickly, and attendiFine would then wait out its whole limit.
        std::lock_guard f(fineMutex_);
        finito_ = false;
    }
    // Set before the worker starts, because its first step reads attivo_ through SezioneAperta and
    // sezioniTotali.
    attivo_.store(true);
    worker_ = std::jthread([this](std::stop_token st) { esegui(st); });
}

// Forgets the failures and answers of an earlier run. With both haRisposto flags false, a box that
// has not yet spoken in this run is not counted as fallen silent.
void TGestioneSezioniGen::iniziaCiclo()
{
    scritturaFallita_ = false;
    chiusoDopoGuasto_ = false;
    rinvioIntero_ = false;
    haRispostoStato_ = false;
    haRispostoDosaggio_ = false;
    cicliMuti_ = 0;
}

// Returns false when the worker's end was not seen in time. The thread is then left unjoined, and
// AttivaThread refuses to start another until it has ended.
bool TGestioneSezioniGen::DisattThread()
{
    SegnalaArresto();
    return AttendiArresto(std::chrono::steady_clock::now() + kAttesaArresto);
}

void TGestioneSezioniGen::SegnalaArresto()
{
    std::lock_guard lock(controllo_);
    // The moment of the stop is taken once. A repeated call finds attivo_ already false and leaves
    // arresto_ alone, otherwise each call would push the closing limit further away.
    if (attivo_.load() || !arresto_.time_since_epoch().count()) {
        arresto_ = std::chrono::steady_clock::now();
        const auto t = attrezzo();
        // Computed while attivo_ still holds its old value, because sezioniTotali passes that flag
        // on to the section count.
        limiteChiusura_ = t ? TempoChiusura(*t, Tipi(), sezioniTotali(*t), DosTipoNodo(), lan().Opzioni().totalTimeout)
                            : std::chrono::milliseconds(0);
    }
    attivo_.store(false);
    worker_.request_stop();
    sonno_.notify_all();
}

bool TGestioneSezioniGen::AttendiArresto(std::chrono::steady_clock::time_point limite)
{
    std::lock_guard lock(controllo_);
    // A box with many sections may still be receiving its all-closed state
    // when the common bound passes: it gets its own.
    const auto proprio = arresto_ + limiteChiusura_;
    // Waits for the later of the two limits: with a stop at 0 ms, a closing bound of 4000 ms and a
    // caller's limit of 2000 ms, the wait ends at 4000 ms at the latest.
    if (!attendiFine(std::max(limite, proprio))) {
        VKSalvaLOGErrori("Section controller: the box's all-closed state did not end within " +
                         std::to_string(limiteChiusura_.count()) + " ms of the stop");
        return false;
    }
    if (worker_.joinable())
        worker_.join();
    return true;
}

bool TGestioneSezioniGen::attendiFine(std::chrono::steady_clock::time_point limite)
{
    std::unique_lock lock(fineMutex_);
    // The predicate is tested before any waiting, so a worker that has already ended gives true
    // even when the limit is in the past.
    return fineCv_.wait_until(lock, limite, [this] { return finito_; });
}

// ---- the worker

void TGestioneSezioniGen::esegui(std::stop_token st)
{
    // Kept as a member so that invia and leggiRisposta can see the stop without having it passed
    // through every call.
    stop_ = st;
    chiusuraFinale_ = false;
    saltati_ = false;
    senzaRisposta_ = false;
    // Starting from zero makes both steps due in the first turn, as soon as the clock reading is
    // larger than their periods.
    std::int64_t timerGen = 0;
    std::int64_t timerSez = 0;
    while (!st.stop_requested()) {
        turno(st, timerGen, timerSez);
        // Sleep until the next step is due (strictly after its period).
        std::int64_t attesa = 100;
        // Without attrezzo data there is no period to go by, and the loop looks again after 100
        // ms.
        if (const auto t = attrezzo()) {
            const auto& dev = t->GestioneSezioniDev;
            const std::int64_t ora = adessoMs();
            // The extra millisecond matches the strict comparison in turno. With both timers at
            // 5000, periods of 200 and 500 and a clock at 5040, the next step is at 5201 and the
            // sleep lasts 161 ms; waking at 5200 would find nothing due.
            const std::int64_t prossimo =
                std::min(timerGen + std::max<std::int64_t>(dev.MillisecGenAttesa, 0),
                         timerSez + std::max<std::int64_t>(dev.MillisecSezAttesa, 0)) +
                1;
            // At least 1 ms keeps an overdue step from turning the loop into a busy one; at most
            // 1000 ms lets changed periods take effect within a second.
            attesa = std::clamp<std::int64_t>(prossimo - ora, 1, 1000);
        }
        std::unique_lock lock(sonnoMutex_);
        // The predicate is never true, so a notification alone does not end the sleep: only the
        // time-out or the stop request does.
        sonno_.wait_for(lock, st, std::chrono::milliseconds(attesa), [] { return false; });
    }
    // The box is left with everything closed.
    try {
        // Exceptions are held here because the steps below must still run: the port has to be
        // closed and finito_ set, and one leaving the thread function would end the program.
        statoChiuso();
    } catch (const std::exception& e) {
        VKSalvaLOGErrori(std::string("Section controller, last message: ") + e.what());
    } catch (...) {
        VKSalvaLOGErrori("Section controller, last message: unknown failure");
    }
    if (!porta_.empty())
        porte().ChiudiPorta(porta_);
    // Exchanges run without the worker from now on have no stop of theirs.
    stop_ = {};
    {
        // Set last, after the port is closed, so a new AttivaThread that sees it can open the same
        // port again.
        std::lock_guard f(fineMutex_);
        finito_ = true;
    }
    fineCv_.notify_all();
}

// One cycle of the worker. It runs whichever steps are due, then decides from the flags left by
// the exchanges whether the box was reached, has failed or has fallen silent.
void TGestioneSezioniGen::turno(std::stop_token st, std::int64_t& timerGen, std::int64_t& timerSez)
{
    const auto t = attrezzo();
    if (!t)
        return;
    const auto& dev = t->GestioneSezioniDev;
    // Lives until the end of the method, so the requests, their replies and a closing message
    // after a failure all belong to one turn at the port.
    std::optional<TurnGuard> turnoPorta;
    if (!porta_.empty()) {
        turnoPorta.emplace(porte(), porta_, kNumeroUtente, st);
        if (!turnoPorta->Ottenuto() && st.stop_requested())
            return;
        // A box unplugged and plugged back in: its port is opened again.
        if (turnoPorta->Ottenuto())
            porte().RiapriPortaCaduta(porta_);
    }
    // These flags describe this cycle only. chiusoDopoGuasto_, rinvioIntero_ and cicliMuti_ are
    // not reset here, since they carry a failure over from one cycle to the next.
    scritturaFallita_ = false;
    riuscito_ = false;
    letturaVuota_ = false;
    lettureMute_ = false;
    rispostaLetta_ = false;
    bool guasto = false;
    const std::int64_t ora = adessoMs();
    try {
        // The timer is moved before the exchange, so a step that throws is retried after its
        // period and not at once. The dosage comes before the sections so that setStatus regulates
        // on the volume just read. An exception here also skips the section step, which stays due
        // because its timer is untouched.
        if (std::llabs(ora - timerGen) > dev.MillisecGenAttesa) {
            timerGen = ora;
            GetDosage();
            SetSpeed();
        }
        if (std::llabs(ora - timerSez) > dev.MillisecSezAttesa) {
            timerSez = ora;
            // A calibration takes the place of the section exchange: no section state is sent or
            // read while it runs.
            if (forzTaratura_.load() > 0) {
                CalibraFlussometro();
            } else {
                SetStatus();
                GetStatus();
            }
        }
    } catch (const std::exception& e) {
        VKSalvaLOGErrori(std::string("Section controller: ") + e.what());
        guasto = true;
    } catch (...) {
        VKSalvaLOGErrori("Section controller: unknown failure");
        guasto = true;
    }
    guasto = guasto || scritturaFallita_;
    // A serial box that answered before and now leaves its requests
    // unanswered, cycle after cycle, is gone though its port is there.
    if (rispostaLetta_)
        cicliMuti_ = 0;
    else if (lettureMute_ && !porta_.empty() && cicliMuti_ < kCicliMuti)
        ++cicliMuti_;
    // Silence is handled as a failure, so it goes through the same closing and full resend as a
    // failed write.
    guasto = guasto || muto();
    // Nothing got through in this cycle: no write reached the box and no
    // read brought an answer. A serial box is known to be gone when a write
    // fails or when it falls silent after answering (some kinds never
    // speak, so silence alone tells nothing).
    segnalaSilenzio(muto() || (!riuscito_ && (guasto || (Tipi().ModEthernet() && letturaVuota_))));
    if (guasto) {
        if (!chiusoDopoGuasto_) {
            // Once per failure: the box is told to close everything, and is
            // taken as closed until a cycle gets through again; then it gets
            // the whole wanted state, whatever it held before.
            chiusoDopoGuasto_ = true;
            rinvioIntero_ = true;
            try {
                // Must run before the BoxAperta flags are cleared below, because the closing state
                // is built from the valves still marked open. A failure here is swallowed:
                // chiusoDopoGuasto_ is already set, so the attempt is not repeated in every
                // failing cycle.
                setStatus(true);
            } catch (...) {
            }
        }
        // Whatever reached it, the box is not known to hold anything open.
        for (RecordSezione& r : sezioni_)
            r.BoxAperta.store(false);
        dosaggio_.SezioneGen.BoxAperta.store(false);
        dosaggio_.SezionePro1.BoxAperta.store(false);
        dosaggio_.SezionePro2.BoxAperta.store(false);
    } else if (riuscito_) {
        // Only a cycle that got through ends the failure. One in which no step was due proves
        // nothing and leaves the state as it is.
        chiusoDopoGuasto_ = false;
    }
}

// The worker's last exchange. The turn at the port is taken without the stop token, which has
// already been signalled by now.
void TGestioneSezioniGen::statoChiuso()
{
    std::optional<TurnGuard> turnoPorta;
    if (!porta_.empty())
        turnoPorta.emplace(porte(), porta_, kNumeroUtente);
    chiusoDopoGuasto_ = false;
    // Lets invia send although the stop is requested; without it the closing messages would be
    // dropped as well.
    chiusuraFinale_ = true;
    if (saltati_) {
        // A step was cut short at the stop: what the box holds is not known,
        // so every valve is told to close.
        for (RecordSezione& r : sezioni_)
            r.BoxAperta.store(true);
        dosaggio_.SezioneGen.BoxAperta.store(true);
        dosaggio_.SezionePro1.BoxAperta.store(true);
        dosaggio_.SezionePro2.BoxAperta.store(true);
    }
    setStatus(true);
}

// Reports a silent box once. senzaRisposta_ holds back further messages until a cycle gets
// through; a cycle that neither failed nor succeeded does not rearm the report.
void TGestioneSezioniGen::segnalaSilenzio(bool fallito)
{
    const TipiSezioni tipi = Tipi();
    if (!fallito) {
        if (riuscito_)
            senzaRisposta_ = false;
        return;
    }
    if (senzaRisposta_)
        return;
    senzaRisposta_ = true;
    // A LAN box by its address, a serial one by its port.
    const bool lan = tipi.ModEthernet();
    const auto t = attrezzo();
    const std::string indirizzo = lan ? (t ? t->GestioneSezioniDev.Indir : std::string()) : porta_;
    std::string box = "sections box";
    const std::vector<std::string> nomi = NomiControlloriSezioni();
    // Takes the first kind that uses the same transport as the address above, so the name and the
    // address in the message belong together.
    for (int i = 0; i < kTipiSezioni && i < static_cast<int>(nomi.size()); ++i)
        if (tipi.Ha(static_cast<TipoSezioni>(i)) && Proprieta(static_cast<TipoSezioni>(i)).Lan == lan) {
            box = nomi[static_cast<std::size_t>(i)];
            break;
        }
    std::string modello = Trad_Fai("MsgNoDataDetected3%s");
    if (modello.empty())
        modello = "No %s data detected on port %s";
    const std::string testo = formatText(modello, {box, indirizzo});
    VKSalvaLOGErrori("Section controller: " + testo);
    // Runs on the worker thread, so the receiver must not wait there for the worker to end.
    if (d_.Errore)
        d_.Errore(testo);
}

// Estimates how long the closing may last by building the same commands setStatus would send with
// every valve marked open, then adding up their transmission and reply times. AttendiArresto uses
// the result as the box's own limit.
std::chrono::milliseconds TGestioneSezioniGen::TempoChiusura(const TDatiAttrezzo& t, const TipiSezioni& tipi,
                                                            int sezioni, int tipiPerNodo,
                                                            std::chrono::milliseconds richiestaLan)
{
    using std::chrono::milliseconds;
    const auto& dev = t.GestioneSezioniDev;
    const int n = std::clamp(sezioni, 0, kSezioniController);
    // Every valve closing, as the last step sends it.
    std::vector<VariazioneSezione> variazioni{{Valvola::Generale, 0, false}};
    for (int i = 1; i <= n; ++i)
        variazioni.push_back({Valvola::Sezione, i, false});
    variazioni.push_back({Valvola::Aumento, 0, false});
    variazioni.push_back({Valvola::Diminuzione, 0, false});
    StatoBox chiuso;
    chiuso.Sezioni.assign(static_cast<std::size_t>(n), false);
    const std::vector<bool> sezioniChiuse(static_cast<std::size_t>(n), false);
    // A missing or negative rate counts as 9600, which also keeps the division below from meeting
    // zero.
    const double baud = dev.BaudRate > 0 ? dev.BaudRate : 9600.0;
    // Ten bits per byte and 1000 ms per second give the 10,000: at 9600 baud a byte takes about
    // 1.04 ms, plus the pause.
    const double msByte = kPausaByteMs + 10'000.0 / baud; // start, 8 data and stop bits
    double ms = 1000.0;
    double piuLungo = 0.0; // the longest message: one may be under way at the stop
    bool lan = false;
    for (int i = 0; i < kTipiSezioni; ++i) {
        const auto k = static_cast<TipoSezioni>(i);
        if (!tipi.Ha(k))
            continue;
        const bool suLan = Proprieta(k).Lan;
        lan = lan || suLan;
        // The same choice between the two command builders as in setStatus; if one changes, the
        // other must follow or the bound no longer fits the messages.
        const std::vector<ComandoSezioni> comandi = tipi.ModDosaggio()
                                                        ? ComandiVariazioni(k, variazioni, chiuso, dev, tipiPerNodo)
                                                        : ComandiSezioni(k, sezioniChiuse);
        for (const ComandoSezioni& c : comandi) {
            if (suLan) {
                // A LAN command counts with the whole time a request may take, whatever its
                // length.
                ms += static_cast<double>(richiestaLan.count());
                continue;
            }
            // A text of 20 characters counts as 25 bytes with a checksum and 22 without.
            const std::size_t byte = c.Testo.size() + (c.CheckSum ? 3 : 0) + 2;
            const double messaggio = static_cast<double>(byte) * msByte + (c.Risposta ? kLetturaMs : 0.0);
            ms += messaggio;
            piuLungo = std::max(piuLungo, messaggio);
        }
    }
    // A message or read in progress when the stop came.
    ms += lan ? static_cast<double>(richiestaLan.count()) : std::max(piuLungo, kLetturaMs);
    // However many sections and kinds there are, the wait at the stop stays within
    // kChiusuraMassima.
    return milliseconds(static_cast<std::int64_t>(std::min(ms, static_cast<double>(kChiusuraMassima.count()))));
}

// ---- exchanges

void TGestioneSezioniGen::invia(TipoSezioni tipo, const ComandoSezioni& c)
{
    // An empty text means there is nothing to send; it counts neither as a success nor as a
    // failure.
    if (c.Testo.empty())
        return;
    // At the stop the rest of a step is left out: the all-closed state
    // follows at once.
    if (!chiusuraFinale_ && stop_.stop_requested()) {
        // setStatus records BoxAperta even for messages left out here, so the records can no
        // longer be relied on. statoChiuso reads this flag and then closes every valve.
        saltati_ = true;
        return;
    }
    bool ok = false;
    if (Proprieta(tipo).Lan) {
        const auto t = attrezzo();
        ok = t && lan().ScritturaSuLan(t->GestioneSezioniDev.Indir, c.Testo);
    } else {
        // Clears out older input, so that the reply read below belongs to this command.
        if (c.Risposta)
            porte().SvuotaIngresso(porta_);
        ok = porte().ScritturaSuSeriale(porta_, c.Testo, c.CheckSum, true) > 0;
        // The content is not used. The reply is read to take it off the line, where it could
        // otherwise be mistaken for the answer to a later request.
        if (ok && c.Risposta)
            (void)leggiRisposta(c.Testo);
    }
    // Both flags add up over the cycle: one failed write marks the whole cycle as failed even if
    // other messages went through.
    if (ok)
        riuscito_ = true;
    else
        scritturaFallita_ = true;
}

// Asks for the section states and returns the answer, or an empty text when there is none. Only
// one kind is asked, the first on the LAN or, failing that, the first serial one.
std::string TGestioneSezioniGen::riceviValori()
{
    const TipiSezioni tipi = Tipi();
    const auto t = attrezzo();
    if (!t)
        return {};
    if (const auto k = primo(tipi, [](TipoSezioni x) { return Proprieta(x).Lan; }))
        return lan().LetturaDaLan(t->GestioneSezioniDev.Indir, RichiestaStato(*k));
    const auto k = primo(tipi, [](TipoSezioni x) { return !Proprieta(x).Lan; });
    if (!k)
        return {};
    const std::string richiesta = RichiestaStato(*k);
    // With no request to send, the input is not emptied either: whatever the box sent on its own
    // is still there to be read.
    if (!richiesta.empty()) {
        // Only the answer to this request is read: nothing left from before.
        porte().SvuotaIngresso(porta_);
        invia(*k, {richiesta, tipi.ModCheckSum(), false});
    }
    const std::string letta = leggiRisposta(richiesta);
    // A sentence whose checksum is wrong is no answer.
    if (!ChecksumFraseValido(letta, richiesta))
        return {};
    return SelezionaFrase(letta, richiesta);
}

// The counterpart of riceviValori for the dosage, with the kind already chosen by GetDosage. If
// the request is empty, invia does nothing and the method only listens.
std::string TGestioneSezioniGen::riceviDosaggio(TipoSezioni k)
{
    const auto t = attrezzo();
    if (!t)
        return {};
    const std::string richiesta = RichiestaDosaggio(k);
    if (Proprieta(k).Lan)
        return lan().LetturaDaLan(t->GestioneSezioniDev.Indir, richiesta);
    if (!richiesta.empty())
        porte().SvuotaIngresso(porta_);
    invia(k, {richiesta, false, false});
    return leggiRisposta(richiesta);
}

static_assert(TGestioneSezioniGen::kLetturaMs >= kLetturaDopoArrestoMs,
              "the closing bound counts a reply read as it lasts once the stop is asked");

std::string TGestioneSezioniGen::leggiRisposta(const std::string& richiesta)
{
    // A reply the line or the adapter splits over several reads is read
    // whole; once the worker is told to stop it is read on no further (the
    // box's all-closed state comes first).
    return porte().LetturaRispostaTesto(
        porta_,
        [&richiesta](std::string_view r) {
            // Judges the text gathered so far against the request that was sent; any state other
            // than the two named keeps the reading going.
            switch (RispostaSezioniCompleta(r, richiesta)) {
            case StatoRispostaSezioni::Intera: return Completezza::Intera;
            case StatoRispostaSezioni::Righe: return Completezza::Righe;
            default: return Completezza::Incompleta;
            }
        },
        stop_);
}

void TGestioneSezioniGen::SetStatus() { setStatus(false); }

// Works out the wanted state of each valve, sends what differs from BoxAperta and records the
// wanted state as the new BoxAperta. With chiusura every wanted value is false, whatever the
// wishes say, so only valves believed open need a message.
void TGestioneSezioniGen::setStatus(bool chiusura)
{
    const auto t = attrezzo();
    if (!t)
        return;
    const auto& dev = t->GestioneSezioniDev;
    const TipiSezioni tipi = Tipi();
    const int n = sezioniTotali(*t);
    const int nodi = velkor::DosTipoNodo(tipi.ModUgelli(), dev.TipoNodo);
    // A box fallen silent gets nothing but its all-closed state until it
    // answers again; then the whole wanted state.
    if (muto() && !chiusura)
        return;
    // After a failure the first state that goes out is whole.
    const bool intero = rinvioIntero_ && !chiusura;
    // Redone in each step until a cycle gets through, because GetStatus may have written BoxAperta
    // since. Records start at index 1, like the section numbers.
    if (chiusoDopoGuasto_ && !chiusura) {
        // The box was last told to close everything.
        for (int i = 1; i <= n; ++i)
            sezioni_[static_cast<std::size_t>(i)].BoxAperta.store(false);
        dosaggio_.SezioneGen.BoxAperta.store(false);
        dosaggio_.SezionePro1.BoxAperta.store(false);
        dosaggio_.SezionePro2.BoxAperta.store(false);
    }

    if (tipi.ModDosaggio()) {
        std::vector<VariazioneSezione> variazioni;
        RecordSezione& gen = dosaggio_.SezioneGen;
        std::int32_t agganciato = 0;
        double area = 0.0;
        // With a job open the wish is recalculated in each step from agganciato and the speed.
        // Without one it is left alone, so the value set by InvertiSezioneGenerale stays in force.
        if (lavoroAperto(&agganciato, &area))
            gen.PrgAperta.store(attivo_.load() && agganciato > 0 && velocita() > kVelocitaMinimaGenerale);
        const bool generale = !chiusura && gen.PrgAperta.load();
        if (intero || generale != gen.BoxAperta.load())
            variazioni.push_back({Valvola::Generale, 0, generale});
        gen.BoxAperta.store(generale);

        // Holds the complete wanted state beside the list of changes. Section i sits at index i -
        // 1 here, but at index i in sezioni_.
        StatoBox stato;
        stato.Sezioni.resize(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            RecordSezione& r = sezioni_[static_cast<std::size_t>(i)];
            const bool voluta = !chiusura && sezioneVoluta(i, *t, nodi);
            if (intero || voluta != r.BoxAperta.load())
                variazioni.push_back({Valvola::Sezione, i, voluta});
            r.BoxAperta.store(voluta);
            stato.Sezioni[static_cast<std::size_t>(i - 1)] = voluta;
        }

        RecordSezione& pro1 = dosaggio_.SezionePro1;
        RecordSezione& pro2 = dosaggio_.SezionePro2;
        // With a VolumeIdeale of 200, a measured 180 asks for an increase and 220 for a decrease;
        // exactly 200, or no measurement, asks for neither. While the general valve is closed this
        // is skipped, and a request from ApriSezioneProporzionale reaches the lambda below
        // unchanged.
        if (gen.PrgAperta.load()) {
            // Automatic regulation while the general valve is open: a
            // one-step pulse towards the target rate.
            const double vr = dosaggio_.VolumeReale.load();
            const bool misurato = attivo_.load() && vr > kVolumeMinimo;
            pro1.PrgAperta.store(misurato && vr < dev.VolumeIdeale);
            pro2.PrgAperta.store(misurato && vr > dev.VolumeIdeale);
        }
        // Uses up the wish: it is cleared after being read, so a single request sends on in this
        // step and off in the next, when p is false and BoxAperta still true. A wish renewed in
        // each step changes nothing and sends nothing more.
        auto impulso = [&](RecordSezione& r, Valvola v) {
            const bool p = !chiusura && r.PrgAperta.load();
            if (intero || p != r.BoxAperta.load())
                variazioni.push_back({v, 0, p});
            r.BoxAperta.store(p);
            r.PrgAperta.store(false);
        };
        impulso(pro1, Valvola::Aumento);
        impulso(pro2, Valvola::Diminuzione);
        stato.Generale = generale;
        stato.Aumento = pro1.BoxAperta.load();
        stato.Diminuzione = pro2.BoxAperta.load();

        for (int i = 0; i < kTipiSezioni; ++i) {
            const auto k = static_cast<TipoSezioni>(i);
            if (tipi.Ha(k))
                for (const ComandoSezioni& c : ComandiVariazioni(k, variazioni, stato, dev, nodi))
                    invia(k, c);
        }
        // A failed write anywhere in the cycle, a speed message included, keeps the whole resend
        // pending.
        if (intero && !scritturaFallita_)
            rinvioIntero_ = false;
        return;
    }

    // Kinds without dosage have no list of changes: as soon as one section differs, the state of
    // all of them is sent.
    std::vector<bool> stato(static_cast<std::size_t>(n));
    bool diverso = false;
    for (int i = 1; i <= n; ++i) {
        const bool voluta = !chiusura && SezioneAperta(i);
        stato[static_cast<std::size_t>(i - 1)] = voluta;
        diverso = diverso || voluta != sezioni_[static_cast<std::size_t>(i)].BoxAperta.load();
    }
    if (!diverso && !intero)
        return;
    for (int i = 0; i < kTipiSezioni; ++i) {
        const auto k = static_cast<TipoSezioni>(i);
        if (tipi.Ha(k))
            for (const ComandoSezioni& c : ComandiSezioni(k, stato))
                invia(k, c);
    }
    // Recorded even if a write failed; turno then sees the failure and marks everything closed
    // again.
    for (int i = 1; i <= n; ++i)
        sezioni_[static_cast<std::size_t>(i)].BoxAperta.store(stato[static_cast<std::size_t>(i - 1)]);
    if (intero && !scritturaFallita_)
        rinvioIntero_ = false;
}

// Reads the box's state back into the records. It follows SetStatus in the cycle, so the box has
// already been sent the latest wishes when it is asked.
void TGestioneSezioniGen::GetStatus()
{
    const std::string risposta = riceviValori();
    if (risposta.empty()) {
        letturaVuota_ = true;
        // Silence counts only if the box has answered a status request earlier in this run, so
        // kinds that never report are not taken for dead.
        lettureMute_ = lettureMute_ || haRispostoStato_;
        return;
    }
    riuscito_ = true;
    rispostaLetta_ = true;
    haRispostoStato_ = true;
    const auto t = attrezzo();
    if (!t)
        return;
    const auto& dev = t->GestioneSezioniDev;
    const TipiSezioni tipi = Tipi();
    const int n = sezioniTotali(*t);

    StatoLetto letto;
    letto.Sezioni.resize(static_cast<std::size_t>(n));
    for (TipoSezioni k : kOrdineLettura) {
        if (!tipi.Ha(k))
            continue;
        // The same reply is read once for each kind present. A value that a kind does not report
        // stays empty and leaves the one found by an earlier kind in place.
        const StatoLetto s = LeggiStato(k, risposta, n, dev);
        if (s.Generale)
            letto.Generale = s.Generale;
        if (s.Aumento)
            letto.Aumento = s.Aumento;
        if (s.Diminuzione)
            letto.Diminuzione = s.Diminuzione;
        for (int i = 0; i < n && i < static_cast<int>(s.Sezioni.size()); ++i)
            if (s.Sezioni[static_cast<std::size_t>(i)])
                letto.Sezioni[static_cast<std::size_t>(i)] = s.Sezioni[static_cast<std::size_t>(i)];
    }
    std::optional<StatoLetto> interruttori;
    // For these two kinds the reply is used as the position of switches, not as the state of the
    // valves.
    if (const auto k = primo(tipi, [](TipoSezioni x) {
            return x == TipoSezioni::GeoSystem || x == TipoSezioni::Agromehanika;
        }))
        interruttori = LeggiStato(*k, risposta, n, dev);

    if (tipi.ModDosaggio() && letto.Generale) {
        RecordSezione& gen = dosaggio_.SezioneGen;
        // Only BoxAperta follows the box here. The wish is not changed directly; a difference is
        // passed on as a key code.
        gen.BoxAperta.store(*letto.Generale);
        // A general valve switched on the box works like its key.
        if (*letto.Generale != gen.PrgAperta.load() && d_.TastoGenerale)
            d_.TastoGenerale->store(kCodiceValvolaGenerale);
    }
    for (int i = 1; i <= n; ++i) {
        RecordSezione& r = sezioni_[static_cast<std::size_t>(i)];
        if (interruttori) {
            // A switch that is off, or not reported, forces its section closed and drops the wish.
            // Switching it on again lifts only the force: the section stays closed until something
            // asks for it to open.
            const bool aperta = interruttori->Sezioni[static_cast<std::size_t>(i - 1)].value_or(false);
            r.ChiusaForzata.store(!aperta);
            if (!aperta)
                r.PrgAperta.store(false);
        } else {
            if (const auto& s = letto.Sezioni[static_cast<std::size_t>(i - 1)])
                r.BoxAperta.store(*s);
            // Normally the wish follows the box, so a section operated there is taken over here. A
            // change made by a caller since the last reading wins over the box's reply for this
            // one reading; without that, an older state could undo it.
            if (!r.StatusCng.load() && !r.ChiusaForzata.load())
                r.PrgAperta.store(r.BoxAperta.load());
        }
        r.StatusCng.store(false);
    }
    if (tipi.ModDosaggio()) {
        if (letto.Aumento)
            dosaggio_.SezionePro1.BoxAperta.store(*letto.Aumento);
        if (letto.Diminuzione)
            dosaggio_.SezionePro2.BoxAperta.store(*letto.Diminuzione);
    }
}

// Reads pulses, pressure and level from the first kind that offers dosage, and derives the ideal
// and real values that setStatus and ValoriBarra use. With no answer, the values already published
// stay as they are.
void TGestioneSezioniGen::GetDosage()
{
    const TipiSezioni tipi = Tipi();
    const auto k = primo(tipi, [](TipoSezioni x) { return Proprieta(x).Dosaggio; });
    const auto t = attrezzo();
    if (!k || !t)
        return;
    const std::string risposta = riceviDosaggio(*k);
    if (risposta.empty()) {
        lettureMute_ = lettureMute_ || haRispostoDosaggio_;
        return;
    }
    riuscito_ = true;
    rispostaLetta_ = true;
    haRispostoDosaggio_ = true;
    const auto& dev = t->GestioneSezioniDev;
    const DosaggioLetto letto = LeggiDosaggio(*k, risposta);

    // Starts from the last published value, which is kept when a reply of the kinds in the last
    // branch carries no pulses.
    std::int32_t impulsi = dosaggio_.Impulsi.load();
    double pressione = 0.0;
    double livello = 0.0;
    if (*k == TipoSezioni::Sprayer1) {
        const std::int64_t contatore = letto.Contatore.value_or(0);
        // This kind is read as a running counter, so the pulses are the distance from the previous
        // reading: 1200 and then 1260 give 60. The difference is formed in 64 bits and capped,
        // because it may not fit the 32-bit field.
        const std::int64_t differenza = std::llabs(contatore - dosaggio_.CntImp.load());
        impulsi = static_cast<std::int32_t>(std::min<std::int64_t>(differenza, INT32_MAX));
        dosaggio_.CntImp.store(static_cast<std::int32_t>(contatore));
    } else if (*k == TipoSezioni::Sprayer2) {
        impulsi = letto.Impulsi.value_or(0);
    } else {
        // A reply may lack some of the values here. Pressure and level are remembered in members,
        // so a missing one keeps its last reading and does not drop to zero.
        if (letto.Impulsi)
            impulsi = *letto.Impulsi;
        if (letto.Pressione)
            pressioneLetta_ = *letto.Pressione;
        if (letto.Livello)
            livelloLetto_ = *letto.Livello;
        pressione = pressioneLetta_;
        livello = livelloLetto_;
    }

    const int n = sezioniTotali(*t);
    int aperte = 0;
    for (int i = 1; i <= n; ++i)
        if (SezioneAperta(i))
            ++aperte;
    const double ideale =
        PortataIdeale(dev.NumeroUgelli, dev.DistanzaUgelli, dev.VolumeIdeale, velocita(), aperte, n);
    // Must come before VolumeReale, which takes the real flow from flusso_. That record lives on
    // between calls.
    AggiornaFlusso(flusso_, impulsi, adessoMs(), dev.ImpAttesa, dev.ImpLitro);
    const double volume = VolumeReale(dev.VolumeIdeale, flusso_.PortataReale, ideale);

    const int nodi = velkor::DosTipoNodo(tipi.ModUgelli(), dev.TipoNodo);
    const TTabellaUgelli& tabella = d_.Ugelli ? *d_.Ugelli : ListaUgelli();
    // Summed over the tips of a node and divided by their number below: two tips with optimum
    // pressures of 2.0 and 3.0 bar give 2.5.
    double somma = 0.0;
    for (int q = 1; q <= nodi; ++q)
        somma += tabella.ValoreBarOttimaleUgello(dev.TipoUgello, dev.DescrUgello[static_cast<std::size_t>(q - 1)],
                                                 ideale);
    std::int32_t agganciato = 0;
    double area = 0.0;
    const bool lavoro = lavoroAperto(&agganciato, &area);
    const double livelloIdeale = LivelloIdeale(lavoro, dev.LivelloAcqua, dev.VolumeIdeale, area);

    dosaggio_.Impulsi.store(impulsi);
    dosaggio_.PortataIdeale.store(ideale);
    dosaggio_.PortataReale.store(flusso_.PortataReale);
    dosaggio_.VolumeReale.store(volume);
    dosaggio_.PressioneIdeale.store(somma / nodi);
    dosaggio_.PressioneReale.store(pressione);
    dosaggio_.LivelloIdeale.store(livelloIdeale);
    // Without a measured level the ideal one is shown instead. That is the normal case for
    // Sprayer1 and Sprayer2, whose branches leave livello at zero.
    dosaggio_.LivelloReale.store(livello > kVolumeMinimo ? livello : livelloIdeale);
}

void TGestioneSezioniGen::SetSpeed()
{
    const TipiSezioni tipi = Tipi();
    const auto t = attrezzo();
    if (!tipi.ModSpeed() || !t)
        return;
    // Computed once, before the loop, so both kinds get the same value if both are in use.
    const int valore = ValoreVelocita(andamento_, velocita(), t->SectSpeedSetting);
    for (TipoSezioni k : {TipoSezioni::GeoSystem, TipoSezioni::Agromehanika})
        if (tipi.Ha(k))
            invia(k, {ComandoVelocita(k, valore), true, false});
}

// One step of the calibration, on the worker. The atomics are the side other threads see;
// taratura_ is the working copy, loaded before the step and published after it. Once forzTaratura_
// is no longer positive, turno goes back to the section exchange.
void TGestioneSezioniGen::CalibraFlussometro()
{
    const auto t = attrezzo();
    if (!t)
        return;
    taratura_.ForzTaratura = forzTaratura_.load();
    const EsitoTaratura e = PassoTaratura(taratura_, dosaggio_.Impulsi.load(), t->GestioneSezioniDev.ImpCalLitri);
    forzTaratura_.store(taratura_.ForzTaratura);
    sommaTaratura_.store(taratura_.Somma);
    totaleTaratura_.store(taratura_.Totale);
    if (e.Testo && d_.TestoTaratura)
        d_.TestoTaratura(*e.Testo);
    if (e.NuovoImpLitro && d_.Attrezzo) {
        const std::int32_t v = *e.NuovoImpLitro;
        // Changes the current data itself, since t is a read-only view. It comes before the
        // closing callback, so the receiver finds the new ImpLitro in place.
        d_.Attrezzo->ModificaCorrente([v](TDatiAttrezzo& a) { a.GestioneSezioniDev.ImpLitro = v; });
    }
    if (e.Terminata && d_.TerminaTaratura)
        d_.TerminaTaratura();
}

TaraturaFlussometro TGestioneSezioniGen::Calibrazione() const
{
    return TaraturaFlussometro{forzTaratura_.load(), sommaTaratura_.load(), totaleTaratura_.load()};
}

// ---- helpers

int TGestioneSezioniGen::sezioniTotali(const TDatiAttrezzo& t) const
{
    StatoUgelli u;
    u.ThreadAttivo = attivo_.load();
    u.ModUgelli = Tipi().ModUgelli();
    u.NumeroUgelli = t.GestioneSezioniDev.NumeroUgelli;
    u.DistanzaUgelli = t.GestioneSezioniDev.DistanzaUgelli;
    // The qualifier is needed because the member DosTipoNodo hides the free function of the same
    // name.
    u.UgelliPerNodo = velkor::DosTipoNodo(u.ModUgelli, t.GestioneSezioniDev.TipoNodo);
    // The records hold 100 sections: the exchange never goes beyond.
    return std::clamp(NumeroSezioniTotali(u, t.Sections), 0, kSezioniController);
}

int TGestioneSezioniGen::SezioniTotali() const
{
    const auto t = attrezzo();
    return t ? sezioniTotali(*t) : 0;
}

// The state section i should have when nothing is being closed: the tip chosen in the nozzle test
// if one is running, otherwise the ordinary wish.
bool TGestioneSezioniGen::sezioneVoluta(int i, const TDatiAttrezzo& t, int tipiPerNodo) const
{
    if (DosTestUgelli()) {
        // The nozzle test opens the tips chosen on one body.
        const auto& dev = t.GestioneSezioniDev;
        // Values below 1 count as 1, which keeps the divisions below valid. With 4 tips per body,
        // section 6 gives body 2 and tip index 1, the second tip of that body.
        const int n = tipiPerNodo < 1 ? 1 : tipiPerNodo;
        const int corpo = (i - 1) / n + 1;
        const int punta = (i - 1) % n;
        return corpo == dev.TestUgello && punta < TGestioneSezioniDev::kNumUgelliDescr &&
               dev.TestStato[static_cast<std::size_t>(punta)];
    }
    return SezioneAperta(i);
}

// Writes the two results only when it returns true, so callers set them to zero beforehand.
bool TGestioneSezioniGen::lavoroAperto(std::int32_t* agganciato, double* areaFatta) const
{
    if (!d_.Lavoro)
        return false;
    auto l = d_.Lavoro->Leggi();
    if (!l)
        return false;
    *agganciato = l->Agganciato;
    *areaFatta = l->AreaFatta.load();
    return true;
}

// With no GNSS source the speed is 0, which keeps the general valve closed while a job is open.
double TGestioneSezioniGen::velocita() const { return d_.Gnss ? d_.Gnss->Snapshot().StatoGPS.Speed : 0.0; }

// Valid numbers run from 1 to kSezioniController. The pointer leads to the live record inside this
// object, which the worker goes on changing.
const RecordSezione* TGestioneSezioniGen::Sezione(int n) const
{
    if (n < 1 || n > kSezioniController)
        return nullptr;
    return &sezioni_[static_cast<std::size_t>(n)];
}

bool TGestioneSezioniGen::DosTestUgelli() const
{
    const TipiSezioni tipi = Tipi();
    return tipi.ModDosaggio() && tipi.ModUgelli() && d_.PaginaTestUgelli && d_.PaginaTestUgelli();
}

// Collects the values for display. Each atomic is loaded on its own, so one result may combine two
// successive dosage readings.
ValoriBarraSezioni TGestioneSezioniGen::ValoriBarra() const
{
    ValoriBarraSezioni v;
    const TipiSezioni tipi = Tipi();
    v.ModDosaggio = tipi.ModDosaggio();
    v.ModUgelli = tipi.ModUgelli();
    const auto t = attrezzo();
    if (t) {
        v.SezioniTotali = sezioniTotali(*t);
        v.NumeroUgelli = t->GestioneSezioniDev.NumeroUgelli;
        v.VolumeIdeale = t->GestioneSezioniDev.VolumeIdeale;
    }
    v.DosTipoNodo = DosTipoNodo();
    v.DosTestProporz = DosTestProporz();
    const RecordDosaggio& d = dosaggio_;
    v.VolumeReale = d.VolumeReale.load();
    v.PortataIdeale = d.PortataIdeale.load();
    v.PortataReale = d.PortataReale.load();
    v.PressioneIdeale = d.PressioneIdeale.load();
    v.PressioneReale = d.PressioneReale.load();
    v.LivelloIdeale = d.LivelloIdeale.load();
    v.LivelloReale = d.LivelloReale.load();
    v.GeneralePrgAperta = d.SezioneGen.PrgAperta.load();
    v.Pro1BoxAperta = d.SezionePro1.BoxAperta.load();
    v.Pro2BoxAperta = d.SezionePro2.BoxAperta.load();
    return v;
}

int TGestioneSezioniGen::DosTipoNodo() const
{
    const auto t = attrezzo();
    return velkor::DosTipoNodo(ModUgelli(), t ? t->GestioneSezioniDev.TipoNodo : 0);
}

// ---- the section state operations

bool TGestioneSezioniGen::SezioniDaScheda() const
{
    if (attivo_.load())
        return true;
    // The length includes the unused index 0, so a length of 1 means no sections at all.
    return d_.SchedeLunghezza && d_.SchedeLunghezza() > 1;
}

// The wish for one section. The records decide while the worker is active; otherwise the answer
// comes from the Schede callbacks.
bool TGestioneSezioniGen::SezioneAperta(int n) const
{
    bool provvisorio = false;
    if (d_.SchedeLunghezza) {
        const int lunghezza = d_.SchedeLunghezza();
        if (lunghezza >= 0) {
            // A length of 5 covers sections 1 to 4, and a number outside is closed even while the
            // worker runs. A negative length means the table is not consulted.
            if (n < 1 || n >= lunghezza)
                return false;
            provvisorio = d_.SchedeSezioneOK && d_.SchedeSezioneOK(n);
        }
    }
    if (!attivo_.load() || n < 1 || n > kSezioniController)
        return provvisorio;
    const RecordSezione& r = sezioni_[static_cast<std::size_t>(n)];
    return r.PrgAperta.load() && !r.ChiusaForzata.load();
}

bool TGestioneSezioniGen::SezioneChiusaForzata(int n) const
{
    if (!attivo_.load() || n < 1 || n > kSezioniController)
        return false;
    return sezioni_[static_cast<std::size_t>(n)].ChiusaForzata.load();
}

// Changes the wish only; the worker sends it in its next section step. A stato of -1 toggles, 1
// opens and anything else closes.
void TGestioneSezioniGen::ApriChiudiSezione(int n, int stato)
{
    if (!attivo_.load() || n < 1 || n > kSezioniController)
        return;
    RecordSezione& r = sezioni_[static_cast<std::size_t>(n)];
    // Raised before the wish changes, so a status reading that arrives in between does not replace
    // the new wish with the box's state.
    r.StatusCng.store(true);
    if (stato == -1)
        inverti(r.PrgAperta);
    else
        r.PrgAperta.store(stato == 1);
}

void TGestioneSezioniGen::ApriChiudiSezioni(bool apri)
{
    const int n = SezioniTotali();
    for (int i = 1; i <= n; ++i)
        ApriChiudiSezione(i, apri ? 1 : 0);
}

void TGestioneSezioniGen::ForzaChiusuraSezione(int n, bool forza)
{
    if (!attivo_.load() || n < 1 || n > kSezioniController)
        return;
    RecordSezione& r = sezioni_[static_cast<std::size_t>(n)];
    // Only a real change is flagged. Repeating the same force would otherwise keep shutting out
    // the box's own report. PrgAperta is not touched here, so lifting the force brings back the
    // earlier wish.
    if (r.ChiusaForzata.load() != forza)
        r.StatusCng.store(true);
    r.ChiusaForzata.store(forza);
}

void TGestioneSezioniGen::ForzaChiusuraSezioni(bool forza)
{
    const int n = SezioniTotali();
    for (int i = 1; i <= n; ++i)
        ForzaChiusuraSezione(i, forza);
}

// The general valve can be tested by hand only with no job open, because with one setStatus
// recalculates its wish in each step.
bool TGestioneSezioniGen::DosTestGeneral() const
{
    std::int32_t agganciato = 0;
    double area = 0.0;
    return ModDosaggio() && !lavoroAperto(&agganciato, &area);
}

// Single pulses make sense only while the general valve is not wanted open; otherwise the
// automatic regulation sets both wishes itself.
bool TGestioneSezioniGen::DosTestProporz() const
{
    return ModDosaggio() && !dosaggio_.SezioneGen.PrgAperta.load();
}

void TGestioneSezioniGen::InvertiSezioneGenerale() { inverti(dosaggio_.SezioneGen.PrgAperta); }

// Leaves a request that the next setStatus sends and clears: 1 increases, 2 decreases, other
// values are ignored.
void TGestioneSezioniGen::ApriSezioneProporzionale(int quale)
{
    if (quale == 1)
        dosaggio_.SezionePro1.PrgAperta.store(true);
    else if (quale == 2)
        dosaggio_.SezionePro2.PrgAperta.store(true);
}

// Sections are numbered from 1 and the Malattie table from 0. Green is the answer whenever the
// worker is idle, the number lies outside the table or there is no data.
std::int32_t TGestioneSezioniGen::SezioneColore(int n) const
{
    if (!attivo_.load() || n < 1 || n > TGestioneSezioniDev::kNumMalattie)
        return kColoreSezioneVerde;
    const auto t = attrezzo();
    if (!t)
        return kColoreSezioneVerde;
    return t->GestioneSezioniDev.Malattie[static_cast<std::size_t>(n - 1)].Colore;
}

} // namespace velkor
