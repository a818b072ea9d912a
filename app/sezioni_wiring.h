// The section and rate controller link in the program: made at its place
// of the creation order and set behind the program's section forwarder
// (ServiziProgramma::Sezioni), so the command table, the straight AB mode,
// the job routines, the close routine and the lower panels reach it; its
// worker is started with the other device threads and told to stop and
// joined with a bound at exit (the box is left with every section closed).
#pragma once

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;

// The step "GestioneSezioniGen".
void RegistraGestioneSezioni(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
