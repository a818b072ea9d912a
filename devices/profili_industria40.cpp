/*
 * Runs the implement profiles that read sensor boards and turn the readings into machine states
 * and marks on the job's map. For each profile, AttivaThread checks which models are mounted, sets
 * up and opens the ports, then starts a worker whose cycle reads the board and, except for the
 * tractor box, passes the values to the profile's own logic. The results sit behind the profile's
 * mutex m_, from which the getters return copies. Marks go into the shared object store through an
 * IndiceMarchi, which counts them and refuses near duplicates. Modes are set before the ports are
 * obtained, and sensors are declared before the ports are opened.
 */
#include "devices/profili_industria40.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/stringhe.h"
#include "devices/industria40_auto.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

// In metres. It is both the distance below which a new mark counts as a duplicate and the cell
// side of the IndiceMarchi grid, so a change here moves both.
constexpr double kRaggioMarchi = 0.1;

// Distance between two times in milliseconds, whichever is later. Widening to 64 bits first keeps
// the subtraction from wrapping. With a time of day that restarts at midnight, 86399000 and 1000
// give 86398000, so a running wait ends there instead of hanging.
std::uint32_t differenza(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint32_t>(std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b)));
}

// These wrappers let a profile run with callbacks left unset: the time is then 0, position and job
// are default-constructed, and no model counts as mounted.
std::uint32_t ora(const DipendenzeProfilo40& d) { return d.OraDelGiorno ? d.OraDelGiorno() : 0U; }
PosizioneProfilo posizione(const DipendenzeProfilo40& d) { return d.Posizione ? d.Posizione() : PosizioneProfilo{}; }
LavoroProfilo lavoro(const DipendenzeProfilo40& d) { return d.Lavoro ? d.Lavoro() : LavoroProfilo{}; }
bool montato(const DipendenzeProfilo40& d, std::string_view nome) { return d.Montato && d.Montato(nome); }
// The shared pointer keeps the implement's data alive while a step uses it. Null is a normal
// answer: callers then take the default-constructed settings of their profile.
std::shared_ptr<const TDatiAttrezzo> attrezzo(const DipendenzeProfilo40& d)
{
    return d.Attrezzo ? d.Attrezzo() : nullptr;
}

ROgg marchio(std::string_view tipo, double x, double y, double dir, std::int32_t colore, std::string_view testo)
{
    ROgg o;
    o.Tipo = tipo;
    o.Testo = testo;
    o.X1 = x;
    o.Y1 = y;
    o.Dir1 = dir;
    o.DimX = 1;
    o.DimY = 1;
    o.ColIn = colore;
    o.ColOut = colore;
    o.Trasp = 255;
    return o;
}

// Adds the mark unless one of its group lies within 0.1 m (when `vicino`
// is asked); one short change of the store. True when it was added.
bool aggiungiMarchio(CElemVK& el, IndiceMarchi& indice, const std::string& gruppo, ROgg o, bool controllaVicino)
{
    return el.Modifica([&](CElemVK::Liste& l) {
        // The index catches up with the list before it is asked, so marks added or removed
        // elsewhere since the last pass are taken into account. Doing the test and the insertion
        // in one change keeps them on the same list.
        indice.Allinea(l.LOgg);
        if (controllaVicino && indice.Vicino(gruppo, o.X1, o.Y1, kRaggioMarchi))
            return false;
        l.LOgg.push_back(std::move(o));
        indice.Aggiunto(l.LOgg);
        return true;
    });
}

// Catches up with the store by reading alone; without a store the index keeps what it has.
void allinea(const DipendenzeProfilo40& d, IndiceMarchi& indice)
{
    if (d.Oggetti)
        d.Oggetti->Leggi([&indice](const CElemVK::Liste& l) { indice.Allinea(l.LOgg); });
}

// One sensor to declare. The board can name the same input differently on its two kinds of port,
// hence two names; `una` fills both with the same one.
struct Dichiarazione {
    TipoSensore Tipo;
    const char* Ethernet;
    const char* Seriale;
    const char* Nota = "";
};

// Picks the name by the kind of port: the entry {kX, "pot1", "An1"} is declared as "pot1" on an
// Ethernet port and as "An1" on a serial one.
void dichiara(TIndustria40& ind, std::string_view porta, const std::vector<Dichiarazione>& v, std::int32_t tag)
{
    const bool ethernet = TIndustria40::PortaEthernet(porta);
    for (const Dichiarazione& s : v)
        ind.NewSensore(s.Tipo, porta, ethernet ? s.Ethernet : s.Seriale, tag, s.Nota);
}

constexpr TipoSensore kV = TipoSensore::Voltaggio;
constexpr TipoSensore kP = TipoSensore::Pressostato;
constexpr TipoSensore kX = TipoSensore::Prossimetro;
constexpr TipoSensore kU = TipoSensore::Ultrasuoni;
constexpr TipoSensore kI = TipoSensore::Inclinometro;
constexpr TipoSensore kT = TipoSensore::Temperatura;
constexpr TipoSensore kG = TipoSensore::Gasolio;
constexpr TipoSensore kC = TipoSensore::Contatore;
constexpr TipoSensore kDX = TipoSensore::InclinazioneDX;
constexpr TipoSensore kDY = TipoSensore::InclinazioneDY;

Dichiarazione una(TipoSensore t, const char* nome, const char* nota = "") { return {t, nome, nome, nota}; }

} // namespace

// ---------------------------------------------------------------------------
// Helpers

std::string NumeroFisso(double v, int decimali)
{
    // std::to_chars ignores the locale, so the decimal separator is a point on every system, as
    // the comma-separated plant file needs. 12.3456 with 2 decimals gives "12.35"; a number too
    // long for the buffer, such as 1e80, gives "0".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimali);
    if (r.ec != std::errc())
        return "0";
    std::string s(buf, r.ptr);
    // "-0.00" is written as "0.00".
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Has three outcomes: no value when the port is empty, not waiting for values, or the device is
// inactive; false when the board was asked and returned nothing; true when values came. Callers
// must keep the first two apart, because only false makes their cycle report failure.
std::optional<bool> RiceviValoriProfilo(TIndustria40& ind, std::string_view porta, std::stop_token st)
{
    if (porta.empty() || !ind.ValoreAttesa(porta) || !ind.DeviceAttivo())
        return std::nullopt;
    const std::string stato = ind.RicezioneStatus(porta, st);
    ind.SetParametri(stato, porta);
    return !stato.empty();
}

// Looks up sensor n of a list, counting from 1: entry 0 is refused, and so is an entry whose port
// is not number 1. The result points into `l`, so the caller must keep that list alive while using
// it.
const SensoreIndustria40* SensoreScheda1(const TIndustria40& ind, const std::vector<SensoreIndustria40>& l,
                                         std::size_t n)
{
    if (n == 0 || n >= l.size())
        return nullptr;
    const SensoreIndustria40& s = l[n];
    return ind.NumeroPorta(s.Porta) == 1 ? &s : nullptr;
}

namespace {

// The worker of a profile on one board port: each cycle reads the board's
// values (the time of day taken before the read) and, when some came, hands
// them on; the port closes when the loop ends.
void AvviaSuUnaPorta(LavoratoreProfilo40& lav, const DipendenzeProfilo40& d, const std::string& p1,
                     std::function<void(std::uint32_t)> suiValori)
{
    LavoratoreProfilo40::Passi p;
    // `d` is captured by reference and is the profile's own d_ member, so the worker must be
    // stopped before the profile goes away. The port name and the handler are owned by the
    // closure.
    p.Ciclo = [&d, p1, suiValori = std::move(suiValori)](std::stop_token st) {
        const std::uint32_t ms = ora(d);
        const auto r = RiceviValoriProfilo(*d.Ind, p1, st);
        // A failed read ends the cycle with false and the handler is not called. A port that was
        // not asked also skips the handler, but the cycle still counts as good.
        if (r == std::optional<bool>(false))
            return false;
        if (r)
            suiValori(ms);
        return true;
    };
    p.ChiudiPorte = [&d, p1] { d.Ind->ChiudiPorte({p1}); };
    lav.Avvia(std::move(p), d.Pausa);
}

} // namespace

// ---------------------------------------------------------------------------
// IndiceMarchi

std::int64_t IndiceMarchi::cella(double v) { return static_cast<std::int64_t>(std::floor(v / kRaggioMarchi)); }

// Files a point under its group and grid cell. cella rounds down, so x = -0.05 lies in cell -1 and
// x = 0.05 in cell 0; cutting towards zero would put both in cell 0 and make it twice as wide. The
// key joins the low 32 bits of both cell numbers. Far cells that share a key do no harm, since
// Vicino measures the real distance.
void IndiceMarchi::aggiungi(const std::string& g, double x, double y)
{
    Dati& d = gruppi_[g];
    ++d.Conta;
    const auto cx = static_cast<std::uint32_t>(cella(x));
    const auto cy = static_cast<std::uint32_t>(cella(y));
    d.Griglia[(static_cast<std::uint64_t>(cx) << 32) | cy].emplace_back(x, y);
}

// Reads only the objects added since the last call. The list counts as the same when it is no
// shorter than before and the last object seen is still at its place; otherwise the groups are
// rebuilt from the start. With 100 objects seen and 103 now in the list, 3 are examined. Objects
// for which gruppo_ gives no group are passed over but still count as seen.
void IndiceMarchi::Allinea(const std::vector<ROgg>& l)
{
    const bool stessa = visti_ <= l.size() && (visti_ == 0 ? !ultimo_ : (ultimo_ && l[visti_ - 1] == *ultimo_));
    if (!stessa) {
        gruppi_.clear();
        visti_ = 0;
        ultimo_.reset();
        esaminati_ = 0;
    }
    for (; visti_ < l.size(); ++visti_) {
        ++esaminati_;
        if (const auto g = gruppo_(l[visti_]))
            aggiungi(*g, l[visti_].X1, l[visti_].Y1);
    }
    // Keeps a copy of the last object seen, which the next call compares with the list.
    if (visti_ > 0)
        ultimo_ = l[visti_ - 1];
}

int IndiceMarchi::Conta(const std::string& gruppo) const
{
    const auto it = gruppi_.find(gruppo);
    return it == gruppi_.end() ? 0 : it->second.Conta;
}

// Looks only at the cells the circle can reach: a radius of 0.1 m gives one step each way, so nine
// cells. The comparison is strict, so a mark exactly at the radius is not near. An unknown group
// has no neighbours.
bool IndiceMarchi::Vicino(const std::string& gruppo, double x, double y, double raggio) const
{
    const auto it = gruppi_.find(gruppo);
    if (it == gruppi_.end())
        return false;
    const std::int64_t cx = cella(x), cy = cella(y);
    const auto passi = static_cast<std::int64_t>(std::ceil(raggio / kRaggioMarchi));
    for (std::int64_t i = cx - passi; i <= cx + passi; ++i)
        for (std::int64_t j = cy - passi; j <= cy + passi; ++j) {
            // Both halves pass through 32 bits, as in aggiungi. Without that cast a negative j
            // would be sign-extended and overwrite the bits of i.
            const auto k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) |
                           static_cast<std::uint32_t>(j);
            const auto c = it->second.Griglia.find(k);
            if (c == it->second.Griglia.end())
                continue;
            for (const auto& [px, py] : c->second)
                if (std::hypot(px - x, py - y) < raggio)
                    return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Tractor box

TIndBoxTrattore40::TIndBoxTrattore40(DipendenzeProfilo40 d) : d_(std::move(d)) {}
// The worker's steps use this object, so it is stopped before the members are destroyed. The other
// profiles do the same.
TIndBoxTrattore40::~TIndBoxTrattore40() { lav_.Ferma(); }
void TIndBoxTrattore40::DisattThread() { DisattivaLavoratore(lav_); }

// Both names are copied under one lock, so they belong to the same activation.
std::pair<std::string, std::string> TIndBoxTrattore40::Porte() const
{
    std::lock_guard lock(m_);
    return {p3_, p4_};
}

void TIndBoxTrattore40::settaggioScheda(std::string_view porta, bool m298, bool m280, bool m278) const
{
    if (porta.empty())
        return;
    TIndustria40& ind = *d_.Ind;
    // Settings found in a file for this port replace the built-in sensor lists below.
    if (ind.SettaggioDaFile(porta, 1))
        return;
    // The three tests are independent: with two models mounted, the sensors of both are declared
    // on the port.
    if (m298)
        dichiara(ind, porta,
                 {una(kV, "Analog1"), una(kV, "Analog2"), una(kP, "Analog4"), una(kT, "Temp5"), una(kT, "Temp6"),
                  una(kT, "Temp7"), una(kT, "Temp8"), una(kDX, "VG50X")},
                 1);
    if (m280) {
        ind.SetInclinazioniDaScheda(porta, true);
        dichiara(ind, porta,
                 {una(kT, "tem1"), una(kT, "tem2"), una(kV, "pot3"), una(kV, "pot4"), una(kG, "pot5"),
                  una(kP, "pot6"), una(kDX, "pot7"), una(kDY, "pot8")},
                 1);
    }
    if (m278) {
        ind.SetInclinazioniDaScheda(porta, true);
        dichiara(ind, porta,
                 {una(kV, "pot1"), una(kV, "pot2"), una(kP, "pot3"), una(kDX, "pot4"), una(kT, "temp5"),
                  una(kT, "temp6"), una(kT, "temp7"), una(kT, "temp8")},
                 1);
    }
}

// Does nothing while the worker is active, without a board object, or when none of the three
// models is mounted. Both ports get the same sensor lists; an empty port name is skipped by
// settaggioScheda and not asked by RiceviValoriProfilo.
void TIndBoxTrattore40::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    const bool m298 = montato(d_, "BOX TRATTORE 4.0 (298)");
    const bool m280 = montato(d_, "BOX TRATTORE 4.0 (280)");
    const bool m278 = montato(d_, "BOX TRATTORE 4.0 (278)");
    if (!m298 && !m280 && !m278)
        return;
    TIndustria40& ind = *d_.Ind;
    ind.ImpostaDoppiaScheda(2, true);
    if (m280 || m278)
        ind.ImpostaModi(2, false, true);
    ind.OttieniPorte2();
    const std::string p3 = ind.Porta(3), p4 = ind.Porta(4);
    settaggioScheda(p3, m298, m280, m278);
    settaggioScheda(p4, m298, m280, m278);
    ind.SettaggioDefault();
    ind.ApriPorte({p3, p4});
    {
        std::lock_guard lock(m_);
        p3_ = p3;
        p4_ = p4;
    }
    LavoratoreProfilo40::Passi p;
    // The worker gets its own copies of the port names, so its cycle needs no lock for them.
    p.Ciclo = [this, p3, p4](std::stop_token st) {
        const auto a = RiceviValoriProfilo(*d_.Ind, p3, st);
        // Both boards are read before the result is judged, so a failure on the first does not
        // skip the second. A port that was not asked counts as good: false and no value give
        // false, true and no value give true.
        const auto b = RiceviValoriProfilo(*d_.Ind, p4, st);
        return a.value_or(true) && b.value_or(true);
    };
    p.ChiudiPorte = [this, p3, p4] { d_.Ind->ChiudiPorte({p3, p4}); };
    lav_.Avvia(std::move(p), d_.Pausa);
}

// ---------------------------------------------------------------------------
// Piston board

std::optional<LetturaPistone> FlagsDaContatori(const TIndustria40& ind, const ListeSensori& l)
{
    // Takes the first two usable counters of board 1 in list order, starting at entry 1. If entry
    // 1 is on another board and entries 2 and 3 are on board 1 with OK true and false, the result
    // is {true, false}. With a single usable counter the second flag stays false; with none there
    // is no result, which differs from two flags that are off.
    std::array<bool, 2> f{};
    std::size_t n = 0;
    for (std::size_t i = 1; i < l.Contatore.size() && n < 2; ++i) {
        const SensoreIndustria40& s = l.Contatore[i];
        // A counter on a port with automatic reset is passed over and does not use up one of the
        // two places.
        if (ind.GetAzzeraContAutomatico(s.Porta))
            continue;
        if (ind.NumeroPorta(s.Porta) != 1)
            continue;
        f[n++] = s.OK;
    }
    if (n == 0)
        return std::nullopt;
    return LetturaPistone{f[0], f[1]};
}

TIndSchedaPistone::TIndSchedaPistone(DipendenzeProfilo40 d) : d_(std::move(d)) {}
TIndSchedaPistone::~TIndSchedaPistone() { lav_.Ferma(); }
void TIndSchedaPistone::DisattThread() { DisattivaLavoratore(lav_); }

std::optional<LetturaPistone> TIndSchedaPistone::FlagsPistone() const
{
    std::lock_guard lock(m_);
    return flag_;
}

// When both models are mounted, both sensor lists are declared on the one port, unless its
// settings came from a file.
void TIndSchedaPistone::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    const bool m1 = montato(d_, "SCHEDA PISTONE 1");
    const bool m2 = montato(d_, "SCHEDA PISTONE 2");
    if (!m1 && !m2)
        return;
    TIndustria40& ind = *d_.Ind;
    if (m2)
        ind.ImpostaModi(1, false, true);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    if (!p1.empty() && !ind.SettaggioDaFile(p1, 0)) {
        if (m1) {
            ind.SetAzzeraContAutomatico(p1, true);
            dichiara(ind, p1, {una(kP, "Analog1"), una(kC, "Prox1"), una(kC, "Prox2"), una(kDX, "VG50X")}, 0);
            ind.ImpostaContatoriGrezzi(p1);
        }
        if (m2) {
            dichiara(ind, p1, {una(kC, "countTOT1"), una(kC, "countTOT2")}, 0);
            ind.ImpostaContatoriGrezzi(p1);
        }
    }
    ind.ApriPorte({p1});
    {
        std::lock_guard lock(m_);
        // Before the first read only the presence of the flags is settled from the declared
        // sensors; their values start as false whatever the sensors hold.
        flag_ = FlagsDaContatori(ind, *ind.Sensori());
        if (flag_)
            *flag_ = LetturaPistone{};
    }
    AvviaSuUnaPorta(lav_, d_, p1, [this](std::uint32_t) {
        // The flags are worked out before the lock is taken, so FlagsPistone waits only for the
        // assignment.
        const auto f = FlagsDaContatori(*d_.Ind, *d_.Ind->Sensori());
        std::lock_guard lock(m_);
        flag_ = f;
    });
}

// ---------------------------------------------------------------------------
// Rotary tiller

void GestioneAggancioFresa(AggancioFresa& r, std::int64_t a, bool azzeratoDaScheda, std::uint32_t millisecondi,
                           double secAttesa)
{
    // A counter that the board resets gives the pulses since the last read, so a positive count
    // means movement and two equal counts do not mean standstill. A running counter shows movement
    // when it differs from the previous value.
    const bool cambiato = azzeratoDaScheda ? a > 0 : a != r.Valore;
    if (cambiato)
        r.Timer = millisecondi;
    r.Valore = a;
    // Whole seconds left, plus one, so the state holds through the full wait. With a wait of 5 s,
    // 5.000 s after the last movement gives 1 and is still active; 5.001 s gives 0.999, cut to 0,
    // and is inactive.
    const double v = secAttesa - differenza(millisecondi, r.Timer) / 1000.0 + 1.0;
    r.Attivo = std::trunc(v) > 0;
}

TIndFresa::TIndFresa(DipendenzeProfilo40 d) : d_(std::move(d)) {}
TIndFresa::~TIndFresa() { lav_.Ferma(); }
void TIndFresa::DisattThread() { DisattivaLavoratore(lav_); }

bool TIndFresa::AggancioAttivo() const
{
    std::lock_guard lock(m_);
    return aggancio_.Attivo;
}

AggancioFresa TIndFresa::Aggancio() const
{
    std::lock_guard lock(m_);
    return aggancio_;
}

void TIndFresa::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    const bool maschio = montato(d_, "FRESA - MASCHIO 050-186");
    const bool fae = montato(d_, "FRESA - FAE 3");
    if (!maschio && !fae)
        return;
    TIndustria40& ind = *d_.Ind;
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    if (!p1.empty() && !ind.SettaggioDaFile(p1, 0)) {
        if (maschio)
            dichiara(ind, p1, {una(kT, "Temp5"), una(kT, "Temp6"), una(kI, "VG50")}, 0);
        if (fae) {
            // Set here for the FAE model only; the worker asks for this mode at every pass to
            // choose how the counter is compared.
            ind.SetAzzeraContAutomatico(p1, true);
            dichiara(ind, p1,
                     {una(kV, "Analog4"), una(kC, "Counter"), una(kT, "Temp5"), una(kT, "Temp6"), una(kT, "Temp7")},
                     0);
            ind.ImpostaContatoriGrezzi(p1);
        }
    }
    if (maschio)
        ind.ImpostaPictures("MASCHIO 050-186");
    ind.SettaggioDefault();
    ind.ApriPorte({p1});
    AvviaSuUnaPorta(lav_, d_, p1, [this](std::uint32_t ms) {
        const auto l = d_.Ind->Sensori();
        const SensoreIndustria40* c = SensoreScheda1(*d_.Ind, l->Contatore, 1);
        // Without a first counter on board 1 the count is 0 and not treated as reset by the board,
        // so after at most one change the state runs out.
        const std::int64_t a = c ? LVal(c->Valore) : 0;
        const bool azzerato = c && d_.Ind->GetAzzeraContAutomatico(c->Porta);
        const auto t = attrezzo(d_);
        // The wait is read again at each pass, so a changed setting works without restarting the
        // worker.
        const double sec = t ? t->IndFresaDev.SecAttesa : TIndFresaDev{}.SecAttesa;
        std::lock_guard lock(m_);
        GestioneAggancioFresa(aggancio_, a, azzerato, ms, sec);
    });
}

// ---------------------------------------------------------------------------
// Planter

double OffsetPressostato(int k, int n, double larghezzaBarra)
{
    // Spreads n switches evenly over the bar, centred on the machine. With n = 4 and a bar of 3 m,
    // k = 1 to 4 gives -1.5, -0.5, 0.5 and 1.5. One switch sits in the middle; the early return
    // also avoids dividing by n - 1 = 0.
    if (n <= 1)
        return 0.0;
    return (k - (n + 1) / 2.0) * (larghezzaBarra / 2.0) / ((n - 1) / 2.0);
}

// Selects objects whose first two "_" parts match those of `grafica` and writes the points first,
// then the lines, each in store order. A line object at 12.5, 3 with fourth part 7 becomes
// "12.500,3.000,LINE_7" with CR LF. Other third parts are left out.
std::string TestoFilePiante(const std::vector<ROgg>& oggetti, std::string_view grafica)
{
    const std::string w1 = Token(grafica, 1, "_"), w2 = Token(grafica, 2, "_");
    std::string punti, linee;
    for (const ROgg& o : oggetti) {
        if (Token(o.Tipo, 1, "_") != w1 || Token(o.Tipo, 2, "_") != w2)
            continue;
        const std::string terza = Token(o.Tipo, 3, "_");
        const std::string riga = NumeroFisso(o.X1, 3) + "," + NumeroFisso(o.Y1, 3) + ",";
        if (terza == "POINTS")
            punti += riga + "POINTS\r\n";
        else if (terza == "LINE")
            linee += riga + "LINE_" + Token(o.Tipo, 4, "_") + "\r\n";
    }
    return punti + linee;
}

std::optional<std::filesystem::path> PercorsoFilePiante(const std::filesystem::path& cartella,
                                                        std::string_view nomeLavoro, std::string_view grafica)
{
    // The job name becomes part of a path, so one that is not a plain file name gives no path; an
    // empty folder does the same.
    if (!platform::isPlainFileName(nomeLavoro) || cartella.empty())
        return std::nullopt;
    // Control characters are refused as well, including DEL.
    for (const char c : nomeLavoro)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    const std::string nome = std::string(nomeLavoro) + "_" + Token(grafica, 1, "_") + ".TXT";
    if (!platform::isPlainFileName(nome))
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(cartella, ec);
    if (ec)
        return std::nullopt;
    // Resolving the finished path follows a link that already exists under this name. If it leads
    // to another folder, the parent differs from `base` and no path is returned.
    const std::filesystem::path p = std::filesystem::weakly_canonical(base / nome, ec);
    if (ec || p.parent_path() != base)
        return std::nullopt;
    return p;
}

// Sets how plant marks are grouped: all points share "POINTS", while each line type is its own
// group because the full type is the key. Distances are therefore compared within one line, and a
// new line may start close to an old one. GestioneWarning must pass the same keys.
TIndPiantatrice::TIndPiantatrice(DipendenzeProfilo40 d, Extra e)
    : d_(std::move(d)), e_(std::move(e)), indice_([](const ROgg& o) -> std::optional<std::string> {
          static const std::string punti = std::string(kGraficaPiantatrice) + "_POINTS";
          static const std::string linea = std::string(kGraficaPiantatrice) + "_LINE_";
          if (o.Tipo == punti)
              return std::string("POINTS");
          if (o.Tipo.rfind(linea, 0) == 0)
              return o.Tipo;
          return std::nullopt;
      })
{
}
TIndPiantatrice::~TIndPiantatrice() { lav_.Ferma(); }
void TIndPiantatrice::DisattThread() { DisattivaLavoratore(lav_); }

PiantaPiantatrice TIndPiantatrice::Pianta() const
{
    std::lock_guard lock(m_);
    return pianta_;
}

std::uint32_t TIndPiantatrice::WarningTimer() const
{
    std::lock_guard lock(m_);
    return warningTimer_;
}

std::string TIndPiantatrice::porta() const
{
    std::lock_guard lock(m_);
    return porta1_;
}

void TIndPiantatrice::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    if (!montato(d_, "PIANTATRICE - VARTELMO"))
        return;
    TIndustria40& ind = *d_.Ind;
    ind.ImpostaModi(1, false, true);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    if (!p1.empty()) {
        dichiara(ind, p1, {una(kP, "pot1"), una(kP, "pot2"), una(kP, "pot3"), una(kP, "pot4")}, 0);
        ind.ImpostaPressostatiGrezzi(p1);
        // The automatic control is optional; without it this profile only reads and records.
        if (e_.Auto) {
            TIndustria40Auto& a = *e_.Auto;
            a.ImpostaCanali(1, 2);
            a.ImpostaBottoni(7, 8, 6);
            for (const char* c : {"led1", "led2", "led3", "led4"})
                a.NewCanale(p1, c);
            for (const char* b : {"btn1", "btn2", "btn3", "btn4", "btn5", "btn6", "btn7", "btn8"})
                a.NewJoystick(p1, b, false, "dn");
        }
    }
    ind.SettaggioDefault();
    ind.ApriPorte({p1});
    {
        std::lock_guard lock(m_);
        porta1_ = p1;
        // Zero means no line is running, so the next planting starts a new one.
        warningTimer_ = 0;
    }
    LavoratoreProfilo40::Passi p;
    p.Ciclo = [this, p1](std::stop_token st) {
        const auto r = RiceviValoriProfilo(*d_.Ind, p1, st);
        if (r == std::optional<bool>(false))
            return false;
        if (r) {
            // GestionePianta comes first: it stores the new switch states next to the previous
            // ones, and GestioneWarning looks for the change between the two.
            GestionePianta();
            GestioneWarning();
        }
        // Also runs in a cycle where the port was not asked for values, but not after a failed
        // read, which has already returned, nor once a stop is requested.
        if (e_.Auto && e_.Auto->AutomaticoAttivo() && !st.stop_requested())
            e_.Auto->GestioneAutomatico(p1);
        return true;
    };
    p.Abbandona = [this, p1] {
        if (e_.Auto && e_.Auto->AutomaticoAttivo())
            e_.Auto->Neutro(p1);
    };
    // Unlike Abbandona, this step also writes the plant file, after the automatic control has been
    // put in neutral.
    p.Fine = [this, p1] {
        if (e_.Auto && e_.Auto->AutomaticoAttivo())
            e_.Auto->Neutro(p1);
        SalvaWarning();
    };
    p.ChiudiPorte = [this, p1] { d_.Ind->ChiudiPorte({p1}); };
    lav_.Avvia(std::move(p), d_.Pausa);
}

// Builds one character per pressure switch of board 1, in list order: '0' below the minimum, '1'
// from the minimum up. With a minimum of 500, the values 700, 100, 500 and 0 give "1010". One '1'
// is enough for OK.
void TIndPiantatrice::GestionePianta()
{
    const auto t = attrezzo(d_);
    const std::int32_t minimo = t ? t->IndPiantatriceDev.MinValorePress : TIndPiantatriceDev{}.MinValorePress;
    const auto l = d_.Ind->Sensori();
    std::string val;
    for (std::size_t i = 1; i < l->Pressostato.size(); ++i) {
        const SensoreIndustria40& s = l->Pressostato[i];
        if (d_.Ind->NumeroPorta(s.Porta) != 1)
            continue;
        val += LVal(s.Valore) < minimo ? '0' : '1';
    }
    allinea(d_, indice_);
    std::lock_guard lock(m_);
    // The old states must be saved before Val is replaced, or GestioneWarning would see no change.
    pianta_.LastVal = pianta_.Val;
    pianta_.Val = val;
    pianta_.OK = val.find('1') != std::string::npos;
    pianta_.Colore = pianta_.OK ? kColoreVerde : kColoreArancio;
    if (d_.Oggetti)
        pianta_.Totale = indice_.Conta("POINTS");
}

void TIndPiantatrice::GestioneWarning()
{
    // Nothing is recorded unless a job is open, not paused and in its working phase, and there is
    // a store to write to.
    const LavoroProfilo w = lavoro(d_);
    if (!w.Aperto || !d_.Oggetti || w.InPausa || !w.FaseLavorazione)
        return;
    const auto t = attrezzo(d_);
    const double barra = t ? t->IndPiantatriceDev.LarghezzaBarra : TIndPiantatriceDev{}.LarghezzaBarra;
    const PosizioneProfilo pos = posizione(d_);
    std::string val, last;
    {
        std::lock_guard lock(m_);
        val = pianta_.Val;
        last = pianta_.LastVal;
    }
    const int n = static_cast<int>(val.size());
    const std::string tipoPunti = std::string(kGraficaPiantatrice) + "_POINTS";
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // A plant is a switch going from '0' to '1' since the previous read. From "0100" to
        // "1101", switches 1 and 4 give a point. A position missing from the previous string gives
        // none, so the first read after start places no points.
        if (i >= last.size() || last[i] != '0' || val[i] != '1')
            continue;
        const double d = OffsetPressostato(k, n, barra);
        // Moves the point sideways from the machine by the switch's offset. With Dir = 0 and d =
        // 1.5, Est stays and Nord drops by 1.5.
        const double e = pos.Est + std::sin(pos.Dir) * d;
        const double nn = pos.Nord - std::cos(pos.Dir) * d;
        aggiungiMarchio(*d_.Oggetti, indice_, "POINTS",
                        marchio(tipoPunti, e, nn, pos.Dir, tipo_ogg::ColPuntiEventi, ""), true);
    }
    const std::uint32_t ms = ora(d_);
    std::uint32_t timer = 0;
    {
        std::lock_guard lock(m_);
        // The time of the first pass becomes the line's number and stays until all switches are
        // off. If all are off in this same pass it goes straight back to 0, so no line point is
        // placed.
        if (warningTimer_ == 0)
            warningTimer_ = ms;
        // Every switch off ends the line.
        if (val.find('1') == std::string::npos)
            warningTimer_ = 0;
        timer = warningTimer_;
    }
    if (timer > 0) {
        // The number is part of the type, so the 0.1 m test thins out points of this line alone.
        const std::string tipo = std::string(kGraficaPiantatrice) + "_LINE_" + std::to_string(timer);
        aggiungiMarchio(*d_.Oggetti, indice_, tipo, marchio(tipo, pos.Est, pos.Nord, pos.Dir, 0, ""), true);
    }
    // Counted again because points may have been added since GestionePianta.
    std::lock_guard lock(m_);
    pianta_.Totale = indice_.Conta("POINTS");
}

bool TIndPiantatrice::SalvaWarning()
{
    const LavoroProfilo w = lavoro(d_);
    if (!w.Aperto || !d_.Oggetti)
        return false;
    const std::string grafica(kGraficaPiantatrice);
    std::string testo;
    // The text is built while the store is being read, but the file is written afterwards, so slow
    // disk work does not hold up the store.
    const bool presenti = d_.Oggetti->Leggi([&](const CElemVK::Liste& l) {
        const bool c = std::any_of(l.LOgg.begin(), l.LOgg.end(),
                                   [&grafica](const ROgg& o) { return o.Tipo.find(grafica) != std::string::npos; });
        if (c)
            testo = TestoFilePiante(l.LOgg, grafica);
        return c;
    });
    // No plant object: an existing file stays as it is.
    if (!presenti)
        return false;
    // Without a folder callback the path is empty and PercorsoFilePiante gives none. Each failure
    // from here on is reported through Annota, if set, and returns false.
    const std::filesystem::path cartella = e_.DirLavori ? e_.DirLavori() : std::filesystem::path{};
    const auto percorso = PercorsoFilePiante(cartella, w.Nome, grafica);
    if (!percorso) {
        if (e_.Annota)
            e_.Annota("Plant file not written: the job name is not a plain file name");
        return false;
    }
    std::string errore;
    if (!platform::writeFileAtomic(*percorso, testo, &errore)) {
        if (e_.Annota)
            e_.Annota("Plant file not written: " + errore);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Fruit-picking platform

void GestioneCarrelloPasso(CarrelloRaccogliFrutta& c, std::uint32_t& timer, std::uint32_t& attesa,
                           std::uint32_t millisecondi, std::int32_t fondello, std::int32_t stelo,
                           const TIndRaccogliFruttaDev& dev)
{
    // Runs at every call, even during the wait, so LastFase differs from Fase only in the call
    // that changes the phase. GestioneWarning relies on this to record a weighing once.
    c.LastFase = c.Fase;
    // The texts follow the phase as it stood before this step, so a new movement shows one call
    // later.
    c.Testo[0] = c.Fase == 3 ? "Up" : "";
    c.Testo[1] = c.Fase == 2 ? "Down" : "";
    // Samples are taken one second apart, or three seconds after a jump so that the load can
    // settle. Calls in between change nothing more.
    if (differenza(millisecondi, timer) < attesa)
        return;
    timer = millisecondi;
    attesa = 1000;
    c.Fondello = fondello;
    c.Stelo = stelo;
    // Shifts the history from the far end down, so no reading is overwritten before it has moved;
    // the newest goes to place 0.
    for (std::size_t k = c.Peso.size() - 1; k >= 1; --k)
        c.Peso[k] = c.Peso[k - 1];
    // Load as the bottom pressure less the rod pressure scaled by the area ratio: 3000 and 1000
    // with a ratio of 0.5 give 2500. A missing pressure gives 0, which also cuts the history for
    // the average below.
    c.Peso[0] = (fondello > 0 && stelo > 0)
                    ? static_cast<std::int32_t>(std::nearbyint(fondello - stelo * dev.RapportoAree))
                    : 0;
    const std::int32_t p = c.Peso[0], q = c.Peso[1];
    bool salto = std::abs(p - q) > dev.DiffValoriPeso;
    // A setting above 5000 is used as a level to cross instead of a difference. With 6000, going
    // from 5900 to 6100 is a jump although it differs by 200, and going from 9000 to 6500 is not.
    if (dev.DiffValoriPeso > 5000)
        salto = (p > dev.DiffValoriPeso) != (q > dev.DiffValoriPeso);
    // Both readings must be present, so a pressure appearing from or dropping to 0 is not a jump.
    // A rise gives phase 3, a fall phase 2. The history is cleared so that readings from before
    // the jump do not enter the next average.
    if (p > 0 && q > 0 && salto) {
        c.Fase = p > q ? 3 : 2;
        c.Peso.fill(0);
        attesa = 3000;
        return;
    }
    std::int32_t conta = 0;
    std::int64_t somma = 0;
    // Averages from the newest reading back to the first 0, which marks either a missing pressure
    // or the end of the readings since the last jump.
    for (const std::int32_t v : c.Peso) {
        if (v == 0)
            break;
        ++conta;
        somma += v;
    }
    // The phase settles only with three readings in a row, so after a jump this takes about five
    // seconds: three of waiting, then two more intervals.
    if (conta < 3)
        return;
    const auto media = static_cast<std::int32_t>(somma / conta);
    // Ends a movement: 3 becomes 1 (loaded) and 2 becomes 0 (empty), while 0 and 1 stay. A load
    // less than 200 above the tare goes back to empty, so a rise that small is not a weighing.
    c.Fase = c.Fase % 2;
    if (c.Fase == 1 && media < c.Tara + 200)
        c.Fase = 0;
    // While empty, the tare follows the average, so the net weight below is 0.
    if (c.Fase == 0)
        c.Tara = media;
    // With ten readings in the average of a load, gross, net and kilograms are left as they are.
    if (c.Fase == 1 && conta == 10)
        return;
    c.Lordo = media;
    c.Netto = c.Lordo - c.Tara;
    // Points per kilogram, corrected by how far the net lies from its reference. With PuntiSuKili
    // 5, NettoPtSuKg 1000 and VariazNetto 500, a net of 1500 gives 5 + 500 / 500 = 6 and so 250
    // kg. A VariazNetto of 0 turns the correction off and avoids the division.
    double f = std::abs(dev.PuntiSuKili);
    if (dev.VariazNetto != 0)
        f += static_cast<double>(c.Netto - dev.NettoPtSuKg) / std::abs(dev.VariazNetto);
    // A factor at or below zero would give negative or runaway kilograms:
    // the last weight stays.
    if (f > 1e-6)
        c.Kili = c.Netto / f;
}

TIndRaccogliFrutta::TIndRaccogliFrutta(DipendenzeProfilo40 d, Extra e) : d_(std::move(d)), e_(std::move(e)) {}
TIndRaccogliFrutta::~TIndRaccogliFrutta() { lav_.Ferma(); }
void TIndRaccogliFrutta::DisattThread() { DisattivaLavoratore(lav_); }

VelocitaRaccogliFrutta TIndRaccogliFrutta::Velocita() const
{
    std::lock_guard lock(m_);
    return velocita_;
}

CarrelloRaccogliFrutta TIndRaccogliFrutta::Carrello() const
{
    std::lock_guard lock(m_);
    return carrello_;
}

CelleRaccogliFrutta TIndRaccogliFrutta::Celle() const
{
    const auto t = attrezzo(d_);
    CelleRaccogliFrutta c;
    c.PuntiSuKili = t ? t->IndRaccogliFruttaDev.PuntiSuKili : TIndRaccogliFruttaDev{}.PuntiSuKili;
    std::lock_guard lock(m_);
    // The figures are shown in the settled phases, empty and loaded, and hidden while a movement
    // is in progress.
    c.Visibili = carrello_.Fase == 0 || carrello_.Fase == 1;
    c.Fase = carrello_.Fase;
    c.Tara = carrello_.Tara;
    c.Lordo = carrello_.Lordo;
    c.Netto = carrello_.Netto;
    c.Kili = carrello_.Kili;
    return c;
}

// Reading and clearing are one atomic step, so a request is handed out once even with several
// callers. While the worker is not active the request is left untouched.
bool TIndRaccogliFrutta::PrendiRichiestaPuntiSuKili()
{
    if (!lav_.Attivo())
        return false;
    return finestraPuntiSuKili_.exchange(false);
}

void TIndRaccogliFrutta::GestioneColorePassate(std::int32_t& running, std::int32_t& finished)
{
    const auto t = attrezzo(d_);
    const TIndRaccogliFruttaDev dev = t ? t->IndRaccogliFruttaDev : TIndRaccogliFruttaDev{};
    std::int32_t lordo = 0;
    {
        std::lock_guard lock(m_);
        lordo = carrello_.Lordo;
    }
    const std::int32_t g = d_.Ind ? d_.Ind->ValoreToVerde(dev.MinLordo, dev.MaxLordo, lordo) : kColoreVerde;
    {
        std::lock_guard lock(m_);
        // Outside the empty phase the colour flips between yellow and orange at each call, so the
        // blinking speed is the rate at which this method is called. The passes still get the
        // colour derived from the gross weight.
        if (carrello_.Fase == 0)
            carrello_.Colore = g;
        else
            carrello_.Colore = carrello_.Colore == kColoreGiallo ? kColoreArancio : kColoreGiallo;
    }
    running = g;
    finished = g;
}

void TIndRaccogliFrutta::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    if (!montato(d_, "RACCOGLIFRUTTA - QUENZO"))
        return;
    TIndustria40& ind = *d_.Ind;
    ind.ImpostaModi(1, false, true);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    if (!p1.empty() && !ind.SettaggioDaFile(p1, 0)) {
        ind.SetInclinazioniDaScheda(p1, true);
        dichiara(ind, p1,
                 {una(kT, "tem1"), una(kT, "tem2"), una(kV, "pot3"), una(kV, "pot4"), una(kP, "pot5"),
                  una(kP, "pot6"), una(kDX, "pot7"), una(kDY, "pot8")},
                 0);
        ind.ImpostaPressostatiGrezzi(p1);
    }
    ind.ImpostaPictures("QUENZO");
    ind.SettaggioDefault();
    ind.ApriPorte({p1});
    // A request left over from an earlier activation is dropped.
    finestraPuntiSuKili_ = false;
    AvviaSuUnaPorta(lav_, d_, p1, [this](std::uint32_t) {
        GestioneVelocita();
        // Must come before GestioneWarning, which acts on the phase change made in this same pass.
        GestioneCarrello();
        GestioneWarning();
    });
}

void TIndRaccogliFrutta::GestioneVelocita()
{
    const double speed = posizione(d_).Speed;
    const double minimo = e_.PrecPtDistMin ? e_.PrecPtDistMin() : 0.2;
    std::lock_guard lock(m_);
    velocita_.Speed = speed;
    // A speed exactly at the minimum is not enough.
    velocita_.OK = speed > minimo;
    velocita_.Colore = velocita_.OK ? kColoreVerde : kColoreArancio;
}

void TIndRaccogliFrutta::GestioneCarrello()
{
    const auto t = attrezzo(d_);
    const TIndRaccogliFruttaDev dev = t ? t->IndRaccogliFruttaDev : TIndRaccogliFruttaDev{};
    const auto l = d_.Ind->Sensori();
    // A missing sensor and a pressure below the minimum both give 0, which GestioneCarrelloPasso
    // treats as no load reading.
    auto lettura = [&](std::size_t i) -> std::int32_t {
        const SensoreIndustria40* s = SensoreScheda1(*d_.Ind, l->Pressostato, i);
        if (!s)
            return 0;
        const std::int32_t v = LVal(s->Valore);
        return v >= dev.MinValorePress ? v : 0;
    };
    const std::int32_t fondello = lettura(1), stelo = lettura(2);
    const std::uint32_t ms = ora(d_);
    std::lock_guard lock(m_);
    GestioneCarrelloPasso(carrello_, timer_, attesa_, ms, fondello, stelo, dev);
}

void TIndRaccogliFrutta::GestioneWarning()
{
    const auto t = attrezzo(d_);
    // Without implement data, weighings are recorded.
    const bool registra = t ? t->IndRaccogliFruttaDev.RegistraPesata : true;
    const LavoroProfilo w = lavoro(d_);
    if (!registra || !w.Aperto || !d_.Oggetti || w.Agganciato == 0)
        return;
    double kili = 0.0;
    {
        std::lock_guard lock(m_);
        // Passes only when a rise has just settled as a load. A rise that falls back to empty goes
        // from 3 to 0 and leaves no point.
        if (carrello_.Fase != 1 || carrello_.LastFase != 3)
            return;
        kili = carrello_.Kili;
    }
    // Every weighing leaves its point: the transition happens once per bin,
    // so two bins of the same weight at one spot are two points.
    const PosizioneProfilo pos = posizione(d_);
    // The weight travels in the type's name: 250 kg ends in "_250.00". AddObj is used directly
    // because no distance test is wanted here.
    d_.Oggetti->AddObj(std::string(kGraficaRaccogliFrutta) + "_" + NumeroFisso(kili, 2), pos.Est, pos.Nord, 0,
                       pos.DirezGon, 1, 1, 0, kColoreRosso, kColoreRosso, "");
}

// ---------------------------------------------------------------------------
// Balers

namespace {
using MR = ModelloRotopressa;
constexpr std::size_t idx(MR m) { return static_cast<std::size_t>(m); }
// True when at least one of the listed models is mounted.
bool uno(const TIndRotopressa::Flag& f, std::initializer_list<MR> m)
{
    return std::any_of(m.begin(), m.end(), [&f](MR x) { return f[idx(x)]; });
}

const std::vector<Dichiarazione>& sensoriMascar()
{
    static const std::vector<Dichiarazione> v = {{kX, "pot1", "An1"}, {kX, "pot2", "An2"}, {kT, "tem3", "T1"},
                                                 {kT, "tem4", "T2"},  {kT, "tem5", "T3"},  {kT, "tem6", "T4"},
                                                 {kT, "tem7", "T5"},  {kT, "tem8", "T6"}};
    return v;
}
// n must not exceed 8, the length of the name table.
std::vector<Dichiarazione> temperature(int n)
{
    static const char* const nomi[] = {"Temp1", "Temp2", "Temp3", "Temp4", "Temp5", "Temp6", "Temp7", "Temp8"};
    std::vector<Dichiarazione> v;
    for (int i = 0; i < n; ++i)
        v.push_back(una(kT, nomi[i]));
    return v;
}
} // namespace

// The one list of baler models with the names they are mounted under; AttivaThread asks for each
// of them. It must have exactly kModelliRotopressa rows, because a missing row would be filled
// with a null name.
const std::array<std::pair<ModelloRotopressa, const char*>, kModelliRotopressa>& CatalogoRotopressa()
{
    static const std::array<std::pair<ModelloRotopressa, const char*>, kModelliRotopressa> c = {{
        {MR::ModKrone1, "ROTOPRESSA - KRONE 1"},
        {MR::ModKrone2, "ROTOPRESSA - KRONE 2"},
        {MR::ModKrone3, "ROTOPRESSA - KRONE 3"},
        {MR::ModKrone4, "PRESSA QUADRA - KRONE 4"},
        {MR::ModMascar, "ROTOPRESSA - MASCAR"},
        {MR::ModMaschio1, "ROTOPRESSA - MASCHIO 1"},
        {MR::ModMaschio4, "ROTOPRESSA - MASCHIO 4"},
        {MR::ModMaschio6, "ROTOPRESSA - MASCHIO 6"},
        {MR::ModMaschio7, "ROTOPRESSA - MASCHIO 7"},
        {MR::ModMaschio050170, "ROTOPRESSA - MASCHIO 050-170"},
        {MR::ModMaschio050200, "ROTOPRESSA - MASCHIO 050-200"},
        {MR::ModMaschio050204, "ROTOPRESSA - MASCHIO 050-204"},
        {MR::ModMaschio050216, "ROTOPRESSA - MASCHIO 050-216"},
        {MR::ModKuhn1, "ROTOPRESSA - KUHN 1"},
        {MR::ModNewHolland, "ROTOPRESSA - NEW HOLLAND"},
        {MR::ModVicon1, "ROTOPRESSA - VICON 1"},
        {MR::ModBrusante, "ROTOPRESSA - BRUSANTE"},
    }};
    return c;
}

std::int32_t SecondiAttesa(double attesa, std::uint32_t millisecondi, std::uint32_t timer)
{
    // Seconds left, rounded so that the display ends at 1 and not at 0. With a wait of 10 s, 3.5 s
    // elapsed gives 7, 10 s gives 1 and 10.001 s gives 0.
    const double v = std::trunc(attesa - differenza(millisecondi, timer) / 1000.0 + 1.0);
    return v > 0 ? static_cast<std::int32_t>(v) : 0;
}

// All bales form one group, so the 0.1 m test and the total cover every bale mark in the store.
// The type must match in full.
TIndRotopressa::TIndRotopressa(DipendenzeProfilo40 d)
    : d_(std::move(d)), indice_([](const ROgg& o) -> std::optional<std::string> {
          if (o.Tipo == kGraficaRotopressa)
              return std::string("B");
          return std::nullopt;
      })
{
}
TIndRotopressa::~TIndRotopressa() { lav_.Ferma(); }
void TIndRotopressa::DisattThread() { DisattivaLavoratore(lav_); }

BallaRotopressa TIndRotopressa::Balla() const
{
    std::lock_guard lock(m_);
    return balla_;
}

ContSecRotopressa TIndRotopressa::ContSec() const
{
    std::lock_guard lock(m_);
    return contSec_;
}

void TIndRotopressa::SettaggioModalita(const Flag& f) const
{
    TIndustria40& ind = *d_.Ind;
    if (f[idx(MR::ModMaschio6)])
        ind.ImpostaModi(1, false, true);
    // Passes the current serial mode of board 1 back in, so that choice is kept, where ModMaschio6
    // sets it to false.
    if (uno(f, {MR::ModKrone1, MR::ModMascar, MR::ModMaschio1, MR::ModKuhn1, MR::ModNewHolland, MR::ModVicon1,
                MR::ModBrusante}))
        ind.ImpostaModi(1, ind.ModoSeriale(1), true);
}

void TIndRotopressa::SettaggioScheda(const Flag& f, std::string_view porta) const
{
    if (porta.empty())
        return;
    TIndustria40& ind = *d_.Ind;
    // As for the tractor box, settings from a file replace the lists below; otherwise each mounted
    // model adds its own.
    if (ind.SettaggioDaFile(porta, 0))
        return;
    if (f[idx(MR::ModKrone1)])
        dichiara(ind, porta,
                 {{kX, "pot1", "Prox"}, {kP, "pot2", "Analog"}, {kT, "tem3", "Temp1"}, {kT, "tem4", "Temp2"},
                  {kT, "tem5", "Temp3"}, {kT, "tem6", "Temp4"}, {kT, "tem7", "Temp5"}, {kT, "tem8", "Temp6"}},
                 0);
    if (uno(f, {MR::ModKrone2, MR::ModMaschio050170, MR::ModMaschio050200, MR::ModMaschio050204,
                MR::ModMaschio050216})) {
        auto v = temperature(8);
        v.push_back(una(kI, "VG50"));
        v.push_back(una(kDX, "VG50X"));
        dichiara(ind, porta, v, 0);
    }
    if (uno(f, {MR::ModMascar, MR::ModMaschio1, MR::ModKuhn1, MR::ModNewHolland, MR::ModVicon1, MR::ModBrusante}))
        dichiara(ind, porta, sensoriMascar(), 0);
    if (uno(f, {MR::ModKrone3, MR::ModKrone4, MR::ModMaschio4})) {
        auto v = temperature(6);
        v.push_back(una(kX, "Prox1"));
        v.push_back(una(kX, "Prox2"));
        dichiara(ind, porta, v, 0);
    }
    if (f[idx(MR::ModMaschio6)])
        dichiara(ind, porta,
                 {una(kP, "pot1"), una(kX, "pot2"), una(kT, "tem3"), una(kT, "tem4"), una(kT, "tem5"),
                  una(kT, "tem6"), una(kT, "tem7"), una(kT, "tem8")},
                 0);
    if (f[idx(MR::ModMaschio7)]) {
        auto v = temperature(6);
        v.push_back(una(kI, "VG50"));
        v.push_back(una(kDX, "VG50X"));
        dichiara(ind, porta, v, 0);
    }
}

// The tests run in order and a later match replaces an earlier one: with a Krone and a Vicon
// mounted the result is "VICON 1". Models without a test here give an empty name, and the pictures
// are then not set.
std::string TIndRotopressa::SettaggioImmagine(const Flag& f) const
{
    std::string nome;
    if (uno(f, {MR::ModKrone1, MR::ModKrone2, MR::ModKrone3, MR::ModKrone4}))
        nome = "KRONE";
    if (f[idx(MR::ModMascar)])
        nome = "MASCAR";
    if (uno(f, {MR::ModMaschio1, MR::ModMaschio4, MR::ModMaschio6, MR::ModMaschio7}))
        nome = "MASCHIO 1";
    if (f[idx(MR::ModMaschio050170)])
        nome = "MASCHIO 050-170";
    if (f[idx(MR::ModKuhn1)])
        nome = "KUHN 1";
    if (f[idx(MR::ModNewHolland)])
        nome = "NEW HOLLAND";
    if (f[idx(MR::ModVicon1)])
        nome = "VICON 1";
    if (!nome.empty())
        d_.Ind->ImpostaPictures(nome);
    return nome;
}

void TIndRotopressa::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    Flag f{};
    for (const auto& [m, nome] : CatalogoRotopressa())
        f[idx(m)] = montato(d_, nome);
    if (std::none_of(f.begin(), f.end(), [](bool b) { return b; }))
        return;
    TIndustria40& ind = *d_.Ind;
    // Must precede OttieniPorte1, as the modes are set before the ports are obtained.
    SettaggioModalita(f);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    SettaggioScheda(f, p1);
    SettaggioImmagine(f);
    ind.SettaggioDefault();
    ind.ApriPorte({p1});
    AvviaSuUnaPorta(lav_, d_, p1, [this](std::uint32_t ms) { Passo(ms); });
}

void TIndRotopressa::Passo(std::uint32_t ms)
{
    const auto t = attrezzo(d_);
    const TIndRotopressaDev dev = t ? t->IndRotopressaDev : TIndRotopressaDev{};
    const auto l = d_.Ind->Sensori();
    // The bale signal of board 1. The inclinometer is read second, so where both sensors exist it
    // decides and the proximity switch is ignored; with neither the signal is off.
    bool b = false;
    if (const SensoreIndustria40* s = SensoreScheda1(*d_.Ind, l->Prossimetro, 1))
        b = s->OK;
    if (const SensoreIndustria40* s = SensoreScheda1(*d_.Ind, l->Inclinometro, 1))
        b = s->OK;
    allinea(d_, indice_);
    const LavoroProfilo w = lavoro(d_);
    bool prende = false;
    {
        std::lock_guard lock(m_);
        // The wait.
        const std::int32_t v = SecondiAttesa(warningAttesa_, ms, warningTimer_);
        contSec_.Conteggio = v == 0 ? std::string() : std::to_string(v);
        contSec_.Nota = v == 0 ? "OK" : "";
        contSec_.OK = v == 0;
        contSec_.Colore = contSec_.OK ? kColoreVerde : kColoreArancio;
        // The sensor, watched only after the wait.
        if (contSec_.OK) {
            // During a wait balla_.OK stays frozen, so a bale that came or went meanwhile shows up
            // as a change in the first pass after it. A sensor that bounced and returned to its
            // old state shows nothing.
            const bool prima = balla_.OK;
            balla_.OK = b;
            balla_.PrendeOK = b && !prima;
            balla_.PerdeOK = prima && !b;
            balla_.Colore = b ? kColoreVerde : kColoreArancio;
        } else {
            balla_.PrendeOK = false;
            balla_.PerdeOK = false;
        }
        // Without an open job, a store and a hitched implement, the changes are still shown, but
        // they start no wait and place no mark.
        if (w.Aperto && d_.Oggetti && contSec_.OK && w.Agganciato != 0) {
            if (balla_.PrendeOK || balla_.PerdeOK) {
                // A bale arriving starts a wait of SecAttesa1, a bale leaving one of SecAttesa2.
                // contSec_ was filled above, so the countdown appears from the next pass.
                warningTimer_ = ms;
                warningAttesa_ = balla_.PrendeOK ? dev.SecAttesa1 : dev.SecAttesa2;
            }
            prende = balla_.PrendeOK;
        }
    }
    // The mark is added after m_ is released, so the getters do not wait for the store.
    if (prende) {
        const PosizioneProfilo pos = posizione(d_);
        aggiungiMarchio(*d_.Oggetti, indice_, "B",
                        marchio(kGraficaRotopressa, pos.Est, pos.Nord, pos.Dir, kColoreRosso, ""), true);
    }
    std::lock_guard lock(m_);
    if (d_.Oggetti)
        balla_.Totale = indice_.Conta("B");
}

// ---------------------------------------------------------------------------
// Grape harvesters

void GestionePallinoPasso(PallinoVendemmiatrice& p, bool b, double attesa, std::uint32_t ms)
{
    // Only the change from off to on starts the timer; a signal that stays on does not restart it.
    const bool sale = b && !p.OK;
    p.OK = b;
    if (sale)
        p.Timer = ms;
    const bool inAttesa = attesa * 1000.0 > differenza(ms, p.Timer);
    const bool c = p.Controllo;
    // The signal must stay on for the whole wait. With a wait of 2 s and a rise at 1000 ms,
    // Controllo is on from 1000; at 3000 it goes off and Conferma comes on for that one pass.
    // Dropping earlier clears both. The `sale` term turns Controllo on even with a wait of 0, and
    // Conferma then follows at the next pass.
    p.Controllo = b && (sale || inAttesa);
    p.Conferma = b && c && !inAttesa;
    p.Colore = b ? kColoreVerde : kColoreArancio;
}

namespace {
// The position in this list is the index of the flags in AttivaThread, so the order must not
// change on its own.
const std::array<const char*, 5> kNomiVendemmiatrice = {
    "VENDEMMIATRICE - GREGOIRE 1", "VENDEMMIATRICE - GREGOIRE 2", "VENDEMMIATRICE - GREGOIRE 3",
    "VENDEMMIATRICE - PELLENC 1", "VENDEMMIATRICE - PELLENC 2"};
}

// Groups the points by the first part of their text, so "1_12.50" belongs to "1" and the two sides
// are counted and spaced apart.
TIndVendemmiatrice::TIndVendemmiatrice(DipendenzeProfilo40 d, Extra e)
    : d_(std::move(d)), e_(std::move(e)), indice_([](const ROgg& o) -> std::optional<std::string> {
          if (o.Tipo != kGraficaVendemmiatrice)
              return std::nullopt;
          return Token(o.Testo, 1, "_");
      })
{
    pallino_[0].Posizione = 1;
    pallino_[0].Nota = "Sx";
    pallino_[1].Posizione = 2;
    pallino_[1].Nota = "Dx";
}
TIndVendemmiatrice::~TIndVendemmiatrice() { lav_.Ferma(); }
void TIndVendemmiatrice::DisattThread() { DisattivaLavoratore(lav_); }

PallinoVendemmiatrice TIndVendemmiatrice::Pallino(int n) const
{
    std::lock_guard lock(m_);
    // A number other than 2 gives the first side.
    return pallino_[n == 2 ? 1 : 0];
}

void TIndVendemmiatrice::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    std::array<bool, 5> f{};
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = montato(d_, kNomiVendemmiatrice[i]);
    if (std::none_of(f.begin(), f.end(), [](bool b) { return b; }))
        return;
    TIndustria40& ind = *d_.Ind;
    if (f[0] || f[2] || f[3])
        ind.ImpostaModi(1, false, true);
    // Keeps the serial mode already chosen for board 1, as the balers do.
    if (f[1])
        ind.ImpostaModi(1, ind.ModoSeriale(1), true);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    if (!p1.empty() && !ind.SettaggioDaFile(p1, 0)) {
        if (f[0])
            dichiara(ind, p1,
                     {una(kT, "tem1"), una(kU, "pot2"), una(kU, "pot3"), una(kP, "pot4"), una(kV, "pot5"),
                      una(kV, "pot6"), una(kV, "pot7"), una(kV, "pot8")},
                     0);
        if (f[1])
            dichiara(ind, p1,
                     {{kV, "pot1", "An1_Tens1"}, {kV, "pot2", "An2_Tens2"}, {kV, "pot3", "An3_Tens3"},
                      {kV, "pot4", "An4_Tens4"}, {kP, "pot5", "An5_Press"}, {kU, "pot6", "An6_Ultra1"},
                      {kU, "pot7", "An7_Ultra2"}, {kT, "tem1", "Temp"}},
                     0);
        if (f[2]) {
            ind.SetInclinazioniDaScheda(p1, true);
            dichiara(ind, p1,
                     {una(kV, "pot1", "Deraspato"), una(kV, "pot2", "Nastri"), una(kV, "pot3", "Battitori"),
                      una(kI, "pot4", "V sinistra"), una(kI, "pot5", "V destra"), una(kP, "pot6"),
                      una(kV, "pot7", "Ruote mot"), una(kT, "tem1")},
                     0);
        }
        if (f[3]) {
            ind.SetInclinazioniDaScheda(p1, true);
            dichiara(ind, p1,
                     {una(kI, "pot1"), una(kI, "pot2"), una(kV, "pot3"), una(kV, "pot4"), una(kV, "pot5"),
                      una(kV, "pot6"), una(kP, "pot7"), una(kT, "tem1")},
                     0);
        }
        if (f[4])
            dichiara(ind, p1,
                     {una(kP, "Analog2"), una(kV, "Analog3"), una(kV, "Analog4"), una(kT, "Temp1"), una(kC, "Cnt"),
                      una(kX, "Prox"), una(kI, "VG501"), una(kI, "VG502")},
                     0);
    }
    if (f[0] || f[1] || f[2])
        ind.ImpostaPictures("GREGOIRE");
    if (f[3] || f[4])
        ind.ImpostaPictures("PELLENC");
    ind.SettaggioDefault();
    ind.ApriPorte({p1});
    AvviaSuUnaPorta(lav_, d_, p1, [this](std::uint32_t ms) { Passo(ms); });
}

void TIndVendemmiatrice::Passo(std::uint32_t ms)
{
    const auto t = attrezzo(d_);
    const TIndVendemmiatriceDev dev = t ? t->IndVendemmiatriceDev : TIndVendemmiatriceDev{};
    const auto l = d_.Ind->Sensori();
    // A side without its inclinometer on board 1 counts as off, so it cannot be confirmed.
    std::array<bool, 2> b{};
    for (std::size_t i = 0; i < 2; ++i)
        if (const SensoreIndustria40* s = SensoreScheda1(*d_.Ind, l->Inclinometro, i + 1))
            b[i] = s->OK;
    {
        std::lock_guard lock(m_);
        // Both sides step before gestioneWarning runs, since Conferma lasts a single pass and has
        // to be used in the same one.
        GestionePallinoPasso(pallino_[0], b[0], dev.SecAttesa1, ms);
        GestionePallinoPasso(pallino_[1], b[1], dev.SecAttesa2, ms);
    }
    const PosizioneProfilo pos = posizione(d_);
    gestioneWarning(1, pos);
    gestioneWarning(2, pos);
    // Brings the index up to date before the totals are read, even when no point was placed in
    // this pass.
    allinea(d_, indice_);
    std::lock_guard lock(m_);
    if (d_.Oggetti) {
        pallino_[0].Totale = indice_.Conta("1");
        pallino_[1].Totale = indice_.Conta("2");
    }
}

// Places the point of a confirmed side, one metre across from the machine. With Dir = 0, side 1
// lands at Nord + 1 and side 2 at Nord - 1.
void TIndVendemmiatrice::gestioneWarning(int n, const PosizioneProfilo& pos)
{
    const LavoroProfilo w = lavoro(d_);
    if (!w.Aperto || !d_.Oggetti || w.Agganciato == 0)
        return;
    {
        std::lock_guard lock(m_);
        if (!pallino_[static_cast<std::size_t>(n - 1)].Conferma)
            return;
    }
    const double s = n == 1 ? 1.0 : -1.0;
    const double e = pos.Est - std::sin(pos.Dir) * s;
    const double nn = pos.Nord + std::cos(pos.Dir) * s;
    const std::string lato = std::to_string(n);
    const std::int32_t colore = n == 1 ? kColoreArancio : tipo_ogg::ColCiano;
    // Does the work of aggiungiMarchio by hand, because the text can be completed only after the
    // distance test has passed. Side 2 with a volume of 3.5 gets "2_3.50"; without a volume the
    // text is just "2".
    d_.Oggetti->Modifica([&](CElemVK::Liste& l) {
        indice_.Allinea(l.LOgg);
        if (indice_.Vicino(lato, e, nn, kRaggioMarchi))
            return;
        std::string testo = lato;
        // The volume is taken only for a point that is placed.
        if (e_.PrendiVolMax)
            if (const auto vol = e_.PrendiVolMax(n == 2))
                testo += "_" + NumeroFisso(*vol, 2);
        l.LOgg.push_back(marchio(kGraficaVendemmiatrice, e, nn, pos.Dir, colore, testo));
        indice_.Aggiunto(l.LOgg);
    });
}

} // namespace velkor
