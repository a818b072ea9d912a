#include "tools/file_di_testo.h"

#include <array>

#include "core/text_list.h"
#include "platform/file_system.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// A code that is a file of the tool folder: a plain name, nothing else.
std::optional<fs::path> fileDelCodice(std::string_view codice, const fs::path& DirDrv)
{
    if (codice.empty() || codice == "." || codice == ".." ||
        codice.find_first_of("/\\:") != std::string_view::npos || codice.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (const auto f = platform::findFileIgnoringCase(DirDrv, codice))
        return *f;
    return DirDrv / std::string(codice);
}

template <class Voce>
void nomi(const std::vector<Voce>& v, std::size_t da, std::vector<std::string>& out)
{
    for (std::size_t i = da; i < v.size(); ++i)
        out.push_back(v[i].Nome);
}

} // namespace

std::optional<ListaPick> ListaDaCodice(std::string_view codice)
{
    static constexpr std::array kTutte{ListaPick::Lavori,   ListaPick::Materiali, ListaPick::Colture,
                                       ListaPick::Aziende,  ListaPick::Campi,     ListaPick::Macchine,
                                       ListaPick::Attrezzature};
    for (const ListaPick l : kTutte)
        if (codiceEditorListaPick(l) == codice)
            return l;
    return std::nullopt;
}

std::vector<std::string> RigheFileDiTesto(std::string_view codice, const fs::path& DirDrv, const TListePick& liste)
{
    std::vector<std::string> righe;
    if (const auto lista = ListaDaCodice(codice)) {
        const auto l = liste.Liste();
        const std::size_t da = voceVuotaIniziale(*lista) ? 1 : 0;
        switch (*lista) {
        case ListaPick::Lavori: nomi(l->ListaFileLavori, da, righe); break;
        case ListaPick::Materiali: nomi(l->ListaFileMateriali, da, righe); break;
        case ListaPick::Colture: nomi(l->ListaFileColture, da, righe); break;
        case ListaPick::Aziende: nomi(l->ListaFileAziende, da, righe); break;
        case ListaPick::Macchine: nomi(l->ListaFileMacchine, da, righe); break;
        case ListaPick::Attrezzature: nomi(l->ListaFileAttrezzature, da, righe); break;
        case ListaPick::Campi:
            for (std::size_t i = da; i < l->ListaFileCampi.size(); ++i)
                righe.push_back(rigaDaCampo(l->ListaFileCampi[i]));
            break;
        }
    }
    if (righe.empty()) {
        // A code of no list, or a list without entries: the file itself.
        std::optional<fs::path> file;
        if (const auto lista = ListaDaCodice(codice))
            file = platform::findFileIgnoringCase(DirDrv, fileListaPick(*lista));
        else
            file = fileDelCodice(codice, DirDrv);
        std::error_code ec;
        if (file && fs::is_regular_file(*file, ec))
            if (auto lette = readTextList(*file))
                righe = std::move(*lette);
    }
    return righe;
}

bool SalvaFileDiTesto(std::string_view codice, const fs::path& DirDrv, TListePick& liste,
                      std::span<const std::string> righe, std::string* errore)
{
    if (const auto lista = ListaDaCodice(codice)) {
        if (!SalvaFileLista(DirDrv, *lista, righe, errore))
            return false;
        liste.SostituisciLista(*lista, righe);
        return true;
    }
    const auto file = fileDelCodice(codice, DirDrv);
    if (!file) {
        if (errore)
            *errore = "no file for the code \"" + std::string(codice) + "\"";
        return false;
    }
    return SalvaFileRighe(*file, righe, errore);
}

} // namespace velkor
