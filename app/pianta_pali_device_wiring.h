// The pile driver's indicator boards in the program: the manager made at
// the pile driver's place of the creation order over the port pool and the
// VG50 handler, reading the target pile, the dual antenna and the tool tilt;
// started at its place of the start order and stopped in two steps at exit
// (the boards switched off on the way); stopped and started again by the
// tool window's restart; its bubble's tilt for the machine geometry; the
// "Dispositivi PP" family of the information column.
#pragma once

namespace velkor {

class RegistroSistema;
class Traduzioni;
struct ContestoGeometria;
struct ServiziProgramma;

// The step "PiantaPaliDevice".
void RegistraPiantaPaliDevice(RegistroSistema& r, ServiziProgramma& s);

// The indicator boards' bubble as the tool tilt source (PiantaPaliDevice)
// while it runs and is read.
void ContestoPiantaPaliDevice(ContestoGeometria& c, const ServiziProgramma& s);

// The boards' message on the map.
void Trad_LoadPiantaPaliDevice(Traduzioni& t);

} // namespace velkor
