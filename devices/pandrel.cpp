/*
 * Turns the machine's movement over a plot grid into relay pulses, and keeps the grid, the job's
 * pass list and the map drawing in step. Giro compares the position with the nearest separator and
 * moves a small state machine; accoda queues the resulting pulse for invia, which sends it and
 * marks the delivery in the grid. m_ guards grid and state, mc_ the queue, mThread_ start and
 * stop; m_ is never held together with mc_ or with access to the job.
 */
#include "devices/pandrel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/elementi_mappa.h"
#include "core/funzioni_math.h"
#include "core/gnss_state.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro_corrente.h"
#include "core/segnale_cambio.h"
#include "guidance/direzioni.h"
#include "guidance/salva_punto.h"
#include "positioning/schede_lan.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace seminatrice_pandrel {

constexpr std::chrono::milliseconds kAttesaMassima{50};

// The pass the machine is on: while hooked, the first pass with the job's
// current number; otherwise the pass nearest to the point (the later on
// ties); -1 without passes.
int passataCorrente(const TWork& w, double x, double y)
{
    // A hooked number missing from LFile falls through to the nearest-pass search.
    if (w.Agganciato > 0)
        for (std::size_t i = 0; i < w.LFile.size(); ++i)
            if (w.LFile[i].Num == w.FilaCorr)
                return static_cast<int>(i);
    int migliore = -1;
    double dMin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        const double d = DistPRetta(x, y, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
        if (d <= dMin) {
            dMin = d;
            migliore = static_cast<int>(i);
        }
    }
    return migliore;
}

} // namespace seminatrice_pandrel

using namespace seminatrice_pandrel;

// Output 3 gives "11" for the older board and "0040" for the newer. A channel of 0 becomes 1 and
// one of 7 becomes 4, which also keeps the index into s within its four characters.
std::string ComandoImpulsoPandrel(std::int32_t canale, bool nuovaScheda)
{
    const std::int32_t n = std::clamp(canale, std::int32_t{1}, std::int32_t{4});
    if (!nuovaScheda)
        return std::to_string(n + 8);
    std::string s = "0000";
    s[static_cast<std::size_t>(n - 1)] = '4';
    return s;
}

TDspPandrel::TDspPandrel(Dipendenze d) : d_(std::move(d)) {}

TDspPandrel::~TDspPandrel() { ferma(); }

std::optional<TDspPandrelDev> TDspPandrel::impostazioni() const
{
    return d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
}

void TDspPandrel::AttivaThread()
{
    std::lock_guard lt(mThread_);
    if (attivo_.load())
        return;
    // A stop that missed its deadline: its workers end first.
    if (lavoratore_.joinable())
        lavoratore_.join();
    if (mittente_.joinable())
        mittente_.join();
    const std::optional<TDspPandrelDev> dev = impostazioni();
    const TDspPandrelDev def;
    const TDspPandrelDev& imp = dev ? *dev : def;
    {
        std::lock_guard l(m_);
        indirizzo_ = imp.Indirizzo;
    }
    defaultIntervalRecord_.store(imp.Colorazione ? 0 : 1);
    const bool montato = d_.Montato && d_.Montato();
    if (!montato)
        return;
    if (defaultIntervalRecord_.load() > 0 && d_.IntervalRecord)
        d_.IntervalRecord->store(defaultIntervalRecord_.load());
    {
        std::lock_guard lc(mc_);
        coda_.clear();
    }
    // Set before the worker starts, because accoda drops pulses while this is false.
    attivo_.store(true);
    lavoratore_ = std::jthread([this](std::stop_token st) { lavora(st); });
    mittente_ = std::jthread([this](std::stop_token st) { invia(st); });
}

void TDspPandrel::SegnalaArresto()
{
    std::lock_guard lt(mThread_);
    if (!attivo_.exchange(false))
        return;
    // A pulse not yet sent belongs to a crossing that is over.
    {
        // accoda tests attivo_ under this same lock, so after the clear no pulse from a round
        // still running can enter the queue.
        std::lock_guard lc(mc_);
        coda_.clear();
    }
    lavoratore_.request_stop();
    mittente_.request_stop();
    cvCoda_.notify_all();
}

bool TDspPandrel::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    // Called before mThread_ is taken, since SegnalaArresto locks it too and the mutex is not
    // recursive. After a false return both threads stay joinable, and the next AttivaThread or the
    // destructor joins them.
    SegnalaArresto();
    std::lock_guard lt(mThread_);
    // The sender may be inside a request to a silent board: it is waited for
    // only up to the deadline (its request has its own time-outs).
    while (ImpulsiInAttesa() > 0 && std::chrono::steady_clock::now() < scadenza)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ImpulsiInAttesa() > 0)
        return false;
    if (lavoratore_.joinable())
        lavoratore_.join();
    if (mittente_.joinable())
        mittente_.join();
    return true;
}

void TDspPandrel::DisattThread()
{
    (void)AttendiArresto(std::chrono::steady_clock::now() + std::chrono::milliseconds(2000));
}

// Unlike AttendiArresto it joins without a deadline: the threads use this object's members, so the
// destructor may not go on while either is running.
void TDspPandrel::ferma()
{
    SegnalaArresto();
    std::lock_guard lt(mThread_);
    if (lavoratore_.joinable())
        lavoratore_.join();
    if (mittente_.joinable())
        mittente_.join();
}

void TDspPandrel::lavora(std::stop_token st)
{
    SegnaleCambio& segnale = d_.Segnale ? *d_.Segnale : segnaleDisegno();
    std::uint64_t visto = segnale.Valore();
    while (!st.stop_requested()) {
        try {
            Giro();
        } catch (...) {
            // A failed round leaves the state as it was; the next one starts
            // afresh.
        }
        visto = segnale.Attendi(visto, kAttesaMassima, st);
    }
}

void TDspPandrel::accoda(Impulso i)
{
    {
        std::lock_guard lc(mc_);
        if (!attivo_.load())
            return;
        coda_.push_back(std::move(i));
    }
    cvCoda_.notify_all();
}

std::size_t TDspPandrel::ImpulsiInAttesa() const
{
    std::lock_guard lc(mc_);
    // The pulse in flight counts too; otherwise AttendiArresto would see an empty queue and block
    // in join during a running request.
    return coda_.size() + (inVolo_ ? 1 : 0);
}

void TDspPandrel::invia(std::stop_token st)
{
    while (true) {
        Impulso i;
        {
            std::unique_lock lc(mc_);
            // The wait gives false only when a stop is requested and the queue is empty.
            // SegnalaArresto clears the queue first, so the loop ends here.
            if (!cvCoda_.wait(lc, st, [&] { return !coda_.empty(); }))
                return;
            i = std::move(coda_.front());
            coda_.pop_front();
            inVolo_ = true;
        }
        std::string indirizzo;
        {
            // The address is copied so that m_ is free during the request; held across it, a
            // silent board would stall Giro and the readers of the grid.
            std::lock_guard l(m_);
            indirizzo = indirizzo_;
        }
        const bool ok = d_.Lan != nullptr && d_.Lan->ScritturaSuLan(indirizzo, "leds.cgi?led=" + i.Comando);
        if (ok) {
            {
                // The grid may have been replaced while the request ran, and Passata may be -1 or
                // beyond the flags, so both indexes are checked before the bit is set.
                std::lock_guard l(m_);
                if (i.Separatore >= 0 && static_cast<std::size_t>(i.Separatore) < griglia_.Parcelle.size() &&
                    i.Passata >= 0 && i.Passata < kFileFattePandrel)
                    griglia_.Parcelle[static_cast<std::size_t>(i.Separatore)].ImpulsoConsegnato.set(
                        static_cast<std::size_t>(i.Passata));
            }
            consegnati_.fetch_add(1);
        } else {
            falliti_.fetch_add(1);
            if (d_.Avviso)
                d_.Avviso(i.Comando);
        }
        {
            std::lock_guard lc(mc_);
            inVolo_ = false;
        }
    }
}

// One decision round, driven by FilaInEsecuzione: 0 idle, 1 armed for separator LastFilaOriz, 2
// first pulse due, -1 done with that separator. With separator 4 nearest the state goes from 0 to
// 1, at the crossing to 2, after the next recorded point to -1, and back to 1 when separator 5
// becomes the nearest.
void TDspPandrel::Giro()
{
    // Counting in a destructor includes the rounds that return early or throw.
    struct Fine {
        std::atomic<std::uint64_t>& g;
        ~Fine() { g.fetch_add(1); }
    } fine{giri_};
    if (d_.Lavoro == nullptr || d_.Gnss == nullptr)
        return;
    const GnssSnapshot g = d_.Gnss->Snapshot();
    const double x = g.StatoGPS.EstLav;
    const double y = g.StatoGPS.NordLav;
    const double dir = VKTrovaDirCorrente(g, d_.PosizioneAttrezzo && d_.PosizioneAttrezzo());

    bool lavoro = false;
    int V = -1;
    std::size_t punti = 0;
    bool fase = false;
    {
        const auto w = d_.Lavoro->Leggi();
        if (w) {
            lavoro = true;
            fase = FaseLavorazione(w.get());
            V = passataCorrente(*w, x, y);
            punti = w->LPunti.size();
        }
    }
    // Entering the working phase turns 0 into -1, leaving it turns +-1 into
    // 0; hooks, pass ends and the operator's button do the rest.
    std::int32_t a = automatico_.load();
    // The exchange succeeds only if the value is still the one read above: when the operator's
    // button changes it in between, that choice stays and the next round judges again.
    if (fase != (std::abs(a) == 1))
        automatico_.compare_exchange_strong(a, std::abs(a) - 1);
    if (!lavoro)
        return;
    const std::optional<TDspPandrelDev> dev = impostazioni();
    const TDspPandrelDev imp = dev ? *dev : TDspPandrelDev{};

    std::optional<Impulso> impulso;
    {
        std::lock_guard l(m_);
        Stato& s = stato_;
        const double passo = std::hypot(x - lastX_, y - lastY_);
        // Rounds also run while the machine stands still; they leave DistPnt at the last real step
        // instead of shrinking it to 0.
        if (passo > 1e-7) {
            s.DistPnt = passo;
            lastX_ = x;
            lastY_ = y;
        }
        const int O = griglia_.SeparatoreParcelleVicino(x, y);
        if (automatico_.load() == 1 && O >= 0 && V >= 0) {
            // State -1 does not arm again for the same separator, so standing near it gives no
            // repeat. State 2 is left alone, so a pending second pulse survives a change of
            // nearest separator.
            if (s.FilaInEsecuzione == 0 || (std::abs(s.FilaInEsecuzione) == 1 && s.LastFilaOriz != O)) {
                // A pass beyond the flags is sown all the same; it is just
                // not remembered.
                (void)griglia_.SegnaFatta(O, V);
                s.FilaInEsecuzione = 1;
                s.LastFilaOriz = O;
            }
        } else if (std::abs(s.FilaInEsecuzione) == 1) {
            s.FilaInEsecuzione = 0;
        }
        std::string comando;
        // The pulse is due when the crossing is nearer than the last step: with steps of 0.20, a
        // separator 0.15 away fires now, one 0.25 away waits.
        if (s.FilaInEsecuzione == 1 && s.LastFilaOriz == O) {
            // O is a valid index here: state 1 outlives the branch above only with O at 0 or more,
            // and m_ has been held since the search.
            const SeparatorePandrel& p = griglia_.Parcelle[static_cast<std::size_t>(O)];
            double xi = 0.0;
            double yi = 0.0;
            // A heading along the separator never meets it: no pulse in
            // that round.
            if (IntersezRetteA(x, y, dir, p.Est1, p.Nord1, TrovaAngolo(p.Est1, p.Nord1, p.Est2, p.Nord2), xi, yi) &&
                std::hypot(xi - x, yi - y) < s.DistPnt) {
                comando = ComandoImpulsoPandrel(imp.CanaleImpulso1, imp.NuovaScheda);
                s.FilaInEsecuzione = 2;
                s.PuntiPrecedenti = static_cast<std::int32_t>(punti);
            }
        } else if (s.FilaInEsecuzione == 2 && s.PuntiPrecedenti >= 0 &&
                   static_cast<std::size_t>(s.PuntiPrecedenti) != punti) {
            // The state moves on to -1 in either setting, so state 2, which SchemaColorePunti
            // reads, lasts up to the next recorded point.
            if (imp.DoppioImpulso)
                comando = ComandoImpulsoPandrel(imp.CanaleImpulso2, imp.NuovaScheda);
            s.FilaInEsecuzione = -1;
        }
        if (s.FilaInEsecuzione < 2)
            s.PuntiPrecedenti = -1;
        // With ComandoAttivo off the states run as usual but nothing is queued. LastFilaOriz, not
        // O, names the separator: by the second pulse another may be the nearest.
        if (!comando.empty() && imp.ComandoAttivo)
            impulso = Impulso{comando, s.LastFilaOriz, V};
    }
    if (impulso)
        accoda(std::move(*impulso));
}

void TDspPandrel::NuovoProgetto()
{
    const std::optional<TDspPandrelDev> dev = impostazioni();
    if (!dev || d_.Lavoro == nullptr)
        return;
    TPunti a;
    TPunti b;
    {
        const auto w = d_.Lavoro->Leggi();
        if (!w)
            return;
        a = w->ModPtA;
        b = w->ModPtB;
    }
    {
        // Grid and state change under one lock, because LastFilaOriz is an index into the old
        // grid. With DistPnt back at 0 no pulse can fire until a step is measured.
        std::lock_guard l(m_);
        griglia_.Nuova(*dev, a.Est, a.Nord, b.Est, b.Nord);
        stato_ = Stato{};
    }
    creaFile(*dev);
}

void TDspPandrel::CreaFile()
{
    // A resumed job whose file held no grid keeps the passes it has.
    {
        std::lock_guard l(m_);
        if (griglia_.Blocchi.empty())
            return;
    }
    if (const std::optional<TDspPandrelDev> dev = impostazioni())
        creaFile(*dev);
}

// Replaces the job's whole pass list. The passes are computed before write access is asked for,
// and without that access the old list stays.
void TDspPandrel::creaFile(const TDspPandrelDev& dev)
{
    if (d_.Lavoro == nullptr)
        return;
    std::vector<PassataPandrel> passate;
    {
        std::lock_guard l(m_);
        passate = griglia_.Passate(dev);
    }
    auto w = d_.Lavoro->Scrivi();
    if (!w)
        return;
    w->LFile.clear();
    for (const PassataPandrel& p : passate)
        VKSalvaFila(*w, p.Num, p.Fatta ? 1 : 0, std::numeric_limits<std::int32_t>::max(), 0, p.AEst, p.ANord, p.BEst,
                    p.BNord);
}

void TDspPandrel::DisegnaProgetto()
{
    if (d_.Elementi == nullptr)
        return;
    const GrigliaPandrel g = Griglia();
    d_.Elementi->DelAllObjsByType(tipo_ogg::Pandrel);
    for (const auto* lista : {&g.Blocchi, &g.Parcelle})
        for (const SeparatorePandrel& s : *lista)
            d_.Elementi->AddObjLine(tipo_ogg::Pandrel, s.Est1, s.Nord1, 0.0, s.Est2, s.Nord2, 0.0, 3, 0,
                                    tipo_ogg::ColPandrel, 200);
}

void TDspPandrel::RicalcolaLarghezzaSezione()
{
    if (d_.Lavoro == nullptr || d_.Gnss == nullptr)
        return;
    const GnssSnapshot g = d_.Gnss->Snapshot();
    std::optional<double> larghezza;
    {
        std::lock_guard l(m_);
        larghezza = griglia_.LarghezzaPassata(g.StatoGPS.EstLav, g.StatoGPS.NordLav);
    }
    // With fewer than two block separators there is no width, and the job keeps the one it has.
    if (!larghezza)
        return;
    auto w = d_.Lavoro->Scrivi();
    if (!w)
        return;
    char testo[64];
    std::snprintf(testo, sizeof testo, "%.3f", *larghezza);
    w->Campitor.LargMax = *larghezza;
    w->Campitor.LargSezStr = testo;
}

// Shifts the grid by the way from the job's A point to the machine: A at (100, 200) and the
// machine at (103, 198) give (3, -2). A preview moves and draws a copy only. Otherwise the real
// grid moves, and the pass list and drawing are rebuilt after the lock is released, as both take
// m_ themselves.
void TDspPandrel::RicalcolaFile(bool anteprima)
{
    if (d_.Lavoro == nullptr || d_.Gnss == nullptr)
        return;
    const GnssSnapshot g = d_.Gnss->Snapshot();
    double dx = 0.0;
    double dy = 0.0;
    {
        const auto w = d_.Lavoro->Leggi();
        if (!w)
            return;
        dx = g.StatoGPS.EstLav - w->ModPtA.Est;
        dy = g.StatoGPS.NordLav - w->ModPtA.Nord;
    }
    if (anteprima) {
        if (d_.Elementi == nullptr)
            return;
        GrigliaPandrel sposta = Griglia();
        sposta.Sposta(dx, dy);
        d_.Elementi->DelAllObjsByType(tipo_ogg::Offset);
        for (const auto* lista : {&sposta.Blocchi, &sposta.Parcelle})
            for (const SeparatorePandrel& s : *lista)
                d_.Elementi->AddObjLine(tipo_ogg::Offset, s.Est1, s.Nord1, 0.0, s.Est2, s.Nord2, 0.0, 3, 0,
                                        tipo_ogg::ColOffset, 180);
        return;
    }
    {
        std::lock_guard l(m_);
        griglia_.Sposta(dx, dy);
    }
    CreaFile();
    DisegnaProgetto();
}

std::vector<TDspPandrelGen::Separatore> TDspPandrel::Parcelle() const
{
    std::lock_guard l(m_);
    std::vector<Separatore> out;
    out.reserve(griglia_.Parcelle.size());
    for (const SeparatorePandrel& s : griglia_.Parcelle)
        out.push_back(Separatore{s.Est1, s.Nord1, s.Est2, s.Nord2});
    return out;
}

double TDspPandrel::DistanzaTrattoreParcellaSuccessiva(double X, double Y, double D) const
{
    std::lock_guard l(m_);
    return griglia_.DistanzaParcellaSuccessiva(X, Y, D);
}

int TDspPandrel::SegmentiLavorati() const
{
    const std::optional<TDspPandrelDev> dev = impostazioni();
    if (!dev || !dev->NumFileAttivo)
        return 0;
    std::lock_guard l(m_);
    return griglia_.CelleFatte();
}

std::string TDspPandrel::TrattoreSuBlocco() const
{
    if (d_.Gnss == nullptr)
        return {};
    const GnssSnapshot g = d_.Gnss->Snapshot();
    std::lock_guard l(m_);
    // Empty as well when the grid has fewer than two block separators, since pair 0 has no
    // letters.
    return griglia_.Blocco(g.StatoGPS.EstLav, g.StatoGPS.NordLav);
}

int TDspPandrel::TrattoreSuParcella() const
{
    if (d_.Gnss == nullptr)
        return 0;
    const GnssSnapshot g = d_.Gnss->Snapshot();
    std::lock_guard l(m_);
    return griglia_.Parcella(g.StatoGPS.EstLav, g.StatoGPS.NordLav);
}

std::vector<std::string> TDspPandrel::SalvaProgetto() const
{
    std::lock_guard l(m_);
    return griglia_.Salva();
}

void TDspPandrel::CaricaProgetto(std::string_view voce, std::string_view valore)
{
    // The order of calls matters: entries must come as SalvaProgetto lists them, a separator
    // before its served passes.
    std::lock_guard l(m_);
    griglia_.Carica(voce, valore);
}

int TDspPandrel::SchemaColorePunti(int StrColor) const
{
    const std::optional<TDspPandrelDev> dev = impostazioni();
    if (!dev || dev->Colorazione)
        return -1;
    // While state 2 lasts, scheme 1 becomes 5 and scheme 6 becomes 2.
    if (StatoCorrente().FilaInEsecuzione != 2)
        return StrColor;
    // Eight schemes: 4 pairs with 0 (not with a scheme 8 that does not
    // exist, which left the boundary untinted).
    return StrColor >= 4 ? StrColor - 4 : StrColor + 4;
}

TDspPandrel::Stato TDspPandrel::StatoCorrente() const
{
    std::lock_guard l(m_);
    return stato_;
}

GrigliaPandrel TDspPandrel::Griglia() const
{
    std::lock_guard l(m_);
    return griglia_;
}

std::string TDspPandrel::Indirizzo() const
{
    std::lock_guard l(m_);
    return indirizzo_;
}

} // namespace velkor
