// The section editor (TFCreaSez) without its widgets: the boom of the
// current implement as a row of panels, one per section, the selected
// element, the width buttons, adding and deleting sections, the bar kind,
// and the conversion on OK into the implement's width text, number of
// sections and working width.
//
// The editor works on SezStrTmp, the widths from the centre outward
// without the "F" and "T" markers; TipoBarra 0 bar without sections, 1 odd
// bar with a centre section (the first width is half the centre), 2 even.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;
class Traduzioni;

inline constexpr int MaxSezioni = 13;

// One drawn panel of the bar.
struct PannelloSezione {
    enum class Colore { Centro, Sinistra, Destra, Selezionato };
    int Indice = 0;
    int Left = 0;  // pixels inside the bar
    int Width = 0;
    std::string Caption;
    Colore Tinta = Colore::Sinistra;
};

class TFCreaSez {
public:
    std::string SezStrTmp;
    int SezIndex = -1;
    int TipoBarra = 0;

    // Opening on an implement. A bar without sections takes the working
    // width: the strip "start;end" gives end - start, a plain number or an
    // empty text the implement's LargMax.
    static TFCreaSez Apri(const TDatiAttrezzo& tool);

    // The widths of SezStrTmp in metres ("T" removed); without sections only
    // the first.
    std::vector<double> Larghezze() const;
    // Panels of a bar `pixel` wide (the redraw); the selection normalised.
    std::vector<PannelloSezione> Pannelli(int pixel = 480);

    // The texts of the labels.
    std::string Elemento() const;
    double LarghezzaSelezionata() const;
    double Inizio() const;
    std::string TestoSel() const;  // StrElSelDimProg filled in
    std::string TestoDatiGen() const;
    std::string TestoSx() const;
    std::string TestoDx() const;

    // A width button: +/-1, 0.1 or 0.01 m (halved on the centre section),
    // the stored value held at 0.5 m at least.
    void Passo(double d);
    // CambiaDatiStringaSez: "^-" removes the selected width, "^+" doubles
    // it outward, any other value replaces it.
    void CambiaDatiStringaSez(int index, const std::string& value);
    void NuovaSezione();
    void EliminaSezione();
    void BarraFissa();
    void BarraSezioni();
    void Annulla() { SezStrTmp.clear(); }

    // What OK stores into the implement; nullopt after Cancel.
    struct Risultato {
        std::int32_t Sections = 0;
        double LargMax = 0.0;
        std::string LargSezStr;
        bool operator==(const Risultato&) const = default;
    };
    std::optional<Risultato> Conferma() const;

private:
    int m() const;
    void normalizza();
    std::vector<std::string> campi() const;
    void scriviCampi(const std::vector<std::string>& c);
    int posizione(int index) const; // 1-based position in SezStrTmp
};

// The text "StrElSelDimProg" and its English default.
std::string TestoElementoSezione();
// The editor's texts (the caption and the element line), registered with the
// tool windows' unit.
void Trad_LoadCreaSezioni(Traduzioni& t);

// Applies an editor's result to the current implement (Sections, LargMax,
// LargSezStr, then its strips); nothing after Cancel.
void ApplicaCreaSezioni(TAttrezzo& attrezzo, const TFCreaSez& editor);

} // namespace velkor
