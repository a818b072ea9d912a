// The program block shared by the seven edition programs: the
// single-instance test, the window system (off-screen when there is no
// display), the program folder, the registration of what every library
// starts and stops, the main window, and the exit code.
//
// With VELKOR_TEST_OUTPUT naming a folder the program also writes there,
// for its end-to-end test, the first start-page frame it showed
// (Velkor_<letter>_start.png), the state it reached then
// (Velkor_<letter>_start.txt) and, at its orderly close, the record of the
// shut-down with the exit code (Velkor_<letter>_close.txt).
#pragma once

namespace velkor {

// The whole program; its exit code (0 also for a second copy that ends at
// once).
int ProgrammaVelkor(int argc, char** argv, const char* titoloEdizione);

} // namespace velkor
