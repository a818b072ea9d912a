// The main window's caption, the terminal identifier it shows, the
// on-screen keyboard for text boxes, and the two questions that guard
// closing the program and closing the job.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

class TVkMainButtons;

// What the caption tells of the open job.
struct DatiTitoloLavoro {
    std::string TipoLav;       // kind of work
    std::string Macchina;      // the job tool's tractor
    std::string Attrezzatura;  // the job tool's implement
    std::string TipoMat;       // material
};

// MostraTitoloProg's text: the window title, " (Extended Mode)" in extended
// mode, " - " and the terminal identifier, then " - " and each of the job's
// kind, machine, implement and material that is not empty.
std::string ComponiTitolo(std::string_view TitoloFinP, bool VKExtendedMode, std::string_view idTerminale,
                          const std::optional<DatiTitoloLavoro>& lavoro);

// The terminal identifier: derived from the machine identifier (systemd's
// /etc/machine-id, 32 hex digits) with a keyed hash of this program, so it
// is stable on one machine, differs between machines and does not give the
// raw machine identifier away. 32 lower-case hex digits; empty when the file
// is missing or does not hold a machine identifier.
std::string IdentificativoTerminale(const std::filesystem::path& machineId = "/etc/machine-id");
// The same from the file's text.
std::string IdentificativoDaMachineId(std::string_view testo);

// ---------------------------------------------------------------------------
// On-screen keyboard

struct ProgrammaTastiera {
    std::filesystem::path Programma;
    std::vector<std::string> Argomenti;

    bool operator==(const ProgrammaTastiera&) const = default;
};

// The keyboard programs in the order they are tried after [GENERAL]
// KeyBoard: the tablet keyboard and the system keyboard of the terminal's
// Windows installations, then the Linux on-screen keyboard onboard.
const std::vector<std::filesystem::path>& TastiereNote();

// The first keyboard that exists: the [GENERAL] KeyBoard path ("\" taken as
// "/", no default), then TastiereNote(); nullopt when none does.
// `eseguibile` tells whether a path is a program that can be started.
std::optional<ProgrammaTastiera> ScegliTastiera(std::string_view KeyBoard,
                                                const std::function<bool(const std::filesystem::path&)>& eseguibile);

// An absolute path to an executable file.
bool ProgrammaEseguibile(const std::filesystem::path& p);

// MostraTastiera: starts the first keyboard found with `avvia` (an argument
// vector and no shell; nothing else from the settings goes into it). False
// when none exists or it could not be started.
bool MostraTastiera(std::string_view KeyBoard,
                    const std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)>& avvia,
                    const std::function<bool(const std::filesystem::path&)>& eseguibile = ProgrammaEseguibile);

// ---------------------------------------------------------------------------
// Close questions

// The text of a code, or `inglese` when no unit registered the code yet.
std::string TestoOppure(std::string_view codice, std::string_view inglese);

// CloseApp_Ask: the question bar replaced by "CLOSEAPPLICATION_ASK": yes on
// red (400), no on green (401), half the bar each, black text.
void CloseApp_Ask(TVkMainButtons& bar);
// CloseWork_Ask: the same with "CLOSEWORK_ASK", codes 402 and 403.
void CloseWork_Ask(TVkMainButtons& bar);

} // namespace velkor
