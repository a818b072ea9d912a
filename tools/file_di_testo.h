// The pick-list editor's logic (TFinFileDiTesto without the window): the
// lines a list code shows, and saving them back.
//
// A code names one of the seven pick lists ("TL_NAME", "TL_TYPE",
// "NJ_PROC", "NJ_MATE", "NJ_CULT", "NJ_AZIE", "NJ_CAMP") or a file of the
// tool folder itself ("MALADIES.INF"). Codes are the program's constants;
// one that is not a plain file name (a folder part, "..") names nothing.
//
// Saving writes the file first (UTF-16LE with a BOM, CR LF, atomically) and
// only then replaces the list in memory: a write that fails leaves both the
// file and the list as they were.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pick_lists.h"

namespace velkor {

class TListePick;

// The list of a code; nullopt for a file code.
std::optional<ListaPick> ListaDaCodice(std::string_view codice);

// The lines the editor shows: the list's entries (without the leading
// empty entry of the five job lists; fields as "name;lat;lon;radius"), or,
// when that gives nothing, the lines of the file DirDrv + code.
std::vector<std::string> RigheFileDiTesto(std::string_view codice, const std::filesystem::path& DirDrv,
                                          const TListePick& liste);

// Saves the typed lines: the file, then (for a list code) the list. False,
// with the reason, when nothing was written.
bool SalvaFileDiTesto(std::string_view codice, const std::filesystem::path& DirDrv, TListePick& liste,
                      std::span<const std::string> righe, std::string* errore = nullptr);

} // namespace velkor
