/*
 * Decides which map buttons a frame has, stacks them in columns, then registers and paints them.
 * LayoutBottoniMappa works from DatiBottoni alone, and the order of its calls sets the order of
 * the rows; DisegnaBottoni turns each column and row into pixels through CellaBottone.
 */
#include "display/bottoni_mappa.h"

#include <cmath>

namespace velkor {

std::vector<BottoneMappa> LayoutBottoniMappa(const DatiBottoni& d)
{
    std::vector<BottoneMappa> b;
    int righe[4] = {0, 0, 0, 0};
    // A state of 0 leaves Riga at 0 and the column's counter untouched, so later buttons close the
    // gap: in EasyMode 1104 is hidden and 1105 takes row 4 instead of 5. State 1 still takes a
    // row.
    const auto metti = [&](std::int32_t codice, int immagine, int colonna, std::uint8_t stato) {
        BottoneMappa x{codice, immagine, colonna, 0, stato};
        if (stato != 0)
            x.Riga = ++righe[colonna];
        b.push_back(x);
    };
    metti(1101, 0, 1, 2);
    metti(1102, 1, 1, 2);
    metti(1103, d.VistaLavoro ? 2 : 3, 1, 2);
    metti(1104, 4, 1, d.EasyMode ? 0 : 2);
    metti(1105, 5, 1, 2);
    metti(1111, 12, 1, d.WebcamAttiva && d.FaseWebcam == 0 ? 2 : 0);

    const bool colonna2 = d.Lavoro && d.TipoCoord == 1;
    const bool pali = d.Modalita == 6 || d.Modalita == 8;
    const bool offset = pali && d.PiantaPaliPassate < 1;
    const auto se = [colonna2](bool mostra, std::uint8_t stato) -> std::uint8_t {
        return colonna2 && mostra ? stato : 0;
    };
    const bool vistaRotta = !d.DirGraf;
    metti(1107, 6, 2, se(d.Modalita != 7, 2));
    metti(1106, 7, 2, se(pali, 2));
    metti(1108, 8, 2, se(offset, vistaRotta ? 2 : 1));
    metti(1109, 9, 2, se(offset, vistaRotta && std::fabs(d.DirOffset) > 1e-7 ? 2 : 1));
    metti(1110, d.BloccoOffset ? 11 : 10, 2, se(offset, d.OffsetVisibile ? 2 : 1));
    // The status picture closes up into column 2 when that is empty.
    const int colStato = righe[2] > 0 ? 3 : 2;
    metti(0, d.EsitoServer == 1 ? 13 : 14, colStato, d.EsitoServer == 1 || d.EsitoServer == -1 ? 2 : 0);
    return b;
}

TRect CellaBottone(const TRect& pannello, int colonna, int riga, int W, int H)
{
    // Each column and row is preceded by 8 pixels: with 50 x 50 pictures, column 2, row 3 starts
    // at 66, 124 from the panel's corner.
    const int left = pannello.Left + (colonna - 1) * W + 8 * colonna;
    const int top = pannello.Top + (riga - 1) * H + 8 * riga;
    return {left, top, left + W, top + H};
}

void DisegnaBottoni(DrawSurface& s, TButtons& btns, const TImmagini* immagini, int CombineColor,
                    const DatiBottoni& d)
{
    if (!s.Attacca())
        return;
    const TRect pannello = s.Pannelli().Pnl_Disegno.Area;
    // Picture 0 sets the cell size for all buttons; without it cells are 50 x 50, and buttons are
    // registered even when nothing can be painted.
    const Image32* primo = immagini != nullptr ? immagini->Bmp_PulsGraf_DN(0, CombineColor) : nullptr;
    const int W = primo != nullptr && primo->width() > 0 ? primo->width() : 50;
    const int H = primo != nullptr && primo->height() > 0 ? primo->height() : 50;
    for (const BottoneMappa& b : LayoutBottoniMappa(d)) {
        const TRect cella = b.Riga > 0 ? CellaBottone(pannello, b.Colonna, b.Riga, W, H) : TRect{};
        if (b.Codice != 0)
            btns.ChkBtn(b.Codice, cella, b.Stato);
        if (b.Stato == 0 || immagini == nullptr)
            continue;
        if (const Image32* img = immagini->Bmp_PulsGraf_DN(b.Immagine, CombineColor); img != nullptr && s.Attacca())
            s.VG().blendImage(img->view(), cella.Left, cella.Top);
    }
}

} // namespace velkor
