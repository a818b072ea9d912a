// What the main window shares with the rest of the terminal beside the
// program-wide variables of ProgramState: the command-line switches, the
// close and exit state, the job name typed on the new-job page, the
// satellite view of the GNSS information page, the terminal identifier and
// the scrolling notice of the start page.
//
// Threads: the switches are set once, before any thread runs, and only read
// afterwards; everything else is an atomic or a SharedValue.
#pragma once

#include <atomic>
#include <string>

#include "core/shared_value.h"

namespace velkor {

// The command-line switches (all false unless given).
struct SwitchAvvio {
    bool NoTransp = false;                // /NOTRANSP: no fades of the main window
    bool DebugModeSaltaSblocchi = false;  // /JUMPUNBLOCK: no start-page timeout, watchdog or repair
    bool VideoMode = false;               // /USVGA: no splash, no placement, 1024 x 768
    bool VKViewInfoMode = false;          // /VIEWINFOMODE
    bool VKExtendedMode = false;          // /EXTENDEDMODE
    bool DebugTranslate = false;          // /TRANSLATE: F2 writes the translation table
    bool DebugModeIgnoreAccept = false;   // /IGNOREACCEPT: the autosteer warning counts as accepted
    bool DebugModeIgnoreAgg = false;      // /IGNOREAGG: no start-up update check
    bool DebugMode = false;               // /DEBUGMODE: the error log is written
    bool NoDebugLogSaveDirect = false;    // /DEBUGMODE_FAST: log lines kept in memory until exit
    bool SimBase = false;                 // /SIMBASE
    bool SimSingolaAnt = false;           // /SIMSINGANT
    bool SimSecondAnt = false;            // /SIMSECANT
    bool SimTerzAnt = false;              // /SIMTERZANT

    bool operator==(const SwitchAvvio&) const = default;
};

struct StatoShell {
    SwitchAvvio Switch;

    // True once the main window has closed.
    std::atomic<bool> FlagUscita{false};
    // The exit code of the program: 0 for an orderly close, non-zero when a
    // thread could not be stopped within its bound.
    std::atomic<int> CodiceUscita{0};
    // Watchdog restarts that failed because the old thread did not end in
    // time (each one closes the program in order).
    std::atomic<int> ThreadNonFermati{0};

    // The job name of the new-job page (the name box writes it).
    SharedValue<std::string> NomeLavoro;
    // The window's job-name entry box is shown (over the new-job page's
    // name box, which then draws no name of its own).
    std::atomic<bool> NomeLavoroAperto{false};
    // Which satellite view the GNSS information page shows (0 or 1).
    std::atomic<int> GPS_Info_PrioritySat{1}; // 1: the sky plot over the text
    // The terminal identifier shown in the caption (see titolo_tastiera.h).
    SharedValue<std::string> IdTerminale;
    // The notice the start page scrolls, in the current language.
    SharedValue<std::string> TestoAvviso;
};

// The program's one instance.
StatoShell& statoShell();

} // namespace velkor
