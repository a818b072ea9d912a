// Program start-up: the single-instance test, the edition letter and working
// mode, the command-line switches, the window title, the placement beside
// the task bar, the program folder and its sub-folders, the count of stored
// jobs, and the texts of the main window's unit.
//
// Everything here is plain logic; the main window (core/main_shell.h) runs
// the start-up sequence with it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rettangoli.h"
#include "core/stato_shell.h"

namespace velkor {

class IniFile;
class Impostazioni;
class Traduzioni;
struct ProgramState;

inline constexpr std::string_view kVKVersion = "10.00";
inline constexpr std::string_view kVKBuild = "209";
inline constexpr std::string_view kVKAnnoAttuale = "2026";

// Above this many stored jobs the start warns the operator.
inline constexpr int kMassimoLavoriSenzaAvviso = 100;

// ---------------------------------------------------------------------------
// Edition letter and working mode

// The character code minus 64 when the text is exactly one character, else
// 0 ("B" gives 2, "a" gives 33: no upper-casing).
int ModalVal(std::string_view lettera);
// ModalVal is 1..4 or 6..8 (A-D, F-H; there is no edition E).
bool ModalOK(std::string_view lettera);

struct TipoApplicazione {
    std::string VKSoftware;  // first word of the title ("Orvalenzia")
    char VKLettera = 0;      // edition letter
    int VKModalita = 0;      // working mode, ModalVal of the letter

    bool operator==(const TipoApplicazione&) const = default;
};

// The letter question: caption, prompt and the proposed text; the answer, or
// nullopt when the operator cancelled it.
using ChiediLettera =
    std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt,
                                             const std::string& proposta)>;

// VKAppType: the product word is the title's first word, the letter its
// second. While the letter is not valid the operator is asked for one,
// proposing [GENERAL] Lettera of the settings file (default "A"); the answer
// is upper-cased, written to [GENERAL] Lettera and tried again. A cancelled
// question gives nullopt: the program ends instead of asking forever.
std::optional<TipoApplicazione> VKAppType(std::string_view titolo, const std::filesystem::path& fileIni,
                                          const ChiediLettera& chiedi);

// The working sub-mode: 17 in mode 7 with [GENERAL] Pro, else 0.
int SubModalita(int VKModalita, bool Pro);

// "%s %s %s (%s)" of product word, letter, version and build:
// "Orvalenzia B 10.00 (209)".
std::string FormattaTitoloFinP(std::string_view software, char lettera, std::string_view versione,
                               std::string_view build);

// ---------------------------------------------------------------------------
// Command-line switches

// Every argument is upper-cased and compared whole, or by its part before
// the first "_" (the debug and simulation switches); /DEBUGMODE_FAST also
// sets NoDebugLogSaveDirect. Other arguments are ignored. The program's own
// name (argv[0]) is not among `argomenti`.
SwitchAvvio LeggiSwitch(std::span<const std::string> argomenti);

// ---------------------------------------------------------------------------
// Single instance

// FindProcess: true when more than one running process has an executable
// name whose first characters, upper-cased, equal `nome` (the caller counts
// itself, so true means another copy runs); `id` receives the process
// identifier of the last match in process-number order. Names are read from
// `proc`/<pid>/comm; processes that have ended and wait to be reaped
// (zombies) do not count. An unreadable `proc` counts nothing.
bool FindProcess(std::string_view nome, int& id, const std::filesystem::path& proc = "/proc");

// The name every edition's process begins with (Velkor_A … Velkor_H), the
// `nome` of the single-instance test. Other programs of the product
// (the installer VelkorInst, the updater AggiornaVelkor<letter>) do not
// match it, so they never pass for a running terminal.
inline constexpr std::string_view kNomeProcessoEdizioni = "VELKOR_";

// ---------------------------------------------------------------------------
// Jobs

// The job files ("*.VKW", any case) in the jobs folder; 0 when the folder is
// missing or unreadable.
int ContaLavori(const std::filesystem::path& DirLavori);

// ---------------------------------------------------------------------------
// Placement beside the task bar

// GetTaskBarPos: where the task bar `barra` lies on a W x H screen (nullopt:
// none found): 1 bottom, 0 top, 2 left, 3 right, 4 none; `dim` its
// thickness (0 when none). The bottom edge of a top bar is compared with
// half the width, as it always was: on screens more than twice as wide as
// tall a full-height left bar counts as a top bar.
int GetTaskBarPos(const std::optional<TRect>& barra, int W, int H, int& dim);

// The main window's rectangle beside a task bar in position `pos`.
TRect PosizioneAccantoBarra(int pos, int dim, int W, int H);

// ---------------------------------------------------------------------------
// Program folder

// The program folder: `sovrascrittura` when it is not empty (the terminal's
// data folder set for this installation), else the folder of the executable.
std::filesystem::path CartellaProgramma(std::string_view sovrascrittura, const std::filesystem::path& eseguibile);

// The path of the running executable (/proc/self/exe), or `argv0` made
// absolute when that cannot be read.
std::filesystem::path PercorsoEseguibile(std::string_view argv0);

// Creates the data folders of `state` that do not exist yet (jobs, upload
// buffer, KML, demo, tools, DXF, pictures, support, temporary). A folder that
// cannot be created is left to the part that uses it.
void CreaCartelle(const ProgramState& state);

// Reads the keys the start needs before the settings are loaded:
// [GENERAL] Language and Pro (step `primi`), or [GENERAL] WinRar and the
// [LOOK] keys PassColor, GradualColor, MaxSpeed, WriteSpeed, LimitPercArea,
// PassOverlap, SetOverlap and AutoHook (step `aspetto`), with the rules and
// ranges of the settings table.
void LeggiChiaviAvvio(const IniFile& ini, Impostazioni& settings, bool primi, int VKModalita);

// ---------------------------------------------------------------------------
// Texts

// The texts of the main window's unit ("CADMain").
void Trad_LoadCADMain(Traduzioni& table);

// The scrolling notice of the start page (its code, registered by the
// program-wide unit).
inline constexpr std::string_view kCodiceAvviso = "StrScrollingNotice";

} // namespace velkor
