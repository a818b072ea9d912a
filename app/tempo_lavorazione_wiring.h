// The working-time counters in the program: made at their place of the
// creation order from [TempoLavorazione] (off while the pile-driver board is
// simulated), advanced by the computation cycle, written back at the close.
#pragma once

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
struct TApp;

void RegistraTempoLavorazione(RegistroSistema& r, ServiziProgramma& s);

// The computation cycle's step (nothing before the counters exist).
void PassoTempoLavorazione(TApp& app, ServiziProgramma& s);

} // namespace velkor
