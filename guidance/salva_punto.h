// Track recording: VKSalvaPunto decides whether a point of the machine's
// track is recorded, builds it and appends it to the job's track, adding up
// the worked area, the worked distance and the partial perimeter of a border
// being recorded. Also the creation of passes with their per-section layout
// (VKSalvaFila, ToolInfoSezioni2Fila, ToolInfoSezione2Fila) and the least
// spacing of recorded points (VKCalcolaPrecPtDistMin).
//
// Notes the system writes on track points (free text otherwise): the event
// names below, and the default note of a hook attempt.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "platform/clock.h"

namespace velkor {

class Impostazioni;
class TViewPorta;

inline constexpr std::string_view kNotaBeginJob = "BEGIN_JOB";
inline constexpr std::string_view kNotaPointA = "POINT_A";
inline constexpr std::string_view kNotaPointB = "POINT_B";
inline constexpr std::string_view kNotaPassStart = "PASS_START";
inline constexpr std::string_view kNotaPassEnd = "PASS_END";
inline constexpr std::string_view kNotaPassHookTryAuto = "PASS_HOOKTRY_AUTO";
inline constexpr std::string_view kNotaBorderStart = "BORDER_START";
inline constexpr std::string_view kNotaClosurePoint = "Closure Point";

// "PASS_" + ("HOOKTRY" | "START") + "_" + ("AUTO" | "FORCED").
std::string NotaAggancio(bool tentativo, bool automatico);

// What the caller records (the arguments of VKSalvaPunto): the work
// point of the GNSS state, its heading in gon, PDOP, satellites used, the
// job's current pass and phase, the treated-strip text of the job's tool,
// speed, note, receiver time and date.
struct PuntoDaSalvare {
    double NPtEst = 0.0;
    double NPtNord = 0.0;
    double NPtQuota = 0.0;
    double NPtDir = 0.0; // gon
    float Dop = 0.0f;
    std::uint8_t Sat = 0;
    std::int32_t Fila = 0;
    std::int32_t Fase = 0;
    bool ForzaSalvataggio = false;
    std::string LargStr;
    double Velocita = 0.0;
    std::string Nota;
    std::string NPtOra;
    std::string NPtData;
};

// What the recording reads from the rest of the program, taken once by the
// caller for its cycle.
struct ContestoRegistrazione {
    bool RicevitoreRTK = false;   // CurrentGPSIsRTK
    bool SoluzioneFissa = false;  // TPrecisione.IsFixed
    double LatitSesDec = 0.0;     // current latitude and longitude, degrees
    double LongiSesDec = 0.0;
    int PiantaPaliPassate = 1;    // VKPiantaPaliPassate (pile modes 6 and 8)
    std::int32_t IntervalRecord = 2; // s; below 0 counts as 0
    double PrecPtDistMin = 0.2;   // m
    std::int32_t RunningHookColor = 0x00FF00;
    std::int32_t FinalHookColor = 0x008000;
    // Set while a device colours the passes (AbilitaColorePassate): changes
    // both colours of the point.
    std::function<void(std::int32_t& running, std::int32_t& finished)> GestioneColorePassate;
    platform::Tick Adesso = 0;
    // Where the "not fixed" warning is flashed; none in headless runs.
    TViewPorta* Vista = nullptr;
};

// Records a point into `Work` when the rules allow it; true when a point was
// appended. The rules, in order: no point without a fixed solution on an RTK
// receiver (the warning flashes, forced points too); in the pile modes with
// the pile-row passes off only notes beginning "POINT_" are recorded; in
// the DXF mode's phase 2 a point without note takes the drawing line's name;
// a regular point is due when more than IntervalRecord seconds have passed
// since the last one (always when the track is empty); a regular point
// closer than PrecPtDistMin to the last one of the same pass, with the same
// strip text and note, is dropped; so is a regular point of the same pass
// at the same place (within 1e-7 m) with the same receiver time and date as
// the last one, whatever the notes (a copy: no new fix came). The area (mean treated width × distance)
// and distance are added between points of the same pass more than 1 cm
// apart; the partial perimeter in the contour modes 3 and 4. A closure
// point takes the first point's latitude and longitude.
//
// The caller holds the job lock of `Work`, shared at least (the point is
// appended to the append-only track and the counters are atomics), or the
// job is not shared. Calls are serialised among themselves.
bool VKSalvaPunto(TWork& Work, const PuntoDaSalvare& punto, const ContestoRegistrazione& ctx);
// The same on the open job, under a shared hold of its lock; false without
// a job.
bool VKSalvaPunto(LavoroCorrente& lavoro, const PuntoDaSalvare& punto, const ContestoRegistrazione& ctx);

// Treated width of a treated-strip text: the sum of end − start of its
// strips; 0 for an empty text or one without ";".
double TrovaDimTrattamento(std::string_view testo);

// Creates pass `Num` from A to B (heights 0, both points with the azimuth A→B
// in gon), with the job tool's half widths and section layout, and puts it
// at list index `Posizione` (below 0 counts as 0; at the end when beyond the
// list). Restructures the passes: job lock exclusive.
// The pass VKSalvaFila puts in the list, made aside (tool `tool`).
TFile VKCreaFila(const TDatiAttrezzo& tool, std::int32_t Num, std::uint8_t Fatta, std::int32_t Pezzo, double AEst,
                 double ANord, double BEst, double BNord);
void VKSalvaFila(TWork& Work, std::int32_t Num, std::uint8_t Fatta, std::int32_t Posizione, std::int32_t Pezzo,
                 double AEst, double ANord, double BEst, double BNord);

// The pass's section list from a tool with sections: L(n−1) … L0, R0 … R(n−1)
// with their edges and centres from the pass axis (the centre section of an
// odd boom is "L0" across the axis); nothing for a tool without sections.
void ToolInfoSezioni2Fila(const TDatiAttrezzo& tool, TFile& fila);
// One entry "L0" across the whole width, for a tool without sections;
// nothing for a tool with sections.
void ToolInfoSezione2Fila(const TDatiAttrezzo& tool, TFile& fila);

// Removes the track points from index `da` on and takes back what they
// added when recorded (worked area and distance between points of the same
// pass, and in the contour modes 3 and 4 the border perimeter), by the
// recording's own rules. Restructures the track: job lock exclusive.
void VKTogliPuntiTraccia(TWork& Work, std::size_t da);

// The least distance between recorded points in force, metres.
std::atomic<double>& PrecPtDistMin();
// Sets it from [PRECISION] MinDistPtRtk for an RTK receiver, else from
// MinDistPt (a text that is not a number gives 0). The value set.
double VKCalcolaPrecPtDistMin(const Impostazioni& settings, bool ricevitoreRTK);

} // namespace velkor
