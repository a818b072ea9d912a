// The pile driver's machine model: which of the 25 planter configurations
// the current implement carries (its device names), the capability flags that
// follow, the board types, the board addresses, and the channel map of
// PIANTAPALI.INF that puts every output, button and sensor of the machine on
// a channel of one of its two I/O boards.
//
// Everything here is plain data made at the controller's start, before its
// worker runs; the worker then owns it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_pianta_pali.h"

namespace velkor {

// The configurations, in the order of their flags (and of their blocks in the
// channel map).
enum class ConfigPali {
    Zantrel,
    Pervosk,
    Quilmar,
    Drevanto1,
    Drevanto2,
    Kolmira1,
    Kolmira2,
    Kolmira3,
    KolmiraEA01,
    Vestrun1,
    Vestrun2,
    Trunmel,
    Albrusk,
    Gelmova1,
    Gelmova2,
    Gelmova3,
    Nuvarko1,
    Nuvarko2,
    Orpelt,
    Wendamo560336,
    Wendamo544336,
    Wendamo556344,
    Eldrisk,
    Bistravo,
    Camurix,
};
inline constexpr int kConfigPali = 25;

// The device name of a configuration ("ZANTREL PALI"); also its section in
// PIANTAPALI.INF.
std::string_view NomeConfigPali(ConfigPali c);
const std::array<std::string_view, kConfigPali>& NomiConfigPali();

// The configuration flags and the capability flags that follow from them.
struct ConfigurazionePali {
    std::array<bool, kConfigPali> Mod{};
    bool ModPiantaPali = false, ModPiantaViti = false;
    bool ModSerial = false, ModCentra = false, ModInclin = false, ModPistone = false, ModMartello = false,
         ModTrivella = false, ModAltezza = false, ModBolla = false, ModCentraSempre = false, ModCentraDisatt = false,
         ModDueAntenne = false, ModDueInclin = false, ModSceltaProp = false, ModImpAttesa = false,
         ModSetScheda = false, ModAlternPos = false, ModAlternIncl = false, ModDoublePos = false,
         ModDoubleIncl = false, ModUnitedPos = false, ModUnitedIncl = false;
    // A planter configuration is fitted: the worker runs.
    bool ThreadAttivo = false;

    bool Ha(ConfigPali c) const { return Mod[static_cast<std::size_t>(c)]; }
    bool ModDrevanto() const { return Ha(ConfigPali::Drevanto1) || Ha(ConfigPali::Drevanto2); }
    bool ModKolmira() const
    {
        return Ha(ConfigPali::Kolmira1) || Ha(ConfigPali::Kolmira2) || Ha(ConfigPali::Kolmira3) ||
               Ha(ConfigPali::KolmiraEA01);
    }
    bool ModVestrun() const { return Ha(ConfigPali::Vestrun1) || Ha(ConfigPali::Vestrun2); }
    bool ModGelmova() const
    {
        return Ha(ConfigPali::Gelmova1) || Ha(ConfigPali::Gelmova2) || Ha(ConfigPali::Gelmova3);
    }
    bool ModNuvarko() const { return Ha(ConfigPali::Nuvarko1) || Ha(ConfigPali::Nuvarko2); }
    bool ModWendamo() const
    {
        return Ha(ConfigPali::Wendamo560336) || Ha(ConfigPali::Wendamo544336) || Ha(ConfigPali::Wendamo556344);
    }
};

// The flags for the configurations whose flag is set.
ConfigurazionePali ConfigurazioneDa(const std::array<bool, kConfigPali>& flags);

// 0 without the proportional choice, else 1 (SchedaProporzionale) or -1.
int SceltaOnOffProporzionale(const ConfigurazionePali& c, const TPiantaPaliDev& d);
// The board type (1..8, 0 none) and the type of the shared flow channels.
int SchedaUtilizzata(const ConfigurazionePali& c, const TPiantaPaliDev& d);
int SchedaAlternativa(const ConfigurazionePali& c, const TPiantaPaliDev& d);
// The board type pulses its outputs by time (types 2 and 5).
bool SchedaTimer(int tipo);

// Board addresses: serial "COM2 - 01" (port, " - ", prefix), LAN the host.
std::string OttieniIndirizzo1(const ConfigurazionePali& c, const TPiantaPaliDev& d);
std::string OttieniIndirizzo2(const ConfigurazionePali& c, const TPiantaPaliDev& d);
// The port (first "-" token) and the command prefix (second) of an address.
std::string OttieniPorta(std::string_view indirizzo);
std::string OttieniComando(std::string_view indirizzo);

// ---- boards and actions

struct CanaleScheda {
    std::int32_t Canale = 0;   // value last acknowledged
    std::int32_t CnlNullo = 0; // neutral value
    std::uint32_t CnlMillisec = 0;
    std::int32_t CnlTimer = 0;
    bool ImpulsoArmato = false; // a pulse period has started
    std::string Comando;        // value to send, decimal; empty for off
    double Valore = 0.0;
    double VlrMin = 0.0;
    double VlrMax = 0.0;
};

struct BoxScheda {
    std::string Indirizzo; // empty: the board is not used
    std::int32_t Tentativi = 0;
    std::vector<std::int32_t> Pulsante; // 0 released, 1 new press, -1 held (1-based)
    std::vector<char> Sensore;          // 1-based
    std::vector<CanaleScheda> CnlScheda; // 1-based
    // The last command reached the board (a serial write always does), and
    // it put every channel at rest.
    bool UltimoComandoConsegnato = true;
    bool UltimoComandoNeutro = true;

    int Canali() const { return CnlScheda.empty() ? 0 : static_cast<int>(CnlScheda.size()) - 1; }
    int Pulsanti() const { return Pulsante.empty() ? 0 : static_cast<int>(Pulsante.size()) - 1; }
    int Sensori() const { return Sensore.empty() ? 0 : static_cast<int>(Sensore.size()) - 1; }
};

// The most outputs, buttons or sensors a board can have: counts from
// PIANTAPALI.INF above it are cut to it.
inline constexpr int kMaxIngressiScheda = 64;

// Sets the address and replaces the arrays by new ones (counts + 1 entries,
// counts kept within 0..kMaxIngressiScheda).
void AssegnaScheda(BoxScheda& b, int canali, int pulsanti, int sensori, std::string indirizzo);

enum class AzCnl {
    CnlPosSx, CnlPosDx, CnlPosUp, CnlPosDn, CnlPosSxDx, CnlPosUpDn, CnlPosDouble,
    CnlInclSx, CnlInclDx, CnlInclUp, CnlInclDn, CnlInclSxDx, CnlInclUpDn, CnlInclDouble,
    CnlPisGo, CnlPisRt, CnlMrtlGo, CnlMrtlRt, CnlAltSxUp, CnlAltSxDn, CnlAltDxUp, CnlAltDxDn,
};
inline constexpr int kAzCnl = 22;
enum class AzBtn {
    BtnPosSx, BtnPosDx, BtnPosUp, BtnPosDn, BtnPosAuto, BtnInclSx, BtnInclDx, BtnInclUp, BtnInclDn, BtnInclAuto,
    BtnPisGo, BtnPisRt, BtnPisGoRt, BtnPisAuto, BtnMrtlGo, BtnMrtlRt, BtnAltSxUp, BtnAltSxDn, BtnAltDxUp,
    BtnAltDxDn, BtnAltAuto,
};
inline constexpr int kAzBtn = 21;
enum class AzSens { SensorPstn, SensorMrtlOn, SensorMrtlEnd };
inline constexpr int kAzSens = 3;

// The action's key name in PIANTAPALI.INF ("CnlPosSx").
std::string_view NomeAzione(AzCnl a);
std::string_view NomeAzione(AzBtn a);
std::string_view NomeAzione(AzSens a);

struct Azione {
    std::int32_t N = 0;    // 1-based channel, button or sensor; 0 unassigned
    std::string Indirizzo; // the board holding it; empty when N is 0
    bool Assegnata() const { return N != 0; }
};

// The boards and the actions on them.
struct MappaCanali {
    BoxScheda Box1, Box2;
    std::array<Azione, kAzCnl> Cnl{};
    std::array<Azione, kAzBtn> Btn{};
    std::array<Azione, kAzSens> Sens{};

    const Azione& operator[](AzCnl a) const { return Cnl[static_cast<std::size_t>(a)]; }
    const Azione& operator[](AzBtn a) const { return Btn[static_cast<std::size_t>(a)]; }
    const Azione& operator[](AzSens a) const { return Sens[static_cast<std::size_t>(a)]; }
    Azione& operator[](AzCnl a) { return Cnl[static_cast<std::size_t>(a)]; }
    Azione& operator[](AzBtn a) { return Btn[static_cast<std::size_t>(a)]; }
    Azione& operator[](AzSens a) { return Sens[static_cast<std::size_t>(a)]; }

    // The board an action lives on (board 2 wins when both have the
    // address); nullptr when unassigned or on neither board.
    BoxScheda* Scheda(const Azione& a);
    const BoxScheda* Scheda(const Azione& a) const;
    // 1 or 2, 0 for none.
    int NumeroScheda(const Azione& a) const;

    // The channel record an action names, nullptr when unassigned or out of
    // its board's range.
    CanaleScheda* Canale(AzCnl a);
    const CanaleScheda* Canale(AzCnl a) const;
    // The action's number on board `b`, 0 when it lives elsewhere.
    int SuScheda(AzCnl a, const BoxScheda& b) const;
    int SuScheda(AzBtn a, const BoxScheda& b) const;
    int SuScheda(AzSens a, const BoxScheda& b) const;

    std::int32_t StatoCanale(AzCnl a) const;
    std::int32_t CanaleNullo(AzCnl a) const;
    std::int32_t StatoPulsante(AzBtn a) const;
    bool StatoSensore(AzSens a) const;
    // Board 2 has channels.
    bool DoppiaScheda() const { return Box2.Canali() > 0; }
    bool PistoneDoppioSenso() const
    {
        return (*this)[AzCnl::CnlPisGo].Assegnata() && (*this)[AzCnl::CnlPisRt].Assegnata();
    }
};

// The default section of a configuration as "key=value" pairs in their order.
std::vector<std::pair<std::string, std::string>> ChiaviPredefinite(ConfigPali c);

// Loads the channel map of the fitted configurations: the section of the
// first configuration device among `dispositivi` (the implement's slots, in
// order), rebuilt in the canonical key order (keeping values the operator
// wrote, adding defaults, dropping keys no configuration of the machine
// reads) and written back to `file` in one atomic save. A missing file or
// section is created with the defaults. `errore` gets the reason when the
// file could not be written (the map is loaded all the same).
MappaCanali SettaggiScheda(const ConfigurazionePali& c, const TPiantaPaliDev& d,
                           const std::array<std::string, 4>& dispositivi, const std::filesystem::path& file,
                           std::string* errore = nullptr);

// "3" and "3;1" name board 1, "3;2" board 2; anything else after ";" board 1.
struct VoceMappa {
    std::int32_t N = 0;
    int Scheda = 1;
};
VoceMappa LeggiVoceMappa(std::string_view valore);

} // namespace velkor
