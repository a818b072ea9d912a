// The Bluetooth LE bridge in the program: made at its place of the creation
// order from the settings, reached by the GNSS channels through
// ServiziProgramma::ConnessioneBLE, its windows shown on the window thread
// through the window queue, and its bridges stopped at the close.
#pragma once

#include "positioning/ble_bridge.h"

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
struct ShellHooks;

// The step "BluetoothBLE": makes ServiziProgramma::BluetoothBLE and sets
// ServiziProgramma::ConnessioneBLE; frees both (the settings written back).
void RegistraBluetoothBLE(RegistroSistema& r, ServiziProgramma& s);

// The shell's ChiudiBluetooth: the bridges' close (ChiusuraPython).
void CollegaBluetooth(ShellHooks& hooks, ServiziProgramma& s);

// The bridge's windows through the program's window queue; a bridge that
// runs opens its channel again through ServiziProgramma::Canali.
FinestreBle FinestreBleDelProgramma(ServiziProgramma& s);

} // namespace velkor
