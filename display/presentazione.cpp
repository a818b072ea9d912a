/*
 * Paints a full page: a centred picture when there is one, a green title over it and a line of
 * text moving left along the bottom. The scroll position and the time of its last step live in the
 * caller's avviso, so the same object must come back on each call for the text to move. When the
 * surface cannot be attached, nothing is drawn and the text does not advance.
 */
#include "display/presentazione.h"

namespace velkor {

namespace {

constexpr std::uint32_t kVerdePresentazione = 0x00FF00;  // 0, 255, 0

} // namespace

void DisegnaPresentazione(DrawSurface& s, const TImmagini* immagini, const std::string& TitoloFinP,
                          TAvvisoScorrevole& avviso, platform::Tick now)
{
    if (!s.Attacca())
        return;
    const TRect& map = s.Pannelli().Pnl_Disegno.Area;
    const TRect page{0, 0, map.Right, map.Bottom};
    s.Clippa(page);

    if (immagini != nullptr && immagini->Bmp_Presentazione) {
        const Image32& picture = *immagini->Bmp_Presentazione;
        s.VG().blendImage(picture.view(), (page.Width() - picture.width()) / 2,
                          (page.Height() - picture.height()) / 2);
    }

    if (s.ImpostaTestoFast("TAHOMA", 28, 0.0, true, true, false)) {
        Canvas& vg = s.VG();
        vg.clipBox(page.Left, page.Top, page.Right, page.Bottom);
        vg.textAlignment(AlignH::Center, AlignV::Center);
        vg.lineWidth(1.0);
        vg.lineColor(kVerdePresentazione, 200);
        vg.fillColor(kVerdePresentazione, 200);
        vg.text(page.Width() / 2.0, page.Height() / 2.0, TitoloFinP);
    }

    s.ImpostaTestoDelphi("ARIAL", 10, s.Colori().ColNeroBianco, s.Colori().ColWindowNero, false, false);
    // At most one step per call, however late the call comes, so slow frames slow the text instead
    // of making it jump.
    if (platform::ticksBetween(avviso.UltimoPasso, now) > 30) {
        ++avviso.Posizione;
        if (avviso.Posizione > s.LarghezzaTestoDelphi(avviso.Testo))
            avviso.Posizione = 0;
        avviso.UltimoPasso = now;
    }
    if (!avviso.Testo.empty())
        s.ScriviTestoDelphi(-avviso.Posizione, map.Bottom - 15, avviso.Testo + "      " + avviso.Testo);
}

} // namespace velkor
