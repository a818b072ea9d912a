// The editions the installer offers and the install list List.lst.
//
// List.lst is an INI file in the folder VELKOR of the setup folder:
//   [GENERAL] Dir#=n, Dir1..Dirn = section,source folder,destination folder,
//             type label,include letters,exclude letters
//   [<section>] Max#=m, File1..Filem = source file,destination name,
//             question code|default,include letters,exclude letters
// "%1" in a destination folder stands for the program folder, "%2" for the
// data folder; "\" separates folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {
class IniFile;
}

namespace velkor::inst {

class Traduttore;

// The product: the folder inside the setup folder and the stem of the
// program names, and its letter in picture and icon names.
struct RecordProdotto {
    std::string Nome = "VELKOR";
    std::string Lettera = "O";
};
const RecordProdotto& RecordOrvalenzia();

struct ListaOggetti {
    std::string Nome;     // caption, also the shortcut's name
    std::string Lettera;  // edition letter
};

// A, B, C, D, F, G, H with their Italian captions.
std::vector<ListaOggetti> CreaListaEdizioni();
// A, B, C, F and G take the translation of their code; D and H keep theirs.
void TraduciEdizioni(std::vector<ListaOggetti>& edizioni, const Traduttore& testi);

// The program of edition `lettera` as the build makes it ("Velkor_A").
std::string NomeProgrammaEdizione(std::string_view lettera);

// An edition passes when (include empty, or its letter in include) and
// (exclude empty, or its letter not in exclude).
bool PassaFiltri(std::string_view lettera, std::string_view includi, std::string_view escludi);
// True when at least one of `scelte` passes.
bool QualcunaPassa(const std::vector<ListaOggetti>& scelte, std::string_view includi, std::string_view escludi);

struct VoceCartella {
    std::string Sezione, Sorgente, Destinazione, Tipo, Includi, Escludi;
    std::string testo;  // the entry as it stands in the file
};
struct VoceFile {
    std::string Sorgente, Destinazione, Domanda, Includi, Escludi;
    std::string testo;
    // "code|default": the code, and whether the default is "1".
    std::string codiceDomanda() const;
    bool predefinita() const;
};

VoceCartella LeggiVoceCartella(std::string_view testo);
VoceFile LeggiVoceFile(std::string_view testo);

// The directory entries of [GENERAL] (empty ones left out), in order.
std::vector<VoceCartella> VociCartelle(const IniFile& lista);
// The file entries of a section (empty ones left out), in order.
std::vector<VoceFile> VociFile(const IniFile& lista, std::string_view sezione);

} // namespace velkor::inst
