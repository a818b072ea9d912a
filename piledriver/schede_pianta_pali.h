// The planter's I/O boards as the controller's worker talks to them: the
// poll and what its reply says (buttons, AUTO/MAN switches, sensors, the
// bubble inclinometer), the demands turned into board values, and the
// commands of each board kind. Serial boards are text devices on a port of
// the pool (their replies are taken only from the board that was polled);
// LAN boards are small web servers read and commanded by GET.
//
// Everything runs on the worker thread, inside the port turns it holds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/dev_pianta_pali.h"
#include "piledriver/configurazione_pianta_pali.h"
#include "platform/clock.h"

namespace velkor {

class TGestioneInclinazione;
class TPorteUsate;
class TSchedeLan;

// The four automatic groups, in their order (buttons, switches, map codes
// 5201..5204).
enum class GruppoAuto { Pos, Incl, Pis, Alt };

// What a serial reply says: button and sensor lines keyed by their whole
// number ("In1" is never "In10"), and the inclinometer lines ("VG50X0" ->
// "1.25"), each the first of its kind.
struct RispostaSchedaPali {
    std::map<int, bool> In;
    std::map<int, bool> Sens;
    std::map<std::string, std::string> Valori;
};
RispostaSchedaPali LeggiRispostaSeriale(std::string_view testo);

// The text between "<nome>" and "</nome>" (first occurrence); nullopt when
// either tag is missing.
std::optional<std::string> ElementoScheda(std::string_view testo, std::string_view nome);
// An AUTO/MAN value: 1 automatic, -1 manual ("MAN" wins), 0 neither.
int ValoreInterruttore(std::string_view valore);

// How much of a serial board's reply has come: whole lines.
bool RispostaSerialeIntera(std::string_view letto);

// The reply came from the board polled with `prefisso`: some line starts
// with it (a board on a line of its own, without prefix, always answers).
bool RispostaDelPrefisso(std::string_view testo, std::string_view prefisso);

// The board link. The program's one talks through the port pool and the LAN
// boards; tests may hand their own.
class TrasportoSchede {
public:
    virtual ~TrasportoSchede() = default;
    // The poll's reply; empty when nothing (or nothing from this board) came.
    virtual std::string Ricevi(const BoxScheda& b, bool seriale) = 0;
    // The command (without the prefix and line end of a serial board);
    // true when delivered (a serial write always is).
    virtual bool Invia(const BoxScheda& b, bool seriale, std::string_view comando) = 0;
    // The bubble's readings as "VG50X<c>=<%.2f>" lines (serial only).
    virtual std::string RiceviInclinazioni(std::string_view indirizzo, std::string_view chrX, std::string_view chrY,
                                           std::string_view asxX, std::string_view asxY) = 0;
};

class TrasportoSchedeProgramma final : public TrasportoSchede {
public:
    TrasportoSchedeProgramma(TPorteUsate& porte, TSchedeLan& lan, TGestioneInclinazione* incl)
        : porte_(porte), lan_(lan), incl_(incl)
    {
    }
    std::string Ricevi(const BoxScheda& b, bool seriale) override;
    bool Invia(const BoxScheda& b, bool seriale, std::string_view comando) override;
    std::string RiceviInclinazioni(std::string_view indirizzo, std::string_view chrX, std::string_view chrY,
                                   std::string_view asxX, std::string_view asxY) override;

private:
    TPorteUsate& porte_;
    TSchedeLan& lan_;
    TGestioneInclinazione* incl_;
};

// The controller's board state: the boards and their actions, the switch
// states, the bubble strings and the output test.
struct StatoSchede {
    ConfigurazionePali Cfg;
    TPiantaPaliDev Dev;
    MappaCanali Mappa;
    int Tipo = 0;    // SchedaUtilizzata
    int TipoAlt = 0; // SchedaAlternativa
    // AUTO/MAN switch states: 1 just AUTO, 2 AUTO, -1 just MAN, -2 MAN, 0 none.
    std::array<int, 4> Interruttore{};
    std::string InclinazioneToolDX, InclinazioneToolDY, InclinazioneTracDX, InclinazioneTracDY;
    bool FaseTest = false;
    std::string TipoTest;
    platform::Tick TestTimer = 0;
    bool TestArmato = false;
    platform::Tick Millisecondi = 0;
    // A board went silent in this iteration (past its tolerance).
    bool CollegamentoPerso = false;

    // This board holds the bubble inclinometer.
    bool SchedaBolla(const BoxScheda& b) const;
};

// The auto button of each group.
AzBtn PulsanteAuto(GruppoAuto g);

// One poll of board 1 or 2 and what it says.
void ElaboraRicezione(StatoSchede& s, int quale, TrasportoSchede& t);
// The board's demands into values (Comando, CnlNullo).
void ValoreToComando(StatoSchede& s, int quale);

// What the commands also need.
struct ContestoComando {
    bool AutomaticoAcceso = false; // any automatic group on
    bool Vicinanza = false;
    double Velocita = 0.0;   // km/h
    std::uint32_t Ms = 0;    // the requests' closing token (ms of the day)
};
// The board's command or commands, sent; Canale of every channel updated.
void ElaboraComando(StatoSchede& s, int quale, TrasportoSchede& t, const ContestoComando& c);
// The letter pair of channel i ("AB" .. "QR", "??" past 8).
std::string PosizioneToLettere(int i);

// Every channel's demand to nothing and the buttons released.
void AzzeraDomande(StatoSchede& s);
void RilasciaPulsanti(StatoSchede& s);

} // namespace velkor
