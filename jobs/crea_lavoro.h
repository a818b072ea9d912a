// Creating a job and resuming the last one.
//
// WorkNewCheck tests a job name, WorkDirOK the jobs folder.
// VKCreaNuovoLavoro makes a new job from the new-job choices (NomeLavoro and
// the *_NewJob values); VKWorkContinua reopens the job last used
// ([GENERAL] LastWork) from its job file and KML companion. Both put the job
// in place by publishing a new shared_ptr<TWork> through LavoroCorrente: a
// thread still reading the old job keeps it alive until it lets go, so the
// old object is never freed under a reader.
//
// The parts these routines hand over to (saving and reading job files, the
// entry routines of each guidance mode, the section state, the demo replay,
// the field list) are reached through ServiziLavoro, so a part that is not
// built yet simply does nothing.
//
// Threads: creation runs on the computation thread (the new-job command) or
// on the window thread (automatic start); resume on the window thread, the
// computation thread (reopen) or the demo thread. Calls of the two are not
// meant to overlap; each one publishes its job under the job lock.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/liste_file.h"

namespace velkor {

class GnssState;
class Impostazioni;
class LavoroCorrente;
class TAttrezzo;
class TViewPorta;
class TVkMainButtons;
class TWork;
class Traduzioni;
struct ProgramState;
struct TGeneralStatus;

// The characters a job name may not hold, in the order they are tested: the
// message names the first of them found.
inline constexpr std::array<std::string_view, 22> kCaratteriVietatiLavoro = {
    ".", ",", ";", "<", ">", "/", "\\", "\u00A7", "\u00B0", "^", "=",
    "|", "!", "\"", "\u00A3", "$", "%", "&", "(", ")", "+", ":"};
// Tested after those: names that a Windows machine (the office PC, the data
// server) cannot store. Control characters (0..31 and 127) are refused too.
inline constexpr std::array<std::string_view, 2> kCaratteriVietatiWindows = {"*", "?"};

// The guidance-mode families that have entry routines of their own.
enum class FamigliaModalita {
    PtAB,       // straight AB: modes 1, 0, 5 and any other number
    CurvAB,     // curved AB: mode 2
    DrittoCont, // AB inside a contour: mode 3
    FreeCont,   // free passes: mode 4
    PiantaPali, // pile rows: modes 6 and 8
    Autocad,    // DXF lines: mode 7
};
FamigliaModalita FamigliaDi(int modalita);

// The entry routines a job can be started or resumed with.
enum class RoutineModalita {
    InitFase0,     // <mode>InitFase0 (phase 0)
    IniziaAB,      // <mode>IniziaAB (point A taken)
    CompletaAB,    // <mode>CompletaAB (point B taken, passes made)
    TerminaLavoro, // <mode>TerminaLavoro
    InitPrepara,   // VKModFreeContInitPrepara / VKModDrittoContInitPrepara
    CreaFile,      // VKModFreeContCreaFile(-1, false)
};

// One call of a mode's entry routine. `Ripreso` is the flag the routine gets
// (true: the job comes back from its file).
struct ChiamataModalita {
    FamigliaModalita Famiglia = FamigliaModalita::PtAB;
    RoutineModalita Routine = RoutineModalita::InitFase0;
    bool Ripreso = false;

    bool operator==(const ChiamataModalita&) const = default;
};

// The routine that starts a new job of mode `modalita`.
ChiamataModalita AvvioModalita(int modalita);
// The routine a resumed job of mode `modalita` re-enters at phase `fase`;
// nullopt where nothing is called (a contour job, phase -1 outside the free
// passes, a phase no mode knows).
std::optional<ChiamataModalita> RipresaModalita(int modalita, int fase);

// What the job routines use of the rest of the terminal. The references must
// outlive the calls; every pointer and function may be empty.
struct ServiziLavoro {
    ServiziLavoro(ProgramState& programma, Impostazioni& settings, LavoroCorrente& lavoro)
        : Programma(programma), Settings(settings), Lavoro(lavoro)
    {
    }

    ProgramState& Programma;
    Impostazioni& Settings;
    LavoroCorrente& Lavoro;
    TViewPorta* ViewPorta = nullptr;
    TVkMainButtons* GraphButton = nullptr;
    TAttrezzo* Attrezzo = nullptr;
    GnssState* Gnss = nullptr;
    TGeneralStatus* StatoGen = nullptr;

    // Job files. VKSalvaLavoroCorrente saves the open job with its KML;
    // VKCopiaLavoroSuBuffer copies the saved files to the upload buffer.
    std::function<void()> VKSalvaLavoroCorrente;
    std::function<void()> VKCopiaLavoroSuBuffer;
    // Reads a job file with all its data into `work`, a fresh job that
    // nobody else sees yet; false when the file could not be read. Then its
    // KML companion.
    std::function<bool(TWork& work, const std::filesystem::path& file)> VKCaricaLavoro;
    std::function<void(TWork& work)> VKCaricaLavKML;

    // The mode's entry routine for the job just put in place; it runs with
    // the job lock held exclusive and the job given, and may take the lock
    // again on the same thread.
    std::function<void(TWork& work, const ChiamataModalita& chiamata)> EntraModalita;

    // Stops a running demo replay and joins its thread (no fixed wait);
    // called by the replay itself (its restart) it does nothing.
    std::function<void()> FermaDemo;
    // After a job was resumed and put in place (the demo replay of a demo
    // job starts here).
    std::function<void()> DopoRipresa;
    // The fields of FIELDS.INF.
    std::function<std::vector<TListaFileCampi>()> Campi;
    // The nozzle layout decides the tool's width text in nozzle mode.
    std::function<bool()> ModalitaUgelli;
    // Section state: every section open (true) / every section forced closed.
    std::function<void(bool apri)> ApriChiudiSezioni;
    std::function<void(bool forza)> ForzaChiusuraSezioni;
    // Mode 7: the chosen drawings into the job's DXF lists (tracing), or the
    // drawn drawing as map objects and contour.
    std::function<void(TWork& work)> VKAggiungiDatiDXF;
    std::function<void(TWork& work, const std::string& file)> VKCaricaContornoDXF;
    // The window caption (MostraTitoloProg).
    std::function<void()> MostraTitoloProg;
    // Event sounds; VKSuona when empty.
    std::function<void(int)> Suona;
    // Today as "yyyymmdd"; the local date when empty.
    std::function<std::string()> Oggi;
};

// The jobs folder is usable: false when its name is blank; otherwise it is
// created with its parents when missing, and true when it exists afterwards.
bool WorkDirOK(const std::filesystem::path& DirLavori);

// The message for a job name, empty when the name is acceptable: empty name,
// the first forbidden character (in the order of the lists above, control
// characters last), the jobs folder unusable, and with CheckIfExist a job
// file of that name already in the folder (any case).
std::string WorkNewCheck(std::string_view name, bool CheckIfExist, const std::filesystem::path& DirLavori);

// Creates the job named NomeLavoro (trimmed, upper-cased). False when the
// name is empty (nothing shown) or refused (sound 200 and the message at the
// bottom of the map for 10 s); the open job then stays as it was, saved.
bool VKCreaNuovoLavoro(ServiziLavoro& s, bool CheckIfExist);

// Resumes the last used job, with TWork.Ripreso := Modo; true when it is in
// place. A missing job file (or a stored name that cannot be a job file)
// shows the question bar "File not found <file>" with an OK button
// answering code 100. A file that cannot be read, or a reader that throws,
// leaves the open job in place (the exception reaches the caller): the job
// is read aside and published only once it is whole.
bool VKWorkContinua(ServiziLavoro& s, int Modo);

// The message texts, with their English defaults.
void Trad_LoadCreaLavoro(Traduzioni& table);

} // namespace velkor
