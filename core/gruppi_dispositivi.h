// Program-wide rules over the implement devices that several threads ask:
// which groups of devices run, whether the job is in its working phase,
// whether hooking follows the implement box instead of the guidance, how
// the hook state changed since the last cycle, and whether the colours of
// the worked strips follow a device.
//
// Every rule reads the device managers through the set it is given (the
// program's set is serviziDispositivi()); an empty slot is a device that
// does not run. The rules only read the managers' flags and readings; the
// box's hook wish reaches the computation thread as the command code 202,
// never by changing the hook state itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/servizi_dispositivi.h"

namespace velkor {

class TWork;

inline constexpr std::int32_t kCodicePulsanteAggancio = 202; // the hook toggle
inline constexpr int kSuonoClick = 101;

// Starts / stops the nine serial devices, in this order: crawler steering,
// plumb lock, seed monitor, distance meter, yield map, moisture sensor,
// trial-plot seeder, scanner, grape-harvester laser.
void DispositiviAttivaTutto(const ServiziDispositivi& d);
void DispositiviDisattTutto(const ServiziDispositivi& d);

// The exit's two steps for a group (the nine serial devices, or the eight
// Industry 4.0 devices): every filled slot is asked to stop, then each is
// waited for until the one deadline. The names of the slots whose worker
// had not ended by then come back, in the group's order (empty: all ended).
void DispositiviSegnalaArresto(const ServiziDispositivi& d);
std::vector<std::string> DispositiviAttendiArresto(const ServiziDispositivi& d,
                                                   std::chrono::steady_clock::time_point scadenza);
void Industria40SegnalaArresto(const ServiziDispositivi& d);
std::vector<std::string> Industria40AttendiArresto(const ServiziDispositivi& d,
                                                   std::chrono::steady_clock::time_point scadenza);

// A device of the first display group runs (crawler steering, seed monitor,
// distance meter, yield map, trial-plot seeder, scanner, grape-harvester
// laser).
bool Dispositivi1Attivo(const ServiziDispositivi& d);
// A device of the second display group runs (plumb lock, moisture sensor).
bool Dispositivi2Attivo(const ServiziDispositivi& d);
// One of the seven implement-side Industry 4.0 threads runs.
bool Industria40ToolAttivo(const ServiziDispositivi& d);
// The tractor box thread runs.
bool Industria40TractorAttivo(const ServiziDispositivi& d);
// An implement-side or the tractor-side Industry 4.0 thread runs.
bool Industria40Attivo(const ServiziDispositivi& d);

// When no Industry 4.0 thread runs: initialises the two Industry 4.0
// managers, then starts implement box, tiller, planter, fruit picker, baler,
// piston board, grape harvester and tractor box, in this order.
void Industria40AttivaTutto(const ServiziDispositivi& d);
// When one runs: stops the same eight, same order.
void Industria40DisattTutto(const ServiziDispositivi& d);

// The working phase of a job mode: 3 in mode 3, 1 in mode 4, 2 otherwise.
std::int32_t FaseDiLavoro(std::int32_t modalita);
// A job is open (not null) and in the working phase of its mode.
bool FaseLavorazione(const TWork* Work);

// Hook change: -1 newly unhooked, +1 newly hooked, 0 otherwise.
int AggancioStatus(bool wasHooked, std::int32_t Agganciato);

// The operator's hook button is in use: always without an Industry 4.0 box;
// with one, by [VIEW] PulsAggancio: -1 unless the manager has more than one
// pressure switch, 1 yes, 0 no (any other value counts as -1).
bool PulsanteAggancio(const ServiziDispositivi& d, std::int32_t PulsAggancio);

// Hooking follows the implement box: the job is in its working phase, in
// job modes 6 and 8 the pile-row passes are on (piantaPaliPassate > 0), and
// the hook button is not in use.
bool AbilitaAggancioDaBox(const ServiziDispositivi& d, const TWork* Work, std::int32_t PulsAggancio,
                          int piantaPaliPassate);

// The box's hook wish: false without a box; otherwise true, except that a
// running tiller gives its hitch sensor and a running planter false.
bool DesiderioAggancioBox(const ServiziDispositivi& d);

// Applies the box's wish (each guidance cycle while AbilitaAggancioDaBox,
// with a job open): when it differs from the job being hooked (Agganciato >
// 0), the click sound plays and `LastPressed` := 202. A 202 still waiting
// for the computation thread is not written (nor clicked) again. True when
// the code was written.
bool GestioneAggancioBox(const ServiziDispositivi& d, std::int32_t Agganciato, std::atomic<std::int32_t>& LastPressed,
                         const std::function<void(int)>& suona);

// The strip colours follow a device: seed monitor, yield map or scanner
// running; or a box running with more than one pressure switch or the fruit
// picker.
bool AbilitaColorePassate(const ServiziDispositivi& d);

// Sets running and finished colours of the pass colour scheme (schemes the
// setter does not know leave them as they are): VKImpostaColorePassata.
using ImpostaSchemaColore = std::function<void(int schema, std::int32_t& running, std::int32_t& finished)>;

// The scheme a seed alarm shows: StrColor shifted by 4 (5..7 give 1..3,
// 0..4 give 4..8).
int SchemaAllarmeSemi(int StrColor);

// The strip colours from the device (each recorded point), first case that
// applies: seed monitor (the scheme, shifted while an alarm is on); scanner
// (white to each colour over AreaMin..AreaMax by its area, then its count
// restarts); box (the fruit picker's colours, or the mean of the pressure
// switches from the second on, each scaled to 0..100 by its board's range,
// on the manager's green ramp). Otherwise the colours stay. A switch whose
// board is missing or whose range is empty (min = max) is left out.
void GestioneColorePassate(const ServiziDispositivi& d, int StrColor, const ImpostaSchemaColore& imposta,
                           std::int32_t& running, std::int32_t& finished);

} // namespace velkor
