// The seven pick lists of the tool folder: kinds of work, materials, crops,
// companies and fields for a new job, tractor names and implement types for
// the tool configurations. One file per list, one entry a line.
//
// Reading: the encoding is told by the BOM (UTF-16 or UTF-8; without one,
// UTF-8 when the bytes are valid UTF-8, else the ANSI code page); every line
// is taken as it stands, an empty line is an empty entry. FIELDS.INF lines
// are "name;latitude;longitude;radius" with "." decimals; a missing or bad
// number is 0. The five job lists start with an empty entry ("nothing
// chosen"). Without CULTURE.INF the crops come from the translations
// Culture1, Culture2 ... (up to the first empty one).
//
// The files can come from the office PC through the server: a list takes at
// most kMaxVociLista entries from its file, and a file larger than
// kMaxDimensioneFileLista is not read (the list keeps its leading entry).
//
// Threads: the lists are published whole; readers take Liste() once and keep
// it; changes build a new set and swap it in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/liste_file.h"
#include "core/published.h"

namespace velkor {

class Traduzioni;

enum class ListaPick { Lavori, Materiali, Colture, Aziende, Campi, Macchine, Attrezzature };

inline constexpr std::size_t kNumeroListePick = 7;
inline constexpr std::size_t kMaxVociLista = 10000;
inline constexpr std::uintmax_t kMaxDimensioneFileLista = 8u * 1024u * 1024u;

// The file of a list ("WORKS.INF" ...), its editor code ("NJ_PROC" ...), and
// whether it starts with an empty entry.
std::string_view fileListaPick(ListaPick lista);
std::string_view codiceEditorListaPick(ListaPick lista);
bool voceVuotaIniziale(ListaPick lista);

class TListePick {
public:
    TListePick();

    std::shared_ptr<const TListeFile> Liste() const { return liste_.load(); }
    // The list has been created (by loading or by an Add).
    bool Esiste(ListaPick lista) const;

    // Creates, in the order WORKS, MATERIALS, CULTURE, COMPANIES, FIELDS,
    // MACHINE, TOOLS, every list that does not exist yet, from its file in
    // DirDrv (found in any case). Lists that exist are left as they are, so
    // a second call changes nothing. `trad` gives the crops without
    // CULTURE.INF.
    void ToolFileInfLoadList(const std::filesystem::path& DirDrv, const Traduzioni& trad);
    void ToolFileInfLoadList(const std::filesystem::path& DirDrv);

    // Append one entry (an empty name is allowed). A list that does not exist
    // yet is created first, with its leading empty entry.
    void AddListaFileLavori(std::string_view Nome);
    void AddListaFileMateriali(std::string_view Nome);
    void AddListaFileColture(std::string_view Nome);
    void AddListaFileAziende(std::string_view Nome);
    void AddListaFileMacchine(std::string_view Nome);
    void AddListaFileAttrezzature(std::string_view Nome);
    void AddListaFileCampi(std::string_view Nome, double Lat, double Lon, double Raggio);

    // For the pick-list editor: the list emptied down to its leading entry
    // (and created when it did not exist).
    void SvuotaLista(ListaPick lista);
    // For the pick-list editor: the list made of these lines at once (after
    // its leading entry; FIELDS.INF lines as "name;lat;lon;radius").
    void SostituisciLista(ListaPick lista, std::span<const std::string> righe);

private:
    template <class F>
    void modifica(ListaPick lista, F&& change);

    mutable std::mutex writers_;
    std::array<bool, kNumeroListePick> esiste_{};
    Published<TListeFile> liste_;
};

// The program's lists.
TListePick& ListePick();

// One FIELDS.INF line as an entry.
TListaFileCampi campoDaRiga(std::string_view riga);
// The line the editor writes for a field: "name;lat;lon;radius" with six,
// six and three decimals, "." whatever the locale.
std::string rigaDaCampo(const TListaFileCampi& campo);

// Rewrites a list file (for the editor): UTF-16LE with a BOM, one entry a
// line with CR LF, replaced atomically. A line break inside an entry becomes
// a blank, so an entry never turns into two. False, with the reason, when
// the file could not be written (the old one is then untouched).
bool SalvaFileLista(const std::filesystem::path& DirDrv, ListaPick lista, std::span<const std::string> righe,
                    std::string* error = nullptr);
// The same for any text file of the lists' kind (MALADIES.INF).
bool SalvaFileRighe(const std::filesystem::path& file, std::span<const std::string> righe,
                    std::string* error = nullptr);

} // namespace velkor
