// The list chooser (TFinScegliElemento) without its window: one item of a
// list shown at a time, stepped through with left and right arrows that
// wrap around. The Qt window (core/qt/fin_scegli_elemento.h) shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colori_vista.h"

namespace velkor {

// One item: its text, the label's background colour (nullopt: the system's
// tool-tip background) and whether the text is white instead of black.
struct RElemList {
    std::string Testo;
    std::optional<velkor::Colore> Colore;
    bool Bianco = false;

    bool operator==(const RElemList&) const = default;
};

// An item from a caller's line "text$colour$flag": the colour is a decimal
// number (empty: the tool-tip colour; not a number: 0), the flag "1" makes
// the text white.
RElemList ElementoDaRiga(std::string_view riga);

class TScegliElemento {
public:
    enum class Tipo { PerTesto, PerPosizione };

    TScegliElemento(const std::vector<std::string>& righe, Tipo tipo, bool numero, bool trasp);

    // Whether the window is shown at all: a list chooser by text needs an
    // item, one by position two.
    bool DaMostrare() const;

    // On showing: the starting item is, by text, the first whose text equals
    // `testo` exactly; by position, `posizione` when it is inside the list;
    // anything else starts on the first item.
    void Mostra(std::string_view testo, int posizione);
    // Shows item m (the first when m is outside the list).
    void MostraElemento(int m);
    // The arrows: the current item is found again as on showing (by text the
    // first item with its text, so two equal texts always continue from the
    // first of them), then the previous / next one, wrapping around.
    void Sinistra();
    void Destra();
    void Conferma() { Salva = true; }

    const std::vector<RElemList>& Lista() const { return lista_; }

    // What the window shows.
    std::string Elemento;  // text of the shown item
    int Posizione = 0;     // its index
    int DimensioneCarattere = 24;  // 16 for a text with a line break
    std::optional<Colore> Sfondo;
    bool Bianco = false;
    std::string TestoNumero = "0 / 0";  // "position + 1 / count"
    bool Numero = false;
    bool Trasp = false;
    bool Salva = false;

private:
    int indiceCorrente() const;

    std::vector<RElemList> lista_;
    Tipo tipo_;
};

// F_ScegliElemento's answer: the chosen item's text when confirmed, else
// `testo`.
std::string RisultatoScegliElemento(const TScegliElemento& s, std::string_view testo);
// F_ScegliPosizione's answer: the chosen index when confirmed, else
// `posizione`.
int RisultatoScegliPosizione(const TScegliElemento& s, int posizione);

} // namespace velkor
