// The Industry 4.0 bars and the automatic bar below the map.
//
// The board bars (implement panel Pnl_IndTool, tractor-box panel
// Pnl_IndTractor): one coloured cell per shown value, a grid of one row per
// board and one column per value; the flow meter's cell is the button 6101
// (its litres restart from 0).
//
// The automatic bar: round buttons of the crawler steering or the row
// following (Pnl_DspAuto: automatic 6131/6151 in the middle, the jogs
// 6132/6152 on the left and 6133/6153 on the right), of the plot seeder
// (6141) and of the autosteer (6111, its settings 6112) in Pnl_Automatico.
//
// A cell or button of a hidden panel, of a device that does not run, or of
// an automatic that is not available is parked: its code stays in the set
// with no area and the hidden state, so it neither answers a touch nor
// covers a button drawn at its old place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/barre_industria40.h"
#include "core/rettangoli.h"

namespace velkor {

class DrawSurface;
class TButtons;
struct TImmagini;

// The rectangle of a cell in a panel area (tipo 0 implement, 1 tractor box:
// its rows are the slots less 2); nullopt when the cell falls outside the
// grid of `righe` x `colonne`.
std::optional<TRect> RettangoloCellaIndustria(const TRect& area, int tipo, int riga, int colonna, int righe,
                                              int colonne);

// One side's panel (tipo 0 implement, 1 tractor box): draws the cells when
// the panel is shown and registers the flow meter's button; false when the
// panel is not shown.
bool DisegnaBarraIndustria(DrawSurface& s, TButtons& set, int tipo, const DatiBarraIndustria& d);
// Both panels, implement then tractor box, the flow meter parked first so
// that it answers only where a shown panel has its cell; false when neither
// is shown.
bool DisegnaBarreIndustria(DrawSurface& s, TButtons& set, const DatiBarraIndustria& d);

// One round button of the automatic bar.
struct BottoneTondo {
    enum class Disegno { Frecce, Volante, Immagine };
    std::int32_t Codice = 0;
    bool Pannello40 = true; // Pnl_DspAuto, else Pnl_Automatico
    int Posizione = 0;
    std::uint8_t Stato = 0; // 2 enabled, 0 inert and not drawn
    bool Pieno = false;
    Disegno Tipo = Disegno::Frecce;
    std::vector<double> Direzioni; // radians
    bool Spostato = false;         // the arrows moved off the centre
    std::string Testo;
    // Centre and radius in the panel.
    double X = 0.0, Y = 0.0;
    int R = 0;
    TRect Area; // the registered square (the picture's rectangle for 6112)
};
// The buttons of the running automatic functions, placed in the two panels.
std::vector<BottoneTondo> BottoniAutomatico(const DatiBarraAutomatico& d, const TRect& dspAuto,
                                            const TRect& automatico, int larghezzaImmagine = 80,
                                            int altezzaImmagine = 72);

// Draws and registers the automatic bar; false when no button is shown.
bool DisegnaBarraAutomatico(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiBarraAutomatico& d);

// Every code each routine may register.
std::vector<std::int32_t> CodiciBarraIndustria();
std::vector<std::int32_t> CodiciBarraAutomatico();

} // namespace velkor
