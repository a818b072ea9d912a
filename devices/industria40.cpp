/*
 * Turns the status texts of up to four boards into sensor readings for the rest of the program. A
 * start runs Inizializza, then OttieniPorte1 and OttieniPorte2 to give the boards their slots,
 * then the sensor declarations; after that, a device loop passes what RicezioneStatus gathers from
 * a board to SetParametri, which parses it. m_ guards the slots, flags and pending counter
 * carries, while scrittura_ lets one writer at a time copy the sensor lists, edit the copy and
 * publish it. Readers load the published lists without a lock and see a consistent set. Where both
 * locks are needed, scrittura_ is taken first and m_ inside it; the opposite order could deadlock.
 */
#include "devices/industria40.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>
#include <utility>

#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/messaggio_inquadrato.h"
#include "core/rampe_colore.h"
#include "devices/industria40_stato.h"
#include "platform/http_client.h"
#include "platform/numbers.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"

namespace velkor {
namespace {

// Indexed by the value of TipoSensore, so the order must follow the enumeration. These are also
// the type names SettaggioDaFile looks for in the settings file: changing one makes existing
// entries of that type unknown, and they are then skipped.
constexpr std::array<std::string_view, kTipiSensore> kNomi = {
    "InclinazioneDX", "InclinazioneDY", "Voltaggio", "Pressostato", "Prossimetro", "Ultrasuoni", "Inclinometro",
    "Flussometro",    "Livello",        "Sezione",   "Temperatura", "Gasolio",     "Contatore"};

// Same indexing as kNomi. It is the unit ViewSensore shows for a sensor without a note; aggiorna
// replaces it for pressures and counters according to the measure in use.
constexpr std::array<std::string_view, kTipiSensore> kMisure = {
    "Incl", "Incl", "Volt", "Press", "Pross", "Ultras", "Incl", "Litri", "Liv", "Volt", "Temp", "Gas", "Cont"};

SensoreIndustria40 nuovo(TipoSensore t)
{
    SensoreIndustria40 s;
    s.Tipo = t;
    s.Misura = std::string(kMisure[static_cast<std::size_t>(t)]);
    return s;
}

// Text that is not an integer counts as 0 here. Code that must tell a real 0 from an unreadable
// value calls InteroStato itself.
std::int32_t intero(std::string_view v) { return InteroStato(v).value_or(0); }

// Picks between the two sets of ranges and scales a record holds, one for each communication mode.
// A mode other than 1 uses the first set, so the index stays within 0 and 1.
std::size_t m(const TIndustria40Dev& dev) { return dev.ModComunicaz == 1 ? 1 : 0; }

// Sleeps `d`, or less when `stop` is requested; false when stopped.
bool pausa(std::chrono::milliseconds d, std::stop_token stop)
{
    // Without a positive duration there is no wait, but a pending stop is still reported, so a
    // retry loop with a zero pause can be ended.
    if (d.count() <= 0)
        return !stop.stop_requested();
    std::mutex mx;
    std::condition_variable_any cv;
    std::unique_lock lock(mx);
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

std::string_view NomeTipoSensore(TipoSensore t) { return kNomi[static_cast<std::size_t>(t)]; }

// The comparison is exact, upper and lower case included. No match is an ordinary result:
// SettaggioDaFile depends on it to pass over keys that are not sensors.
std::optional<TipoSensore> TipoSensoreDaNome(std::string_view nome)
{
    for (std::size_t i = 0; i < kNomi.size(); ++i)
        if (kNomi[i] == nome)
            return static_cast<TipoSensore>(i);
    return std::nullopt;
}

// Null for the three kinds that exist once (the two inclination axes and the flow meter); callers
// take null as the sign to use the single member instead. In the lists, element 0 is a placeholder
// put there by Inizializza and declared sensors start at 1.
std::vector<SensoreIndustria40>* ListeSensori::Lista(TipoSensore t)
{
    switch (t) {
    case TipoSensore::Voltaggio: return &Voltaggio;
    case TipoSensore::Pressostato: return &Pressostato;
    case TipoSensore::Prossimetro: return &Prossimetro;
    case TipoSensore::Ultrasuoni: return &Ultrasuoni;
    case TipoSensore::Inclinometro: return &Inclinometro;
    case TipoSensore::Livello: return &Livello;
    case TipoSensore::Sezione: return &Sezione;
    case TipoSensore::Temperatura: return &Temperatura;
    case TipoSensore::Gasolio: return &Gasolio;
    case TipoSensore::Contatore: return &Contatore;
    default: return nullptr;
    }
}

const std::vector<SensoreIndustria40>* ListeSensori::Lista(TipoSensore t) const
{
    // The cast is harmless because the other overload changes nothing: it just returns the address
    // of a member.
    return const_cast<ListeSensori*>(this)->Lista(t);
}

// Collects the declared sensors grouped by type, not in the order they were declared. The pointers
// lead into this object, so the caller must keep its snapshot alive for as long as it uses them.
std::vector<const SensoreIndustria40*> ListeSensori::Reali() const
{
    std::vector<const SensoreIndustria40*> out;
    for (int i = 0; i < kTipiSensore; ++i) {
        const auto t = static_cast<TipoSensore>(i);
        if (const auto* l = Lista(t)) {
            for (std::size_t k = 1; k < l->size(); ++k)
                out.push_back(&(*l)[k]);
        } else {
            const SensoreIndustria40& s = t == TipoSensore::InclinazioneDX   ? InclinazioneDX
                                          : t == TipoSensore::InclinazioneDY ? InclinazioneDY
                                                                             : Flussometro;
            // A single sensor exists as an object even when undeclared, so Attivo decides whether
            // it counts.
            if (s.Attivo)
                out.push_back(&s);
        }
    }
    return out;
}

// The pointer to the lists is set before the body runs, so a load finds an object from the start;
// Inizializza then replaces it with lists that have their placeholders.
TIndustria40::TIndustria40(Dipendenze d) : d_(std::move(d)), sensori_(std::make_shared<const ListeSensori>())
{
    Inizializza();
}

// --- Settings and identities -------------------------------------------

std::array<TIndustria40Dev, 2> TIndustria40::schede() const
{
    // The result is a copy taken at this moment, or two default records when there is no current
    // tool. Two calls in a row may see different tools if one is swapped in between, so take the
    // array once where both sides must agree.
    if (d_.Attrezzo)
        if (const auto c = d_.Attrezzo->Corrente())
            return c->Industria40Dev;
    return {TIndustria40Dev(0), TIndustria40Dev(1)};
}

std::uint32_t TIndustria40::ora() const { return d_.OraDelGiorno ? d_.OraDelGiorno() : OraDelGiornoMs(); }

void TIndustria40::annota(const std::string& t) const
{
    if (d_.Annota)
        d_.Annota(t);
}

// Forgets slots, modes, flags, pictures, pending carries and declared sensors, so ports and
// sensors must be set up again afterwards. The wait timers used by ValoreAttesa are left as they
// are. The two locks are taken one after the other, not nested, so a reader may briefly see empty
// slots together with the old sensors.
void TIndustria40::Inizializza()
{
    {
        std::lock_guard lock(m_);
        stato_ = Stato{};
        riportiInAttesa_.clear();
    }
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>();
    l->InclinazioneDX = nuovo(TipoSensore::InclinazioneDX);
    l->InclinazioneDY = nuovo(TipoSensore::InclinazioneDY);
    l->Flussometro = nuovo(TipoSensore::Flussometro);
    // Gives each list its placeholder at index 0. The loops that start at 1 depend on it: without
    // it the first declared sensor would be passed over.
    for (int i = 0; i < kTipiSensore; ++i)
        if (auto* lista = l->Lista(static_cast<TipoSensore>(i)))
            lista->push_back(nuovo(static_cast<TipoSensore>(i)));
    sensori_.store(std::move(l));
}

// The number describes the highest filled slot of the implement side, not a count: 2 as soon as
// slot 2 is filled, even with slot 1 empty, and 1 when slot 1 alone is filled.
int TIndustria40::DoppiaPorta1() const
{
    std::lock_guard lock(m_);
    if (stato_.Porte[1].empty() && stato_.Porte[2].empty())
        return 0;
    return stato_.Porte[2].empty() ? 1 : 2;
}

// The same rule as DoppiaPorta1 for slots 3 and 4, the tractor side.
int TIndustria40::DoppiaPorta2() const
{
    std::lock_guard lock(m_);
    if (stato_.Porte[3].empty() && stato_.Porte[4].empty())
        return 0;
    return stato_.Porte[4].empty() ? 1 : 2;
}

// The placeholder is included, so an index in the result means the same sensor as in the list. An
// unreadable value is given as 0.
std::vector<Pressostato> TIndustria40::Pressostati() const
{
    const auto l = sensori_.load();
    std::vector<Pressostato> out;
    for (const SensoreIndustria40& s : l->Pressostato)
        out.push_back({s.Tag, intero(s.Valore)});
    return out;
}

std::optional<TIndustria40Dev> TIndustria40::Scheda(std::int32_t tag) const
{
    if (tag != 0 && tag != 1)
        return std::nullopt;
    return schede()[static_cast<std::size_t>(tag)];
}

std::int32_t TIndustria40::ValoreToVerde(std::int32_t min, std::int32_t max, std::int32_t valore) const
{
    return VerdeRampa(min, max, valore);
}

std::int32_t TIndustria40::VerdeRampa(std::int32_t min, std::int32_t max, std::int32_t valore)
{
    // The ramp runs between a light and a darker green. The mask keeps the 24 colour bits and
    // clears anything above them.
    return static_cast<std::int32_t>(ValoreToColore1(0xAAFFAA, 0x00AA00, valore, min, max) & 0xFFFFFF);
}

// The ramp goes from cyan at the minimum through green and yellow to red at the maximum, in three
// equal stretches. The test for the width is written as a negation so that a range that is not a
// number is turned away too. A minimum above the maximum simply runs the ramp the other way.
std::int32_t TIndustria40::TemperaturaToColore(double temperatura, double minimo, double massimo)
{
    // A range without width has no ramp: the cell keeps the grey of a value
    // not read.
    if (!(std::fabs(massimo - minimo) >= 1e-7) || !std::isfinite(temperatura))
        return kColoreGrigio;
    // x runs from 0 to 3 across the range and each of c0, c1 and c2 covers one unit of it. For 50
    // in a range of 0 to 100, x is 1.5: c0 is 1, c1 is 0.5 and c2 is 0, giving red 128, green 255
    // and blue 0.
    const double x = (temperatura - minimo) * 3.0 / (massimo - minimo);
    const double c0 = std::clamp(x, 0.0, 1.0);
    const double c1 = std::clamp(x - 1.0, 0.0, 1.0);
    const double c2 = std::clamp(x - 2.0, 0.0, 1.0);
    const auto r = static_cast<std::int32_t>(std::lround(c1 * 255.0));
    const auto g = static_cast<std::int32_t>(std::lround((1.0 - c2) * 255.0));
    const auto b = static_cast<std::int32_t>(std::lround((1.0 - c0) * 255.0));
    // Red sits in the lowest byte and blue in the highest, so the example above becomes 00FF80
    // hex.
    return r | (g << 8) | (b << 16);
}

std::string TIndustria40::Pictures() const
{
    std::lock_guard lock(m_);
    return stato_.Pictures;
}

void TIndustria40::ImpostaPictures(std::string p)
{
    std::lock_guard lock(m_);
    stato_.Pictures = std::move(p);
}

std::string TIndustria40::Porta(int slot) const
{
    if (slot < 1 || slot > 4)
        return {};
    std::lock_guard lock(m_);
    return stato_.Porte[static_cast<std::size_t>(slot)];
}

// Sides are numbered 1 and 2 and index the arrays directly, so other numbers are dropped here. A
// new mode takes effect in the tool record and the slots at the next OttieniPorte call for that
// side.
void TIndustria40::ImpostaModi(int lato, bool seriale, bool ethernet)
{
    if (lato != 1 && lato != 2)
        return;
    std::lock_guard lock(m_);
    stato_.Seriale[static_cast<std::size_t>(lato)] = seriale;
    stato_.Ethernet[static_cast<std::size_t>(lato)] = ethernet;
}

void TIndustria40::ImpostaDoppiaScheda(int lato, bool doppia)
{
    if (lato != 1 && lato != 2)
        return;
    std::lock_guard lock(m_);
    stato_.UsoDoppiaScheda[static_cast<std::size_t>(lato)] = doppia;
}

bool TIndustria40::UsoDoppiaScheda(int lato) const
{
    std::lock_guard lock(m_);
    return (lato == 1 || lato == 2) && stato_.UsoDoppiaScheda[static_cast<std::size_t>(lato)];
}

bool TIndustria40::ModoSeriale(int lato) const
{
    std::lock_guard lock(m_);
    return (lato == 1 || lato == 2) && stato_.Seriale[static_cast<std::size_t>(lato)];
}

bool TIndustria40::ModoEthernet(int lato) const
{
    std::lock_guard lock(m_);
    return (lato == 1 || lato == 2) && stato_.Ethernet[static_cast<std::size_t>(lato)];
}

void TIndustria40::OttieniPorte1() { ottieniPorte(1); }
void TIndustria40::OttieniPorte2() { ottieniPorte(2); }

// Works out the identities of one side's boards from the tool record and stores them in slots 1
// and 2 (implement) or 3 and 4 (tractor). A slot left empty means no board there, and the rest of
// the class then treats it as unused.
void TIndustria40::ottieniPorte(int lato)
{
    const std::size_t e = lato == 1 ? 0 : 1;
    bool seriale = false, ethernet = false, doppia = false;
    {
        // The flags are copied and the lock released before the tool is touched, so no call into
        // the tool object runs while m_ is held.
        std::lock_guard lock(m_);
        seriale = stato_.Seriale[static_cast<std::size_t>(lato)];
        ethernet = stato_.Ethernet[static_cast<std::size_t>(lato)];
        doppia = stato_.UsoDoppiaScheda[static_cast<std::size_t>(lato)];
    }
    // A model that allows one mode only puts it into the tool record.
    if (seriale != ethernet && d_.Attrezzo) {
        // Reached when exactly one mode is allowed. With both or neither allowed, the mode stored
        // in the tool stands, and a record that already has the right mode is not written again.
        const std::int32_t modo = ethernet ? 1 : 0;
        if (const auto c = d_.Attrezzo->Corrente(); c && c->Industria40Dev[e].ModComunicaz != modo)
            d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& t) { t.Industria40Dev[e].ModComunicaz = modo; });
    }
    // Read after the possible change above, so the identities follow the mode just stored.
    const TIndustria40Dev dev = schede()[e];
    auto candidato = [&](const std::string& indirizzo, const std::string& porta, const std::string& cmd) {
        if (dev.ModComunicaz == 1)
            // Only an address names a LAN board; anything else leaves the
            // slot empty.
            return IndirizzoSchedaValido(indirizzo) ? indirizzo : std::string();
        // A serial identity joins port and command: port COM3 with command A becomes "COM3 - A".
        // Two boards on one line with different commands are therefore different boards, while a
        // missing port or command means no board.
        if (!porta.empty() && !cmd.empty())
            return porta + " - " + cmd;
        return std::string();
    };
    std::string c1 = candidato(dev.Indirizzo1, dev.Porta1, dev.Cmd1);
    std::string c2 = doppia ? candidato(dev.Indirizzo2, dev.Porta2, dev.Cmd2) : std::string();
    std::lock_guard lock(m_);
    // The implement side keeps a board both sides name.
    const std::string& a = stato_.Porte[lato == 1 ? 3u : 1u];
    // The comparison is with what the other side has stored at this moment. For the implement side
    // to win a shared board, OttieniPorte1 must run before OttieniPorte2, with the tractor slots
    // still empty.
    const std::string& b = stato_.Porte[lato == 1 ? 4u : 2u];
    if (!c1.empty() && (c1 == a || c1 == b))
        c1.clear();
    // Also catches a second board equal to the first of the same side; the side then works with
    // one board.
    if (!c2.empty() && (c2 == c1 || c2 == a || c2 == b))
        c2.clear();
    stato_.Porte[lato == 1 ? 1u : 3u] = std::move(c1);
    stato_.Porte[lato == 1 ? 2u : 4u] = std::move(c2);
}

// The caller must hold m_, which is why the state is passed in and no lock is taken here. An empty
// identity is turned away first, since it would otherwise match an empty slot. Slot 0 is not
// searched, so 0 can stand for "not found".
int TIndustria40::numeroPorta(const Stato& st, std::string_view porta) const
{
    if (porta.empty())
        return 0;
    for (int n = 4; n >= 1; --n)
        if (st.Porte[static_cast<std::size_t>(n)] == porta)
            return n;
    return 0;
}

int TIndustria40::NumeroPorta(std::string_view porta) const
{
    std::lock_guard lock(m_);
    return numeroPorta(stato_, porta);
}

// Unlike NumeroPorta, this counts filled slots only: with slots 1 and 3 in use, the board in slot
// 3 has position 2.
int TIndustria40::PosizionePorta(std::string_view porta) const
{
    if (porta.empty())
        return 0;
    std::lock_guard lock(m_);
    int pos = 0;
    for (std::size_t n = 1; n <= 4; ++n) {
        if (stato_.Porte[n].empty())
            continue;
        ++pos;
        if (stato_.Porte[n] == porta)
            return pos;
    }
    return 0;
}

bool TIndustria40::PortaEthernet(std::string_view porta) { return IndirizzoSchedaValido(porta).has_value(); }

// Gives the system's port name behind a serial identity. Odd slots are a side's first board and
// even ones its second; slots 3 and 4 belong to the second record. The name is taken from the
// record as it is now, not cut out of the identity text. LAN boards and identities without a slot
// give an empty text.
std::string TIndustria40::OttieniPorta(std::string_view porta) const
{
    const int n = NumeroPorta(porta);
    if (n == 0 || PortaEthernet(porta))
        return {};
    const TIndustria40Dev dev = schede()[n >= 3 ? 1 : 0];
    return (n == 1 || n == 3) ? dev.Porta1 : dev.Porta2;
}

// The same slot mapping as OttieniPorta. riceviValori sends nothing when this is empty, and
// azzeraContatori builds its reset commands on it.
std::string TIndustria40::OttieniComando(std::string_view porta) const
{
    const int n = NumeroPorta(porta);
    if (n == 0 || PortaEthernet(porta))
        return {};
    const TIndustria40Dev dev = schede()[n >= 3 ? 1 : 0];
    return (n == 1 || n == 3) ? dev.Cmd1 : dev.Cmd2;
}

std::string TIndustria40::OttieniInclComando(std::string_view porta) const
{
    const int n = NumeroPorta(porta);
    if (n == 0 || PortaEthernet(porta))
        return {};
    const TIndustria40Dev dev = schede()[n >= 3 ? 1 : 0];
    return (n == 1 || n == 3) ? dev.CmdIncl1 : dev.CmdIncl2;
}

// 0 for a LAN board or an unknown identity, which ApriPorte takes as "do not open".
std::int32_t TIndustria40::OttieniBaudRate(std::string_view porta) const
{
    const int n = NumeroPorta(porta);
    if (n == 0 || PortaEthernet(porta))
        return 0;
    const TIndustria40Dev dev = schede()[n >= 3 ? 1 : 0];
    return (n == 1 || n == 3) ? dev.BaudRate1 : dev.BaudRate2;
}

// A mixed list is fine: LAN boards have no port name and are passed over, as is a serial board
// whose baud rate is 0.
void TIndustria40::ApriPorte(const std::vector<std::string>& porte)
{
    if (!d_.Porte)
        return;
    for (const std::string& p : porte) {
        const std::string nome = OttieniPorta(p);
        const std::int32_t baud = OttieniBaudRate(p);
        if (!nome.empty() && baud != 0)
            d_.Porte->ApriPorta(nome, baud);
    }
}

// The names are found through the slots and the current tool record, so ports must be closed
// before Inizializza empties the slots or the record changes; otherwise the lookup gives nothing,
// or another port's name.
void TIndustria40::ChiudiPorte(const std::vector<std::string>& porte)
{
    if (!d_.Porte)
        return;
    for (const std::string& p : porte) {
        const std::string nome = OttieniPorta(p);
        if (!nome.empty())
            d_.Porte->ChiudiPorta(nome);
    }
}

// The flag belongs to the slot, not to the identity, and an identity without a slot is ignored.
// Slots must therefore be filled first, and a flag stays with its slot until it is set again or
// Inizializza clears it.
void TIndustria40::SetInclinazioniDaScheda(std::string_view porta, bool v)
{
    std::lock_guard lock(m_);
    if (const int n = numeroPorta(stato_, porta))
        stato_.InclinazioniDaScheda[static_cast<std::size_t>(n)] = v;
}

void TIndustria40::SetAzzeraContAutomatico(std::string_view porta, bool v)
{
    std::lock_guard lock(m_);
    if (const int n = numeroPorta(stato_, porta))
        stato_.AzzeraContAutomatico[static_cast<std::size_t>(n)] = v;
}

void TIndustria40::SetStatusLettura(std::string_view porta, std::string v)
{
    std::lock_guard lock(m_);
    if (const int n = numeroPorta(stato_, porta))
        stato_.StatusLettura[static_cast<std::size_t>(n)] = std::move(v);
}

bool TIndustria40::GetInclinazioniDaScheda(std::string_view porta) const
{
    std::lock_guard lock(m_);
    const int n = numeroPorta(stato_, porta);
    return n != 0 && stato_.InclinazioniDaScheda[static_cast<std::size_t>(n)];
}

bool TIndustria40::GetAzzeraContAutomatico(std::string_view porta) const
{
    std::lock_guard lock(m_);
    const int n = numeroPorta(stato_, porta);
    return n != 0 && stato_.AzzeraContAutomatico[static_cast<std::size_t>(n)];
}

// The name of the page a LAN board is asked for. A board without its own setting, or whose setting
// is empty, uses "status", as does an identity without a slot.
std::string TIndustria40::GetStatusLettura(std::string_view porta) const
{
    std::lock_guard lock(m_);
    const int n = numeroPorta(stato_, porta);
    if (n != 0 && PortaEthernet(porta) && !stato_.StatusLettura[static_cast<std::size_t>(n)].empty())
        return stato_.StatusLettura[static_cast<std::size_t>(n)];
    return "status";
}

void TIndustria40::ImpostaDefault(bool abilitaLinee, bool faiContorno)
{
    std::lock_guard lock(m_);
    stato_.DefaultAbilitaLinee = abilitaLinee;
    stato_.DefaultFaiContorno = faiContorno;
}

bool TIndustria40::DefaultAbilitaLinee() const
{
    std::lock_guard lock(m_);
    return stato_.DefaultAbilitaLinee;
}

bool TIndustria40::DefaultFaiContorno() const
{
    std::lock_guard lock(m_);
    return stato_.DefaultFaiContorno;
}

// Does nothing during a simulation. The track and contour defaults are applied in mode 4 alone,
// while telemetry is switched on in any mode once a sensor is declared, so call this after the
// declarations.
void TIndustria40::SettaggioDefault()
{
    if (d_.Simulazione && d_.Simulazione())
        return;
    if (d_.Modalita && d_.Modalita() == 4) {
        // The meaning is inverted here: the setting says whether lines are enabled, the receiver
        // wants to know whether they are disabled.
        if (d_.ImpostaDisabledTrackM3)
            d_.ImpostaDisabledTrackM3(!DefaultAbilitaLinee());
        if (d_.ImpostaFaiContFree)
            d_.ImpostaFaiContFree(DefaultFaiContorno());
    }
    if (DeviceAttivo() && d_.AbilitaTelemetria)
        d_.AbilitaTelemetria();
}

// --- Exchange ----------------------------------------------------------

bool TIndustria40::ValoreAttesa(std::string_view porta)
{
    // The records and the clock are read before m_ is taken, which keeps outside calls out of the
    // locked part.
    const TIndustria40Dev dev0 = schede()[0];
    const TIndustria40Dev dev1 = schede()[1];
    const std::uint32_t adesso = ora();
    std::lock_guard lock(m_);
    const int n = numeroPorta(stato_, porta);
    if (n == 0)
        return false;
    const TIndustria40Dev& dev = n >= 3 ? dev1 : dev0;
    const std::int64_t attesa = (n == 1 || n == 3) ? dev.Attesa1 : dev.Attesa2;
    const auto i = static_cast<std::size_t>(n);
    millisecondi_[i] = adesso;
    // The absolute difference covers a clock that jumps back, as a time of day does at midnight:
    // with the timer at 86399900 and now at 100, the difference is 86399800 and the board is due
    // at once instead of waiting almost a day.
    const std::int64_t diff = std::llabs(static_cast<std::int64_t>(adesso) - static_cast<std::int64_t>(timer_[i]));
    if (diff > attesa) {
        // The timer restarts only when the board is due, so early calls do not push the next
        // reading back. A difference exactly equal to the wait is still early.
        timer_[i] = adesso;
        return true;
    }
    return false;
}

// Sends the command once and then listens until something arrives or the time is up. A later round
// repeats just the reading, so a slow board does not get the command twice. The result is empty
// when the board stays silent or the line's turn is not obtained.
std::string TIndustria40::letturaSeriale(std::string_view nome, int utente, std::string_view comando,
                                         std::stop_token stop)
{
    RispostaSeriale r;
    const bool simulata = d_.Simulazione && d_.Simulazione();
    // Reading stops at the first empty read, after 64 reads or when the answer has reached its
    // limit, so a board that sends without pause cannot hold the line for ever. In a simulation
    // one read is the whole answer.
    auto leggi = [&] {
        // Everything the board sends until it falls silent, one bounded read
        // at a time.
        for (int k = 0; k < 64 && !r.Piena(); ++k) {
            const std::string letti = d_.Porte->LetturaDaSeriale(nome);
            if (letti.empty())
                break;
            r.Aggiungi(letti);
            if (simulata)
                break;
        }
    };
    // The limit is fixed before the first turn is requested, so time spent waiting for a busy line
    // counts towards it.
    const auto fine = std::chrono::steady_clock::now() + d_.AttesaSeriale;
    {
        TurnGuard turno(*d_.Porte, nome, utente, stop);
        if (!turno)
            return {};
        // A late answer of another board must not pass for this one's.
        d_.Porte->SvuotaIngresso(nome);
        // Must come after the input is emptied; the other way round a fast answer would be thrown
        // away with the old bytes.
        d_.Porte->ScritturaSuSeriale(nome, comando, false, true);
        leggi();
    }
    // A silent board is asked again for its answer, the turn given back in
    // between so that the other devices of the line keep working.
    while (r.Vuota() && std::chrono::steady_clock::now() < fine) {
        if (!pausa(d_.PausaTentativo, stop))
            break;
        TurnGuard turno(*d_.Porte, nome, utente, stop);
        if (!turno)
            break;
        leggi();
    }
    return r.Testo();
}

// The port name selects the path for serial boards and is not used for LAN boards. Both paths
// report failure as an empty text, and RicezioneStatus takes that as "no status received".
std::string TIndustria40::riceviValori(std::string_view porta, std::string_view nome, std::stop_token stop)
{
    if (porta.empty())
        return {};
    if (PortaEthernet(porta)) {
        if (!d_.Lan)
            return {};
        std::string t = d_.Lan->LetturaDaLan(porta, GetStatusLettura(porta));
        // A LAN reply has no limit of its own here, so it is cut to the size SetParametri accepts.
        if (t.size() > kMaxTestoStato)
            t.resize(kMaxTestoStato);
        return t;
    }
    const std::string comando = OttieniComando(porta);
    if (nome.empty() || comando.empty() || !d_.Porte)
        return {};
    annota("Send: " + comando);
    // Slots 1 to 4 take turns on the line as users 51 to 54. RicezioneStatus uses the same number
    // for its second turn, so a board keeps one identity there.
    const int utente = 50 + NumeroPorta(porta);
    std::string t = letturaSeriale(nome, utente, comando, stop);
    annota(std::string("Receive: ") + (t.empty() ? "Null" : "OK"));
    return t;
}

// Asks the inclinometers on the board's line and writes their angles as "field=value" lines, the
// form SetParametri can read along with the status text. It takes no turn itself: the caller must
// hold the line's turn throughout.
std::string TIndustria40::riceviInclinazioni(std::string_view porta, std::string_view nome)
{
    if (porta.empty() || PortaEthernet(porta) || nome.empty() || !d_.GestIncl)
        return {};
    const std::string cmd = OttieniInclComando(porta);
    if (cmd.empty())
        return {};
    // Group k (from 1) of three characters: address and axis letter.
    auto gruppo = [&](int k, char asse) -> std::string {
        // With the command "01X01Y02X", group 2 ends at position 6, where the letter is Y, so it
        // gives address "01" for axis Y and nothing for axis X. A group that is too short or has
        // the other letter gives an empty address.
        const auto fine = static_cast<std::size_t>(3 * k);
        if (k < 1 || cmd.size() < fine || cmd[fine - 1] != asse)
            return {};
        return cmd.substr(fine - 3, 2);
    };
    annota("Send: " + cmd);
    const auto l = sensori_.load();
    std::string testo;
    auto riga = [&](const std::string& campo, double gradi) {
        testo += campo + "=" + platform::formatFixed(gradi, 2) + "\r\n";
    };
    auto scambio = [&](const std::string& x, const std::string& y) {
        d_.GestIncl->InviaInclinometroVG50(nome, x, y);
        return d_.GestIncl->RiceviInclinometroVG50(nome, x, y, "X", "Y");
    };
    int k = 0;
    const bool dx = l->InclinazioneDX.Attivo && l->InclinazioneDX.Porta == porta;
    const bool dy = l->InclinazioneDY.Attivo && l->InclinazioneDY.Porta == porta;
    if (dx || dy) {
        // Active bubble axes on this board take the first groups, X before Y, and the separate
        // inclinometers follow. The order of the groups in the command must match this order.
        std::string x, y;
        if (dx)
            x = gruppo(++k, 'X');
        if (dy)
            y = gruppo(++k, 'Y');
        const AngoliInclinometro a = scambio(x, y);
        // An angle counts only if its axis was asked for, so an answer for an axis without an
        // address is not passed on as a reading.
        if (a.OkX && !x.empty())
            riga(l->InclinazioneDX.Stringa, a.X);
        if (a.OkY && !y.empty())
            riga(l->InclinazioneDY.Stringa, a.Y);
    }
    for (std::size_t i = 1; i < l->Inclinometro.size(); ++i) {
        const SensoreIndustria40& s = l->Inclinometro[i];
        if (s.Porta != porta)
            continue;
        // Counted before the group is checked, so a missing or wrong group costs this sensor its
        // reading without shifting the addresses of those after it.
        ++k;
        const std::string x = gruppo(k, 'X');
        const std::string y = gruppo(k, 'Y');
        if (x.empty() && y.empty())
            continue;
        const AngoliInclinometro a = scambio(x, y);
        if (a.OkX && !x.empty())
            riga(s.Stringa, a.X);
        if (a.OkY && !y.empty())
            riga(s.Stringa, a.Y);
    }
    // Removes the last line break; RicezioneStatus puts its own between the status text and these
    // lines.
    if (testo.size() >= 2)
        testo.resize(testo.size() - 2);
    annota(std::string("Receive: ") + (testo.empty() ? "Null" : "OK"));
    return testo;
}

// Resets the board's counters after a reading and remembers what each showed at the reset. On a
// serial line the caller must already hold the turn, since the exchange runs without asking for
// one.
void TIndustria40::azzeraContatori(std::string_view porta, std::string_view nome, bool ethernet)
{
    // This board's counters, numbered 1.. in declaration order; what each
    // reset reports beyond the value just read counts with the next read.
    std::vector<std::pair<std::string, std::int64_t>> riporti;
    const auto l = sensori_.load();
    int k = 0;
    for (std::size_t i = 1; i < l->Contatore.size(); ++i) {
        const SensoreIndustria40& s = l->Contatore[i];
        if (s.Porta != porta)
            continue;
        // Counts this board's counters alone, hidden ones having never been declared, so the first
        // one here is number 1 whatever the other boards have.
        ++k;
        std::string risposta;
        if (ethernet) {
            if (!d_.Lan)
                continue;
            // The second counter gives "index.htm?rst=2".
            const std::string comando = "index.htm?rst=" + std::to_string(k);
            if (d_.Simulazione && d_.Simulazione()) {
                d_.Lan->ScritturaSuLan(porta, comando);
            } else if (const auto url = d_.Lan->Url(porta, comando)) {
                // The request keeps the LAN layer's time limits, and the body is capped like a
                // status text. A failed request leaves the reply empty, which ends as a carry of
                // 0.
                const OpzioniLan o = d_.Lan->Opzioni();
                platform::HttpGetOptions h;
                h.connectTimeout = o.connectTimeout;
                h.totalTimeout = o.totalTimeout;
                h.maxBodyBytes = kMaxTestoStato;
                auto r = platform::httpGet(*url, h);
                if (r.ok)
                    risposta = std::move(r.body);
            }
        } else {
            // With a read command "S", the second counter is reset by "SAZZERA2".
            const std::string comando = OttieniComando(porta) + "AZZERA" + std::to_string(k);
            annota("Send: " + comando);
            RispostaSeriale r;
            // The command goes out twice and both answers are gathered into one text. These pauses
            // do not watch the stop token, so every counter holds the line for at least four times
            // PausaAzzeramento.
            for (int volta = 0; volta < 2; ++volta) {
                std::this_thread::sleep_for(d_.PausaAzzeramento);
                d_.Porte->ScritturaSuSeriale(nome, comando, false, true);
                std::this_thread::sleep_for(d_.PausaAzzeramento);
                r.Aggiungi(d_.Porte->LetturaDaSeriale(nome));
            }
            risposta = r.Testo();
        }
        // Stored as 0 even when the reply cannot be read, so that an older carry for the same
        // counter is overwritten instead of being used again.
        riporti.emplace_back(s.Stringa, 0);
        const auto alReset = InteroStato(ValoreDaScheda(risposta, ethernet, s.Stringa, "", ""));
        if (alReset)
            riporti.back().second = *alReset;
    }
    if (riporti.empty())
        return;
    std::lock_guard lock(m_);
    // The line break in the key separates port and field, so SetParametri can fetch one board's
    // entries by prefix without also catching a port whose name merely starts the same way.
    for (auto& [campo, valore] : riporti)
        riportiInAttesa_[std::string(porta) + "\n" + campo] = valore;
}

// Reads one board completely: status text first, then the inclinometers, then the counter resets.
// An identity without a slot or a silent board gives an empty text. The line is given back between
// the status and the rest, so another device may talk in between.
std::string TIndustria40::RicezioneStatus(std::string_view porta, std::stop_token stop)
{
    const int n = NumeroPorta(porta);
    if (n == 0)
        return {};
    const bool ethernet = PortaEthernet(porta);
    const std::string nome = ethernet ? std::string() : OttieniPorta(porta);
    std::string testo;
    try {
        testo = riceviValori(porta, nome, stop);
        const bool statoRicevuto = !testo.empty();
        if (!ethernet && !nome.empty() && d_.Porte) {
            // The inclinometers and the resets talk on the line too: one
            // turn for both.
            TurnGuard turno(*d_.Porte, nome, 50 + n, stop);
            if (turno) {
                // The separate inclinometers are asked only when the board does not deliver the
                // inclinations in its own status text. They are asked even if the status stayed
                // empty.
                if (!GetInclinazioniDaScheda(porta)) {
                    const std::string incl = riceviInclinazioni(porta, nome);
                    if (!incl.empty())
                        testo += (testo.empty() ? "" : "\r\n") + incl;
                }
                // A reset needs a received status: clearing counters nobody has read would lose
                // their pulses. Boards that reset themselves are left alone.
                if (!GetAzzeraContAutomatico(porta) && statoRicevuto)
                    azzeraContatori(porta, nome, false);
            }
        } else if (ethernet && statoRicevuto && !GetAzzeraContAutomatico(porta)) {
            azzeraContatori(porta, nome, true);
        }
    } catch (...) {
        // What was gathered so far is the answer.
    }
    return testo;
}

// --- Sensors -----------------------------------------------------------

bool TIndustria40::visualizza(ListeSensori& l, const IniFile* ini, std::string_view porta, std::int32_t tag)
{
    // Counts one more value of the board and says whether the settings file's mask lets it be
    // shown. Without a port or a device name nothing is counted and the value is shown. The
    // counters are changed in the given lists, so the caller passes its own copy.
    if (porta.empty())
        return true;
    const std::string dispositivo = d_.DispositivoUtilizzato ? d_.DispositivoUtilizzato(tag) : std::string();
    if (dispositivo.empty())
        return true;
    const int n = NumeroPorta(porta);
    std::string maschera;
    if (ini) {
        // A mask stored under the board's full identity goes before one stored under its place on
        // the side, "1" or "2".
        maschera = ini->readString(dispositivo, porta, "");
        if (maschera.empty())
            maschera = ini->readString(dispositivo, (n == 2 || n == 4) ? "2" : "1", "");
    }
    const auto i = static_cast<std::size_t>(n);
    // Hidden values count here too, because the count is the position in the mask. With the mask
    // "101" the second value is hidden, and the fourth, beyond the mask's end, is shown: four in
    // ValoriTotali, three in ValoriUsati.
    const std::int32_t k = ++l.ValoriTotali[i];
    if (static_cast<std::int32_t>(maschera.size()) >= k) {
        const char c = maschera[static_cast<std::size_t>(k - 1)];
        if (c < '1' || c > '9')
            return false;
    }
    ++l.ValoriUsati[i];
    return true;
}

// Adds a sensor to the given lists, which must be a copy private to the caller, with scrittura_
// held. A sensor the mask hides is not added at all, so it is not parsed later either.
void TIndustria40::nuovoSensore(ListeSensori& l, TipoSensore t, std::string_view porta, std::string_view stringa,
                                std::int32_t tag, std::string_view nota, bool contaPorta)
{
    // The two-axis inclination belongs to one side only (the implement
    // declares first), and there is one flow meter: later ones are
    // declared as what they then are, and counted once.
    if (!porta.empty()) {
        // The last condition keeps both axes on one side: if the implement has declared just Y, an
        // X from the tractor becomes a plain inclinometer and does not complete the implement's
        // pair.
        if (t == TipoSensore::InclinazioneDX &&
            (l.InclinazioneDX.Attivo || (l.InclinazioneDY.Attivo && l.InclinazioneDY.Tag == 0 && tag == 1)))
            t = TipoSensore::Inclinometro;
        else if (t == TipoSensore::InclinazioneDY &&
                 (l.InclinazioneDY.Attivo || (l.InclinazioneDX.Attivo && l.InclinazioneDX.Tag == 0 && tag == 1)))
            t = TipoSensore::Inclinometro;
        else if (t == TipoSensore::Flussometro && l.Flussometro.Attivo)
            t = TipoSensore::Voltaggio;
    }
    if (contaPorta) {
        IniFile ini;
        // A missing or unreadable file means there is no mask, so the sensor is shown.
        const bool letto = !d_.FileImpostazioni.empty() && ini.load(d_.FileImpostazioni);
        if (!visualizza(l, letto ? &ini : nullptr, porta, tag))
            return;
    }
    SensoreIndustria40 s = nuovo(t);
    s.Tag = tag;
    // Read after visualizza has counted this sensor, so the first shown value of a board gets
    // position 1.
    s.Posizione = l.ValoriUsati[static_cast<std::size_t>(NumeroPorta(porta))];
    s.Porta = std::string(porta);
    s.Stringa = std::string(stringa);
    s.Nota = std::string(nota);
    if (auto* lista = l.Lista(t)) {
        lista->push_back(std::move(s));
        return;
    }
    // The field name makes a single sensor real: without it the object is replaced but stays
    // inactive, and Reali and SetParametri pass it over.
    s.Attivo = !s.Stringa.empty();
    (t == TipoSensore::InclinazioneDX   ? l.InclinazioneDX
     : t == TipoSensore::InclinazioneDY ? l.InclinazioneDY
                                        : l.Flussometro) = std::move(s);
}

// Declares one sensor on a copy of the lists and publishes it. False means the mask hid it or
// nothing was added.
bool TIndustria40::NewSensore(TipoSensore t, std::string_view porta, std::string_view stringa, std::int32_t tag,
                              std::string_view nota)
{
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    // Kept for the comparison below. A sensor with no port is not counted on a board and shows up
    // in the number of real sensors, while a single sensor without a field name shows up in these
    // counts.
    const auto prima = l->ValoriUsati;
    const std::size_t totali = l->Reali().size();
    nuovoSensore(*l, t, porta, stringa, tag, nota, true);
    const bool creato = l->Reali().size() != totali || l->ValoriUsati != prima;
    sensori_.store(std::move(l));
    return creato;
}

// Uses up one position of the board's mask without creating a sensor, so every call counts as
// another value and the order of calls decides which mask character applies.
bool TIndustria40::VisualizzaValore(std::string_view porta, std::int32_t tag)
{
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    IniFile ini;
    const bool letto = !d_.FileImpostazioni.empty() && ini.load(d_.FileImpostazioni);
    const bool si = visualizza(*l, letto ? &ini : nullptr, porta, tag);
    sensori_.store(std::move(l));
    return si;
}

// Declares a board's sensors from its device section in the settings file. False means that the
// section gives no such map, and nothing has been changed at that point, so the caller can still
// declare sensors in another way.
bool TIndustria40::SettaggioDaFile(std::string_view porta, std::int32_t tag)
{
    if (porta.empty())
        return false;
    const std::string dispositivo = d_.DispositivoUtilizzato ? d_.DispositivoUtilizzato(tag) : std::string();
    if (dispositivo.empty() || d_.FileImpostazioni.empty())
        return false;
    IniFile ini;
    if (!ini.load(d_.FileImpostazioni) || !ini.sectionExists(dispositivo))
        return false;
    const int n = NumeroPorta(porta);
    // A section that holds a mask for this board is a mask, not a map.
    if (ini.valueExists(dispositivo, porta) || ini.valueExists(dispositivo, (n == 2 || n == 4) ? "2" : "1"))
        return false;
    // These setters take m_ and are called before scrittura_ is held. They find the board by its
    // slot, so the slots must already be filled. A missing status page is stored as empty, which
    // later means "status".
    SetInclinazioniDaScheda(porta, ini.readBool(dispositivo, "InclinazioniDaScheda", false));
    SetAzzeraContAutomatico(porta, ini.readBool(dispositivo, "AzzeraContAutomatico", false));
    SetStatusLettura(porta, ini.readString(dispositivo, "StatusLettura", ""));
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    // The key is the field name in the board's text and the value gives the type. The settings
    // read above are keys of the same section; their values name no type, so they are skipped.
    for (const std::string& chiave : ini.keys(dispositivo)) {
        const std::string valore = ini.readString(dispositivo, chiave, "");
        // "Temperatura;Olio;x" gives the type "Temperatura" and the note "Olio"; a second
        // semicolon ends the note. Without any semicolon the whole value is the type and the note
        // stays empty.
        const std::size_t pv = valore.find(';');
        const std::string_view tipo = std::string_view(valore).substr(0, pv);
        std::string_view nota;
        if (pv != std::string::npos) {
            nota = std::string_view(valore).substr(pv + 1);
            nota = nota.substr(0, nota.find(';'));
        }
        if (const auto t = TipoSensoreDaNome(tipo))
            nuovoSensore(*l, *t, porta, chiave, tag, nota, true);
    }
    sensori_.store(std::move(l));
    return true;
}

bool TIndustria40::DeviceAttivo() const { return !sensori_.load()->Reali().empty(); }

// Marks only pressure sensors already declared on this board, so it must follow their declaration.
// A marked sensor shows the board's value and ignores the tool's choice of bar.
void TIndustria40::ImpostaPressostatiGrezzi(std::string_view porta)
{
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    for (std::size_t i = 1; i < l->Pressostato.size(); ++i)
        if (l->Pressostato[i].Porta == porta)
            l->Pressostato[i].MisGrezza = true;
    sensori_.store(std::move(l));
}

// The counterpart for counters: a marked one shows its count and ignores the tool's choice of
// rate. It too must follow the declarations.
void TIndustria40::ImpostaContatoriGrezzi(std::string_view porta)
{
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    for (std::size_t i = 1; i < l->Contatore.size(); ++i)
        if (l->Contatore[i].Porta == porta)
            l->Contatore[i].MisGrezza = true;
    sensori_.store(std::move(l));
}

// Moves the zero mark up to the total so far and leaves the total alone. Litri is cleared here as
// well, so readers see 0 at once and not only after the next reading.
void TIndustria40::AzzeraFlussometro()
{
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    SensoreIndustria40& f = l->Flussometro;
    f.ValZero = f.ValOpen;
    f.Litri = 0.0;
    sensori_.store(std::move(l));
}

// Three answers: -1 for the board's own value, 1 for bar and 0 for neither. ViewSensore shows an
// empty cell for 0, so the last two must not be merged with -1.
std::int32_t TIndustria40::UtilizzaPressostatoInBar(const SensoreIndustria40& s) const
{
    if (s.MisGrezza)
        return -1;
    return schede()[s.Tag == 1 ? 1 : 0].PressostatoInBar ? 1 : 0;
}

std::int32_t TIndustria40::UtilizzaContatoreGiri(const SensoreIndustria40& s) const
{
    if (s.MisGrezza)
        return -1;
    return schede()[s.Tag == 1 ? 1 : 0].ContatoreGiri ? 1 : 0;
}

// Converts one sensor's text into value, state and colour. It writes to the given sensor alone,
// which must belong to the caller's unpublished copy, and expects the record of that sensor's own
// side.
void TIndustria40::aggiorna(SensoreIndustria40& s, std::string_view testo, bool ethernet, bool inclDaScheda,
                           const TIndustria40Dev& dev, bool agganciato, std::uint32_t adesso) const
{
    const std::size_t k = m(dev);
    const bool temperatura = s.Tipo == TipoSensore::Temperatura;
    // The previous time is moved aside before the new one is set, so the two mark the interval the
    // rate is worked out over.
    if (s.Tipo == TipoSensore::Contatore) {
        s.MillisLast = s.Millisec;
        s.Millisec = adesso;
    }
    s.Valore = ValoreDaScheda(testo, ethernet, s.Stringa, s.Valore, temperatura ? "C" : "");
    const std::int32_t raw = intero(s.Valore);
    auto dentro = [raw](std::int32_t lo, std::int32_t hi) { return lo <= raw && raw <= hi; };
    switch (s.Tipo) {
    case TipoSensore::InclinazioneDX:
    case TipoSensore::InclinazioneDY: {
        const bool x = s.Tipo == TipoSensore::InclinazioneDX;
        // A board that measures the inclination itself sends raw integers, which are scaled with
        // its calibration and limits. Otherwise the text holds degrees from an inclinometer and
        // only needs its zero and direction.
        if (inclDaScheda) {
            InclinazioneToGradiLimite(raw, x ? dev.BollaDX[k] : dev.BollaDY[k], x ? dev.MinBollaDX[k] : dev.MinBollaDY[k],
                                      x ? dev.MaxBollaDX[k] : dev.MaxBollaDY[k], x ? dev.InvBollaDX : dev.InvBollaDY,
                                      s.Gradi, s.OK);
            // A value that is no number is no reading.
            s.OK = s.OK && InteroStato(s.Valore).has_value();
        } else {
            const auto v = RealeStato(s.Valore);
            InclinazioneToGradiBolla(v.value_or(0.0), x ? dev.BollaDblDX : dev.BollaDblDY, v.has_value(),
                                     x ? dev.InvBollaDX : dev.InvBollaDY, s.Gradi, s.OK);
        }
        break;
    }
    case TipoSensore::Voltaggio:
    case TipoSensore::Sezione: {
        // A scale of 1 or less means no scaling and keeps the division away from 0. A raw 1234
        // with a scale of 100 is 12.34 V.
        const std::int32_t div = dev.TensioneSuVolt[k] > 1 ? dev.TensioneSuVolt[k] : 1;
        s.Volt = static_cast<double>(raw) / div;
        // A negative threshold counts as 0. The small tolerance lets a voltage equal to the
        // threshold pass, so with a threshold of 0 a reading of 0 is OK.
        const double soglia = dev.VoltAttiva > 0 ? dev.VoltAttiva : 0;
        s.OK = s.Volt > soglia - 0.0000001;
        break;
    }
    case TipoSensore::Pressostato: {
        const bool inBar = UtilizzaPressostatoInBar(s) == 1;
        s.Misura = inBar ? "Bar" : "Press";
        const std::int32_t lo = dev.MinPressostato[k];
        const std::int32_t hi = dev.MaxPressostato[k];
        double p = 0.0;
        // Maps the raw range onto the bar range in a straight line: with 100 to 900 for 0 to 10
        // bar, a raw 300 is 2.5 bar. Values outside are held at the ends, and a raw range without
        // width gives 0 instead of a division by zero.
        if (std::llabs(static_cast<std::int64_t>(hi) - lo) >= 1) {
            const double c = std::clamp<double>(raw, std::min(lo, hi), std::max(lo, hi));
            p = dev.MinBarPress + (c - lo) / (static_cast<double>(hi) - lo) * (dev.MaxBarPress - dev.MinBarPress);
        }
        // Bounded before the conversion to an integer below, which is undefined for values that do
        // not fit.
        const double maxBar = std::isfinite(dev.MaxBarPress) ? std::clamp(dev.MaxBarPress, -1e15, 1e15) : 0.0;
        // Keeps about three digits in all: a maximum of 6 bar gives two decimals, 10 gives one and
        // 250 gives none.
        const int decimali =
            std::max(0, 3 - static_cast<int>(std::to_string(static_cast<long long>(maxBar)).size()));
        s.ValPress = inBar ? platform::formatFixed(p, decimali) : s.Valore;
        s.OK = dentro(lo, hi);
        s.Colore = VerdeRampa(lo, hi, raw);
        // Leaves here because the colour comes from the ramp; the common line at the end would
        // overwrite it.
        return;
    }
    case TipoSensore::Prossimetro: {
        std::string su = s.Valore;
        for (char& c : su)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The board may send a word or a number. The word OFF is read as raw 0, so OK then depends
        // on whether the number range includes 0.
        s.OnOff = su == "ON" ? 1 : su == "OFF" ? -1 : 0;
        s.OK = s.OnOff == 1 || dentro(dev.MinProssimetro[k], dev.MaxProssimetro[k]);
        break;
    }
    case TipoSensore::Ultrasuoni: s.OK = dentro(dev.MinUltrasuoni[k], dev.MaxUltrasuoni[k]); break;
    case TipoSensore::Inclinometro:
        if (inclDaScheda) {
            s.OK = dentro(dev.MinInclinometro[k], dev.MaxInclinometro[k]);
        } else {
            // The limits apply to the size of the angle, so a tilt of -5 degrees is judged like
            // one of 5. The tolerance includes the limits themselves.
            const auto v = RealeStato(s.Valore);
            const double a = std::fabs(v.value_or(0.0));
            s.OK = v.has_value() && dev.MinInclinDouble - 0.0000001 < a && a < dev.MaxInclinDouble + 0.0000001;
        }
        break;
    case TipoSensore::Flussometro: {
        s.OK = raw > 0;
        // With the last count at 100, a reading of 130 adds 30, and a reading of 5 after a restart
        // adds 5. Outside this condition nothing is added, but the last count below still follows
        // the board, so that flow is not added later.
        if (agganciato) {
            // A board counter that starts again (power cycle, reset) counts
            // from 0: what it shows now is all new.
            s.ValOpen += raw >= s.ValLast ? raw - s.ValLast : raw;
        }
        s.ValLast = raw;
        // Keeps the zero mark from lying above the total, so Litri cannot become negative.
        s.ValZero = std::min(s.ValOpen, s.ValZero);
        const std::int32_t div = dev.FlussoSuLitri[k] > 1 ? dev.FlussoSuLitri[k] : 1;
        s.Litri = static_cast<double>(s.ValOpen - s.ValZero) / div;
        break;
    }
    case TipoSensore::Livello:
    case TipoSensore::Gasolio: s.OK = raw > 0; break;
    case TipoSensore::Temperatura:
        // Text that is no number becomes 0 degrees and is judged like a real 0. The limits
        // themselves are not OK, unlike those of the inclinometer.
        s.Gradi = RealeStato(s.Valore).value_or(0.0);
        s.OK = dev.MinTemperatura < s.Gradi && s.Gradi < dev.MaxTemperatura;
        s.Colore = TemperaturaToColore(s.Gradi, dev.MinTemperatura, dev.MaxTemperatura);
        return;
    case TipoSensore::Contatore: {
        const bool giri = UtilizzaContatoreGiri(s) == 1;
        s.Misura = giri ? "G/M" : "Cont";
        // The carry was set by the previous SetParametri call: pulses that arrived between that
        // reading and the reset. It enters the rate but not the plain count shown otherwise.
        const std::int64_t impulsi = static_cast<std::int64_t>(raw) + s.Riporto;
        std::int64_t rate = 0;
        // A rate needs two times in ascending order, so the first reading and one across midnight
        // give 0. For 48 pulses plus a carry of 2 over 10000 ms, with SecondiContatore 60, the
        // rate is 50 * 60 * 1000 / 10000 = 300.
        if (s.Millisec > s.MillisLast && s.MillisLast > 0)
            rate = std::llround(static_cast<double>(impulsi) * dev.SecondiContatore * 1000.0 /
                                static_cast<double>(s.Millisec - s.MillisLast));
        s.ValCont = giri ? std::to_string(rate) : s.Valore;
        s.OK = raw > 0;
        break;
    }
    }
    // Indexed by TipoSensore like kNomi. Proximity, ultrasonic, inclinometer, level and fuel
    // sensors turn yellow when OK and the others green; not OK is orange for both groups.
    static constexpr std::array<bool, kTipiSensore> kGiallo = {false, false, false, false, true, true, true,
                                                               false, true,  false, false, true, false};
    s.Colore = !s.OK ? kColoreArancio : kGiallo[static_cast<std::size_t>(s.Tipo)] ? kColoreGiallo : kColoreVerde;
}

// Applies one board's text to that board's sensors and publishes them together. It expects the
// text RicezioneStatus has just returned for the same board, because the carries collected there
// are matched with the values in it.
void TIndustria40::SetParametri(std::string_view stringa, std::string_view porta)
{
    if (porta.empty())
        return;
    if (stringa.size() > kMaxTestoStato)
        stringa = stringa.substr(0, kMaxTestoStato);
    const bool ethernet = PortaEthernet(porta);
    const bool inclDaScheda = GetInclinazioniDaScheda(porta);
    const auto devs = schede();
    const bool agganciato = d_.Agganciato && d_.Agganciato();
    const std::uint32_t adesso = ora();
    std::map<std::string, std::int64_t> riporti;
    {
        std::lock_guard lock(m_);
        const std::string prefisso = std::string(porta) + "\n";
        // The map is sorted, so the board's entries lie together from this point on. They are
        // removed as they are taken, so a carry is used for one reading only.
        for (auto it = riportiInAttesa_.lower_bound(prefisso);
             it != riportiInAttesa_.end() && it->first.compare(0, prefisso.size(), prefisso) == 0;)
        {
            riporti[it->first.substr(prefisso.size())] = it->second;
            it = riportiInAttesa_.erase(it);
        }
    }
    // Taken after m_ has been released. The copy is made under the lock, so a change by another
    // writer cannot be lost between load and store.
    std::lock_guard w(scrittura_);
    auto l = std::make_shared<ListeSensori>(*sensori_.load());
    auto uno = [&](SensoreIndustria40& s) {
        if (s.Porta != porta || s.Stringa.empty())
            return;
        aggiorna(s, stringa, ethernet, inclDaScheda, devs[s.Tag == 1 ? 1 : 0], agganciato, adesso);
        if (s.Tipo == TipoSensore::Contatore) {
            // Pulses the board counted between this read and its reset.
            const auto it = riporti.find(s.Stringa);
            // Set after aggiorna, so it counts with the next reading. If the text showed 50 and
            // the counter stood at 53 when it was reset, 3 pulses are carried over; a smaller
            // value at the reset gives 0.
            s.Riporto = it == riporti.end() ? 0 : std::max<std::int64_t>(0, it->second - intero(s.Valore));
        }
    };
    for (int i = 0; i < kTipiSensore; ++i) {
        const auto t = static_cast<TipoSensore>(i);
        if (auto* lista = l->Lista(t)) {
            for (std::size_t k = 1; k < lista->size(); ++k)
                uno((*lista)[k]);
        } else {
            SensoreIndustria40& s = t == TipoSensore::InclinazioneDX   ? l->InclinazioneDX
                                    : t == TipoSensore::InclinazioneDY ? l->InclinazioneDY
                                                                       : l->Flussometro;
            if (s.Attivo)
                uno(s);
        }
    }
    sensori_.store(std::move(l));
}

// --- Readers -------------------------------------------------------------

TIndustria40::Flusso TIndustria40::Flussometro() const
{
    // Both values come from one snapshot, so they belong to the same reading.
    const auto l = sensori_.load();
    return {l->Flussometro.Attivo, l->Flussometro.Litri};
}

std::optional<TIndustria40::Inclinazione> TIndustria40::InclinazioneX(std::int32_t tag) const
{
    // No value means that this side has no active X axis; an axis with a bad reading is returned
    // with OK false. Callers should keep the two apart.
    const auto l = sensori_.load();
    if (!l->InclinazioneDX.Attivo || l->InclinazioneDX.Tag != tag)
        return std::nullopt;
    return Inclinazione{l->InclinazioneDX.Gradi, l->InclinazioneDX.OK};
}

std::optional<TIndustria40::Inclinazione> TIndustria40::InclinazioneY(std::int32_t tag) const
{
    const auto l = sensori_.load();
    if (!l->InclinazioneDY.Attivo || l->InclinazioneDY.Tag != tag)
        return std::nullopt;
    return Inclinazione{l->InclinazioneDY.Gradi, l->InclinazioneDY.OK};
}

SorgenteLetture TIndustria40::LettureCalibrazione(std::int32_t tag) const
{
    // The returned function loads the current lists at each call, so a calibration follows new
    // readings. It holds a pointer to this object and must not be used after the object is gone.
    return [this, tag] {
        const auto l = sensori_.load();
        LettureAssi a;
        auto asse = [tag](const SensoreIndustria40& s, LetturaAsse& out) {
            if (!s.Attivo || s.Tag != tag)
                return;
            // Calibration gets the value as the board or inclinometer sent it, before zero and
            // scale are applied. Text that is no number leaves the axis without a reading.
            if (const auto v = RealeStato(s.Valore)) {
                out.Valore = *v;
                out.Ok = true;
            }
        };
        asse(l->InclinazioneDX, a.X);
        asse(l->InclinazioneDY, a.Y);
        return a;
    };
}

// The placeholder is counted: three declared sections give 4. Valid section numbers run from 1 to
// one less than this.
int TIndustria40::SezioniLunghezza() const { return static_cast<int>(sensori_.load()->Sezione.size()); }

bool TIndustria40::SezioneOK(int n) const
{
    const auto l = sensori_.load();
    // The bounds are checked first, so 0, negative and too large numbers are simply not OK.
    return n >= 1 && n < static_cast<int>(l->Sezione.size()) && l->Sezione[static_cast<std::size_t>(n)].OK;
}

// Builds the two texts of a sensor's cell. The info view shows the board's own value for pressures
// and counters and the field name as the note, which helps to match a cell with the board's text.
TestiCella TIndustria40::ViewSensore(const SensoreIndustria40& s) const
{
    const bool info = d_.VistaInfo && d_.VistaInfo();
    TestiCella t;
    switch (s.Tipo) {
    case TipoSensore::InclinazioneDX:
    case TipoSensore::InclinazioneDY: t.Valore = platform::formatFixed(s.Gradi, 0) + "\xC2\xB0"; break;
    case TipoSensore::Voltaggio:
    case TipoSensore::Sezione: t.Valore = platform::formatFixed(s.Volt, 2); break;
    case TipoSensore::Flussometro: t.Valore = platform::formatFixed(s.Litri, 0); break;
    case TipoSensore::Temperatura: t.Valore = platform::formatFixed(s.Gradi, 1) + "\xC2\xB0"; break;
    case TipoSensore::Pressostato:
        // Outside the info view, a pressure is shown in bar or, for a sensor marked raw, as the
        // board's value. With neither in force the cell stays empty.
        t.Valore = info ? s.Valore : UtilizzaPressostatoInBar(s) != 0 ? s.ValPress : std::string();
        break;
    case TipoSensore::Contatore: t.Valore = info ? s.Valore : s.ValCont; break;
    default: t.Valore = s.Valore; break;
    }
    // In the normal view, the note is cut to its first six bytes, and a sensor without a note
    // shows its unit.
    if (info)
        t.Nota = s.Stringa;
    else
        t.Nota = s.Nota.empty() ? s.Misura : s.Nota.substr(0, 6);
    return t;
}

} // namespace velkor
