// The Industry 4.0 bars and the automatic bar below the map in the program:
// each frame their slots read the published boards, the running profiles,
// the row following, the crawler, the plot seeder and the autosteer.
#pragma once

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct DatiBarraIndustria;
struct DatiBarraAutomatico;

// What the bars show now (an empty bar while no Industry 4.0 thread runs).
DatiBarraIndustria DatiBarraIndustriaProgramma(ServiziProgramma& s);
DatiBarraAutomatico DatiBarraAutomaticoProgramma(TApp& a, ServiziProgramma& s);

// At the step "Industria40": the two slots; emptied at exit.
void RegistraBarreIndustria40(TApp& a, ServiziProgramma& s);
void LiberaBarreIndustria40(ServiziProgramma& s);

} // namespace velkor
