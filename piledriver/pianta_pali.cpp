/*
 * Drives the pile-driver boards from one worker thread. Each cycle takes the port turns on a
 * serial setup, reads both boards, turns buttons, switches, target and tilts into signed demands,
 * and sends those as commands. AttivaThread prepares the configuration and ports first; from then
 * on schede_ and the cycle's working fields belong to the worker. Readers get the copy that
 * pubblica leaves under stato_m_, while callers steer the loop through the atomic automatici_ mask
 * and the test fields under test_m_. Stopping is signalled, then awaited, because the worker sends
 * a last neutral exchange before its ports close.
 */
#include "piledriver/pianta_pali.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/stringhe.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

// The enum value is the bit position in automatici_, so a group with value 2 owns mask 4.
unsigned bit(GruppoAuto g) { return 1u << static_cast<unsigned>(g); }

// One hydraulic group: its buttons, inversion, test names and channels.
struct Gruppo {
    // Btn1 asks for a positive demand and Btn2 for a negative one; Test1 and Test2 follow the same
    // signs.
    AzBtn Btn1, Btn2;
    bool Inverti = false;
    const char* Test1;
    const char* Test2;
    // Optional channel for the size of the demand; when it is assigned, Cnl1 and Cnl2 no longer
    // carry a graded value.
    std::optional<AzCnl> Doppio;
    AzCnl Cnl1, Cnl2;
    // Optional channel that receives the demand with its sign, where Cnl1 and Cnl2 split it into
    // two positive halves.
    std::optional<AzCnl> Firmato;
};

bool premuto(const MappaCanali& m, AzBtn b) { return m.StatoPulsante(b) != 0; }

// A channel for which the map returns null is skipped, so callers may write to outputs that do not
// exist in this configuration.
void scrivi(MappaCanali& m, AzCnl a, double valore, double mn, double mx)
{
    if (CanaleScheda* c = m.Canale(a)) {
        c->Valore = valore;
        c->VlrMin = mn;
        c->VlrMax = mx;
    }
}

// Turns one signed demand into the group's channel values. With Max 0.5 and no Doppio channel, V =
// -0.3 writes 0 to Cnl1, 0.3 to Cnl2 and -0.3 to Firmato. With Doppio assigned and no button held,
// Doppio gets 0.3 and V becomes -0.5, so Cnl2 is driven at full.
void passiGruppo(StatoSchede& s, double V, double Min, double Max, const Gruppo& g, bool automatico,
                 const std::string& test)
{
    MappaCanali& m = s.Mappa;
    const bool p1 = premuto(m, g.Btn1);
    const bool p2 = premuto(m, g.Btn2);
    // When the automatic owns the group, buttons, inversion and test are all passed over and V
    // goes through as given. With both buttons held neither branch applies, and the incoming
    // demand stands.
    if (!automatico) {
        if (p1 && !p2)
            V = Max;
        else if (!p1 && p2)
            V = -Max;
        // The inversion covers the automatic demand and the buttons alike. The test is applied
        // after it, so a test name selects the same channel whatever the inversion setting.
        if (g.Inverti)
            V = -V;
        if (!test.empty() && test == g.Test1)
            V = Max;
        else if (!test.empty() && test == g.Test2)
            V = -Max;
    }
    if (g.Doppio && m[*g.Doppio].Assegnata()) {
        scrivi(m, *g.Doppio, std::fabs(V), Min, Max);
        if (p1 != p2)
            V = 0.0;
        // The size is already in Doppio, so the direction channels only need to be fully on.
        // Demands within 1e-7 of zero are left alone, or rounding noise would open an output at
        // full.
        if (std::fabs(V) > 1e-7)
            V = V > 0 ? Max : -Max;
    }
    scrivi(m, g.Cnl1, V > 0 ? std::fabs(V) : 0.0, Min, Max);
    scrivi(m, g.Cnl2, V < 0 ? std::fabs(V) : 0.0, Min, Max);
    if (g.Firmato)
        scrivi(m, *g.Firmato, V, Min, Max);
}

// One assigned channel out of the list is enough; calcola uses this to skip groups that have no
// output at all.
bool assegnata(const MappaCanali& m, std::initializer_list<AzCnl> a)
{
    for (AzCnl x : a)
        if (m[x].Assegnata())
            return true;
    return false;
}

} // namespace

TPiantaPali::TPiantaPali(Dipendenze d) : d_(std::move(d))
{
    trasporto_ = d_.Trasporto;
    // Without both ports and LAN, and with no transport supplied, trasporto_ stays null;
    // AttivaThread then refuses to start a worker.
    if (!trasporto_ && d_.Porte && d_.Lan)
        trasporto_ = std::make_shared<TrasportoSchedeProgramma>(*d_.Porte, *d_.Lan, d_.GestIncl);
    if (!d_.Orologio)
        d_.Orologio = &platform::systemClock();
    // Gives Stato a filled copy to return even before the first activation.
    pubblica();
}

// This join has no time limit, unlike DisattThread, since the worker uses members of this object.
// The ports are closed after it because the last command still needs them; an earlier completed
// stop has emptied both names, so they are not closed twice.
TPiantaPali::~TPiantaPali()
{
    SegnalaArresto();
    if (worker_.joinable())
        worker_.join();
    if (d_.Porte) {
        if (!porta2_.empty())
            d_.Porte->ChiudiPorta(porta2_);
        if (!porta1_.empty())
            d_.Porte->ChiudiPorta(porta1_);
    }
}

bool TPiantaPali::ModPiantaViti() const
{
    std::lock_guard lock(stato_m_);
    return stato_.Cfg.ModPiantaViti;
}

// Each flag sits at the index of its name in NomiConfigPali; without the Montato callback all of
// them stay false.
std::array<bool, kConfigPali> TPiantaPali::configurazioni() const
{
    std::array<bool, kConfigPali> f{};
    if (!d_.Montato)
        return f;
    for (int i = 0; i < kConfigPali; ++i)
        f[static_cast<std::size_t>(i)] = d_.Montato(NomiConfigPali()[static_cast<std::size_t>(i)]);
    return f;
}

// Builds the whole state in a local before moving it into schede_, which is possible without a
// lock because no worker is running at that point. A call while already active does nothing.
void TPiantaPali::AttivaThread()
{
    if (attivo_.load())
        return;
    // A worker that outlived an earlier stop's bound is collected first.
    if (worker_.joinable() && !AttendiArresto(std::chrono::steady_clock::now()))
        return;
    const std::optional<TPiantaPaliDev> dev = d_.Settaggi ? d_.Settaggi() : std::nullopt;
    StatoSchede s;
    s.Cfg = ConfigurazioneDa(configurazioni());
    if (dev)
        s.Dev = *dev;
    // Without settings, an enabled configuration or a transport, the state is still published,
    // with ThreadAttivo false, so that readers can see that nothing runs.
    if (!dev || !s.Cfg.ThreadAttivo || !trasporto_) {
        s.Cfg.ThreadAttivo = false;
        schede_ = std::move(s);
        pubblica();
        return;
    }
    s.Tipo = SchedaUtilizzata(s.Cfg, s.Dev);
    s.TipoAlt = SchedaAlternativa(s.Cfg, s.Dev);
    std::string errore;
    const std::array<std::string, 4> dispositivi = d_.Dispositivi ? d_.Dispositivi() : std::array<std::string, 4>{};
    s.Mappa = SettaggiScheda(s.Cfg, s.Dev, dispositivi, d_.FileMappa ? d_.FileMappa() : std::filesystem::path(),
                             &errore);
    if (!errore.empty() && d_.Annota)
        d_.Annota("PIANTAPALI.INF: " + errore);
    schede_ = std::move(s);
    // Both axes of a pair may act in the first cycle; the alternation in calcola begins from
    // there.
    turni_ = {true, true, true, true};
    porta1_.clear();
    porta2_.clear();
    if (schede_.Cfg.ModSerial && d_.Porte) {
        porta1_ = OttieniPorta(schede_.Mappa.Box1.Indirizzo);
        if (!porta1_.empty())
            d_.Porte->ApriPorta(porta1_, schede_.Dev.BaudRate1);
        if (schede_.Mappa.DoppiaScheda()) {
            const std::string p2 = OttieniPorta(schede_.Mappa.Box2.Indirizzo);
            // Two boards on one line share its port (and its turn).
            if (!p2.empty() && p2 != porta1_) {
                porta2_ = p2;
                d_.Porte->ApriPorta(porta2_, schede_.Dev.BaudRate2);
            }
        }
    }
    {
        // Must be cleared before the new worker exists. A flag left over from the previous run
        // would let AttendiArresto pass its timed wait and block in join.
        std::lock_guard lock(fine_m_);
        finito_ = false;
    }
    // Published before the thread is created, because afterwards pubblica reads fields that the
    // worker is changing.
    pubblica();
    attivo_.store(true, std::memory_order_release);
    avvii_.fetch_add(1, std::memory_order_relaxed);
    worker_ = std::jthread([this](std::stop_token st) { ciclo(st); });
}

// Returns at once. The request also wakes the worker from its pause between cycles, so the stop
// does not wait for the period to run out.
void TPiantaPali::SegnalaArresto()
{
    attivo_.store(false, std::memory_order_release);
    if (worker_.joinable())
        worker_.request_stop();
}

// Returns true when no worker is left to wait for. On a timeout it returns false and leaves thread
// and ports as they are, so a later call can finish the job; a deadline of now merely checks
// whether the worker has ended.
bool TPiantaPali::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    if (!worker_.joinable())
        return true;
    {
        std::unique_lock lock(fine_m_);
        if (!fine_cv_.wait_until(lock, scadenza, [this] { return finito_; }))
            return false;
    }
    // finito_ is set after the neutral exchange, as the worker's last piece of work, so this join
    // is short.
    worker_.join();
    // The ports go only after the last command was written.
    if (d_.Porte) {
        if (!porta2_.empty())
            d_.Porte->ChiudiPorta(porta2_);
        if (!porta1_.empty())
            d_.Porte->ChiudiPorta(porta1_);
    }
    porta1_.clear();
    porta2_.clear();
    return true;
}

// After a timeout the worker remains joinable; the next AttivaThread or the destructor collects
// it.
void TPiantaPali::DisattThread()
{
    if (!worker_.joinable())
        return;
    SegnalaArresto();
    if (!AttendiArresto(std::chrono::steady_clock::now() + std::chrono::milliseconds(2000)) && d_.Annota)
        d_.Annota("PiantaPali: the board thread did not end within 2000 ms");
}

bool TPiantaPali::Automatico(GruppoAuto g) const { return (automatici_.load() & bit(g)) != 0; }

// Takes 1 to 4 and maps it to the enum values 0 to 3: quale 3 flips mask 4. Other numbers are
// ignored. The atomic xor keeps a toggle made by the worker at the same moment from being lost.
void TPiantaPali::PiantaPaliInvertiAutomatico(int quale)
{
    if (quale < 1 || quale > 4)
        return;
    automatici_.fetch_xor(bit(static_cast<GruppoAuto>(quale - 1)));
}

void TPiantaPali::ImpostaAutomatico(GruppoAuto g, bool on)
{
    if (on)
        automatici_.fetch_or(bit(g));
    else
        automatici_.fetch_and(~bit(g));
}

// Ends the running test but stays in the test phase, so another output can be assigned straight
// away.
void TPiantaPali::RilasciaTest()
{
    std::lock_guard lock(test_m_);
    tipoTest_.clear();
    testArmato_ = false;
}

// Leaving the phase also drops the armed test; otherwise it could resume when the phase is entered
// again.
void TPiantaPali::ImpostaFaseTest(bool on)
{
    std::lock_guard lock(test_m_);
    faseTest_ = on;
    if (!on) {
        tipoTest_.clear();
        testArmato_ = false;
        testTimer_ = 0;
    }
}

// Ignored outside the test phase. A repeated call restarts the time allowance, so an output stays
// on for as long as the caller keeps renewing it; calcola disarms it after the limit.
void TPiantaPali::AssegnaTest(const std::string& uscita)
{
    std::lock_guard lock(test_m_);
    if (!faseTest_)
        return;
    tipoTest_ = uscita;
    testTimer_ = d_.Orologio->now();
    testArmato_ = true;
}

std::string TPiantaPali::StatoTest() const
{
    std::lock_guard lock(test_m_);
    return faseTest_ && testArmato_ ? tipoTest_ : std::string();
}

StatoControllorePali TPiantaPali::Stato() const
{
    std::lock_guard lock(stato_m_);
    return stato_;
}

// Reads from the published copy, either the converted angles or the raw text parsed as a number.
// Without a bubble, or for the tractor without a second inclinometer, the default readings are
// returned.
LettureAssi TPiantaPali::LettureBolla(bool trattore, bool gradi) const
{
    std::lock_guard lock(stato_m_);
    const StatoControllorePali& st = stato_;
    LettureAssi l;
    if (!st.InclinazioneBolla || (trattore && !st.Cfg.ModDueInclin))
        return l;
    auto asse = [&](const std::string& grezzo, double g, bool ok) {
        LetturaAsse a;
        if (gradi) {
            a.Valore = g;
            a.Ok = ok;
            return a;
        }
        const std::string t = TRIMALL(grezzo);
        char* fine = nullptr;
        const double v = t.empty() ? 0.0 : std::strtod(t.c_str(), &fine);
        // The whole text must be a finite number: "12.5" is accepted, while "12.5x" stops at the x
        // and gives Ok false with value 0.
        a.Ok = !t.empty() && fine && *fine == '\0' && std::isfinite(v);
        a.Valore = a.Ok ? v : 0.0;
        return a;
    };
    if (trattore) {
        l.X = asse(st.InclinazioneTracDX, st.GradiTracDX, st.InclinOKTracDX);
        l.Y = asse(st.InclinazioneTracDY, st.GradiTracDY, st.InclinOKTracDY);
    } else {
        l.X = asse(st.InclinazioneToolDX, st.GradiDX, st.InclinOKDX);
        l.Y = asse(st.InclinazioneToolDY, st.GradiDY, st.InclinOKDY);
    }
    return l;
}

bool TPiantaPali::InclinazioneBolla() const
{
    std::lock_guard lock(stato_m_);
    return stato_.InclinazioneBolla;
}

// The copy is assembled without the lock and moved in under it, so readers are held up only
// briefly. It reads worker-owned fields, so it may run only on the worker or while no worker is
// running.
void TPiantaPali::pubblica()
{
    StatoControllorePali p;
    p.Cfg = schede_.Cfg;
    p.Mappa = schede_.Mappa;
    p.Interruttore = schede_.Interruttore;
    p.GradiDX = gradi_[0];
    p.GradiDY = gradi_[1];
    p.GradiTracDX = gradi_[2];
    p.GradiTracDY = gradi_[3];
    p.InclinOKDX = inclinOK_[0];
    p.InclinOKDY = inclinOK_[1];
    p.InclinOKTracDX = inclinOK_[2];
    p.InclinOKTracDY = inclinOK_[3];
    p.InclinazioneBolla = schede_.Cfg.ModBolla && !schede_.Dev.IndirBolla.empty();
    p.UsaInclinDXIncl = schede_.Dev.UsaInclinDXIncl;
    p.UsaInclinDYIncl = schede_.Dev.UsaInclinDYIncl;
    p.UsaInclinTracDXIncl = schede_.Dev.UsaInclinTracDXIncl;
    p.UsaInclinTracDYIncl = schede_.Dev.UsaInclinTracDYIncl;
    p.Vicinanza = vicinanza_;
    p.InclinazioneToolDX = schede_.InclinazioneToolDX;
    p.InclinazioneToolDY = schede_.InclinazioneToolDY;
    p.InclinazioneTracDX = schede_.InclinazioneTracDX;
    p.InclinazioneTracDY = schede_.InclinazioneTracDY;
    p.Automatismi = aut_;
    p.Iterazioni = iterazioni_;
    std::lock_guard lock(stato_m_);
    stato_ = std::move(p);
}

// The period counts from the start of a cycle: with 100 ms and an iteration of 30 ms the pause is
// 70 ms, and a longer iteration gets no pause. The wait's predicate is never true, so only the
// deadline or a stop ends it.
void TPiantaPali::ciclo(std::stop_token st)
{
    std::mutex m;
    std::condition_variable_any cv;
    while (!st.stop_requested()) {
        const auto inizio = std::chrono::steady_clock::now();
        (void)iterazione(st);
        ++iterazioni_;
        pubblica();
        std::unique_lock lock(m);
        cv.wait_until(lock, st, inizio + d_.PeriodoMinimo, [] { return false; });
    }
    // The last exchange: every output to its neutral value, before the
    // ports are released.
    neutro({});
    pubblica();
    {
        // Set under the mutex that AttendiArresto waits on, so the waiter cannot miss the change
        // between its check and its sleep.
        std::lock_guard lock(fine_m_);
        finito_ = true;
    }
    fine_cv_.notify_all();
}

// Runs one cycle; false means that a port turn was not obtained or that calcola threw. Settings
// are read afresh each time, and the previous ones are kept when none are delivered, but the
// channel map and the configuration stay as AttivaThread built them.
bool TPiantaPali::iterazione(std::stop_token st)
{
    if (d_.Settaggi)
        if (auto dev = d_.Settaggi())
            schede_.Dev = std::move(*dev);
    // Declared outside the try block so that the turns are still held while the fallback below
    // writes its neutral commands to the same ports.
    std::optional<TurnGuard> g1, g2;
    if (schede_.Cfg.ModSerial && d_.Porte && !porta1_.empty()) {
        g1.emplace(*d_.Porte, porta1_, 31, st);
        if (!*g1)
            return false;
        if (!porta2_.empty()) {
            g2.emplace(*d_.Porte, porta2_, 32, st);
            if (!*g2)
                return false;
        }
    }
    try {
        calcola(schede_, schede_.Dev, st);
        return true;
    } catch (const std::exception& e) {
        if (d_.Annota)
            d_.Annota(std::string("PiantaPali: ") + e.what());
    }
    // A failed iteration leaves nothing latched: neutral outputs.
    try {
        // Demands and buttons are cleared first, since the commands are built from them. The
        // default context carries no automatic state over from the failed cycle.
        AzzeraDomande(schede_);
        RilasciaPulsanti(schede_);
        ContestoComando cc;
        cc.Ms = d_.OraDelGiorno ? d_.OraDelGiorno() : 0;
        for (int q : {1, 2})
            ValoreToComando(schede_, q);
        for (int q : {1, 2})
            ElaboraComando(schede_, q, *trasporto_, cc);
    } catch (const std::exception&) {
    }
    return false;
}

// ciclo passes an empty stop_token, which never reports a stop. The worker's own token is already
// signalled here and would cut short the wait for a port turn.
void TPiantaPali::neutro(std::stop_token st)
{
    // A LAN board that did not take the last command, which already put
    // everything at rest (a dead or hung board), is not asked again: the
    // stop stays within its bound. Any other board gets the rest command.
    if (!schede_.Cfg.ModSerial)
        for (BoxScheda* b : {&schede_.Mappa.Box1, &schede_.Mappa.Box2})
            if (!b->UltimoComandoConsegnato && b->UltimoComandoNeutro)
                b->Indirizzo.clear();
    std::optional<TurnGuard> g1, g2;
    if (schede_.Cfg.ModSerial && d_.Porte && !porta1_.empty()) {
        g1.emplace(*d_.Porte, porta1_, 31, st);
        if (!porta2_.empty())
            g2.emplace(*d_.Porte, porta2_, 32, st);
    }
    try {
        AzzeraDomande(schede_);
        RilasciaPulsanti(schede_);
        ContestoComando cc; // every automatic counts as off
        cc.Ms = d_.OraDelGiorno ? d_.OraDelGiorno() : 0;
        for (int q : {1, 2})
            ValoreToComando(schede_, q);
        for (int q : {1, 2})
            ElaboraComando(schede_, q, *trasporto_, cc);
    } catch (const std::exception& e) {
        if (d_.Annota)
            d_.Annota(std::string("PiantaPali: ") + e.what());
    }
}

// One full cycle on the state, where order matters: reception comes before buttons and switches,
// these before the demands, and the commands last. An exception leaves the cycle half done, which
// iterazione answers with neutral outputs.
void TPiantaPali::calcola(StatoSchede& s, const TPiantaPaliDev& d, std::stop_token st)
{
    const ConfigurazionePali& cfg = s.Cfg;
    // Cleared for each cycle and tested only after all the demands have been computed.
    s.CollegamentoPerso = false;

    // 2. The work point against the target pile.
    const BersaglioCiclo b = d_.Bersaglio ? d_.Bersaglio() : BersaglioCiclo{};
    vicinanza_ = (b.BX && b.BY) || !b.LavoroAperto;
    const double velocita = d_.Velocita ? d_.Velocita() : 0.0;

    // The output test (its one second runs on this clock).
    const platform::Tick adesso = d_.Orologio->now();
    std::string test;
    {
        // The test fields are copied once under the lock, so the rest of the cycle works on one
        // consistent test even if the operator changes it meanwhile. Exactly 1000 ticks still
        // counts as running; 1001 disarms it.
        std::lock_guard lock(test_m_);
        if (faseTest_ && testArmato_ && platform::ticksBetween(testTimer_, adesso) > 1000) {
            tipoTest_.clear();
            testArmato_ = false;
        }
        s.FaseTest = faseTest_;
        s.TipoTest = tipoTest_;
        test = faseTest_ && testArmato_ ? tipoTest_ : std::string();
    }

    // 3. The boards.
    ElaboraRicezione(s, 1, *trasporto_);
    ElaboraRicezione(s, 2, *trasporto_);
    if (st.stop_requested())
        return; // the stop's own exchange puts the outputs to rest
    // 4.
    s.Millisecondi = d_.Orologio->now();
    const platform::Tick ora = s.Millisecondi;
    if (s.FaseTest)
        RilasciaPulsanti(s); // the test window owns the outputs

    // 5. Auto buttons: a new press toggles.
    for (int g = 0; g < 4; ++g)
        if (s.Mappa.StatoPulsante(PulsanteAuto(static_cast<GruppoAuto>(g))) == 1) {
            if (d_.Suona)
                d_.Suona(101);
            automatici_.fetch_xor(bit(static_cast<GruppoAuto>(g)));
        }
    // 6. AUTO/MAN switches: a change to AUTO switches on, MAN holds off.
    for (int g = 0; g < 4; ++g) {
        // Here st is the switch state and hides the stop token. State 1 sets the bit, any negative
        // state clears it, and 0 or above 1 leaves it alone. Only 1 and -1 sound, so a switch
        // resting at -2 keeps clearing silently. As this runs after the buttons, a negative state
        // also undoes a press from the same cycle.
        const int st = s.Interruttore[static_cast<std::size_t>(g)];
        if (st == 1 || st < 0) {
            const unsigned m = bit(static_cast<GruppoAuto>(g));
            if (st > 0)
                automatici_.fetch_or(m);
            else
                automatici_.fetch_and(~m);
            if (std::abs(st) == 1 && d_.Suona)
                d_.Suona(101);
        }
    }
    // Loaded once, so a change made by another thread during the cycle takes effect in the next
    // one as a whole.
    const unsigned autom = automatici_.load();
    const bool autoPos = (autom & bit(GruppoAuto::Pos)) != 0;
    const bool autoIncl = (autom & bit(GruppoAuto::Incl)) != 0;
    const bool autoPis = (autom & bit(GruppoAuto::Pis)) != 0;
    const bool autoAlt = (autom & bit(GruppoAuto::Alt)) != 0;

    // 7. The bubble's tilts.
    if (cfg.ModBolla && !d.IndirBolla.empty()) {
        const std::string* grezzi[4] = {&s.InclinazioneToolDX, &s.InclinazioneToolDY, &s.InclinazioneTracDX,
                                        &s.InclinazioneTracDY};
        const double dbl[4] = {d.BollaDblDX, d.BollaDblDY, d.BollaDblTracDX, d.BollaDblTracDY};
        const bool inv[4] = {d.InvBollaDX, d.InvBollaDY, d.InvBollaTracDX, d.InvBollaTracDY};
        const std::int32_t zero[4] = {d.BollaDX, d.BollaDY, d.BollaTracDX, d.BollaTracDY};
        const std::int32_t mn[4] = {d.MinBollaDX, d.MinBollaDY, d.MinBollaTracDX, d.MinBollaTracDY};
        const std::int32_t mx[4] = {d.MaxBollaDX, d.MaxBollaDY, d.MaxBollaTracDX, d.MaxBollaTracDY};
        const int quanti = cfg.ModDueInclin ? 4 : 2;
        for (int i = 0; i < quanti; ++i) {
            const std::string t = TRIMALL(*grezzi[i]);
            double g = 0.0;
            bool ok = false;
            // On a serial board the text is already the angle and only the offset and sign are
            // applied: 2.0 with offset 0.5 gives 1.5, or -1.5 when inverted.
            if (cfg.ModSerial) {
                char* fine = nullptr;
                const double v = t.empty() ? 0.0 : std::strtod(t.c_str(), &fine);
                ok = !t.empty() && fine && *fine == '\0' && std::isfinite(v);
                if (ok)
                    g = (v - dbl[i]) * (inv[i] ? -1.0 : 1.0);
            } else {
                // Otherwise the text is a whole count that must lie strictly between minimum and
                // maximum. With limits 0 and 1000 and zero point 500, a count of 600 gives 100 /
                // 1000 * 90 = 9 degrees; a count of 1000 is rejected.
                char* fine = nullptr;
                const long r = t.empty() ? 0 : std::strtol(t.c_str(), &fine, 10);
                ok = !t.empty() && fine && *fine == '\0' && mn[i] < r && r < mx[i] && mx[i] != mn[i];
                if (ok)
                    g = (static_cast<double>(r) - zero[i]) / std::fabs(static_cast<double>(mx[i]) - mn[i]) * 90.0 *
                        (inv[i] ? -1.0 : 1.0);
            }
            // A rejected reading stores 0 together with a false flag, so the angle means nothing
            // without inclinOK_.
            gradi_[i] = g;
            inclinOK_[i] = ok;
        }
    }
    const InclinazioniCiclo incl = d_.Inclinazioni ? d_.Inclinazioni() : InclinazioniCiclo{};

    // Every demand is written again below.
    AzzeraDomande(s);
    MappaCanali& m = s.Mappa;
    // Position limits are set in hundredths of the unit used by the demands: a setting of 5
    // becomes 0.05. The inclination limits are used as they are.
    const double minPos = d.LimiteMinPos / 100.0, maxPos = d.LimiteMaxPos / 100.0;
    const double minIncl = d.LimiteMinIncl, maxIncl = d.LimiteMaxIncl;
    // Without a target (no job and no test point) the automatics stay
    // still: a fixed point kept from an earlier job is no target.
    const bool bersaglio = b.Valido;

    // 8. Side shift.
    const bool laterale = assegnata(m, {AzCnl::CnlPosSx, AzCnl::CnlPosDx, AzCnl::CnlPosSxDx});
    const bool avanti = assegnata(m, {AzCnl::CnlPosUp, AzCnl::CnlPosDn, AzCnl::CnlPosUpDn});
    if (laterale) {
        // The automatic asks for a move only in its turn, switched on, with a valid target and
        // close to it; ModCentraSempre lifts the closeness condition for this axis alone.
        double V = turni_[0] && autoPos && bersaglio && (vicinanza_ || cfg.ModCentraSempre) ? b.X : 0.0;
        if (cfg.ModCentraDisatt && cfg.ModDueAntenne) {
            double a = 0.0;
            const DoppioGpsCiclo dg = d_.DoppioGps ? d_.DoppioGps() : DoppioGpsCiclo{};
            if (dg.Dislivello > d.LimiteDislCent / 100.0)
                a = -dg.DistDX;
            // Centring starts when the position automatic goes from on to off, and runs for at
            // most 20 cycles. It ends early when the distance vanishes or changes sign: after 0.2,
            // a value of 0.1 continues and -0.05 stops it. Ending stores the automatic's state in
            // lastCentAuto_, so it cannot start again until the automatic has been on.
            valCentramento_ = !(autoPos || !lastCentAuto_ || contCent_ >= 20 || std::fabs(a) <= 1e-7 ||
                                (a * lastCentDX_ <= 0 && std::fabs(lastCentDX_) >= 1e-7));
            if (valCentramento_) {
                ++contCent_;
                lastCentDX_ = a;
                V = a;
            } else {
                contCent_ = 0;
                lastCentDX_ = 0.0;
                lastCentAuto_ = autoPos;
            }
        }
        passiGruppo(s, V, minPos, maxPos,
                    {AzBtn::BtnPosSx, AzBtn::BtnPosDx, d.InvertiPosDX, "PosSx", "PosDx", AzCnl::CnlPosDouble,
                     AzCnl::CnlPosSx, AzCnl::CnlPosDx, AzCnl::CnlPosSxDx},
                    false, test);
    }
    // 9. Fore-and-aft shift.
    if (avanti) {
        const double V = turni_[1] && autoPos && bersaglio && vicinanza_ ? -b.Y : 0.0;
        passiGruppo(s, V, minPos, maxPos,
                    {AzBtn::BtnPosUp, AzBtn::BtnPosDn, d.InvertiPosDY, "PosUp", "PosDn", AzCnl::CnlPosDouble,
                     AzCnl::CnlPosUp, AzCnl::CnlPosDn, AzCnl::CnlPosUpDn},
                    false, test);
    }
    // 10. Shift turns.
    if (laterale && avanti && (m[AzCnl::CnlPosDouble].Assegnata() || cfg.ModAlternPos)) {
        // The new turns apply from the next cycle, as both demands are already computed. Away from
        // the target the turn stays with the side shift, because the fore-and-aft demand is zero
        // there anyway.
        turni_[0] = vicinanza_ ? !turni_[0] : true;
        turni_[1] = !turni_[0];
    }
    // 11. Inclination X, 12. Y.
    auto piombo = [&](double V) {
        if (!cfg.ModMartello)
            return V;
        // With the hammer configured, the tilt correction can be suspended by speed, by a demand
        // that rounds to zero (0.4 does, 0.5 does not) or by hammer movement. Only the automatic
        // demand is dropped; buttons and test still act in passiGruppo.
        if ((d.SpegniPiomboVelocitaMrtl && velocita > d.LimitePiomboVelocitaMrtl) ||
            (d.SpegniPiomboBollaMrtl && std::round(V) == 0.0) || (d.SpegniPiomboPaloMrtl && aut_.MartelloMovimento))
            return 0.0;
        return V;
    };
    const bool inclX = assegnata(m, {AzCnl::CnlInclSx, AzCnl::CnlInclDx, AzCnl::CnlInclSxDx});
    const bool inclY = assegnata(m, {AzCnl::CnlInclUp, AzCnl::CnlInclDn, AzCnl::CnlInclUpDn});
    if (inclX)
        passiGruppo(s, piombo(turni_[2] && autoIncl ? incl.ToolX : 0.0), minIncl, maxIncl,
                    {AzBtn::BtnInclSx, AzBtn::BtnInclDx, d.InvertiInclDX, "InclSx", "InclDx", AzCnl::CnlInclDouble,
                     AzCnl::CnlInclSx, AzCnl::CnlInclDx, AzCnl::CnlInclSxDx},
                    false, test);
    if (inclY)
        passiGruppo(s, piombo(turni_[3] && autoIncl ? incl.ToolY : 0.0), minIncl, maxIncl,
                    {AzBtn::BtnInclUp, AzBtn::BtnInclDn, d.InvertiInclDY, "InclUp", "InclDn", AzCnl::CnlInclDouble,
                     AzCnl::CnlInclUp, AzCnl::CnlInclDn, AzCnl::CnlInclUpDn},
                    false, test);
    // 13. Inclination turns.
    if (inclX && inclY && (m[AzCnl::CnlInclDouble].Assegnata() || cfg.ModAlternIncl)) {
        turni_[2] = !turni_[2];
        turni_[3] = !turni_[2];
    }

    // 14. Piston.
    if (assegnata(m, {AzCnl::CnlPisGo, AzCnl::CnlPisRt})) {
        double V = 0.0;
        // Without the piston automatic the demand stays 0, but the group is still processed below,
        // so buttons and test keep working.
        if (cfg.ModPistone) {
            IngressiPistone in;
            in.Ora = ora;
            in.Automatico = autoPis;
            in.Bersaglio = bersaglio;
            in.N = b.N;
            in.X = b.X;
            in.Y = b.Y;
            in.Velocita = velocita;
            in.PulsanteCorsa = premuto(m, AzBtn::BtnPisGoRt);
            in.SensoreAssegnato = m.Scheda(m[AzSens::SensorPstn]) != nullptr;
            in.SensoreAttivo = m.StatoSensore(AzSens::SensorPstn);
            if (d_.SchedaPistone)
                in.Scheda = d_.SchedaPistone();
            V = GestionePistone(aut_, d, in, V, 1.0, d_.Suona);
        }
        // The limits 0 and 1 make this an on/off group. The inversion counts only when the map
        // reports a double-acting piston.
        passiGruppo(s, V, 0.0, 1.0,
                    {AzBtn::BtnPisGo, AzBtn::BtnPisRt, d.InvertiPisGR && m.PistoneDoppioSenso(), "PisGo", "PisRt",
                     std::nullopt, AzCnl::CnlPisGo, AzCnl::CnlPisRt, std::nullopt},
                    false, test);
    }
    // 15. Hammer.
    if (assegnata(m, {AzCnl::CnlMrtlGo, AzCnl::CnlMrtlRt})) {
        double V = 0.0;
        bool automatico = false;
        // The returned flag tells passiGruppo that the automatic owns the hammer, which shuts out
        // buttons and test for this cycle.
        if (cfg.ModMartello)
            automatico = GestioneMartello(aut_, d, m.StatoSensore(AzSens::SensorMrtlOn),
                                          m.StatoSensore(AzSens::SensorMrtlEnd), V, 1.0, d_.Suona);
        passiGruppo(s, V, 0.0, 1.0,
                    {AzBtn::BtnMrtlGo, AzBtn::BtnMrtlRt, d.InvertiMrtlGR, "MrtlGo", "MrtlRt", std::nullopt,
                     AzCnl::CnlMrtlGo, AzCnl::CnlMrtlRt, std::nullopt},
                    automatico, test);
    }
    // 16. Height, left and right.
    {
        double L = 0.0, R = 0.0;
        if (cfg.ModAltezza) {
            IngressiAltezza in;
            in.Ora = ora;
            in.Automatico = autoAlt;
            in.T = incl.ToolX;
            // With a second inclinometer on the bubble, the tilt used for height is worked out
            // from tool, tractor and speed together; otherwise the tool's tilt is used alone.
            if (cfg.ModBolla && !d.IndirBolla.empty() && cfg.ModDueInclin)
                in.T = GestioneSpeedInclTrac(d, incl.ToolX, incl.TracX, velocita);
            GestioneAltezza(aut_, d, in, L, R, 1.0);
        }
        // Both sides come from one GestioneAltezza call, but each is written only if it has an
        // output of its own.
        if (assegnata(m, {AzCnl::CnlAltSxUp, AzCnl::CnlAltSxDn}))
            passiGruppo(s, L, 0.0, 1.0,
                        {AzBtn::BtnAltSxUp, AzBtn::BtnAltSxDn, d.InvertiAltSx, "AltSxUp", "AltSxDn", std::nullopt,
                         AzCnl::CnlAltSxUp, AzCnl::CnlAltSxDn, std::nullopt},
                        false, test);
        if (assegnata(m, {AzCnl::CnlAltDxUp, AzCnl::CnlAltDxDn}))
            passiGruppo(s, R, 0.0, 1.0,
                        {AzBtn::BtnAltDxUp, AzBtn::BtnAltDxDn, d.InvertiAltDx, "AltDxUp", "AltDxDn", std::nullopt,
                         AzCnl::CnlAltDxUp, AzCnl::CnlAltDxDn, std::nullopt},
                        false, test);
    }

    // A board that went silent: nothing moves on stale inputs.
    if (s.CollegamentoPerso) {
        AzzeraDomande(s);
        RilasciaPulsanti(s);
    }

    // 17.
    ContestoComando cc;
    // True if any of the four automatics was on in the mask loaded earlier in this cycle.
    cc.AutomaticoAcceso = autom != 0;
    cc.Vicinanza = vicinanza_;
    cc.Velocita = velocita;
    cc.Ms = d_.OraDelGiorno ? d_.OraDelGiorno() : 0;
    // Both boards' commands are prepared before the first one is sent.
    for (int q : {1, 2})
        ValoreToComando(s, q);
    for (int q : {1, 2})
        ElaboraComando(s, q, *trasporto_, cc);
}

} // namespace velkor
