// The serial implement devices in the program: the laser meters' protocol
// (made at its own step, "GestDist") and the device managers, made at the
// step "DispositiviSerialiGen" with the serial devices, so they are in the
// set the step "DispositiviSeriali" publishes, starts with the device
// threads and stops at exit. Each manager reads its settings from the
// current tool, asks the catalogue and the tool's device slots whether its
// model is fitted, and talks through the port pool.
#pragma once

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;

void RegistraDispositiviSeriali(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
