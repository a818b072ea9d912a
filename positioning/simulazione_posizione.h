// Position simulations of the start switches /SIMBASE, /SIMSINGANT,
// /SIMSECANT and /SIMTERZANT, which let one real receiver stand in for a
// richer installation (an RTK base, a dual-antenna receiver, a second and a
// third antenna), and the plane coordinates of the job's field centre.
//
// The simulations run inside the parser, under the GNSS lock, for each
// position of the main receiver (and each RMC for the heading). Angles of
// records are gon; the direction `a` handed in is a mathematical angle in
// radians (East = cos a, North = sin a), as the heading helpers give it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/gnss_state.h"
#include "positioning/datum.h"

namespace velkor {

// The switches, set once at start.
struct SwitchSimulazione {
    bool SimBase = false;       // /SIMBASE
    bool SimSingolaAnt = false; // /SIMSINGANT
    bool SimSecondAnt = false;  // /SIMSECANT
    bool SimTerzAnt = false;    // /SIMTERZANT

    bool Qualcuna() const { return SimBase || SimSingolaAnt || SimSecondAnt || SimTerzAnt; }
};

// A uniform random integer from 0 to `massimo` (0 when massimo < 1).
using SorgenteCasuale = std::function<int(int massimo)>;

// One std::mt19937 seeded with `seme`. Not for several threads at once; the
// parser keeps its own under its lock.
SorgenteCasuale SorgenteCasualeMt(std::uint32_t seme);

// (r - Intervallo / 2) x Range / Intervallo, r a random integer 0..Intervallo:
// with (10, 0.1) the values -0.05 .. 0.05 in steps of 0.01. 0 when
// Intervallo < 1 (or there is no source).
double SimulazioneValoreCasuale(const SorgenteCasuale& casuale, int Intervallo, double Range);

// What the antenna simulations need of the machine set-up.
struct GeometriaSimulazione {
    bool DueAntenne = false;           // the receiver model has two antennas
    bool AntenneLongitudinali = false; // its antennas lie along the machine
    bool MasterAvanti = false;         // its main antenna is the front one
    bool PosizioneAttrezzo = false;    // the receiver sits on the implement
    bool AntennaSuAttrezzo = false;    // the main antenna is on the implement
    bool EscavatoreAbilitato = false;
    double OffsetRotazioneMasterSlave = 0.0;    // gon
    double OffsetRotazioneMaster1Master3 = 0.0; // gon
    double OffsetDislivello12 = 0.0;            // m, antennas 1 and 2
    double OffsetInclinazione13 = 0.0;          // gon, antennas 1 and 3
};

// /SIMBASE: while a base is expected and none is known, the current
// position becomes the base ("Simulation", "OK"), so from the next fix on
// positions are relative to where the machine stood.
void SimulazionePosBase(GnssRecords& r);

// /SIMSINGANT after a position: inclination, deviations and antenna
// distance of AlignNov and HeadingU (each when active).
void SimulazionePosSingolaAntenna(GnssRecords& r, const SorgenteCasuale& casuale);

// /SIMSINGANT after the course of an RMC: with a two-antenna model the
// heading records follow DirDaGPS; otherwise DirDaGPS gets a jitter of
// random(100, 40 / Speed) from 2 km/h, and is a random integer 0..359 below.
void SimulazioneDirSingolaAntenna(GnssRecords& r, const GeometriaSimulazione& g, const SorgenteCasuale& casuale);

// /SIMSECANT (when DoppioGPS.Attivo): the second antenna 2 m behind (or
// ahead, on the implement or an excavator but not both) of the main one
// along `direzione`, with a lateral and vertical jitter; validity and errors
// of the main receiver.
void SimulazionePosSecondaAntenna(GnssRecords& r, const GeometriaSimulazione& g, double direzione,
                                  const SorgenteCasuale& casuale);

// /SIMTERZANT (when TriploGPS.Attivo): the third antenna about 1 m from the
// main one along `direzione` turned by OffsetRotazioneMaster1Master3.
void SimulazionePosTerzaAntenna(GnssRecords& r, const GeometriaSimulazione& g, double direzione,
                                const SorgenteCasuale& casuale);

// Plane coordinates of a job's field centre (degrees, height 0) in the
// datum's current frame; nullopt when the field has no radius (below
// 0.0000001) or the conversion fails.
struct PuntoCentroCampo {
    double Est = 0.0;
    double Nord = 0.0;
};
std::optional<PuntoCentroCampo> CalcolaEstNordCentroCampo(double RaggioCampo, double LatCentroCampo,
                                                          double LonCentroCampo, const TClassDatum& datum);

} // namespace velkor
