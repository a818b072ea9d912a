// The bottom button bar of every page and the offset panel above it.
//
// Every frame the bar lays out the cells of the page shown (an 8 x 1 grid
// of the button panel), paints them and registers each cell's command code,
// rectangle and state in ViewPorta.Buttons, so the touch handler turns a
// touch into a code. A hidden cell (state 0) is registered too, and ignored
// by the touch handler. The offset panel (a 7 x 1 grid of its own panel)
// does the same for its cells while a job is open on the map page.
//
// What decides the cells is gathered by the program into StatoBarra and
// StatoOffset once per frame; the cell lists are plain functions of them,
// so tests check the registered sets without pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bottoni.h"
#include "core/rettangoli.h"
#include "display/draw_surface.h"
#include "display/immagini.h"

namespace velkor {

// Cell (Colonna, Riga), counted from 1, of a Colonne x Righe grid over the
// panel, with a 5-pixel gap before every cell and after the last one.
TRect CellaGriglia(const TRect& pannello, int Colonne, int Righe, int Colonna, int Riga);

// One cell of a bar: grid column, picture (-1 none), caption, code, state.
struct CellaBarra {
    int Colonna = 1;
    int Immagine = -1;
    std::string Testo;
    std::int32_t Codice = 0;
    std::uint8_t Stato = kBtnNormale;

    bool operator==(const CellaBarra&) const = default;
};

// What the bar of the moment depends on.
struct StatoBarra {
    int Pagina = 0;                 // ViewPorta.FormVirtual
    int VKModalita = 1;             // the edition's working mode
    bool Lavoro = false;            // a job is open; the fields below are the job's
    int Modalita = 0;
    int Fase = 0;
    int SubFase = 0;
    int Agganciato = 0;
    bool InPausa = false;
    int FileFatte = 0;
    int DXFTracciamento = 0;
    int DXFStrade = 0;
    std::string DXFNomeTracc;
    // Devices and switches (all false while their owners are not there).
    bool DisabledTrackM3 = false;         // the free-pass track is off
    bool Industria40Attivo = false;
    bool Industria40DefaultAbilitaLinee = false;
    bool PandrelAttivo = false;           // the trial-plot seeder thread runs
    bool ModalitaDXFAttiva = false;
    bool PointsMarker = false;            // section controller with its point marker
    bool PiantaPaliPassate = false;       // the pile rows work with passes
    bool AggancioDaBox = false;           // hooking follows the Industry 4.0 box
    bool DatiJobOk = false;               // job manager: the selected job is valid
};

// The cells of the bar of st.Pagina, left to right (pages 1, 2, 4, 5, 6;
// the main bar on every other page).
std::vector<CellaBarra> CelleBarra(const StatoBarra& st);

// The three lines of the text block of the new-job, job-manager and
// DXF-manager bars: the program title, then the maker's contact lines.
std::vector<std::string> TestiBloccoBarra(std::string_view TitoloFinP);

// Paints one 80-pixel button cell and registers it (with its state) in
// `set`; nothing is painted for state 0.
void DisegnaPulsante(DrawSurface& s, TButtons& set, const TImmagini* img, const TRect& BtRect, int Indice,
                     std::string_view Testo, int Colonne, int Righe, int Colonna, int Riga, std::int32_t Codice,
                     std::uint8_t Stato);
// The same with the rounded 50-pixel day/night pictures.
void DisegnaPulsanteMod(DrawSurface& s, TButtons& set, const TImmagini* img, const TRect& BtRect, int Indice,
                        std::string_view Testo, int Colonne, int Righe, int Colonna, int Riga,
                        std::int32_t Codice, std::uint8_t Stato);

// Keeps the bar's page between frames: on the first frame of another page
// every cell of the set is hidden before the new page registers its own,
// so a cell of the page left behind never takes a touch.
class MemoriaPagina {
public:
    // True (and the page remembered) when `pagina` differs from the last one.
    bool Cambiata(int pagina)
    {
        const bool c = pagina != ultima_;
        ultima_ = pagina;
        return c;
    }

private:
    int ultima_ = -1;
};

// Hides every cell of the set (state 0), keeping codes and rectangles.
void NascondiTutti(TButtons& set);

// The bar of the page: clip to Pnl_Buttons, grey, the cells. Nothing
// without a frame picture.
void DisegnaAreaPulsanti(DrawSurface& s, TButtons& set, const TImmagini* img, const StatoBarra& st,
                         std::string_view TitoloFinP);

// ---- offset panel

struct StatoOffset {
    bool Visibile = false;    // the panel is open
    bool Pandrel = false;     // the trial-plot seeder thread runs
    bool OffSetBlock = false; // the job's offset lock
    double OffSetLarg = 0.0;  // the offset width being edited
    double OffSetVal = 0.0;   // the offset applied to the job
};

// The seven cells (column 3 stands for the value box over columns 3 and 4:
// its code is 0 and it is not registered).
std::vector<CellaBarra> CelleOffset(const StatoOffset& st);
// The text of the value box ("%.2f").
std::string TestoOffset(const StatoOffset& st);

// The panel: the grey outline with its tab pointing down at the bar's
// offset cell (found by its code, 204 or 214), the cells, the value box.
void DisegnaOffSet(DrawSurface& s, TButtons& set, const TImmagini* img, const StatoOffset& st);

} // namespace velkor
