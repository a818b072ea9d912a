// Where to install: the installed copies found below the base folders, and
// the destination page's choice between a new installation and an update.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::inst {

// The maker's folder that holds the installations.
inline constexpr const char* kCartellaBase = "Zurno";

// The base folders offered, in order: $XDG_DATA_HOME/Zurno (per user, the
// first choice), $HOME/Zurno, and the system-wide /opt/Zurno (needs root).
std::vector<std::filesystem::path> BasiCandidate();

// An installed copy: VELKOR.INI beside at least one edition program.
bool CopiaInstallata(const std::filesystem::path& cartella);

struct CopiaTrovata {
    std::filesystem::path Cartella;
    std::string Versione;  // "ver. 10.00 (209)", from its VERSION file when there is one
};

// The copies in the sub-folders of the bases, bases in order, sub-folders in
// name order.
std::vector<CopiaTrovata> TrovaCopie(const std::vector<std::filesystem::path>& basi);

// The data folder of an installed copy: its [DIR] DirData read as the
// terminal reads it, else <folder>/Data.
std::filesystem::path CartellaDatiInstallata(const std::filesystem::path& dirProg);

struct StatoDestinazione {
    bool MostraLista = false;       // more than one copy
    bool MostraOperazioni = false;  // at least one copy
    bool Aggiornamento = false;
    bool Sfoglia = true;            // browse buttons enabled
    std::filesystem::path DirProg, DirDati;
};

// On show: no copy: <first base>/VELKOR and its Data; one copy: update it;
// more: a new installation beside the first.
StatoDestinazione StatoIniziale(const std::vector<std::filesystem::path>& basi, const std::vector<CopiaTrovata>& copie);

// The operation chosen: update the copy of `riga` (row 0 when out of range),
// or a new installation in the first copy's folder followed by the smallest
// number from 2 that names no existing folder.
StatoDestinazione ScegliOperazione(const std::vector<CopiaTrovata>& copie, bool aggiorna, int riga);

// A program folder chosen by browsing: an installed copy there switches to
// update mode with its data folder; else a new installation with <folder>/Data.
StatoDestinazione DopoSfoglia(const std::filesystem::path& cartella, const StatoDestinazione& prima);

} // namespace velkor::inst
