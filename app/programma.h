// The program block shared by the seven edition programs: the
// single-instance test, the window system (off-screen when there is no
// display), the program folder, the registration of what every library
// starts and stops, the main window, and the exit code.
//
// With VELKOR_TEST_OUTPUT naming a folder the program also writes there,
// for its end-to-end test, the first start-page frame it showed
// (Velkor_<letter>_start.png), the state it reached then
// (Velkor_<letter>_start.txt) and, at its orderly close, the record of the
// shut-down with the exit code (Velkor_<letter>_close.txt), and while a
// job is open a trace of the light bar's distance, the job's phase and hook
// and the work point, every 50 ms (Velkor_<letter>_trace.txt).
//
// With VELKOR_TEST_COMMANDS naming a file, the program reads the lines a
// test appends to it: "Buttons <code>", "BtnsGraf <code>" or "BtnsInfo
// <code>" put the command code where an operator's touch on that button
// set puts it, and "PNG <name>" writes the last frame shown as <name>.png
// into the test output folder. Both variables are for tests only; unset,
// nothing of this runs.
#pragma once

namespace velkor {

// The whole program; its exit code (0 also for a second copy that ends at
// once, saying on stderr that the terminal is already running).
int ProgrammaVelkor(int argc, char** argv, const char* titoloEdizione);

} // namespace velkor
