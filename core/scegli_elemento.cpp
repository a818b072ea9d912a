/*
 * Parses the caller's lines into items and keeps the state of a chooser that shows one of them at
 * a time. Mostra, Sinistra and Destra only pick an index and pass it to MostraElemento, which sets
 * the displayed fields together. The two result functions return the choice only after Conferma
 * has set Salva, and otherwise give back the caller's own value.
 */
#include "core/scegli_elemento.h"

#include "core/stringhe.h"

namespace velkor {

RElemList ElementoDaRiga(std::string_view riga)
{
    // "Nord$255$1" becomes the text Nord on colour 255 (red) in white; plain "Nord" leaves the
    // colour unset and the text black.
    const std::vector<std::string_view> campi = SplitFields(riga, "$");
    RElemList e;
    e.Testo = std::string(campi.empty() ? std::string_view() : campi[0]);
    // A blank colour field stays unset, which differs from colour 0, a real black.
    if (campi.size() > 1 && !TRIMALL(campi[1]).empty())
        e.Colore = static_cast<Colore>(LVal(campi[1]));
    e.Bianco = campi.size() > 2 && LVal(campi[2]) == 1;
    return e;
}

TScegliElemento::TScegliElemento(const std::vector<std::string>& righe, Tipo tipo, bool numero, bool trasp)
    : Numero(numero), Trasp(trasp), tipo_(tipo)
{
    lista_.reserve(righe.size());
    for (const std::string& r : righe)
        lista_.push_back(ElementoDaRiga(r));
}

bool TScegliElemento::DaMostrare() const
{
    return tipo_ == Tipo::PerTesto ? !lista_.empty() : lista_.size() >= 2;
}

void TScegliElemento::Mostra(std::string_view testo, int posizione)
{
    // The -1 stands for no match, and MostraElemento turns it into the first item.
    int inizio = -1;
    if (tipo_ == Tipo::PerTesto) {
        for (std::size_t i = 0; i < lista_.size(); ++i)
            if (lista_[i].Testo == testo) {
                inizio = static_cast<int>(i);
                break;
            }
    } else if (posizione >= 0 && posizione < static_cast<int>(lista_.size())) {
        inizio = posizione;
    }
    MostraElemento(inizio);
}

void TScegliElemento::MostraElemento(int m)
{
    const int n = static_cast<int>(lista_.size());
    Posizione = (m < 0 || m >= n) ? 0 : m;
    // An empty list leaves the position at 0 although no item has that index, so the function must
    // return before the lookup below.
    if (n == 0) {
        Elemento.clear();
        Sfondo.reset();
        Bianco = false;
        DimensioneCarattere = 24;
        TestoNumero = "0 / 0";
        return;
    }
    const RElemList& e = lista_[static_cast<std::size_t>(Posizione)];
    Elemento = e.Testo;
    DimensioneCarattere = (e.Testo.find('\n') != std::string::npos || e.Testo.find('\r') != std::string::npos) ? 16 : 24;
    Sfondo = e.Colore;
    Bianco = e.Bianco;
    // The position counts from 0 but is shown from 1: index 2 of five items reads "3 / 5".
    TestoNumero = std::to_string(Posizione + 1) + " / " + std::to_string(n);
}

int TScegliElemento::indiceCorrente() const
{
    // By text, the index comes from the shown text and not from Posizione. In the list A, B, A,
    // Destra from the last item finds index 0 and so moves to index 1.
    if (tipo_ == Tipo::PerTesto) {
        for (std::size_t i = 0; i < lista_.size(); ++i)
            if (lista_[i].Testo == Elemento)
                return static_cast<int>(i);
        return -1;
    }
    return Posizione >= 0 && Posizione < static_cast<int>(lista_.size()) ? Posizione : -1;
}

void TScegliElemento::Sinistra()
{
    const int n = static_cast<int>(lista_.size());
    if (n == 0)
        return;
    const int i = indiceCorrente();
    // Both the first item and a text that is not found (-1) step to the last item.
    MostraElemento(i <= 0 ? n - 1 : i - 1);
}

void TScegliElemento::Destra()
{
    const int n = static_cast<int>(lista_.size());
    if (n == 0)
        return;
    const int i = indiceCorrente();
    // A text that is not found (-1) steps to index 0, as does the last item.
    MostraElemento(i >= n - 1 ? 0 : i + 1);
}

std::string RisultatoScegliElemento(const TScegliElemento& s, std::string_view testo)
{
    // A confirmed chooser with an empty list still returns the caller's text, since there is no
    // item to take.
    return s.Salva && !s.Lista().empty() ? s.Elemento : std::string(testo);
}

int RisultatoScegliPosizione(const TScegliElemento& s, int posizione)
{
    return s.Salva && !s.Lista().empty() ? s.Posizione : posizione;
}

} // namespace velkor
