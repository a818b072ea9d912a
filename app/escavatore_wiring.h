// The excavator in the program: made at its place of the creation order with
// VELKOR.INI [Escavatore] (written back when freed), its kind taken from the
// current tool at its enabling place and at every tool commit; its flags for
// the geometry of each fix, the map, the tool window and the panel layout;
// the codes 4101..4104 through the program's forwarder; and the excavator
// bar in its slot of the map's device panels.
#pragma once

namespace velkor {

class RegistroSistema;
struct ContestoGeometria;
struct ServiziProgramma;
struct TApp;

// The steps "EscavatoreMcn" and "AbilitazioneEscavatore".
void RegistraEscavatore(RegistroSistema& r, ServiziProgramma& s);

// The excavator's flags and per-fix calls for the machine geometry.
void ContestoEscavatore(ContestoGeometria& c, const ServiziProgramma& s);

// The kind from the current tool again (the tool window's commit).
void AbilitazioneEscavatoreProgramma(TApp& a, ServiziProgramma& s);

// The excavator is enabled (an excavator kind whose tool can be known), and
// it works without its cabin's position.
bool EscavatoreAbilitatoProgramma(const ServiziProgramma& s);
bool EscavatoreSenzaCabinaProgramma(const ServiziProgramma& s);

} // namespace velkor
