/*
 * Turns position offsets and an inclination into letter codes and writes them to up to two
 * indicator boards on one serial port from a worker thread. AttivaThread copies the settings,
 * opens the port and starts lavora, which in each period reads the bubble sensor, publishes the
 * state and sends the codes that changed. mThread_ serialises start and stop, mStato_ guards the
 * state that readers copy, and mFine_ carries the worker's end to AttendiArresto. The port must
 * stay open until the worker has ended, because its last act is to send the switch-off codes.
 */
#include "piledriver/indicatori_pianta_pali.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

// The comparisons are strict: 0.009 counts as zero, 0.010 does not.
constexpr double kSoglia = 0.01; // m

} // namespace

// Writes a letter for X, one for Y and, with DoppioAttivo, one for Dislivello, in that order. X =
// 0.05 with BX false and Y = -0.02 with BY true give "HO".
std::string CodiceCentramento(const IngressiCentramento& i)
{
    std::string codice;
    const bool xZero = std::fabs(i.X) < kSoglia;
    const bool yZero = std::fabs(i.Y) < kSoglia;
    if (xZero)
        codice += 'L';
    else if (i.BX)
        codice += i.X >= 0.0 ? 'I' : 'M';
    else
        codice += i.X >= 0.0 ? 'H' : 'N';
    // When both axes are within the threshold, the one L written for X stands for both.
    if (yZero) {
        if (!xZero)
            codice += 'L';
    } else if (i.BY) {
        codice += i.Y >= 0.0 ? 'R' : 'O';
    } else {
        codice += i.Y >= 0.0 ? 'Q' : 'P';
    }
    if (i.DoppioAttivo) {
        const double d = i.Dislivello;
        if (!i.DoppioPreciso)
            codice += d >= 0.0 ? 'E' : 'A';
        else if (std::fabs(d) < kSoglia)
            codice += 'G';
        else
            codice += d >= 0.0 ? 'F' : 'B';
    }
    return codice;
}

// Every change of code passes through "Z": going from "HO" to "L", the first call returns "Z" and
// the next one "L". The caller must therefore keep calling with the current code; nullopt means
// there is nothing to send.
std::optional<std::string> InvioCentramento(std::string& CmdLast, const std::string& codice, bool spegni)
{
    // Forgetting the last code makes a "Z" count as new even after a "Z", so a switch-off is sent
    // each time.
    if (spegni)
        CmdLast.clear();
    if (codice.empty() || codice == CmdLast)
        return std::nullopt;
    CmdLast = CmdLast == "Z" ? codice : std::string("Z");
    return CmdLast;
}

// Scales |T| between the two angles into tenths, with the sign choosing the letter list. With 0
// and 10, T = 3.2 gives barra 3 and "0MAZP", T = -3.2 gives "0MAZH". The caller keeps FuoriEstremo
// between calls, as it times the blinking.
std::string CodicePiombo(std::optional<double> T, int AngoloMin, int AngoloMax, int& FuoriEstremo)
{
    if (!T || !std::isfinite(*T)) {
        FuoriEstremo = 0;
        return "0";
    }
    const double t = *T;
    const double campo = static_cast<double>(AngoloMax) - AngoloMin;
    // An empty or reversed range cannot be divided by, so it becomes a plain test against
    // AngoloMin.
    double r = campo > 0.0 ? (std::fabs(t) - AngoloMin) / campo : (std::fabs(t) > AngoloMin ? 1.0 : 0.0);
    r = std::clamp(r, 0.0, 1.0);
    const int barra = static_cast<int>(std::nearbyint(10.0 * r)); // halves to even
    // At full scale the counter steps once a call, from -9 to -1, then from 9 to 1, and round
    // again; from 0 it enters the negative half.
    if (barra == 10) {
        if (std::abs(FuoriEstremo) < 2)
            FuoriEstremo = FuoriEstremo == -1 ? 10 : -10;
        FuoriEstremo = (std::abs(FuoriEstremo) - 1) * (FuoriEstremo > 0 ? 1 : -1);
    } else {
        FuoriEstremo = 0;
    }
    std::string codice = "0M";
    // In the negative half the letter on the side of the tilt is left out, so it blinks: for T >=
    // 0, nine calls of "0MA" and then nine of "0MAZ".
    if (!(FuoriEstremo < 0 && t < 0.0))
        codice += 'A';
    if (!(FuoriEstremo < 0 && t >= 0.0))
        codice += 'Z';
    if (barra > 0 && barra < 10)
        codice += (t < 0.0 ? std::string_view("LIHGFEDCB") : std::string_view("NOPQRSTUV"))[barra - 1];
    return codice;
}

TPiantaPaliDeviceGen::TPiantaPaliDeviceGen(Dipendenze d) : d_(std::move(d)) {}

TPiantaPaliDeviceGen::~TPiantaPaliDeviceGen()
{
    std::lock_guard lt(mThread_);
    attivo_.store(false);
    chiudi();
}

void TPiantaPaliDeviceGen::AttivaThread()
{
    std::lock_guard lt(mThread_);
    if (attivo_.load())
        return;
    // After SegnalaArresto or a timed-out AttendiArresto the old worker may still run with the
    // port open; it must be gone before the members it uses are rewritten.
    chiudi();
    const bool centramento = d_.Montato && d_.Montato(kSchedaCentramento);
    const bool piombo = d_.Montato && d_.Montato(kScheda050237);
    const std::optional<TPiantaPaliDeviceDev> s = d_.Settaggi ? d_.Settaggi() : std::nullopt;
    {
        std::lock_guard l(mStato_);
        stato_ = StatoIndicatori{};
        stato_.ModSchedaCentramento = centramento;
        stato_.ModScheda050237 = piombo;
    }
    if (!(centramento || piombo) || !s)
        return;
    // Written before the thread exists, so the worker reads them without a lock; changed settings
    // need a stop and a start.
    set_ = *s;
    porta_ = s->Porta;
    ultimoCentramento_.clear();
    ultimoPiombo_.clear();
    fuoriEstremo_ = 0;
    piomboMancava_ = false;
    if (d_.Porte)
        d_.Porte->ApriPorta(porta_, s->BaudRate);
    portaAperta_ = true;
    {
        std::lock_guard l(mStato_);
        stato_.ThreadAttivo = true;
        stato_.InclinazioneBolla = s->BollaAttiva;
        stato_.UsaBollaDX = s->UsaBollaDX;
        stato_.UsaBollaDY = s->UsaBollaDY;
    }
    {
        std::lock_guard l(mFine_);
        finito_ = false;
    }
    attivo_.store(true);
    lavoratore_ = std::jthread([this](std::stop_token st) { lavora(st); });
}

void TPiantaPaliDeviceGen::DisattThread()
{
    std::lock_guard lt(mThread_);
    attivo_.store(false);
    chiudi();
}

// Does not wait: the port stays open until a later call runs chiudi.
void TPiantaPaliDeviceGen::SegnalaArresto()
{
    std::lock_guard lt(mThread_);
    attivo_.store(false);
    lavoratore_.request_stop();
}

// False means the deadline passed with the worker still ending; the stop request stands and the
// port stays open. Other starts and stops block on mThread_ meanwhile.
bool TPiantaPaliDeviceGen::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    std::lock_guard lt(mThread_);
    attivo_.store(false);
    lavoratore_.request_stop();
    {
        std::unique_lock l(mFine_);
        if (lavoratore_.joinable() && !cvFine_.wait_until(l, scadenza, [this] { return finito_; }))
            return false;
    }
    chiudi();
    return true;
}

StatoIndicatori TPiantaPaliDeviceGen::Stato() const
{
    std::lock_guard l(mStato_);
    StatoIndicatori s = stato_;
    // SegnalaArresto lowers attivo_ without touching stato_, so the flag is taken from there.
    s.ThreadAttivo = attivo_.load();
    return s;
}

// Gives the angles as read, without the offset and inversion applied in stato_.Bolla.
LettureAssi TPiantaPaliDeviceGen::LettureBolla() const
{
    const StatoIndicatori s = Stato();
    LettureAssi l;
    if (!s.ThreadAttivo || !s.InclinazioneBolla)
        return l;
    l.X = {s.InclDblDX, s.InclDblOKDX};
    l.Y = {s.InclDblDY, s.InclDblOKDY};
    return l;
}

bool TPiantaPaliDeviceGen::InclinazioneBolla() const
{
    const StatoIndicatori s = Stato();
    return s.ThreadAttivo && s.InclinazioneBolla;
}

// Under mThread_: the worker is stopped and joined (it sent the switch-off
// codes on its way out), then the port is released.
void TPiantaPaliDeviceGen::chiudi()
{
    // mThread_ is held during the join, so a callback run by the worker must not call a method
    // that takes it: both would wait forever.
    lavoratore_.request_stop();
    if (lavoratore_.joinable())
        lavoratore_.join();
    lavoratore_ = std::jthread();
    if (portaAperta_ && d_.Porte)
        d_.Porte->ChiudiPorta(porta_);
    portaAperta_ = false;
    // Locked only after the join, since the worker needs mStato_ for its switch-off update.
    std::lock_guard l(mStato_);
    stato_.ThreadAttivo = false;
}

void TPiantaPaliDeviceGen::invia(const std::string& porta, const std::string& comando)
{
    if (d_.Porte)
        d_.Porte->ScritturaSuSeriale(porta, comando, false, true);
}

void TPiantaPaliDeviceGen::riceviInclinazioni(const TPiantaPaliDeviceDev& s)
{
    if (!s.BollaAttiva || !d_.GestIncl)
        return;
    d_.GestIncl->InviaInclinometroVG50(porta_, s.ChrBollaDX, s.ChrBollaDY);
    const AngoliInclinometro a =
        d_.GestIncl->RiceviInclinometroVG50(porta_, s.ChrBollaDX, s.ChrBollaDY, s.AsxBollaDX, s.AsxBollaDY);
    LetturaBolla b;
    // The offset goes first, then the sign: 5 read with offset 2 and inversion gives -3. A failed
    // reading also gives 0, so check the OK flag.
    b.GradiDX = a.OkX ? (a.X - s.BollaDblDX) * (s.InvBollaDX ? -1.0 : 1.0) : 0.0;
    b.GradiDY = a.OkY ? (a.Y - s.BollaDblDY) * (s.InvBollaDY ? -1.0 : 1.0) : 0.0;
    b.InclinOKDX = a.OkX;
    b.InclinOKDY = a.OkY;
    std::lock_guard l(mStato_);
    stato_.InclDblDX = a.X;
    stato_.InclDblDY = a.Y;
    stato_.InclDblOKDX = a.OkX;
    stato_.InclDblOKDY = a.OkY;
    stato_.Bolla = b;
}

void TPiantaPaliDeviceGen::aggiorna(const TPiantaPaliDeviceDev& s, bool spegni)
{
    bool centramento = false, piombo = false;
    {
        std::lock_guard l(mStato_);
        centramento = stato_.ModSchedaCentramento;
        piombo = stato_.ModScheda050237;
    }
    if (centramento) {
        // Switching off clears the board whatever the target: the program's
        // readers are not asked on the way out.
        const std::string codice =
            spegni || !d_.Centramento ? std::string("Z") : CodiceCentramento(d_.Centramento());
        const auto cmd = InvioCentramento(ultimoCentramento_, codice, spegni);
        // The state is published before the line goes.
        {
            std::lock_guard l(mStato_);
            stato_.CmdCentramento = s.CmdCentramento + ultimoCentramento_;
        }
        if (cmd)
            invia(porta_, s.CmdCentramento + *cmd);
        // Reported at each update, even when nothing was sent.
        if (d_.Messaggio)
            d_.Messaggio(s.CmdCentramento + ultimoCentramento_);
    }
    if (piombo) {
        std::string codice = "0";
        if (spegni) {
            // The board goes dark whatever it showed.
            ultimoPiombo_.clear();
        } else {
            const std::optional<double> t = d_.InclinazioneY ? d_.InclinazioneY() : std::nullopt;
            // piomboMancava_ limits this to one report per loss of the reading.
            if (!t && !piomboMancava_ && d_.PiomboAssente)
                d_.PiomboAssente();
            piomboMancava_ = !t;
            codice = CodicePiombo(t, s.AngoloMin, s.AngoloMax, fuoriEstremo_);
        }
        const bool nuovo = codice != ultimoPiombo_;
        ultimoPiombo_ = codice;
        {
            std::lock_guard l(mStato_);
            stato_.CmdPiombo = s.CmdPiombo + ultimoPiombo_;
        }
        // Each character is a command of its own with the prefix: "0MAZP" makes five writes.
        if (nuovo)
            for (char c : codice)
                invia(porta_, s.CmdPiombo + c);
        if (d_.Messaggio)
            d_.Messaggio(s.CmdPiombo + ultimoPiombo_);
    }
}

void TPiantaPaliDeviceGen::lavora(std::stop_token st)
{
    const std::string porta = porta_;
    const TPiantaPaliDeviceDev s = set_;
    std::mutex m;
    std::condition_variable_any cv;
    auto prossimo = std::chrono::steady_clock::now();
    while (!st.stop_requested()) {
        {
            // The turn covers the sensor exchange and the writes, and ends with this block so that
            // others can use the port during the wait.
            std::optional<TurnGuard> turno;
            if (d_.Porte)
                turno.emplace(*d_.Porte, porta, kTurnoIndicatori, st);
            if (st.stop_requested())
                break;
            try {
                riceviInclinazioni(s);
                aggiorna(s, false);
            } catch (...) {
                // The update is abandoned; the boards are switched off so
                // that nothing stale stays lit, and the next update starts
                // again from there.
                try {
                    aggiorna(s, true);
                } catch (...) {
                }
            }
            aggiornamenti_.fetch_add(1);
        }
        // Counting from the previous due time keeps the pace steady. Missed periods are dropped:
        // at 100 ms, an update of 250 ms is followed by one immediate update, not two.
        prossimo += d_.Periodo;
        const auto adesso = std::chrono::steady_clock::now();
        if (prossimo < adesso)
            prossimo = adesso;
        std::unique_lock l(m);
        // Nothing notifies cv; the wait ends at prossimo or on a stop request.
        cv.wait_until(l, st, prossimo, [] { return false; });
    }
    // The switch-off codes take the turn like every write (without the stop:
    // the other users' turns are short).
    try {
        std::optional<TurnGuard> turno;
        if (d_.Porte)
            turno.emplace(*d_.Porte, porta, kTurnoIndicatori);
        aggiorna(s, true);
    } catch (...) {
    }
    // Reached even if the switch-off throws, so AttendiArresto still learns of the end.
    std::lock_guard l(mFine_);
    finito_ = true;
    cvFine_.notify_all();
}

} // namespace velkor
