// Drawings on the data server: the drawing groups' folders from the DXF
// server list, the tracing files they hold, fetching them into the DXF
// folder, and the traced pieces sent to their group's folder.
//
// Every routine makes its own connection and drops it before it returns;
// they run on workers, never in the computation cycle. Names the server
// lists become local files only as plain names that follow the tracing
// name rule (CorreggiListaDXF), inside the DXF folder.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/lavori_su_server.h"

namespace velkor {

class IniFile;
class TWork;

// The server folders of the terminal's drawing groups from the DXF server
// list: in each section with a master code (the first "M_*" key with a
// non-empty field 2), the "T_*" keys whose field 2 is the terminal; a
// terminal listed twice has none. Each group of its comma-separated field 3
// (every group when `gruppo` is empty, else only that one) gives
// nomeDir + master + "/" + group + "/". Group and master names that are not
// plain folder names are skipped.
std::vector<std::string> CartelleGruppiDXF(const IniFile& lista, const std::string& nomeDir, const std::string& id,
                                           const std::string& gruppo);

// The same from the list on the server (fetched into Directory and
// deleted afterwards); false when the list cannot be had or no folder is
// found.
bool OttieniPercorsoDXFCorretto(const ContestoServer& c, std::vector<std::string>& cartelle, const std::string& gruppo);

// The tracing files of the folders ("folder,name" each); a folder that
// cannot be listed is skipped. False when none.
bool OttieniFileDXFDaScaricare(const ContestoServer& c, const std::vector<std::string>& cartelle,
                               std::vector<std::string>& file);

// Replaces the local tracing drawings and pieces by the server's: every
// file is fetched into a staging folder first; only when all arrived are
// the local *.DXF and *.TRK files (but not the names in `tenere` nor the
// pieces of this terminal still waiting for their upload) replaced by them. A failure leaves every
// local file in place. False when there is no folder, no file, or a
// download failed.
bool ScaricaFileDXFDaServer(const ContestoServer& c, const std::vector<std::string>& tenere);

// A traced piece ready to go: its text (job-file syntax, UTF-8 in memory)
// and the name parts the server decides on.
struct PezzoDXF {
    std::string Gruppo;   // the drawing group (first "_" field)
    std::string Base;     // the piece name up to its number
    std::string Testo;    // "#" stands where the piece name goes
    // The traced drawing and the recorded points (their positions in the
    // job) whose notes became "$" + drawing for this piece: when the piece
    // cannot even be written, they get their notes back and go with the
    // next piece.
    std::string Disegno;
    std::vector<std::size_t> Segnati;
};

// Gives the points of `p` their drawing's note back ("$" + drawing still
// standing there), so that the next piece takes them.
void RestituisciPuntiPezzoDXF(TWork& w, const PezzoDXF& p);

// The piece of the current trace of `w` (DXFNomeTracc "drawing|n"):
// [INFO], [DATUM], [STATUS], [STATISTICS], [TOOL] of the job and in
// [DRAW_DXF] the POLYLINE lines of the traced polyline and the PT lines of
// the points noted with the drawing (their notes become "$" + drawing, so
// they go only once) and POINT_A / POINT_B. `fuso`: the UTM zone.
// nullopt without a named trace.
std::optional<PezzoDXF> ComponiPezzoDXF(TWork& w, int fuso);

// Writes the piece into the DXF folder and uploads it into its group's
// folder under the lowest free number (neither listed there nor taken by a
// failed upload of this job in `falliti` or by a piece of this terminal
// still waiting for its upload), never over a piece another terminal sent:
// the upload goes to a temporary name and is renamed only onto a name that
// is still free, else the next number is tried. Nothing is written without
// the group's folder or its listing. A piece written and not sent waits in
// the DXF folder, kept from every fetch, until a retry sends it.
struct EsitoPezzo {
    bool Caricato = false;
    // "local file,server path,piece name" (the DXFFailedList entry when the
    // upload failed); empty when nothing was written.
    std::string Voce;
};
EsitoPezzo VKSalvaPezzoDXFDaCaricare(const ContestoServer& c, const PezzoDXF& p,
                                     const std::vector<std::string>& falliti);

// The part of a piece name before its number ("P1_1_B_202401013" ->
// "P1_1_B_20240101", "P1_1_B_02" -> "P1_1_B_0"); "" when it does not look
// like a piece name.
std::string BasePezzoDXF(const std::string& nome);

// A waiting piece ("local file,server path,piece name") whose name was
// taken on the server: written anew under the lowest number free on the
// server and among `altre` (the other waiting pieces), sent there (never
// over a piece), its old local file removed. The entry it now has;
// `inviato` tells whether it went.
std::string RinumeraPezzoDXF(TConnServer& conn, const std::string& voce, const std::vector<std::string>& altre,
                             bool& inviato);

// Sends again the pieces of DXFFailedList entries and every piece of this
// terminal waiting in the DXF folder; the entries still failing. Those
// whose local file is still there go on waiting for the next retry. A piece
// whose name another terminal took meanwhile goes under the next free
// number (RinumeraPezzoDXF).
std::vector<std::string> RiprovaPezziDXF(const ContestoServer& c, const std::vector<std::string>& voci);

// One worker for the drawings' server exchanges: the tasks run one after
// the other on its own thread, so the computation cycle hands them over and
// goes on. The destructor runs the tasks already handed over, then joins.
class LavoratoreDisegni {
public:
    LavoratoreDisegni();
    ~LavoratoreDisegni();
    LavoratoreDisegni(const LavoratoreDisegni&) = delete;
    LavoratoreDisegni& operator=(const LavoratoreDisegni&) = delete;

    void Accoda(std::function<void()> compito);
    // Waits until every task handed over so far has run.
    void Attendi();

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> coda_;
    bool fine_ = false;
    bool occupato_ = false;
    std::thread t_;
};

} // namespace velkor
