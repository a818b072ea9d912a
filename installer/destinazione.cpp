/*
 * Finds existing installations and works out the program and data folders the destination page
 * proposes. TrovaCopie scans the base folders, StatoIniziale turns the result into a first
 * proposal, and ScegliOperazione and DopoSfoglia recompute it after a choice by the user. The
 * state is returned by value and nothing is created on disk here. An update keeps the data folder
 * the copy has configured, while a new installation gets Data below its own folder.
 */
#include "installer/destinazione.h"

#include <algorithm>
#include <cstdlib>

#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "core/text_list.h"
#include "installer/lista_install.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace velkor::inst {

std::vector<fs::path> BasiCandidate()
{
    const char* h = std::getenv("HOME");
    const fs::path home = (h && *h) ? fs::path(h) : fs::path("/root");
    const char* d = std::getenv("XDG_DATA_HOME");
    const fs::path dati = (d && *d && fs::path(d).is_absolute()) ? fs::path(d) : home / ".local/share";
    return {dati / kCartellaBase, home / kCartellaBase, fs::path("/opt") / kCartellaBase};
}

bool CopiaInstallata(const fs::path& cartella)
{
    // The ini name is matched in any letter case, the program names below exactly as
    // NomeProgrammaEdizione gives them.
    if (!platform::findFileIgnoringCase(cartella, "VELKOR.INI"))
        return false;
    for (const ListaOggetti& e : CreaListaEdizioni()) {
        std::error_code ec;
        if (fs::is_regular_file(cartella / NomeProgrammaEdizione(e.Lettera), ec))
            return true;
    }
    return false;
}

namespace {

// Text for the list only: a missing or empty VERSION file gives "ver. ?", and a blank or absent
// second line just drops the brackets.
std::string versione(const fs::path& cartella)
{
    const auto file = platform::findFileIgnoringCase(cartella, "VERSION");
    const auto righe = file ? readTextList(*file) : std::nullopt;
    if (!righe || righe->empty())
        return "ver. ?";
    std::string t = "ver. " + TRIMALL((*righe)[0]);
    if (righe->size() > 1 && !TRIMALL((*righe)[1]).empty())
        t += " (" + TRIMALL((*righe)[1]) + ")";
    return t;
}

std::string conNumero(const fs::path& p, int n)
{
    return p.string() + std::to_string(n);
}

} // namespace

std::vector<CopiaTrovata> TrovaCopie(const std::vector<fs::path>& basi)
{
    std::vector<CopiaTrovata> copie;
    for (const fs::path& base : basi) {
        std::error_code ec;
        std::vector<fs::path> sotto;
        // A base that is missing or unreadable sets ec and contributes no copies instead of
        // throwing.
        for (fs::directory_iterator it(base, ec), fine; !ec && it != fine; it.increment(ec)) {
            std::error_code e2;
            if (it->is_directory(e2))
                sotto.push_back(it->path());
        }
        // Directory iteration has no defined order; sorting keeps the rows stable, and
        // ScegliOperazione builds on copy 0.
        std::sort(sotto.begin(), sotto.end());
        for (const fs::path& s : sotto)
            if (CopiaInstallata(s))
                copie.push_back({s, versione(s)});
    }
    return copie;
}

fs::path CartellaDatiInstallata(const fs::path& dirProg)
{
    IniFile ini;
    if (const auto file = platform::findFileIgnoringCase(dirProg, "VELKOR.INI"))
        ini.load(*file);
    if (const auto stored = cartellaDaImpostazione(ini.readString("DIR", "DirData", ""), dirProg))
        return *stored;
    return dirProg / "Data";
}

StatoDestinazione StatoIniziale(const std::vector<fs::path>& basi, const std::vector<CopiaTrovata>& copie)
{
    if (copie.empty()) {
        StatoDestinazione s;
        if (!basi.empty()) {
            s.DirProg = basi.front() / RecordOrvalenzia().Nome;
            s.DirDati = s.DirProg / "Data";
        }
        return s;
    }
    // Exactly one copy means update; with several, aggiorna is false and the row is ignored.
    return ScegliOperazione(copie, copie.size() == 1, 0);
}

StatoDestinazione ScegliOperazione(const std::vector<CopiaTrovata>& copie, bool aggiorna, int riga)
{
    StatoDestinazione s;
    s.MostraLista = copie.size() > 1;
    s.MostraOperazioni = !copie.empty();
    if (copie.empty())
        return s;
    s.Aggiornamento = aggiorna;
    s.Sfoglia = !aggiorna;
    if (aggiorna) {
        // The sign is tested before the cast, since -1 as size_t would be a huge index.
        const std::size_t i = (riga >= 0 && static_cast<std::size_t>(riga) < copie.size()) ? static_cast<std::size_t>(riga) : 0;
        s.DirProg = copie[i].Cartella;
        s.DirDati = CartellaDatiInstallata(s.DirProg);
    } else {
        int n = 2;
        std::error_code ec;
        // With X as the first copy and X2 already there, n stops at 3 and X3 is proposed. An error
        // from exists reads as "not there" and ends the loop.
        while (fs::exists(conNumero(copie[0].Cartella, n), ec))
            ++n;
        s.DirProg = conNumero(copie[0].Cartella, n);
        s.DirDati = s.DirProg / "Data";
    }
    return s;
}

StatoDestinazione DopoSfoglia(const fs::path& cartella, const StatoDestinazione& prima)
{
    // Starting from the earlier state keeps the list, operation and browse flags; only the folders
    // and the update flag change.
    StatoDestinazione s = prima;
    s.DirProg = cartella;
    if (CopiaInstallata(cartella)) {
        s.Aggiornamento = true;
        s.DirDati = CartellaDatiInstallata(cartella);
    } else {
        s.Aggiornamento = false;
        s.DirDati = cartella / "Data";
    }
    return s;
}

} // namespace velkor::inst
