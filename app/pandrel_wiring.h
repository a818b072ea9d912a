// The trial-plot seeder in the program: made at the step
// "SeminatriceParcelle" (with the serial devices, so it is in the set the
// step "DispositiviSeriali" publishes and starts) with the job, the GNSS
// state, the map objects, the LAN boards, the current implement's settings
// and the fitted-device check; its button (code 6141) and the grid's move
// (codes 214, 218) reach it through the program's forwarders. The job
// routines write and read its grid in [PANDREL] while it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
class Traduzioni;

void RegistraPandrel(RegistroSistema& r, ServiziProgramma& s);

// While the seeder runs: the [PANDREL] lines of its grid; nullopt otherwise.
std::optional<std::vector<std::string>> ProgettoPandrelProgramma();
// One key and value of a job's [PANDREL], for the running seeder.
void CaricaProgettoPandrelProgramma(std::string_view voce, std::string_view valore);
// The seeder runs.
bool PandrelAttivoProgramma();
// The information line's text while the seeder runs: the served cells
// (left out when none) and " - ", the pass label, a blank and the plot row.
std::string TestoInfoPandrel();

// The seeder's texts.
void Trad_LoadPandrel(Traduzioni& t);

} // namespace velkor
