// The texts of every unit in the program, registered at start in the order
// of the translation table (Trad_InizializzaVoci): the shell's, the
// program-wide ones, the job creation's, the straight and curved modes',
// and the texts of the built windows whose registering unit (settings page,
// tool windows) is not in the program yet.
#pragma once

#include "core/traduzioni.h"

namespace velkor {

// The routines, slot by slot.
RegistrazioniTesti RegistrazioniTestiProgramma();

// Registers them all into `t` (ShellHooks::RegistraTesti).
void RegistraTestiProgramma(Traduzioni& t);

} // namespace velkor
