// Readers of drawing files: ASCII DXF, KML polygons and polygon shapefiles.
//
// Two DXF readers share one parser:
//  - the import reader (VKCreaListeDXF) gives plain coordinate lists in
//    "%.3f" ("x|y|z", "x1|y1|z1|x2|y2|z2", "x|y|z|text", "x|y|z|n"); once the
//    ENTITIES section has begun it reads to the end of the file;
//  - the tracing reader (LeggiDXFTracciamento) gives the job's DXF list
//    entries of one drawing ("drawing|type|x|y|z..."), reading only inside
//    ENTITIES; points of a road drawing (type "C") become polyline vertices.
// Both keep the "store on the next code 0" rule (an entity not followed by
// a code 0 is lost), a code 70 with an odd value flags the polyline being
// read (or the next one) closed, and a closed polyline repeats its first
// vertex at its end. LWPOLYLINE is read as the polyline it is.
//
// Text files are read block by block in the encoding their byte-order mark
// tells (UTF-8, UTF-16LE; otherwise Windows-1252). Every reader is bounded:
// a file with more than kMaxVociDisegno entries stops there with a message,
// a binary DXF is refused with a message, malformed values read as 0 (DXF)
// or are skipped (KML tuples).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Most entries (points, lines, texts and vertices together) one drawing
// may give.
inline constexpr std::size_t kMaxVociDisegno = 2'000'000;
// Longest DXF text kept (bytes); longer texts are cut.
inline constexpr std::size_t kMaxTestoDXF = 1000;

// The four lists of the import readers, and what the operator is told.
struct ListeDisegno {
    std::vector<std::string> Punti;
    std::vector<std::string> Linee;
    std::vector<std::string> Testi;
    std::vector<std::string> Polilinee;
    std::string Errore; // non-empty: the file was refused (or cut short)
    std::string Avviso; // e.g. which coordinate system was converted
};

// Latitude and longitude in degrees to plane East and North of the job's
// frame; false when the point cannot be converted.
using GeoInPiano = std::function<bool(double lat, double lon, double& est, double& nord)>;

// The ASCII DXF `file` into the lists (appended). False when the file does
// not exist or is refused (binary DXF: Errore tells).
bool VKCreaListeDXF(const std::filesystem::path& file, ListeDisegno& liste);
// The same from a text in memory (UTF-8).
void VKCreaListeDXFTesto(std::string_view testo, ListeDisegno& liste);

// The polygons of the KML `file`: one vertex list per ring (outer and inner
// rings apart), numbered on from the last number in Polilinee, each ring
// closed by a repeat of its first vertex; lon/lat converted by `conv`.
bool VKCreaListeKML(const std::filesystem::path& file, const GeoInPiano& conv, ListeDisegno& liste);
void VKCreaListeKMLTesto(std::string_view testo, const GeoInPiano& conv, ListeDisegno& liste);

// The polygons of the shapefile N.SHP kept in its own sub-folder of
// `dirDXF` (N/N.SHP, N/N.SHX and N/N.DBF must all exist; any letter case):
// each ring its own vertex list. The .prj decides the coordinates: a system
// PROJ knows is converted to lon/lat and then by `conv` (Avviso names it); a
// .prj PROJ does not know, or no .prj with coordinates that are not plainly
// degrees, refuses the file (Errore names it). `nome` is "N.SHP".
bool VKCreaListeSHP(const std::filesystem::path& dirDXF, std::string_view nome, const GeoInPiano& conv,
                    ListeDisegno& liste);

// The entries the tracing reader gives for one drawing of the job.
struct VociDXFJob {
    std::vector<std::string> Punti, Linee, Polilinee, Testi;
};

// Reads the drawing `file` (ASCII DXF) of the name `disegno` and type `tipo`
// ("A" or "C") into `voci`; polyline numbers go on from `contatore`, which
// is left at the last number used. False when the file cannot be read or is
// refused (then `errore` tells).
bool LeggiDXFTracciamento(const std::filesystem::path& file, std::string_view disegno, std::string_view tipo,
                          int& contatore, VociDXFJob& voci, std::string* errore = nullptr);
void LeggiDXFTracciamentoTesto(std::string_view testo, std::string_view disegno, std::string_view tipo,
                               int& contatore, VociDXFJob& voci);

// A number of a DXF list entry: the shortest general form, up to 15
// significant digits, "." as the decimal separator.
std::string NumeroVoceDXF(double v);
// A text for a "|"-separated list field: cleaned as the job file's free
// texts, and "|" becomes "/".
std::string TestoVoceDXF(std::string_view text);

} // namespace velkor
