#include "display/pulsanti.h"

#include <cstdio>

#include "display/testi_celle.h"

namespace velkor {

namespace {

using namespace celle;

const Image32* immagine80(const TImmagini* img, int indice)
{
    if (img == nullptr || indice < 0 || static_cast<std::size_t>(indice) >= img->Bmp_Pulsanti.size())
        return nullptr;
    return &img->Bmp_Pulsanti[static_cast<std::size_t>(indice)];
}

void centraImmagine(DrawSurface& s, const Image32* im, const TRect& cella)
{
    if (im == nullptr || im->isNull())
        return;
    s.VG().blendImage(im->view(), cella.Left + (cella.Width() - im->width()) / 2,
                      cella.Top + (cella.Height() - im->height()) / 2);
}

void didascalia(DrawSurface& s, const TRect& cella, std::string_view testo, std::uint32_t bordo, double spessore)
{
    if (testo.empty())
        return;
    Canvas& vg = s.VG();
    if (!s.ScritteAnsi) {
        s.ImpostaTestoDelphi("ARIAL", -20, kRosso, kGrigio, true, false);
        s.StileTestoDelphi().SfondoPieno = false;
        s.ScriviTestoDelphi(cella.Left + 5, cella.Top, testo);
        return;
    }
    if (!vg.font("ARIAL", 20, true, false, 0.0))
        return;
    vg.textAlignment(AlignH::Left, AlignV::Bottom);
    vg.fillColor(kRosso, 180);
    vg.lineColor(bordo, 200);
    vg.lineWidth(spessore);
    vg.text(cella.Left + 5, cella.Top + 20, testo);
}

bool modoSenzaSeminatrice(int m) { return m == 2 || m == 3 || m == 4 || m == 7; }

CellaBarra cella(int colonna, int immagine, std::int32_t codice, std::uint8_t stato, std::string testo = {})
{
    return CellaBarra{colonna, immagine, std::move(testo), codice, stato};
}

CellaBarra colonnaOffset(const StatoBarra& st)
{
    const std::int32_t codice = st.PandrelAttivo && !modoSenzaSeminatrice(st.Modalita) ? 214 : 204;
    if (!st.Lavoro)
        return cella(4, 6, codice, kBtnNascosto, "4");
    const bool libero = st.Agganciato <= 0 && !st.InPausa;
    switch (st.Modalita) {
    case 2:
        return cella(4, 6, codice, kBtnNascosto, "4");
    case 3:
        return cella(4, 6, codice, st.Fase == 3 && st.SubFase == 1 && libero ? kBtnNormale : kBtnDisabilitato, "4");
    case 4: {
        const bool nascosto = st.Industria40Attivo && st.DisabledTrackM3 == !st.Industria40DefaultAbilitaLinee;
        return cella(4, st.DisabledTrackM3 ? 16 : 17, codice, nascosto ? kBtnNascosto : kBtnNormale, "4");
    }
    case 7:
        return cella(4, st.DXFStrade < 1 ? 18 : 19, codice, st.DXFStrade == 0 ? kBtnNascosto : kBtnNormale, "4");
    default: {
        std::uint8_t stato = st.Fase == 2 && st.SubFase == 1 && libero ? kBtnNormale : kBtnDisabilitato;
        if (st.ModalitaDXFAttiva)
            stato = kBtnNascosto;
        return cella(4, 6, codice, stato, "4");
    }
    }
}

CellaBarra colonnaAggancio(const StatoBarra& st)
{
    if (!st.Lavoro)
        return cella(5, 5, 202, kBtnNascosto, "5");
    const int k = st.PointsMarker ? 25 : 5;
    const bool agganciato = st.Agganciato != 0;
    const bool senzaFile = !agganciato && st.FileFatte == 0;
    int immagine = agganciato ? 7 : k;
    std::uint8_t stato = kBtnNormale;
    switch (st.Modalita) {
    case 3:
    case 4:
        stato = st.Fase < 1 || senzaFile ? kBtnDisabilitato : kBtnNormale;
        break;
    case 6:
    case 8:
        immagine = agganciato ? 7 : 5;
        stato = st.Fase < 2 || senzaFile ? kBtnDisabilitato : kBtnNormale;
        if (!st.PiantaPaliPassate)
            stato = kBtnNascosto;
        break;
    case 7:
        immagine = agganciato ? 23 : 22;
        stato = st.Fase < 2 || st.DXFTracciamento < 2 || senzaFile ? kBtnDisabilitato : kBtnNormale;
        break;
    default:
        stato = st.Fase < 2 || senzaFile ? kBtnDisabilitato : kBtnNormale;
        break;
    }
    if (st.AggancioDaBox)
        stato = kBtnNascosto;
    return cella(5, immagine, 202, stato, "5");
}

CellaBarra colonnaChiusura(const StatoBarra& st)
{
    if (!st.Lavoro)
        return cella(7, 8, 203, kBtnNascosto, "7");
    if (st.Modalita == 7 && st.DXFTracciamento <= 1) {
        const bool dentro = st.DXFTracciamento == -1 && !st.DXFNomeTracc.empty();
        return cella(7, 20, 402, dentro ? kBtnNormale : kBtnDisabilitato, "7");
    }
    return cella(7, 8, 203, kBtnNormale, "7");
}

void rettangoloPieno(Canvas& vg, const TRect& r, std::uint32_t colore, int alfa)
{
    vg.fillColor(colore, alfa);
    vg.noLine();
    vg.rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void bloccoTesti(DrawSurface& s, const TRect& pannello, std::string_view titolo)
{
    const std::vector<std::string> righe = TestiBloccoBarra(titolo);
    const int posR[3] = {1, 6, 11};
    for (std::size_t i = 0; i < righe.size() && i < 3; ++i) {
        const bool grassetto = i == 0;
        const int x = pannello.Left + 5;
        const int y = pannello.Top + 5 * posR[i];
        if (s.ScritteAnsi) {
            Canvas& vg = s.VG();
            if (!vg.font("ARIAL", grassetto ? 25 : 20, grassetto, false, 0.0))
                continue;
            vg.textAlignment(AlignH::Left, AlignV::Bottom);
            vg.fillColor(kBlu, 250);
            vg.lineColor(kNero, 250);
            vg.lineWidth(0);
            vg.text(x, y + 20, righe[i]);
        } else {
            s.ImpostaTestoDelphi("ARIAL", grassetto ? -25 : -20, kBlu, 0xC0C0C0, grassetto, false);
            s.StileTestoDelphi().SfondoPieno = false;  // the bar shows through
            s.ScriviTestoDelphi(x, y, righe[i]);
        }
    }
}

} // namespace

TRect CellaGriglia(const TRect& pannello, int Colonne, int Righe, int Colonna, int Riga)
{
    if (Colonne < 1)
        Colonne = 1;
    if (Righe < 1)
        Righe = 1;
    const int w = (pannello.Width() - 5) / Colonne - 5;
    const int h = (pannello.Height() - 5) / Righe - 5;
    const int left = pannello.Left + 5 * Colonna + w * (Colonna - 1);
    const int top = pannello.Top + 5 * Riga + h * (Riga - 1);
    return {left, top, left + w, top + h};
}

std::vector<CellaBarra> CelleBarra(const StatoBarra& st)
{
    switch (st.Pagina) {
    case kPaginaNuovoLavoro: {
        const bool senzaDxf = st.VKModalita == 2 || st.VKModalita == 3 || st.VKModalita == 7;
        return {cella(6, 2, 120, senzaDxf ? kBtnNascosto : kBtnNormale), cella(7, 10, 121, kBtnNormale),
                cella(8, 9, 122, kBtnNormale)};
    }
    case kPaginaGPS:
        return {cella(8, 9, 150, kBtnNormale)};
    case kPaginaSettaggi:
        return {cella(8, 9, 140, kBtnNormale)};
    case kPaginaJobManager:
        return {cella(4, 21, 170, kBtnNormale), cella(5, 12, 161, kBtnNormale), cella(6, 13, 162, kBtnNormale),
                cella(7, 14, 163, st.DatiJobOk ? kBtnNormale : kBtnDisabilitato), cella(8, 9, 160, kBtnNormale)};
    case kPaginaDxfManager:
        return {cella(5, 21, 168, kBtnNormale), cella(6, 24, 169, kBtnNormale), cella(7, 10, 180, kBtnNormale),
                cella(8, 9, 181, kBtnNormale)};
    default:
        break;
    }
    std::vector<CellaBarra> v;
    v.push_back(cella(1, 0, 100, kBtnNormale, "1"));
    v.push_back(cella(2, 2, 102, kBtnNormale, "2"));
    v.push_back(cella(3, st.VKModalita == 8 ? 26 : 1, 101, kBtnNormale, "3"));
    v.push_back(colonnaOffset(st));
    v.push_back(colonnaAggancio(st));
    v.push_back(cella(6, 4, 201, !st.Lavoro ? kBtnNascosto : st.InPausa ? kBtnAttivo : kBtnNormale, "6"));
    v.push_back(colonnaChiusura(st));
    v.push_back(cella(8, 3, 103, kBtnNormale, "8"));
    return v;
}

std::vector<std::string> TestiBloccoBarra(std::string_view TitoloFinP)
{
    return {std::string(TitoloFinP), "Velkor precision farming terminals", "www.velkor.example - info@velkor.example"};
}

void DisegnaPulsante(DrawSurface& s, TButtons& set, const TImmagini* img, const TRect& BtRect, int Indice,
                     std::string_view Testo, int Colonne, int Righe, int Colonna, int Riga, std::int32_t Codice,
                     std::uint8_t Stato)
{
    const TRect r = CellaGriglia(BtRect, Colonne, Righe, Colonna, Riga);
    set.ChkBtn(Codice, r, Stato);
    if (Stato == kBtnNascosto)
        return;
    Canvas& vg = s.VG();
    vg.fillColor(kGrigio, 255);
    vg.lineColor(kBianco, 255);
    vg.lineWidth(0);
    vg.rectangle(r.Left, r.Top, r.Right, r.Bottom);
    centraImmagine(s, immagine80(img, Indice), r);
    if (Stato == kBtnDisabilitato)
        rettangoloPieno(vg, r, kGrigio, 200);
    else if (Stato == kBtnAttivo)
        rettangoloPieno(vg, r, kBlu, 80);
    didascalia(s, r, Testo, kGrigio, 0);
}

void DisegnaPulsanteMod(DrawSurface& s, TButtons& set, const TImmagini* img, const TRect& BtRect, int Indice,
                        std::string_view Testo, int Colonne, int Righe, int Colonna, int Riga,
                        std::int32_t Codice, std::uint8_t Stato)
{
    const TRect r = CellaGriglia(BtRect, Colonne, Righe, Colonna, Riga);
    set.ChkBtn(Codice, r, Stato);
    if (Stato == kBtnNascosto)
        return;
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();
    vg.fillColor(c.ColBiancoNero, 255);
    vg.lineColor(c.ColNeroBianco, 255);
    vg.lineWidth(1);
    vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, 3);
    if (img != nullptr)
        centraImmagine(s, img->Bmp_PulsMod_DN(Indice, s.ViewPorta().CombineColor.load()), r);
    if (Stato == kBtnDisabilitato || Stato == kBtnAttivo) {
        vg.fillColor(Stato == kBtnDisabilitato ? c.ColBiancoNero : kBlu, Stato == kBtnDisabilitato ? 200 : 80);
        vg.noLine();
        vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, 3);
    }
    didascalia(s, r, Testo, c.ColNeroBianco, 1);
}

void NascondiTutti(TButtons& set)
{
    const int n = set.Count();
    for (int i = 0; i < n; ++i)
        set.SetStatus(i, kBtnNascosto);
}

void DisegnaAreaPulsanti(DrawSurface& s, TButtons& set, const TImmagini* img, const StatoBarra& st,
                         std::string_view TitoloFinP)
{
    if (!s.Attacca())
        return;
    const TRect pannello = s.Pannelli().Pnl_Buttons.Area;
    s.Clippa(pannello);
    s.VG().clearClipBox(kGrigio);
    if (st.Pagina == kPaginaNuovoLavoro || st.Pagina == kPaginaJobManager || st.Pagina == kPaginaDxfManager)
        bloccoTesti(s, pannello, TitoloFinP);
    for (const CellaBarra& c : CelleBarra(st))
        DisegnaPulsante(s, set, img, pannello, c.Immagine, c.Testo, 8, 1, c.Colonna, 1, c.Codice, c.Stato);
}

// ---------------------------------------------------------------------------
// Offset panel

std::vector<CellaBarra> CelleOffset(const StatoOffset& st)
{
    const bool modifica = st.Visibile && !st.Pandrel;
    const std::uint8_t regola = modifica ? (st.OffSetBlock ? kBtnNormale : kBtnDisabilitato) : kBtnNascosto;
    const std::uint8_t aperto = st.Visibile ? kBtnNormale : kBtnNascosto;
    return {cella(1, st.OffSetBlock ? 7 : 8, 205, modifica ? kBtnNormale : kBtnNascosto, "A"),
            cella(2, 2, 206, regola, "B"),
            cella(3, -1, 0, regola),
            cella(5, 4, 207, regola, "C"),
            cella(6, 5, st.Pandrel ? 218 : 208, aperto, "D"),
            cella(7, 6, st.Pandrel ? 219 : 209, aperto, "E")};
}

std::string TestoOffset(const StatoOffset& st)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", st.OffSetBlock ? st.OffSetLarg : st.OffSetVal);
    return buf;
}

void DisegnaOffSet(DrawSurface& s, TButtons& set, const TImmagini* img, const StatoOffset& st)
{
    if (!s.Attacca())
        return;
    const TRect pannello = s.Pannelli().Pnl_OffSet.Area;
    s.Clippa(pannello);
    Canvas& vg = s.VG();
    vg.fillColor(kGrigio, 255);
    TRect griglia = pannello;
    if (st.Visibile) {
        // The tab points at the bar's offset cell, wherever it was
        // registered in the set.
        int i = set.FindBtnIndexByCode(204);
        if (i < 0)
            i = set.FindBtnIndexByCode(214);
        const std::vector<TVKBtn> tutti = set.Copia();
        const double L = pannello.Left, T = pannello.Top, Rt = pannello.Right, B = pannello.Bottom;
        std::vector<double> xy;
        xy = {L, B - 20};
        if (i >= 0 && static_cast<std::size_t>(i) < tutti.size()) {
            const TRect& R = tutti[static_cast<std::size_t>(i)].Area;
            const double tab[] = {R.Left - 5.0, B - 20, R.Left + 5.0, B, R.Right - 5.0, B, R.Right + 5.0, B - 20};
            xy.insert(xy.end(), std::begin(tab), std::end(tab));
        }
        const double resto[] = {Rt, B - 20, Rt, T, L, T};
        xy.insert(xy.end(), std::begin(resto), std::end(resto));
        vg.lineColor(s.Colori().ColLimeVerde, 255);
        vg.lineWidth(1);
        vg.polygon(xy);
        griglia.Bottom -= 20;
    }
    for (const CellaBarra& c : CelleOffset(st)) {
        if (c.Codice != 0) {
            DisegnaPulsanteMod(s, set, img, griglia, c.Immagine, c.Testo, 7, 1, c.Colonna, 1, c.Codice, c.Stato);
            continue;
        }
        if (c.Stato == kBtnNascosto)
            continue;
        // The value box over columns 3 and 4.
        const TRect c3 = CellaGriglia(griglia, 7, 1, 3, 1);
        const TRect box{c3.Left, griglia.Top + 5, c3.Left + 2 * c3.Width() + 5, griglia.Top + 5 + c3.Height()};
        rettangoloPieno(vg, box, kBianco, 180);
        const std::uint32_t colore = c.Stato == kBtnDisabilitato ? kGrigio : kNero;
        if (vg.font("ARIAL", 50, true, false, 0.0)) {
            vg.textAlignment(AlignH::Center, AlignV::Center);
            vg.fillColor(colore, 180);
            vg.lineColor(colore, 200);
            vg.lineWidth(1);
            vg.text((box.Left + box.Right) / 2.0, box.Top + 30, TestoOffset(st));
        }
    }
}

} // namespace velkor
