/*
 * Draws the question bar on the surface's canvas, box by box, each followed by its caption.
 * VKMostraButton chooses colours and places the boxes, then hands every caption to TestoBt, which
 * draws a picture code or the largest text that fits the width. Line and fill settings stay in
 * force between calls and TestoBt changes them, so each box sets its own first.
 */
#include "display/barra_domande.h"

#include <cmath>
#include <optional>

#include "core/stringhe.h"

namespace velkor {

namespace {

constexpr std::uint32_t kNeroBarraDomande = 0x000000;
constexpr std::uint32_t kGrigioBarraDomande = 0x808080;   // 128, 128, 128
constexpr std::uint32_t kArgentoBarraDomande = 0xC0C0C0;  // 192, 192, 192

void cartella(Canvas& vg, double cx, double cy)
{
    // Only the width is set here; the colour is the one the caller left, black when the call comes
    // from VKMostraButton.
    vg.lineWidth(4.0);
    const double segments[7][4] = {
        {cx - 50, cy + 40, cx - 30, cy - 20}, {cx - 30, cy - 20, cx + 50, cy - 20},
        {cx + 50, cy - 20, cx + 30, cy + 40}, {cx + 30, cy + 40, cx - 50, cy + 40},
        {cx - 50, cy + 40, cx - 50, cy - 40}, {cx - 50, cy - 40, cx + 30, cy - 40},
        {cx + 30, cy - 40, cx + 30, cy - 20},
    };
    for (const auto& l : segments)
        vg.line(l[0], l[1], l[2], l[3]);
}

} // namespace

void TestoBt(DrawSurface& s, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3, int x, int y, int W, int H,
             std::string_view Testo, int /*Tipo*/)
{
    if (Testo.empty())
        return;
    const double cx = x + W / 2.0;
    const double cy = y + H / 2.0;
    if (Token(Testo, 1, "_") == "IMG") {
        if (Testo == "IMG_FOLDER")
            cartella(s.VG(), cx, cy);
        return;
    }
    // The widths come from the surface's table: this runs for every caption
    // of the bar in every frame, at up to nine heights each.
    if (s.ScritteAnsi) {
        // Only the width decides; H just centres the text. With W = 200 and widths of 260, 234 and
        // 208 at 50, 45 and 40, a text measuring 182 at 35 is drawn at 35.
        for (int h = 50; h > 5; h -= 5) {
            const std::optional<double> w = s.LarghezzaTestoMemo("TAHOMA", h, true, false, Testo);
            if (!w)
                return;
            if (*w <= W) {
                if (!s.ImpostaTestoFast("TAHOMA", h, 0.0, true, false, false))
                    return;
                Canvas& vg = s.VG();
                vg.fillColor(C1, 255);
                vg.lineColor(C2, 255);
                vg.lineWidth(1.0);
                vg.textAlignment(AlignH::Center, AlignV::Center);
                vg.text(cx, cy, Testo);
                return;
            }
        }
        return;
    }
    int size = 50;
    s.ImpostaTestoDelphi("TAHOMA", size, C1, C3, true, false);
    const auto larghezza = [&s, &size, Testo] {
        return s.LarghezzaTestoMemo(s.StileTestoDelphi().Font, AltezzaPixelDelphi(size), true, false, Testo)
            .value_or(0.0);
    };
    // The search stops at size 10 and the text is drawn even if still too wide. A missing width
    // counts as 0, which ends the search at the current size.
    while (size > 10 && larghezza() > W) {
        size -= 5;
        // The style has to follow size: the height and the drawing below take no size argument.
        s.StileTestoDelphi().Size = size;
    }
    const double w = larghezza();
    const double h = s.AltezzaTestoDelphi();
    s.ScriviTestoDelphi(static_cast<int>(std::nearbyint(cx - w / 2.0)), static_cast<int>(std::nearbyint(cy - h / 2.0)),
                        Testo);
}

void VKMostraButton(DrawSurface& s, const TBarraDomanda& bar)
{
    if (!bar.Visible)
        return;
    const TRect& map = s.Pannelli().Pnl_Disegno.Area;
    // The title hangs from the first answer's top edge, hidden or not, so a bar without answers
    // shows no title. With that top at 600 the title box runs from 480 to 570.
    if (!bar.Title.empty() && !bar.Btns.empty() && s.Attacca()) {
        const int T = bar.Btns.front().Area.Top;
        Canvas& vg = s.VG();
        vg.lineWidth(2.0);
        vg.lineColor(kNeroBarraDomande, 250);
        vg.fillColor(kArgentoBarraDomande, bar.Btns.front().Transparent);
        vg.roundedRect(map.Left + 75, T - 120, map.Right - 75, T - 30, 10.0);
        TestoBt(s, kNeroBarraDomande, kNeroBarraDomande, kArgentoBarraDomande, map.Left + 75, T - 120, map.Width() - 150, 90, bar.Title, 0);
    }
    for (const TVKBtn& b : bar.Btns) {
        if (b.Status == kBtnNascosto)
            continue;
        const bool disabled = b.Status == kBtnDisabilitato;
        const std::uint32_t text = disabled ? kGrigioBarraDomande : b.ColorTxt;
        const std::uint32_t box = disabled ? kArgentoBarraDomande : b.ColorBtn;
        if (!s.Attacca())
            return;
        Canvas& vg = s.VG();
        vg.lineWidth(2.0);
        vg.lineColor(kNeroBarraDomande, 250);
        vg.fillColor(box, b.Transparent);
        // Half of Distance comes off both sides, so boxes whose areas touch stand apart; integer
        // halving turns 9 into 4 per side.
        vg.roundedRect(b.Area.Left + bar.Distance / 2, b.Area.Top, b.Area.Right - bar.Distance / 2, b.Area.Bottom,
                       10.0);
        TestoBt(s, text, kNeroBarraDomande, box, b.Area.Left, b.Area.Top, b.Area.Width(), b.Area.Height(), b.Text, 0);
    }
}

} // namespace velkor
