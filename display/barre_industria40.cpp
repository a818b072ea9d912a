/*
 * Draws two groups of status cells and round touch buttons on a DrawSurface and registers their
 * codes in the TButtons set for the frame. Both groups work the same way: codes without a place
 * this frame are parked, then the visible elements are registered and, if the surface could be
 * attached, painted. BottoniAutomatico computes the round buttons as plain data without touching
 * the surface, and DisegnaBarraAutomatico filters and paints that list. Parking has to come before
 * registration, because both go through ChkBtn on the same code.
 */
#include "display/barre_industria40.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/bottoni.h"
#include "core/colori_vista.h"
#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"
#include "display/immagini.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace barre_industria40 {

constexpr int kLarghezzaCella = 56;
constexpr int kPassoCella = 64; // cell and gap
constexpr std::uint32_t kNeroCella = 0x000000;
constexpr std::uint32_t kArancioBottone = 0x005FFF; // R 255, G 95, B 0 (0x00BBGGRR)
constexpr std::uint32_t kVerdeBottone = 0x00FF5F;   // R 95, G 255, B 0
constexpr std::size_t kImmagineSettaggi = 5;      // the device pictures' settings picture

// A code that does not answer this frame: no area, hidden state.
void parcheggia(TButtons& set, std::int32_t codice)
{
    set.ChkBtn(codice, TRect{}, kBtnNascosto);
}

// The arrow's tip lies r/4 from (X, Y) in direction a and its shaft runs outwards to r, so it
// points back towards (X, Y). Sines are subtracted because y grows downwards. With a = 0 the shaft
// spans X + r/4 to X + r, the barbs end at X + r/2, r/4 above and below, and the arrow points
// left.
void freccia(Canvas& vg, double X, double Y, double a, double r)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double x0 = X + c * r / 4.0;
    const double y0 = Y - s * r / 4.0;
    vg.line(x0, y0, X + c * r, Y - s * r);
    vg.line(x0, y0, X + c * r / 2.0 - s * r / 4.0, Y - s * r / 2.0 - c * r / 4.0);
    vg.line(x0, y0, X + c * r / 2.0 + s * r / 4.0, Y - s * r / 2.0 + c * r / 4.0);
}

} // namespace barre_industria40

std::optional<TRect> RettangoloCellaIndustria(const TRect& area, int tipo, int riga, int colonna, int righe,
                                              int colonne)
{
    // Tractor-box rows arrive counted two higher than the grid's, so incoming row 3 is grid row 1
    // and rows 1 and 2 fall out in the check below.
    if (tipo == 1)
        riga -= 2;
    // This also protects the division by righe: with righe at 0 no row can pass.
    if (riga < 1 || riga > righe || colonna < 1 || colonna > colonne)
        return std::nullopt;
    // Each row takes an equal share of the height and leaves 8 pixels of it as a gap. An area 200
    // high with 2 rows gives cells 92 high, the second starting 100 below the top.
    const int h = area.Height() / righe - 8;
    // The columns are centred as a block. In an area 200 wide, 3 columns take 192, so the first
    // starts 4 pixels from the left and the second 68.
    const int x = area.Left + (area.Width() - barre_industria40::kPassoCella * colonne) / 2 +
                  barre_industria40::kPassoCella * (colonna - 1);
    const int y = area.Top + (h + 8) * (riga - 1);
    return TRect{x, y, x + barre_industria40::kLarghezzaCella, y + h};
}

bool DisegnaBarraIndustria(DrawSurface& s, TButtons& set, int tipo, const DatiBarraIndustria& d)
{
    const TPannello& pannello = tipo == 1 ? s.Pannelli().Pnl_IndTractor : s.Pannelli().Pnl_IndTool;
    const int righe = tipo == 1 ? d.RigheTrattore : d.RigheAttrezzo;
    const bool mostrato = d.Attivo && pannello.Visibile && righe > 0;
    if (!mostrato)
        return false;
    // A false result only suppresses painting; the loop still registers the cells, so touch does
    // not depend on the picture.
    const bool disegna = s.Attacca();
    Canvas& vg = s.VG();
    if (disegna) {
        s.Clippa(pannello.Area);
        vg.textAlignment(AlignH::Left, AlignV::Top);
        vg.font("TAHOMA", 18, false, false, 0.0);
    }
    const std::uint32_t contorno = s.Colori().ColNeroBianco;
    for (const CellaIndustria& c : d.Celle) {
        const auto r = RettangoloCellaIndustria(pannello.Area, tipo, c.Riga, c.Colonna, righe, d.Colonne);
        if (!r)
            continue;
        // Inert cells are not registered: a button without a code would
        // only cover the buttons under it.
        if (c.Codice != 0)
            set.ChkBtn(c.Codice, *r, kBtnNormale);
        if (!disegna)
            continue;
        vg.lineWidth(2);
        // Setting the colour also switches the stroke back on, which the text of the previous cell
        // turned off with noLine.
        vg.lineColor(contorno);
        vg.fillColor(static_cast<std::uint32_t>(c.Colore));
        vg.roundedRect(r->Left, r->Top, r->Right, r->Bottom, 10);
        const int h = r->Height();
        const auto testo = [&](const std::string& t, int y) {
            if (t.empty())
                return;
            // Size 18 is chosen again for each text because a wide one before it may have left 16
            // active; the width must be measured at 18.
            vg.font("TAHOMA", 18, false, false, 0.0);
            if (vg.textWidth(t) > 48)
                vg.font("TAHOMA", 16, false, false, 0.0);
            vg.noLine();
            vg.fillColor(barre_industria40::kNeroCella);
            // A rough centring by length: one character starts 56 / 3 = 18 pixels in, four start
            // 56 / 6 = 9 pixels in.
            vg.text(r->Left + barre_industria40::kLarghezzaCella / (static_cast<int>(t.size()) + 2), y, t);
        };
        testo(c.Valore, r->Top + h / 3);
        testo(c.Nota, r->Top + 2 * h / 3);
    }
    return true;
}

bool DisegnaBarreIndustria(DrawSurface& s, TButtons& set, const DatiBarraIndustria& d)
{
    // The flow meter answers only where a shown panel registers it.
    barre_industria40::parcheggia(set, kCodiceFlussometro);
    // Both results are stored before they are combined; calling the functions inside the || would
    // skip the tractor panel whenever the implement panel is shown.
    const bool attrezzo = DisegnaBarraIndustria(s, set, 0, d);
    const bool trattore = DisegnaBarraIndustria(s, set, 1, d);
    return attrezzo || trattore;
}

std::vector<BottoneTondo> BottoniAutomatico(const DatiBarraAutomatico& d, const TRect& dspAuto,
                                            const TRect& automatico, int larghezzaImmagine, int altezzaImmagine)
{
    using std::numbers::pi;
    std::vector<BottoneTondo> v;
    // Turns Posizione, counted in radii, into pixels. In a panel 80 high R is 36; in Pnl_DspAuto
    // positions are offsets from the middle, so -3 and 3 lie 108 pixels to either side. In
    // Pnl_Automatico they count from 4 pixels inside the left edge, so position 1 touches that
    // margin and position 3 touches the button at 1.
    const auto aggiungi = [&](BottoneTondo b) {
        const TRect& p = b.Pannello40 ? dspAuto : automatico;
        b.R = p.Height() / 2 - 4;
        b.Y = p.Top + p.Height() / 2;
        b.X = b.Pannello40 ? p.Left + p.Width() / 2 + b.R * b.Posizione : p.Left + 4 + b.R * b.Posizione;
        if (b.Tipo == BottoneTondo::Disegno::Immagine) {
            // For a picture the position gives its left edge, not its centre, and only Area
            // follows the picture's size.
            const int x = p.Left + 4 + b.R * b.Posizione;
            const int y = p.Top + (p.Height() - altezzaImmagine) / 2;
            b.Area = TRect{x, y, x + larghezzaImmagine, y + altezzaImmagine};
        } else {
            const int x = static_cast<int>(b.X);
            const int y = static_cast<int>(b.Y);
            b.Area = TRect{x - b.R, y - b.R, x + b.R, y + b.R};
        }
        v.push_back(std::move(b));
    };
    // Adds the middle button and its two jogs for one device. The jogs use codice + 1 and codice +
    // 2, so the code constants must stay consecutive, left before right. Automatico 0 hides all
    // three, any other value enables them, and only 1 can fill the middle one.
    const auto jog = [&](const DatiBarraAutomatico::Jog& j, std::int32_t codice) {
        if (!j.Attivo)
            return;
        const std::uint8_t stato = j.Automatico != 0 ? kBtnNormale : kBtnNascosto;
        BottoneTondo a;
        a.Codice = codice;
        a.Stato = stato;
        // Holding either jog empties the middle button, so the fill moves to the jog being
        // pressed.
        a.Pieno = j.Automatico == 1 && !j.PremutoSx && !j.PremutoDx;
        a.Direzioni = {0.0, pi};
        aggiungi(a);
        BottoneTondo sx;
        sx.Codice = codice + 1;
        sx.Posizione = -3;
        sx.Stato = stato;
        sx.Pieno = j.PremutoSx;
        sx.Direzioni = {0.0};
        sx.Spostato = true;
        sx.Testo = j.TestoSx;
        aggiungi(sx);
        BottoneTondo dx;
        dx.Codice = codice + 2;
        dx.Posizione = 3;
        dx.Stato = stato;
        dx.Pieno = j.PremutoDx;
        dx.Direzioni = {pi};
        dx.Spostato = true;
        dx.Testo = j.TestoDx;
        aggiungi(dx);
    };
    jog(d.Caterpillar, kCodiceCaterpillar);
    jog(d.Automatico40, kCodiceAutomatico40);
    if (d.SeminatriceAttiva) {
        BottoneTondo b;
        b.Codice = kCodiceSeminatrice;
        b.Pannello40 = false;
        b.Posizione = 1;
        b.Stato = d.SeminatriceAutomatico != 0 ? kBtnNormale : kBtnNascosto;
        b.Pieno = d.SeminatriceAutomatico == 1;
        b.Direzioni = {pi / 4.0, -pi / 4.0, 3.0 * pi / 4.0, -3.0 * pi / 4.0};
        aggiungi(b);
    }
    if (d.AutosterzoAttivo) {
        // k is the autosteer's slot, after the seeder if that runs. Alone, the wheel sits at
        // position 1 and the settings picture at 3; with the seeder they move to 3 and 5.
        const int k = d.SeminatriceAttiva ? 2 : 1;
        const std::uint8_t stato = d.AutosterzoAutomatico != 0 ? kBtnNormale : kBtnNascosto;
        BottoneTondo b;
        b.Codice = kCodiceAutosterzo;
        b.Pannello40 = false;
        b.Posizione = 2 * k - 1;
        b.Stato = stato;
        b.Pieno = d.AutosterzoAutomatico == 1;
        b.Tipo = BottoneTondo::Disegno::Volante;
        aggiungi(b);
        BottoneTondo i;
        i.Codice = kCodiceAutosterzoSettaggi;
        i.Pannello40 = false;
        i.Posizione = 2 * k + 1;
        i.Stato = stato;
        i.Tipo = BottoneTondo::Disegno::Immagine;
        aggiungi(i);
    }
    return v;
}

bool DisegnaBarraAutomatico(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiBarraAutomatico& d)
{
    const TPannello& dspAuto = s.Pannelli().Pnl_DspAuto;
    const TPannello& automatico = s.Pannelli().Pnl_Automatico;
    const Image32* immagine = img && img->Bmp_Device.size() > barre_industria40::kImmagineSettaggi
                                  ? &img->Bmp_Device[barre_industria40::kImmagineSettaggi]
                                  : nullptr;
    // The picture's real size is passed on so that the touch area matches what is blended. Without
    // a picture, 80 x 72 keeps the settings button registered though nothing is painted for it.
    const std::vector<BottoneTondo> bottoni =
        BottoniAutomatico(d, dspAuto.Area, automatico.Area, immagine ? immagine->width() : 80,
                          immagine ? immagine->height() : 72);
    // Codes with no shown button this frame are parked first; a code that
    // two devices share a place for (crawler and row following) is
    // registered by the one drawn.
    std::vector<std::int32_t> mostrati;
    for (const BottoneTondo& b : bottoni)
        if (b.Stato != kBtnNascosto && (b.Pannello40 ? dspAuto.Visibile : automatico.Visibile))
            mostrati.push_back(b.Codice);
    // Works from the fixed list, not from the buttons built, since a device that stopped
    // contributes no button and its code would otherwise keep last frame's area.
    for (const std::int32_t c : CodiciBarraAutomatico())
        if (std::find(mostrati.begin(), mostrati.end(), c) == mostrati.end())
            barre_industria40::parcheggia(set, c);
    if (mostrati.empty())
        return false;

    const bool disegna = s.Attacca();
    Canvas& vg = s.VG();
    const std::uint32_t primoPiano = s.Colori().ColNeroBianco;
    for (const BottoneTondo& b : bottoni) {
        if (std::find(mostrati.begin(), mostrati.end(), b.Codice) == mostrati.end())
            continue;
        set.ChkBtn(b.Codice, b.Area, b.Stato);
        if (!disegna)
            continue;
        // Clipping is set per button because neighbours in the list can belong to different
        // panels.
        s.Clippa(b.Pannello40 ? dspAuto.Area : automatico.Area);
        if (b.Tipo == BottoneTondo::Disegno::Immagine) {
            if (immagine)
                vg.blendImage(immagine->view(), b.Area.Left, b.Area.Top);
            continue;
        }
        const double r = b.R;
        // Whole-number division: a radius of 36 gives a stroke of 3.
        vg.lineWidth(b.R / 10);
        vg.lineColor(primoPiano);
        if (b.Pieno)
            vg.fillColor(b.Tipo == BottoneTondo::Disegno::Volante ? barre_industria40::kVerdeBottone
                                                                   : barre_industria40::kArancioBottone,
                         200);
        else
            vg.noFill();
        vg.ellipse(b.X, b.Y, r, r);
        // Fill is switched off after the disc so that the wheel's inner ring does not paint over
        // it.
        vg.noFill();
        if (b.Tipo == BottoneTondo::Disegno::Volante) {
            vg.ellipse(b.X, b.Y, r / 2.0, r / 2.0);
            vg.line(b.X - r / 2.0, b.Y, b.X + r / 2.0, b.Y);
            vg.line(b.X, b.Y, b.X, b.Y + r / 2.0);
            continue;
        }
        for (const double a : b.Direzioni) {
            double X = b.X;
            double Y = b.Y;
            // Jog arrows are pulled back against their direction. Without text, an arrow at angle
            // 0 covers -r/2 to r/4 around the centre; with text it covers -3r/8 to 3r/8 and drops
            // by r/4 to leave room for the text above.
            if (b.Spostato && b.Testo.empty()) {
                X -= std::cos(a) * 3.0 * r / 4.0;
            } else if (b.Spostato) {
                X -= std::cos(a) * 5.0 * r / 8.0;
                Y += std::sin(a) * 5.0 * r / 8.0 + r / 4.0;
            }
            barre_industria40::freccia(vg, X, Y, a, r);
        }
        if (!b.Testo.empty()) {
            vg.font("TAHOMA", 32, false, false, 0.0);
            vg.textAlignment(AlignH::Left, AlignV::Top);
            vg.noLine();
            vg.fillColor(primoPiano);
            vg.text(b.X - b.R / 3, b.Y - b.R / 2, b.Testo);
        }
    }
    return true;
}

std::vector<std::int32_t> CodiciBarraIndustria()
{
    return {kCodiceFlussometro};
}

// This list drives the parking in DisegnaBarraAutomatico, so a code added to BottoniAutomatico
// must be added here too.
std::vector<std::int32_t> CodiciBarraAutomatico()
{
    return {kCodiceCaterpillar,   kCodiceCaterpillarSx,   kCodiceCaterpillarDx,     kCodiceAutomatico40,
            kCodiceAutomatico40Sx, kCodiceAutomatico40Dx, kCodiceSeminatrice,       kCodiceAutosterzo,
            kCodiceAutosterzoSettaggi};
}

} // namespace velkor
