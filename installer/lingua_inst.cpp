/*
 * Reads the installer's translation table and looks texts up in it. CaricaInstLan gets the lines
 * of the file, and LeggiRigheInstLan turns them into records whose translations are stored at the
 * language's number. That number is the position in ListaLingue, so table, records and Traduttore
 * must agree on one order. Traduttore scans the records for a code and falls back on the origin
 * text.
 */
#include "installer/lingua_inst.h"

#include "core/stringhe.h"
#include "core/text_list.h"

namespace velkor::inst {

std::vector<ListaLinguaggi> CreaListaLingue()
{
    std::vector<ListaLinguaggi> lista;
    const auto& tabella = ListaLingue();
    lista.reserve(tabella.size());
    for (std::size_t i = 0; i < tabella.size(); ++i)
        lista.push_back({std::string(tabella[i].Codice), static_cast<int>(i)});
    return lista;
}

namespace {

// The text after the element's opening tag up to the next "<". With one
// element on the line this is the text between its first ">" and the next
// "<"; a whole record on one line is read element by element.
std::string testoElemento(std::string_view riga, std::string_view apertura)
{
    const std::size_t tag = riga.find(apertura);
    if (tag == std::string_view::npos)
        return {};
    const std::size_t inizio = tag + apertura.size();
    // For "<code>StrQuit</code>" the text runs from 6 to 13, which gives StrQuit. Without a
    // further "<" the rest of the line is taken.
    const std::size_t fine = riga.find('<', inizio);
    return std::string(riga.substr(inizio, fine == std::string_view::npos ? std::string_view::npos : fine - inizio));
}

bool contiene(std::string_view riga, std::string_view parte)
{
    return riga.find(parte) != std::string_view::npos;
}

} // namespace

std::vector<ListaFrasi> LeggiRigheInstLan(const std::vector<std::string>& righe)
{
    const std::vector<ListaLinguaggi> lingue = CreaListaLingue();
    std::vector<ListaFrasi> frasi;
    ListaFrasi corrente;
    // 0 waits for a record, 1 for its code, 2 for its origin, 3 takes translations. The tests
    // below are separate ifs, so one line can pass through several states; an element that comes
    // too early is skipped.
    int stato = 0;
    for (const std::string& riga : righe) {
        if (contiene(riga, "<record>")) {
            corrente = ListaFrasi{};
            stato = 1;
        }
        if (stato == 1 && contiene(riga, "<code>") && contiene(riga, "</code>")) {
            corrente.Codice = testoElemento(riga, "<code>");
            stato = 2;
        }
        if (stato == 2 && contiene(riga, "<origin>") && contiene(riga, "</origin>")) {
            corrente.Origine = testoElemento(riga, "<origin>");
            stato = 3;
        }
        if (stato == 3) {
            for (const ListaLinguaggi& l : lingue) {
                const std::string apertura = "<translate_" + l.Lingua + ">";
                if (contiene(riga, apertura) && contiene(riga, "</translate_" + l.Lingua + ">")) {
                    corrente.Traduzione[static_cast<std::size_t>(l.Numero)] = testoElemento(riga, apertura);
                    break;
                }
            }
        }
        // A record is kept only when this tag is met, whatever state was reached, so its origin or
        // texts may be empty.
        if (contiene(riga, "</record>")) {
            frasi.push_back(corrente);
            stato = 0;
        }
    }
    return frasi;
}

std::vector<ListaFrasi> CaricaInstLan(const std::filesystem::path& file)
{
    const auto righe = readTextList(file);
    if (!righe)
        return {};
    return LeggiRigheInstLan(*righe);
}

void Traduttore::impostaLingua(int numero)
{
    // Keeps lingua_ a valid index, since TraduciTesto reads the array without a check.
    if (numero >= 0 && numero < static_cast<int>(kNumeroLingue))
        lingua_ = numero;
}

std::string Traduttore::TraduciTesto(std::string_view codice) const
{
    const std::string cercato = Upper(codice);
    for (const ListaFrasi& f : frasi_) {
        if (Upper(f.Codice) != cercato)
            continue;
        const std::string& t = f.Traduzione[static_cast<std::size_t>(lingua_)];
        // Trimmed only for the test: the text is returned with its blanks.
        if (!TRIMALL(t).empty())
            return t;
        return f.Origine;
    }
    return {};
}

} // namespace velkor::inst
