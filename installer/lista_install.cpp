/*
 * Holds the editions and turns the entries of List.lst into structs. VociCartelle reads the
 * directory entries, and the section named in each one is what VociFile takes to read its files.
 * The include and exclude letters stay plain text until PassaFiltri compares them with an
 * edition's letter, which also forms the name of its program.
 */
#include "installer/lista_install.h"

#include "core/ini_file.h"
#include "core/stringhe.h"
#include "installer/lingua_inst.h"

namespace velkor::inst {

const RecordProdotto& RecordOrvalenzia()
{
    // One object for the whole run, so callers may keep references to its fields.
    static const RecordProdotto r;
    return r;
}

std::vector<ListaOggetti> CreaListaEdizioni()
{
    return {{"AB Dritto", "A"}, {"AB Curvo", "B"}, {"AB Contorno", "C"}, {"Free", "D"},
            {"PiantaPali", "F"}, {"Confini", "G"},  {"Pile Drivers", "H"}};
}

void TraduciEdizioni(std::vector<ListaOggetti>& edizioni, const Traduttore& testi)
{
    for (ListaOggetti& e : edizioni) {
        const char* codice = nullptr;
        // Chosen by letter, not by position, so a shortened or reordered list works too.
        if (e.Lettera == "A")
            codice = "StrABStraight";
        else if (e.Lettera == "B")
            codice = "StrABCurved";
        else if (e.Lettera == "C")
            codice = "StrABOutline";
        else if (e.Lettera == "F")
            codice = "StrPlanting";
        else if (e.Lettera == "G")
            codice = "StrBoundaries";
        if (codice)
            e.Nome = testi.TraduciTesto(codice);
    }
}

std::string NomeProgrammaEdizione(std::string_view lettera)
{
    return "Velkor_" + std::string(lettera);
}

bool PassaFiltri(std::string_view lettera, std::string_view includi, std::string_view escludi)
{
    // An empty letter would be found in any include list, so it is turned away first. With includi
    // "ABC" and escludi "B", A passes while B and D do not.
    if (lettera.empty())
        return false;
    const bool dentro = includi.empty() || includi.find(lettera) != std::string_view::npos;
    const bool fuori = !escludi.empty() && escludi.find(lettera) != std::string_view::npos;
    return dentro && !fuori;
}

bool QualcunaPassa(const std::vector<ListaOggetti>& scelte, std::string_view includi, std::string_view escludi)
{
    // With no edition chosen nothing passes, not even an entry without filters.
    for (const ListaOggetti& e : scelte)
        if (PassaFiltri(e.Lettera, includi, escludi))
            return true;
    return false;
}

VoceCartella LeggiVoceCartella(std::string_view testo)
{
    VoceCartella v;
    v.Sezione = Token(testo, 1);
    v.Sorgente = Token(testo, 2);
    v.Destinazione = Token(testo, 3);
    v.Tipo = Token(testo, 4);
    v.Includi = Token(testo, 5);
    v.Escludi = Token(testo, 6);
    v.testo = std::string(testo);
    return v;
}

VoceFile LeggiVoceFile(std::string_view testo)
{
    VoceFile v;
    v.Sorgente = Token(testo, 1);
    v.Destinazione = Token(testo, 2);
    v.Domanda = Token(testo, 3);
    v.Includi = Token(testo, 4);
    v.Escludi = Token(testo, 5);
    v.testo = std::string(testo);
    return v;
}

std::string VoceFile::codiceDomanda() const
{
    return Token(Domanda, 1, "|");
}

bool VoceFile::predefinita() const
{
    // Anything but "1" means no: "Code|1" is true, "Code|0" is false.
    return TRIMALL(Token(Domanda, 2, "|")) == "1";
}

std::vector<VoceCartella> VociCartelle(const IniFile& lista)
{
    std::vector<VoceCartella> voci;
    // Dir# bounds the search and gaps are skipped: with Dir#=3 and no Dir2, the result is Dir1 and
    // Dir3. Without Dir# the result is empty.
    const int n = lista.readInt("GENERAL", "Dir#", 0);
    for (int i = 1; i <= n; ++i) {
        const std::string testo = lista.readString("GENERAL", "Dir" + std::to_string(i), "");
        if (!testo.empty())
            voci.push_back(LeggiVoceCartella(testo));
    }
    return voci;
}

std::vector<VoceFile> VociFile(const IniFile& lista, std::string_view sezione)
{
    std::vector<VoceFile> voci;
    // A section without Max# gives no files, even if File1 and others stand in it.
    const int m = lista.readInt(sezione, "Max#", 0);
    for (int k = 1; k <= m; ++k) {
        const std::string testo = lista.readString(sezione, "File" + std::to_string(k), "");
        if (!testo.empty())
            voci.push_back(LeggiVoceFile(testo));
    }
    return voci;
}

} // namespace velkor::inst
