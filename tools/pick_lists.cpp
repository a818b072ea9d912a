/*
 * Loads, extends and saves the pick lists, with kListe tying each list to its file, editor code
 * and leading entry. Loading reads a file with leggiLista, resets the list with svuota and appends
 * the entries; later changes go through modifica. Both work on a private copy of the whole set
 * under writers_ and then publish it, so a reader's set never changes under it. A list touched
 * before loading counts as existing and its file is then skipped, so load first where the file's
 * entries are wanted.
 */
#include "tools/pick_lists.h"

#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/stringhe.h"
#include "core/text_list.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace fs = std::filesystem;

namespace {

struct InfoLista {
    ListaPick lista;
    std::string_view file;
    std::string_view codice;
    bool vuotaIniziale;
};

// In loading order.
constexpr std::array<InfoLista, kNumeroListePick> kListe = {{
    {ListaPick::Lavori, kFileListaLavori, "NJ_PROC", true},
    {ListaPick::Materiali, kFileListaMateriali, "NJ_MATE", true},
    {ListaPick::Colture, kFileListaColture, "NJ_CULT", true},
    {ListaPick::Aziende, kFileListaAziende, "NJ_AZIE", true},
    {ListaPick::Campi, kFileListaCampi, "NJ_CAMP", true},
    {ListaPick::Macchine, kFileListaMacchine, "TL_NAME", false},
    {ListaPick::Attrezzature, kFileListaAttrezzature, "TL_TYPE", false},
}};

const InfoLista& info(ListaPick lista)
{
    for (const InfoLista& i : kListe)
        if (i.lista == lista)
            return i;
    return kListe[0];  // not reached: every enumerator is in the table
}

// The enumerator's value is the list's slot in esiste_, so the enumerators must run from 0 without
// gaps and stay below kNumeroListePick.
std::size_t indice(ListaPick lista) { return static_cast<std::size_t>(lista); }

// The crop codes are numbered from 1; no translation table has this many.
constexpr int kMaxColtureTradotte = 1000;

// Loading tells Letto from the other two: a crop file that was read but is empty does not bring in
// the translated crops.
enum class StatoFile { Assente, Illeggibile, Letto };

struct FileLista {
    StatoFile stato = StatoFile::Assente;
    std::vector<std::string> righe;
};

FileLista leggiLista(const fs::path& DirDrv, std::string_view nome)
{
    FileLista out;
    const auto path = platform::findFileIgnoringCase(DirDrv, nome);
    if (!path)
        return out;
    // Set ahead of the checks, so every early return from here on reports a file that was found
    // but not read.
    out.stato = StatoFile::Illeggibile;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec))
        return out;
    // The size is checked before reading, so an oversized file is never brought into memory.
    const std::uintmax_t size = fs::file_size(*path, ec);
    if (ec || size > kMaxDimensioneFileLista)
        return out;
    std::optional<std::vector<std::string>> righe = readTextList(*path);
    if (!righe)
        return out;
    if (righe->size() > kMaxVociLista)
        righe->resize(kMaxVociLista);
    out.stato = StatoFile::Letto;
    out.righe = std::move(*righe);
    return out;
}

template <class Voce>
void aggiungiNome(std::vector<Voce>& v, std::string_view nome)
{
    // Builds the entry from the name alone, so the name must stay the first member of the entry
    // types used here.
    v.push_back(Voce{std::string(nome)});
}

// Calls f with the vector of the list.
template <class F>
void conLista(TListeFile& l, ListaPick lista, F&& f)
{
    switch (lista) {
    case ListaPick::Lavori: f(l.ListaFileLavori); break;
    case ListaPick::Materiali: f(l.ListaFileMateriali); break;
    case ListaPick::Colture: f(l.ListaFileColture); break;
    case ListaPick::Aziende: f(l.ListaFileAziende); break;
    case ListaPick::Campi: f(l.ListaFileCampi); break;
    case ListaPick::Macchine: f(l.ListaFileMacchine); break;
    case ListaPick::Attrezzature: f(l.ListaFileAttrezzature); break;
    }
}

// The list with nothing but its leading entry, where it has one.
void svuota(TListeFile& l, ListaPick lista)
{
    conLista(l, lista, [&](auto& v) {
        v.clear();
        if (voceVuotaIniziale(lista))
            v.emplace_back();
    });
}

} // namespace

std::string_view fileListaPick(ListaPick lista) { return info(lista).file; }
std::string_view codiceEditorListaPick(ListaPick lista) { return info(lista).codice; }
bool voceVuotaIniziale(ListaPick lista) { return info(lista).vuotaIniziale; }

// Fields are counted from 1: "Nord;45.5;11.25;30" gives the name Nord, latitude 45.5, longitude
// 11.25 and radius 30. Anything after the fourth field is ignored.
TListaFileCampi campoDaRiga(std::string_view riga)
{
    TListaFileCampi c;
    c.Nome = Token(riga, 1, ";");
    c.Lat = FVal(Token(riga, 2, ";"));
    c.Lon = FVal(Token(riga, 3, ";"));
    c.Raggio = FVal(Token(riga, 4, ";"));
    return c;
}

// Latitude 45.5, longitude 11.25 and radius 30 for Nord give "Nord;45.500000;11.250000;30.000".
std::string rigaDaCampo(const TListaFileCampi& campo)
{
    return campo.Nome + ";" + platform::formatFixed(campo.Lat, 6) + ";" + platform::formatFixed(campo.Lon, 6) + ";" +
           platform::formatFixed(campo.Raggio, 3);
}

// Publishes an empty set at once, so Liste() has something to hand out before any loading.
TListePick::TListePick() : liste_(std::make_shared<const TListeFile>()) {}

bool TListePick::Esiste(ListaPick lista) const
{
    std::lock_guard lock(writers_);
    return esiste_[indice(lista)];
}

template <class F>
void TListePick::modifica(ListaPick lista, F&& change)
{
    // The lock covers copy, change and publication together; otherwise two writers could start
    // from the same set and one change would be lost. The mutex is not recursive, so `change` must
    // not call back into Esiste or another modifying method.
    std::lock_guard lock(writers_);
    auto nuove = std::make_shared<TListeFile>(*liste_.load());
    if (!esiste_[indice(lista)]) {
        svuota(*nuove, lista);
        esiste_[indice(lista)] = true;
    }
    change(*nuove);
    liste_.store(std::move(nuove));
}

void TListePick::ToolFileInfLoadList(const fs::path& DirDrv, const Traduzioni& trad)
{
    std::lock_guard lock(writers_);
    auto nuove = std::make_shared<TListeFile>(*liste_.load());
    bool cambiate = false;
    for (const InfoLista& i : kListe) {
        if (esiste_[indice(i.lista)])
            continue;
        // Done before the file is looked at, so a missing or unreadable file still leaves the list
        // with its leading entry, if it has one.
        svuota(*nuove, i.lista);
        const FileLista file = leggiLista(DirDrv, i.file);
        if (i.lista == ListaPick::Campi) {
            for (const std::string& r : file.righe)
                nuove->ListaFileCampi.push_back(campoDaRiga(r));
        } else if (i.lista == ListaPick::Colture && file.stato != StatoFile::Letto) {
            // No crop file (or one that cannot be read): the crops of the
            // current language.
            for (int n = 1; n <= kMaxColtureTradotte; ++n) {
                // With Culture1 and Culture2 filled and Culture3 blank, two crops follow the
                // leading entry. The trimmed text serves only for the test; the name is stored as
                // it came.
                const std::string nome = trad.Trad_Fai("Culture" + std::to_string(n));
                if (TRIMALL(nome).empty())
                    break;
                aggiungiNome(nuove->ListaFileColture, nome);
            }
        } else {
            conLista(*nuove, i.lista, [&](auto& v) {
                // conLista compiles this lambda for every vector type, fields included, and a
                // field cannot be made from a plain name here; the constexpr test drops the loop
                // for that type.
                if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::vector<TListaFileCampi>>)
                    for (const std::string& r : file.righe)
                        aggiungiNome(v, r);
            });
        }
        // Set whether or not the file could be read, so a later call does not try this list again.
        esiste_[indice(i.lista)] = true;
        cambiate = true;
    }
    // One publication for all lists loaded in this call: readers see none of them or the whole
    // result.
    if (cambiate)
        liste_.store(std::move(nuove));
}

void TListePick::ToolFileInfLoadList(const fs::path& DirDrv) { ToolFileInfLoadList(DirDrv, ListaTraduzioni()); }

void TListePick::AddListaFileLavori(std::string_view Nome)
{
    modifica(ListaPick::Lavori, [&](TListeFile& l) { aggiungiNome(l.ListaFileLavori, Nome); });
}

void TListePick::AddListaFileMateriali(std::string_view Nome)
{
    modifica(ListaPick::Materiali, [&](TListeFile& l) { aggiungiNome(l.ListaFileMateriali, Nome); });
}

void TListePick::AddListaFileColture(std::string_view Nome)
{
    modifica(ListaPick::Colture, [&](TListeFile& l) { aggiungiNome(l.ListaFileColture, Nome); });
}

void TListePick::AddListaFileAziende(std::string_view Nome)
{
    modifica(ListaPick::Aziende, [&](TListeFile& l) { aggiungiNome(l.ListaFileAziende, Nome); });
}

void TListePick::AddListaFileMacchine(std::string_view Nome)
{
    modifica(ListaPick::Macchine, [&](TListeFile& l) { aggiungiNome(l.ListaFileMacchine, Nome); });
}

void TListePick::AddListaFileAttrezzature(std::string_view Nome)
{
    modifica(ListaPick::Attrezzature, [&](TListeFile& l) { aggiungiNome(l.ListaFileAttrezzature, Nome); });
}

void TListePick::AddListaFileCampi(std::string_view Nome, double Lat, double Lon, double Raggio)
{
    modifica(ListaPick::Campi, [&](TListeFile& l) {
        l.ListaFileCampi.push_back(TListaFileCampi{std::string(Nome), Lat, Lon, Raggio});
    });
}

void TListePick::SvuotaLista(ListaPick lista)
{
    modifica(lista, [&](TListeFile& l) { svuota(l, lista); });
}

// `righe` must come without the leading empty entry, which svuota puts back; passing it as well
// would give two. A single modifica copies the set once and spares readers a half-filled list.
void TListePick::SostituisciLista(ListaPick lista, std::span<const std::string> righe)
{
    modifica(lista, [&](TListeFile& l) {
        svuota(l, lista);
        if (lista == ListaPick::Campi) {
            for (const std::string& r : righe)
                l.ListaFileCampi.push_back(campoDaRiga(r));
            return;
        }
        conLista(l, lista, [&](auto& v) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::vector<TListaFileCampi>>)
                for (const std::string& r : righe)
                    aggiungiNome(v, r);
        });
    });
}

TListePick& ListePick()
{
    static TListePick liste;
    return liste;
}

bool SalvaFileRighe(const fs::path& file, std::span<const std::string> righe, std::string* error)
{
    std::string testo;
    for (const std::string& r : righe) {
        std::string riga = r;
        // Each break character becomes its own blank, so "A\r\nB" is written as "A  B" with two
        // blanks.
        for (char& c : riga)
            if (c == '\r' || c == '\n')
                c = ' ';
        testo += riga;
        testo += "\r\n";
    }
    return platform::writeFileAtomic(file, platform::encodeText(testo, platform::TextEncoding::Utf16LE), error);
}

bool SalvaFileLista(const fs::path& DirDrv, ListaPick lista, std::span<const std::string> righe,
                    std::string* error)
{
    // An existing file is reused under its own spelling: where works.inf is present, it is
    // replaced and no WORKS.INF appears beside it on a case-sensitive file system.
    const std::string nome(fileListaPick(lista));
    const auto esistente = platform::findFileIgnoringCase(DirDrv, nome);
    return SalvaFileRighe(esistente ? *esistente : DirDrv / nome, righe, error);
}

} // namespace velkor
