/*
 * Paints the message box, the compass, the tilt axes or excavator pictures and the out-of-field
 * warning over the finished map. Positions are pixels derived from the Pnl_Disegno area, and
 * Attacca() is asked before canvas work, so a refusal drops that piece and nothing else. Small
 * functions without drawing decide expiry, box size, compass kind, colours and the turn of the
 * pictures; the drawing functions call them and add the geometry. Between frames just the message
 * box keeps something: the size handed back through ImpostaDimensioni, which returns as the least
 * size of the next box.
 */
#include "display/sovrapposizioni_mappa.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/colori_vista.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr double kPiSov = std::numbers::pi;

// Cuts at each CR or LF and drops empty pieces, so "a\r\nb" and "a\n\nb" both give two lines, and
// a text of line breaks alone gives none.
std::vector<std::string> righeMessaggio(const std::string& t)
{
    std::vector<std::string> out;
    std::string riga;
    for (const char ch : t) {
        if (ch == '\r' || ch == '\n') {
            if (!riga.empty())
                out.push_back(riga);
            riga.clear();
        } else {
            riga.push_back(ch);
        }
    }
    if (!riga.empty())
        out.push_back(riga);
    return out;
}

// A point at angle a and radius r from (cx, cy), pixel rows growing down.
void polare(double cx, double cy, double a, double r, double& x, double& y)
{
    // Angles run counterclockwise from the right. The minus on the sine turns "up" into smaller
    // rows: a = pi/2 lands on (cx, cy - r).
    x = cx + r * std::cos(a);
    y = cy - r * std::sin(a);
}

} // namespace

bool MessaggioScaduto(const RMessageRect& m, platform::Tick ora)
{
    // The test for a positive Durata comes first because the cast would turn a negative one into a
    // huge limit. With Durata 5 the message still shows at exactly 5000 ms and is over at 5001;
    // zero or less keeps it without limit.
    return m.Durata > 0 && platform::ticksBetween(m.Inizio, ora) > static_cast<std::uint32_t>(m.Durata) * 1000u;
}

BoxMessaggio CalcolaBoxMessaggio(const RMessageRect& m, const TRect& pannello, int iconaW, int iconaH,
                                 const std::function<double(const std::string&)>& larghezza)
{
    BoxMessaggio b;
    b.Righe = righeMessaggio(m.Testo);
    // Must stay the same formula as `alt` in DisegnaMessaggioAlto, or the height computed here
    // would not match the lines drawn there.
    b.AltezzaFont = std::max(10, m.Font.Size);
    double largo = 0.0;
    for (const std::string& r : b.Righe)
        largo = std::max(largo, larghezza ? larghezza(r) : 0.0);
    const int icona = m.Warning ? iconaW + 4 : 0;
    b.W = std::max(static_cast<int>(std::ceil(largo)) + icona + 8, m.RectW);
    const int righe = static_cast<int>(b.Righe.size()) * (b.AltezzaFont + 4);
    // Text and picture stand side by side, so the taller one decides: two lines at font 16 need
    // 40, a picture of 64 wins, and the box is 72 high.
    b.H = std::max(std::max(righe, m.Warning ? iconaH : 0) + 8, m.RectH);
    b.Left = m.Centro ? (pannello.Width() - b.W) / 2 : m.PosX + pannello.Left + 4;
    b.Top = m.PosY + pannello.Top + 4;
    // The size is kept only while the box ends inside the panel. Otherwise TieniW and TieniH stay
    // 0, so an oversized box is not forced on the next frame; a kept one stops the box from
    // shrinking when the text gets shorter.
    if (m.Mantieni && b.Left + b.W < pannello.Width() && b.Top + b.H < pannello.Height()) {
        b.TieniW = b.W;
        b.TieniH = b.H;
    }
    return b;
}

void DisegnaMessaggioAlto(DrawSurface& s, MessaggioInquadratoBox& box, platform::Tick ora, const Image32* icona)
{
    // A copy is drawn, so the changes made to it below do not reach the box; what must last goes
    // through VKMessageStop and ImpostaDimensioni.
    std::optional<RMessageRect> m = box.Copia();
    if (!m)
        return;
    // Clearing the copy's text sends an expired message through the empty-text exit below, which
    // also resets the kept size. Without that the next message would start with the old box as its
    // least size.
    if (MessaggioScaduto(*m, ora)) {
        box.VKMessageStop();
        m->Testo.clear();
    }
    if (m->Testo.empty()) {
        box.ImpostaDimensioni(0, 0);
        return;
    }
    const std::string font = m->Font.Name.empty() ? std::string("ARIAL") : m->Font.Name;
    const int alt = std::max(10, m->Font.Size);
    // The font has to be set before the box is computed, because the measuring function passed
    // below uses the canvas's current font.
    if (!s.Attacca() || !s.VG().font(font, alt, m->Font.Bold, false, 0.0))
        return;
    const int iw = icona != nullptr ? icona->width() : 0;
    const int ih = icona != nullptr ? icona->height() : 0;
    const TRect pannello = s.Pannelli().Pnl_Disegno.Area;
    const BoxMessaggio b =
        CalcolaBoxMessaggio(*m, pannello, iw, ih, [&s](const std::string& r) { return s.VG().textWidth(r); });
    Canvas& vg = s.VG();
    const int alfa = std::clamp(m->Trasp, 0, 255);
    vg.lineWidth(m->Cont);
    vg.lineColor(m->ColLine, alfa);
    vg.fillColor(m->ColFill, alfa);
    // Comes after lineWidth and lineColor so that a Cont of zero or less ends with no outline at
    // all.
    if (m->Cont <= 0)
        vg.noLine();
    vg.rectangle(b.Left, b.Top, b.Left + b.W, b.Top + b.H);
    if (m->Warning && icona != nullptr)
        vg.blendImage(icona->view(), b.Left + 4, b.Top + (b.H - ih) / 2);
    // Attaches and sets the font again after the box and picture. If this fails the box stays
    // without text, but its size is still written back.
    if (s.Attacca() && vg.font(font, alt, m->Font.Bold, false, 0.0)) {
        vg.fillColor(s.Colori().ColNeroBianco, 255);
        vg.noLine();
        vg.textAlignment(AlignH::Left, AlignV::Top);
        const int x = b.Left + (m->Warning ? iw + 4 : 0) + 4;
        // Beside a warning picture the block of lines is centred in height: a box of 72 with two
        // lines of 20 starts 16 down, plus the margin of 4. Without a warning the lines start at
        // the top margin.
        const int alto = m->Warning ? (b.H - static_cast<int>(b.Righe.size()) * (alt + 4)) / 2 : 0;
        for (std::size_t i = 0; i < b.Righe.size(); ++i)
            vg.text(x, b.Top + alto + static_cast<int>(i) * (alt + 4) + 4, b.Righe[i]);
    }
    box.ImpostaDimensioni(b.TieniW, b.TieniH);
}

int TipoBussola(const DatiBussola& d)
{
    // The tilt source is asked first, so it wins when a dual-antenna heading is there as well.
    if (d.Inclinazioni)
        return 2;
    return d.PreciseDir ? 1 : 0;
}

std::uint32_t ColoreQualita(double rms)
{
    if (rms >= 3.0)
        return rgb(200, 0, 0);
    if (rms >= 1.0)
        return rgb(232, 232, 0);
    return rgb(0, 255, 0);
}

std::string TestoDirezione(double gon)
{
    // Headings are kept in gon and shown in degrees.
    return platform::formatFixed(gon * 0.9, 0) + "\xC2\xB0";
}

void DisegnaBussola(DrawSurface& s, const DatiBussola& d)
{
    if (!s.Attacca())
        return;
    const TRect p = s.Pannelli().Pnl_Disegno.Area;
    // The right edge of the panel; the compass hangs from the top right corner.
    const double P = p.Left + p.Width();
    const int T = std::clamp(d.TraspPass, 0, 255);
    const int tipo = TipoBussola(d);
    const bool grande = tipo != 0;
    // L is the ring's stroke and R its middle radius. The large ring covers radii 60 to 80 and,
    // centred 90 from the edges, leaves 10 pixels free; the small one reaches 50 and leaves 2.5.
    const double L = grande ? 20.0 : 5.0;
    const double R = grande ? 70.0 : 47.5;
    const double cx = P - (grande ? 90.0 : 52.5);
    const double cy = p.Top + (grande ? 90.0 : 52.5);
    // Half the opening of the arrow: 18 degrees on the large compass, 31.5 on the small one.
    const double F = grande ? kPiSov / 10.0 : 0.175 * kPiSov;
    const std::uint32_t grigio = rgb(128, 128, 128);
    // A heading without an RMS counts as 0 and so takes the green colour.
    const std::uint32_t Q = ColoreQualita(d.DirezRMS.value_or(0.0));
    Canvas& vg = s.VG();
    // Ring, cross and the letter N.
    vg.noFill();
    vg.lineWidth(L);
    vg.lineColor(grande ? Q : rgb(64, 64, 64), T);
    vg.ellipse(cx, cy, R, R);
    const auto linea = [&](double x1, double y1, double x2, double y2, double w, std::uint32_t c, int a) {
        vg.lineWidth(w);
        vg.lineColor(c, a);
        vg.line(x1, y1, x2, y2);
    };
    linea(cx - R, cy, cx + R, cy, 1.0, grigio, T);
    linea(cx, cy - R, cx, cy + R, 1.0, grigio, T);
    linea(cx - 5, cy - 20, cx - 5, cy - 40, 3.0, grigio, T);
    linea(cx - 5, cy - 40, cx + 5, cy - 20, 3.0, grigio, T);
    linea(cx + 5, cy - 20, cx + 5, cy - 40, 3.0, grigio, T);
    // The small ring gets a thin black edge at radius 50, the outer side of its stroke.
    if (!grande) {
        vg.noFill();
        vg.lineWidth(1.0);
        vg.lineColor(0x000000, T);
        vg.ellipse(cx, cy, R + L / 2.0, R + L / 2.0);
    }
    // Large: a triangle lying across the ring, tip at radius 80 and base corners at 60. Small: a
    // dart through the centre, tip on the ring, two tail corners behind at R / 1.5 and the centre
    // itself as the notch, which is why it needs four points and a polygon.
    const auto freccia = [&](double a, std::uint32_t riempi, int alfa, std::uint32_t bordo, double spess) {
        vg.fillColor(riempi, alfa);
        vg.lineColor(bordo, T);
        vg.lineWidth(spess);
        double x[4], y[4];
        if (grande) {
            polare(cx, cy, a, R + L / 2, x[0], y[0]);
            polare(cx, cy, a + F, R - L / 2, x[1], y[1]);
            polare(cx, cy, a - F, R - L / 2, x[2], y[2]);
            vg.triangle(x[0], y[0], x[1], y[1], x[2], y[2]);
        } else {
            polare(cx, cy, a, R, x[0], y[0]);
            polare(cx, cy, a + kPiSov + F, R / 1.5, x[1], y[1]);
            x[2] = cx;
            y[2] = cy;
            polare(cx, cy, a + kPiSov - F, R / 1.5, x[3], y[3]);
            const double xy[8] = {x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]};
            vg.polygon(xy);
        }
    };
    const std::uint32_t bordo = grande ? 0xFFFFFF : 0x000000;
    // Drawn before the heading arrow, so that one stays on top when both point the same way.
    if (d.DirezioneAB)
        freccia(*d.DirezioneAB, grande ? Q : grigio, grande ? T : 255, bordo, 1.0);
    freccia(d.Pos_Direz, rgb(0, 0, 255), T, bordo, grande ? 2.0 : L / 4.0);
    // Centres by hand: the alignment is Left and half the measured width is taken off, so the font
    // must be set before textWidth is called. `base` is the bottom of the text.
    const auto testo = [&](const std::string& t, double base, double altezza, std::uint32_t c) {
        if (!s.Attacca() || !vg.font("ARIAL", altezza, false, false, 0.0))
            return;
        vg.fillColor(c, 255);
        vg.lineColor(c, 255);
        vg.lineWidth(1.0);
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.text(cx - vg.textWidth(t) / 2.0, base, t);
    };
    testo(TestoDirezione(d.DirezGon), cy + (grande ? 120.0 : 85.0), grande ? 40.0 : 35.0, grande ? Q : grigio);
    if (tipo == 1 && d.InclinGon) {
        const std::uint32_t qi = ColoreQualita(d.InclinRMS);
        // Gon to radians: a roll of 10 gon is 0.157 and is written as 9 degrees. The bar runs
        // through the centre from t - pi to t, ending at radius 50, inside the ring.
        const double t = *d.InclinGon * kPiSov / 200.0;
        double x1, y1, x2, y2;
        polare(cx, cy, t - kPiSov, R - L, x1, y1);
        polare(cx, cy, t, R - L, x2, y2);
        if (s.Attacca())
            linea(x1, y1, x2, y2, L / 2.0, qi, T);
        testo(platform::formatFixed(t * 180.0 / kPiSov, 0) + "\xC2\xB0", cy + 160.0, 40.0, qi);
    } else if (tipo == 2) {
        // One axis valid and the other not gives yellow; two axes that are each valid or absent
        // give green. The rest stays red, such as both not valid, or one not valid with the other
        // absent.
        std::uint32_t c = rgb(255, 0, 0);
        if ((d.OkX == 1 && d.OkY == -1) || (d.OkX == -1 && d.OkY == 1))
            c = rgb(232, 232, 0);
        else if ((d.OkX == 0 || d.OkX == 1) && (d.OkY == 0 || d.OkY == 1))
            c = rgb(0, 255, 0);
        // One degree moves the circle one pixel, up to 20 either way, so it cannot leave the
        // compass. A tilt of 35 is drawn at 20 while the text below still says 35.
        const double bx = cx + std::clamp(d.InclX, -L, L);
        const double by = cy - std::clamp(d.InclY, -L, L);
        if (s.Attacca()) {
            vg.noFill();
            vg.lineWidth(L / 2.0);
            vg.lineColor(c, T);
            vg.ellipse(bx, by, L, L);
        }
        testo(platform::formatFixed(d.InclX, 0) + "\xC2\xB0," + platform::formatFixed(d.InclY, 0) + "\xC2\xB0",
              cy + 160.0, 40.0, c);
    }
}

void DisegnaAssiInclinati(DrawSurface& s, const DatiAssi& d)
{
    // The axes are longer than the map panel is wide: they keep to it.
    struct ClipPannello {
        DrawSurface& s;
        // The clip in force on entry. It is read before the panel clip is set and put back by the
        // destructor, so the early return for the excavator restores it too.
        std::optional<TRect> prima;
        ~ClipPannello() { s.ClipLivello(prima); }
    } clip{s, s.ClipDelLivello()};
    s.ClipLivello(s.Pannelli().Pnl_Disegno.Area);
    if (d.Escavatore) {
        DisegnaAssiEscavatore(s, d);
        return;
    }
    const TRect p = s.Pannelli().Pnl_Disegno.Area;
    const double X = p.Width() / 2.0;
    const double Y = p.Height() / 2.0;
    constexpr double M = 500.0;
    const ColoriVista& col = s.Colori();
    // Draws one machine's two axes, lateral first. They stand square to each other at equal tilts;
    // `altro` selects the second colour pair, and a state other than 1 or -1 draws no line.
    const auto coppia = [&](const AsseInclinato& lat, const AsseInclinato& lon, bool altro) {
        for (int k = 0; k < 2; ++k) {
            const AsseInclinato& a = k == 0 ? lat : lon;
            if (a.Stato != 1 && a.Stato != -1)
                continue;
            const std::uint32_t c = altro ? (a.Stato == -1 ? col.ColArancioGiallo : col.ColBluAzzurro)
                                          : (a.Stato == -1 ? col.ColRossoGiallo : col.ColNeroBianco);
            // Half-lengths are rounded to whole pixels. At 10 degrees mc = 492 and ms = 87, so the
            // lateral line rises to the right by 87 and the longitudinal one leans left at its
            // top.
            const double r = a.Gradi * kPiSov / 180.0;
            const double mc = std::nearbyint(M * std::cos(r));
            const double ms = std::nearbyint(M * std::sin(r));
            if (!s.Attacca())
                return;
            Canvas& vg = s.VG();
            vg.lineWidth(1.0);
            vg.lineColor(c, 127);
            if (k == 0)
                vg.line(X - mc, Y + ms, X + mc, Y - ms);
            else
                vg.line(X - ms, Y - mc, X + ms, Y + mc);
        }
    };
    // The flag enters the two calls with opposite sense, so tractor and implement never share a
    // colour pair.
    coppia(d.TracX, d.TracY, d.RicevitoreSuAttrezzo);
    coppia(d.ToolX, d.ToolY, !d.RicevitoreSuAttrezzo);
}

double AngoloEscavatore(double gradi)
{
    // A tilt that is NaN or infinite gives no turn; clamp would let NaN through to the corner
    // coordinates.
    if (!std::isfinite(gradi))
        return 0.0;
    return std::clamp(gradi * kPiSov / 180.0, -kPiSov / 4.0, kPiSov / 4.0);
}

namespace {

// One part of an excavator picture: four corners (y up), fill and outline.
struct ParteEscavatore {
    // x, y pairs in order around the outline, as the polygon call takes them.
    double xy[8];
    std::uint32_t riempi;
    std::uint32_t bordo;
};

// Red sits in the low byte, so the order is the reverse of the usual web notation.
constexpr std::uint32_t kSovMarrone = 0x000080;  // (128, 0, 0)
constexpr std::uint32_t kSovAcqua = 0xFFFF00;    // (0, 255, 255)
constexpr std::uint32_t kSovNero = 0x000000;
constexpr std::uint32_t kSovBianco = 0xFFFFFF;

// Parts are painted in array order: the window has to follow the body, or the body's fill would
// cover it.
constexpr ParteEscavatore kEscavatoreDietro[] = {
    {{-8, -28, -8, 40, 8, 40, 8, -28}, kSovMarrone, kSovNero},      // arm
    {{-20, -28, -20, 28, 20, 28, 20, -28}, kSovMarrone, kSovNero},  // body
    {{-12, -4, -12, 20, 12, 20, 12, -4}, kSovAcqua, kSovNero},      // window
    {{-32, -40, -32, -20, 32, -20, 32, -40}, kSovNero, kSovBianco}, // tracks
    {{-4, 28, -4, 32, 4, 32, 4, 28}, kSovBianco, kSovNero},         // lamp
};
// The body comes after the boom and so lies over its foot.
constexpr ParteEscavatore kEscavatoreFianco[] = {
    {{-4, -20, 4, -28, 24, 32, 16, 40}, kSovMarrone, kSovNero},     // boom
    {{16, 32, 16, 40, 40, 40, 40, 32}, kSovMarrone, kSovNero},      // arm tip
    {{-28, -28, -28, 28, 4, 28, 4, -28}, kSovMarrone, kSovNero},    // body
    {{-20, -4, -20, 20, -4, 20, -4, -4}, kSovAcqua, kSovNero},      // window
    {{-40, -40, -40, -20, 24, -20, 24, -40}, kSovNero, kSovBianco}, // tracks
    {{-16, 28, -16, 32, -8, 32, -8, 28}, kSovBianco, kSovNero},     // lamp
};

// A local point (y up) turned by b about (cx, cy), in pixels.
void escRuota(double cx, double cy, double b, double x, double y, double& px, double& py)
{
    // Turns counterclockwise as seen on screen: the local point (10, 0) with b = pi/2 ends 10
    // pixels above the centre.
    px = cx + x * std::cos(b) - y * std::sin(b);
    py = cy - x * std::sin(b) - y * std::cos(b);
}

template <std::size_t N>
void escFigura(DrawSurface& s, const ParteEscavatore (&parti)[N], const AsseInclinato& a, double cx, double cy)
{
    // State 0 leaves the picture out. State -1 still turns it by the tilt, but fills all its parts
    // red and keeps their outlines.
    if (a.Stato == 0)
        return;
    const double b = AngoloEscavatore(a.Gradi);
    for (const ParteEscavatore& p : parti) {
        double xy[8];
        for (int k = 0; k < 4; ++k)
            escRuota(cx, cy, b, p.xy[2 * k], p.xy[2 * k + 1], xy[2 * k], xy[2 * k + 1]);
        if (!s.Attacca())
            return;
        Canvas& vg = s.VG();
        vg.lineWidth(1.0);
        vg.lineColor(p.bordo, 127);
        vg.fillColor(a.Stato == -1 ? rgb(255, 0, 0) : p.riempi, 127);
        vg.polygon(xy);
    }
}

// An implement gauge: a turned segment between two local points, a dot at
// the first, at the second a dot or an arrow head, and the value.
void escMisura(DrawSurface& s, const AsseInclinato& a, double cx, double cy, double x1, double y1, double x2,
               double y2, bool freccia, double tx, double ty)
{
    if (a.Stato == 0)
        return;
    const ColoriVista& col = s.Colori();
    const std::uint32_t c = a.Stato == -1 ? col.ColRossoGiallo : col.ColNeroBianco;
    // The turn stops at 45 degrees while the text below uses the raw value: a tilt of 60 is drawn
    // at 45 and written 60.0.
    const double b = AngoloEscavatore(a.Gradi);
    double ox = 0.0, oy = 0.0, ex = 0.0, ey = 0.0;
    escRuota(cx, cy, b, x1, y1, ox, oy);
    escRuota(cx, cy, b, x2, y2, ex, ey);
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    vg.noFill();
    vg.lineColor(c, 127);
    vg.lineWidth(4.0);
    vg.line(ox, oy, ex, ey);
    vg.ellipse(ox, oy, 4.0, 4.0);
    if (freccia) {
        // Taken from pixel points, where y grows down, so the sines are added as they are. An
        // untilted gauge pointing down has r = pi/2: the tip lies 24 pixels below the end and the
        // base reaches 8 to each side.
        const double r = std::atan2(ey - oy, ex - ox);
        vg.lineWidth(1.0);
        vg.fillColor(c, 127);
        vg.triangle(ex + 24.0 * std::cos(r), ey + 24.0 * std::sin(r), ex - 8.0 * std::sin(r),
                    ey + 8.0 * std::cos(r), ex + 8.0 * std::sin(r), ey - 8.0 * std::cos(r));
    } else {
        vg.ellipse(ex, ey, 4.0, 4.0);
    }
    if (!s.Attacca() || !vg.font("TAHOMA", 60, false, false, 0.0))
        return;
    vg.textAlignment(AlignH::Left, AlignV::Top);
    vg.lineWidth(1.0);
    vg.lineColor(c, 127);
    vg.fillColor(c, 127);
    vg.text(tx, ty, platform::formatFixed(a.Gradi, 1) + "\xC2\xB0");
}

} // namespace

void DisegnaAssiEscavatore(DrawSurface& s, const DatiAssi& d)
{
    try {
        const TRect p = s.Pannelli().Pnl_Disegno.Area;
        // The two centres are 128 apart and 64 below the panel's top. A turned corner reaches at
        // most about 57 pixels from its centre, so the pictures neither touch each other nor cross
        // the top edge.
        escFigura(s, kEscavatoreDietro, d.TracX, p.Right - 384.0, p.Top + 64.0);
        escFigura(s, kEscavatoreFianco, d.TracY, p.Right - 256.0, p.Top + 64.0);
        const double x = p.Left + 240.0;
        // The lateral gauge is a level segment of 64 to each side; the longitudinal one hangs 128
        // down from its pivot and ends in the arrow. Each value stands 80 to the right of the
        // pivot.
        escMisura(s, d.ToolX, x, 80.0, -64.0, 0.0, 64.0, 0.0, false, x + 80.0, 80.0 - 40.0);
        escMisura(s, d.ToolY, x, 120.0, 0.0, 0.0, 0.0, -128.0, true, x + 80.0, 120.0);
    } catch (...) {
        // The tilt pictures are not worth a frame.
    }
}

bool MacchinaFuoriRaggio(double RaggioCampo, double EstCentro, double NordCentro, double lavE, double lavN)
{
    // A radius of zero, or NaN, means there is no limit to leave. The edge counts as outside: with
    // radius 500, offsets of 300 and 400 give true.
    return RaggioCampo >= 1e-7 && std::hypot(lavE - EstCentro, lavN - NordCentro) >= RaggioCampo;
}

void DisegnaMacchinaFuoriRaggio(DrawSurface& s, const Image32* icona, const std::string& MachineOut,
                                const std::string& RangeField)
{
    if (!s.Attacca())
        return;
    const TRect p = s.Pannelli().Pnl_Disegno.Area;
    const int iw = icona != nullptr ? icona->width() : 0;
    const int ih = icona != nullptr ? icona->height() : 0;
    Canvas& vg = s.VG();
    // The picture sits in the lower left corner of the panel, its foot on the bottom edge.
    if (icona != nullptr)
        vg.blendImage(icona->view(), p.Left, p.Bottom - ih);
    if (!s.Attacca() || !vg.font("TAHOMA", 24, false, false, 0.0))
        return;
    vg.textAlignment(AlignH::Left, AlignV::Top);
    vg.lineWidth(1.0);
    vg.lineColor(rgb(255, 0, 0), 255);
    vg.fillColor(rgb(255, 0, 0), 255);
    // The two lines of 24 meet at the picture's middle: with a height of 64 they start 56 and 32
    // pixels above the bottom.
    vg.text(p.Left + iw, p.Bottom + ih / 2.0 - ih - 24.0, MachineOut);
    vg.text(p.Left + iw, p.Bottom + ih / 2.0 - ih, RangeField);
}

} // namespace velkor
