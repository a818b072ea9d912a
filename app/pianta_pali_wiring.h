// The pile driver's controller in the program: the manager (PiantaPaliGen)
// made at its place of the creation order over the port pool, the LAN
// boards, the VG50 handler, the current tool, the target pile and the
// machine geometry; put into the published device set; its worker started
// with the device threads and stopped and joined at exit (every output to
// rest on the way); the map codes 5201..5204; the tilts of its bubble for
// the machine geometry.
#pragma once

#include <memory>

namespace velkor {

class RegistroSistema;
class TPiantaPali;
struct ContestoGeometria;
struct ServiziProgramma;

// The step "PiantaPali".
void RegistraPiantaPali(RegistroSistema& r, ServiziProgramma& s);

// PiantaPaliThreadAttivo, PiantaPaliModDueAntenne and the bubble's tool and
// tractor pairs for the machine geometry.
void ContestoPiantaPali(ContestoGeometria& c, const ServiziProgramma& s);

} // namespace velkor
