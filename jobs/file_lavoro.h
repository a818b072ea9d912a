// The job file <Nome>.VKW: writer and reader.
//
// It looks like an INI file but is not one: keys repeat inside a section
// (one PT line per point), the order of lines carries meaning (a pass runs
// from its NUM line to its DONE line), and the value of a line is the text
// between its first and its second "=". So it is written and read here by
// hand, line by line.
//
// The file is UTF-8 in memory and ANSI (a Windows code page, no BOM) or
// UTF-16LE with a BOM on disk, by the language; the reader tells the two
// apart by the BOM alone. Lines end with CR LF.
//
// Free texts are cleaned when written (see TestoLibero in
// jobs/codec_punti.h), so every field reads back as it was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/lavoro.h"
#include "platform/text_encoding.h"

namespace velkor {

class TViewPorta;

// What the job file holds besides the job object itself, as it is when the
// file is written.
struct ContestoScrittura {
    std::int32_t FusoUTM = 0;         // UTMZONE: zone of the current GNSS state
    std::int32_t IndiceAttrezzo = 0;  // TOOINDEX: position of the current tool configuration
    std::int32_t TipoCoord = 0;       // ZOOMCOORD of the view
    bool ZoomJob = false;             // ZOOMTYPE "J": the view shows the whole job
    std::vector<ROgg> Oggetti;        // [OBJECTS2]: the map objects
    std::vector<RPolygon> Poligono;   // [POLYGON]: the field polygon
    bool PiantaPaliTestata = false;   // modes 6 and 8: TEST1 and TEST2 are written
    // [PANDREL], written (in modes other than 6, 7 and 8) only when set:
    // the lines of the trial-plot seeder's project while it runs.
    std::optional<std::vector<std::string>> Pandrel;
};

// The view settings and map objects of `vp` into `ctx` (each read once).
void LeggiVista(const TViewPorta& vp, ContestoScrittura& ctx);

// How the file is encoded.
struct CodificaFile {
    bool ScritteAnsi = true; // false: UTF-16LE with BOM
    std::string CodePage = platform::kDefaultAnsiCodePage;

    platform::TextEncoding encoding() const
    {
        return ScritteAnsi ? platform::TextEncoding::Ansi : platform::TextEncoding::Utf16LE;
    }
};

// Walks the recorded points to write: f(const TPunti&) for each, in order.
// The writer takes the track through this so it can write the live list (a
// caller holding the job lock) or a copy taken earlier.
using VisitaPunti = std::function<void(const std::function<void(const TPunti&)>&)>;

// The whole job file as UTF-8 text with CR LF line ends, from `job` with its
// recorded points from `punti` (when empty, from job.LPunti).
std::string ComponiFileLavoro(const TWork& job, const ContestoScrittura& ctx, const VisitaPunti& punti = {});

// Writes <dirLavori>/<Nome>.VKW atomically (temporary file, sync, rename,
// sync of the folder): a crash leaves the old file or the new one. Nothing
// is written when job.Ripreso is 1 (true is returned) or the name is empty
// or not a plain file name (false). False with the reason in *errore when
// the file cannot be written.
bool VKSalvaLavoro(const TWork& job, const ContestoScrittura& ctx, const std::filesystem::path& dirLavori,
                   const CodificaFile& codifica, const VisitaPunti& punti = {}, std::string* errore = nullptr);

// What the reader needs besides the job.
struct ContestoLettura {
    // Full read (resume): restores ZOOMCOORD, ZOOMTYPE and the map objects
    // and polygon into `ViewPorta` (emptied first). A summary read (false)
    // touches neither.
    bool AllData = false;
    TViewPorta* ViewPorta = nullptr;
    // Header-only read (job lists, summaries): reading stops at the first
    // section that is not one of the header sections [INFO], [DATUM],
    // [STATUS], [STATISTICS], [TOOL] and [GPS], so the track is neither read
    // nor decoded.
    bool SoloIntestazione = false;
    // Hooking follows the implement box: HOOKED reads back as 0.
    bool AbilitaAggancioDaBox = false;
    // Called for every [PANDREL] line while the trial-plot seeder runs
    // (left empty otherwise: the lines are ignored).
    std::function<void(std::string_view chiave, std::string_view valore)> CaricaProgetto;
    std::string CodePage = platform::kDefaultAnsiCodePage;
};

struct EsitoLettura {
    bool Aperto = false;           // the file could be read
    bool FineTrovata = false;      // the "[END]" line was there
    std::optional<std::int32_t> Demo; // DEMO=<factor> of a demo job
    platform::TextEncoding Codifica = platform::TextEncoding::Ansi;
    std::string Errore;
};

// Reads the job file `file` into `job`, a freshly made TWork (lists are
// appended to, fields overwritten key by key), then rebuilds the section
// strips of its tool copy. Aperto false (job untouched) when the file
// cannot be read.
EsitoLettura VKCaricaLavoro(TWork& job, const std::filesystem::path& file, const ContestoLettura& ctx);

// The same from the UTF-8 text of a file.
EsitoLettura LeggiTestoLavoro(TWork& job, std::string_view testo, const ContestoLettura& ctx);

// What a DEMO=<factor> line asks for when no demo replay is configured
// (`attivo` < 1): the track file <dirLavDemo>/<nome>.VKD, and `attivo`
// becomes the factor when that file exists, minus the factor otherwise.
// Nothing changes when a replay is configured.
void VKApplicaDemo(std::int32_t fattore, const std::filesystem::path& dirLavDemo, std::string_view nome,
                   std::int32_t& attivo, std::filesystem::path& fileName);

} // namespace velkor
