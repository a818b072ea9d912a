// The Industry 4.0 board layer in the program: made at the step
// "Industria40" with the port pool, the LAN boards, the program's VG50
// handler, the tool list and the settings, and put into the published
// device set; and the rules the rest of the program reads of it (section
// inputs, flow meter litres, tilts, free-pass defaults, hooking by the box).
//
// Every rule reads the published set (serviziDispositivi()), so a test's own
// set is read the same way.
#pragma once

#include <optional>
#include <string>

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct ContestoGeometria;
class TWork;

// At the step "Industria40": the layer into the set being built, its
// command (code 6101) and the server's question; taken away at exit.
void CreaIndustria40(TApp& a, ServiziProgramma& s);
void LiberaIndustria40(ServiziProgramma& s);

// At the same step: automatic row following (Industria40AutoGen) on the
// LAN boards, the job's passes and the work point, and the implement box
// profile (IndBoxAttrezzo40Gen) on the catalogue of the tool list.
void CreaBoxAttrezzo40(TApp& a, ServiziProgramma& s);
void LiberaBoxAttrezzo40(ServiziProgramma& s);
// Once the Industry 4.0 devices run: the start picture becomes the running
// implement's picture when the pictures folder holds it.
void ScegliPresentazioneIndustria40(TApp& a, ServiziProgramma& s);
// The signed lateral distance of the work point from the nearest pass of
// the open job (0 without job or pass).
double DistanzaDallaFilaProgramma(TApp& a);

// The Industry 4.0 device of the current tool's implement (tag 0) or tractor
// (tag 1) as its slot names it; empty when none.
std::string DispositivoIndustria40Programma(const TApp& a, int tag);

// An implement or the tractor box runs.
bool Industria40AttivoProgramma();
// The boards' section list: its length (element 0 not a section), -1 while
// no Industry 4.0 thread runs or its boards declare no section input; and
// section n's state.
int SchedeLunghezzaProgramma();
bool SchedeSezioneOKProgramma(int n);
// The flow meter's litres while an implement with one runs.
std::optional<double> LitriFlussometroProgramma();
// The free-pass defaults of the running implement (false without one).
bool Industria40DefaultAbilitaLineeProgramma();
bool Industria40FaiContornoProgramma();
// Hooking follows the implement box (the rule of the hook cycle), for the
// job `w`; with no job, the rule without the job's phase.
bool AggancioDaBoxProgramma(const TApp& a, const TWork* w);
// The boards' tilts as sources of the machine geometry.
void ContestoIndustria40(ContestoGeometria& c);

} // namespace velkor
