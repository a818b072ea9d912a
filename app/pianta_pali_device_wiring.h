// The pile driver's indicator boards in the program: the manager made at
// the pile driver's place of the creation order over the port pool and the
// VG50 handler, reading the target pile, the dual antenna and the tool tilt;
// started at its place of the start order and stopped in two steps at exit
// (the boards switched off on the way); stopped and started again by the
// tool window's restart; its bubble's tilt for the machine geometry; the
// "Dispositivi PP" family of the information column; the pile driver's two
// map panels.
#pragma once

namespace velkor {

class RegistroSistema;
class Traduzioni;
struct ContestoGeometria;
struct ServiziProgramma;
struct TApp;

// The step "PiantaPaliDevice".
void RegistraPiantaPaliDevice(RegistroSistema& r, ServiziProgramma& s);

// The indicator boards' bubble as the tool tilt source (PiantaPaliDevice)
// while it runs and is read.
void ContestoPiantaPaliDevice(ContestoGeometria& c, const ServiziProgramma& s);

// The pile distance panel and the pile driver's control panel in their
// slots of the map's device panels.
void RegistraPannelliPiantaPali(ServiziProgramma& s, TApp& a);

// The boards' message on the map.
void Trad_LoadPiantaPaliDevice(Traduzioni& t);

} // namespace velkor
