// Entries of the seven pick lists of the tool folder (kinds of work,
// tractors, implements, materials, crops, customers, fields). Each list is a
// file of the tool folder; the tool-file routines fill them at start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {

struct TListaFileLavori {
    std::string Nome;
};
struct TListaFileMacchine {
    std::string Nome;
};
struct TListaFileAttrezzature {
    std::string Nome;
};
struct TListaFileMateriali {
    std::string Nome;
};
struct TListaFileColture {
    std::string Nome;
};
struct TListaFileAziende {
    std::string Nome;
};
// A field with its centre and radius.
struct TListaFileCampi {
    std::string Nome;
    double Lat = 0.0;    // degrees
    double Lon = 0.0;    // degrees
    double Raggio = 0.0; // m
};

inline constexpr std::string_view kFileListaLavori = "WORKS.INF";
inline constexpr std::string_view kFileListaMacchine = "MACHINE.INF";
inline constexpr std::string_view kFileListaAttrezzature = "TOOLS.INF";
inline constexpr std::string_view kFileListaMateriali = "MATERIALS.INF";
inline constexpr std::string_view kFileListaColture = "CULTURE.INF";
inline constexpr std::string_view kFileListaAziende = "COMPANIES.INF";
inline constexpr std::string_view kFileListaCampi = "FIELDS.INF";

// The seven lists, as the start-up routine holds them.
struct TListeFile {
    std::vector<TListaFileLavori> ListaFileLavori;
    std::vector<TListaFileMacchine> ListaFileMacchine;
    std::vector<TListaFileAttrezzature> ListaFileAttrezzature;
    std::vector<TListaFileMateriali> ListaFileMateriali;
    std::vector<TListaFileColture> ListaFileColture;
    std::vector<TListaFileAziende> ListaFileAziende;
    std::vector<TListaFileCampi> ListaFileCampi;
};

} // namespace velkor
