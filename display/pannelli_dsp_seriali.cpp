/*
 * Draws three machine panels: seed sensor alarms as a grid of cells, up to four scanner values as
 * large figures, and the two grape harvester bins as level bars. Layout and arithmetic sit in
 * functions that need no canvas, and the drawing functions call them and then paint. A drawing
 * function returns false when it painted nothing because its panel is hidden, its data is empty or
 * the surface cannot be attached.
 */
#include "display/pannelli_dsp_seriali.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"
#include "platform/numbers.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace pannelli_dsp_seriali {

// 0x00BBGGRR
constexpr std::uint32_t kRossoPannello = 0x0000FF;
constexpr std::uint32_t kVerdePannello = 0x008000;
constexpr std::uint32_t kNeroPannello = 0x000000;
constexpr std::uint32_t kViolaPannello = 0x800080;
// Heights and volumes below this count as zero, which also guards the division in CimaRiempimento.
constexpr double kMinimoPannello = 0.0000001;

void barraCassone(Canvas& vg, std::uint32_t primoPiano, bool infoMode, int x, int y, const CassoneVendemmiatrice& c)
{
    vg.lineWidth(1);
    // Tests for a value, not for non-zero: a full bin gives 0 and is still filled to the top. The
    // fill goes first so the outline stays visible over it.
    if (const auto r = CimaRiempimento(c.Mis, c.Altezza)) {
        vg.noLine();
        vg.fillColor(kViolaPannello, 127);
        vg.rectangle(x - 20, y + *r, x + 20, y + 120);
    }
    // A bad measurement turns outline and volume text red in info mode only.
    const std::uint32_t contorno = infoMode && !c.MisOK ? kRossoPannello : primoPiano;
    vg.lineColor(contorno, 255);
    vg.noFill();
    vg.rectangle(x - 20, y, x + 20, y + 120);
    vg.noLine();
    vg.fillColor(contorno, 127);
    vg.textAlignment(AlignH::Center, AlignV::Top);
    vg.text(x, y + 128, platform::formatFixed(c.Vol, 2));
}

} // namespace pannelli_dsp_seriali


// Spreads n cells over the rows as evenly as possible, the first n % righe rows taking one more.
// For n = 10 and 3 rows they hold 4, 3 and 3, so cell 5 is row 1, column 1.
std::optional<std::pair<int, int>> OttieniPosizione(int n, int righe, int i)
{
    if (n <= 0 || righe <= 0 || i < 0 || i >= n)
        return std::nullopt;
    const int q = n / righe;
    const int r = n % righe;
    int prima = 0;
    for (int riga = 0; riga < righe; ++riga) {
        const int celle = q + (riga < r ? 1 : 0);
        if (i < prima + celle)
            return std::pair<int, int>(riga, i - prima);
        prima += celle;
    }
    // The row sizes add up to n, so a valid index has already returned; this satisfies the
    // compiler.
    return std::nullopt;
}

std::vector<CellaSemi> GrigliaSemi(const TRect& area, int n, int righe)
{
    std::vector<CellaSemi> v;
    const int R = std::max(righe, 1);
    if (n <= 0)
        return v;
    // Columns: n / R rounded up.
    const int C = static_cast<int>(static_cast<double>(n) / R - 0.0000001 + 1);
    const int W = area.Width();
    const int H = area.Height();
    for (int i = 0; i < n; ++i) {
        const auto p = OttieniPosizione(n, R, i);
        if (!p)
            continue;
        const auto [riga, col] = *p;
        // Multiplying before dividing makes neighbouring cells share an edge, with no gaps from
        // rounding: width 100 in 3 columns gives edges 0, 33, 66 and 100.
        v.push_back({i, TRect{area.Left + col * W / C, area.Top + riga * H / R, area.Left + (col + 1) * W / C,
                              area.Top + (riga + 1) * H / R}});
    }
    return v;
}

std::optional<int> CimaRiempimento(double mis, double altezza)
{
    if (!(altezza > pannelli_dsp_seriali::kMinimoPannello))
        return std::nullopt;
    // Clamped so that a reading below 0 or above the bin height stays within the 120 pixel bar.
    // The result counts down from the top: 0.5 in a height of 2 gives 90.
    const double f = std::min(std::max(mis, 0.0), altezza);
    return static_cast<int>(std::lround((1.0 - f / altezza) * 120.0));
}

// Adds the number after the first underscore of each text, so "7_2.5" counts 2.5. Texts without an
// underscore or without a readable number add nothing.
double SommaVolumiScarichi(const std::vector<std::string>& testi)
{
    double totale = 0.0;
    for (const std::string& t : testi) {
        const auto p = t.find('_');
        if (p == std::string::npos)
            continue;
        if (const auto v = platform::parseReal(t.substr(p + 1)))
            totale += *v;
    }
    return totale;
}

bool DisegnaDspControlloSemi(DrawSurface& s, const DatiPannelloSemi& d)
{
    const TPannello& pannello = s.Pannelli().Pnl_DspCtrlSemi;
    if (!pannello.Visibile || !s.Attacca())
        return false;
    Canvas& vg = s.VG();
    s.Clippa(pannello.Area);
    vg.font("ARIAL", 12, false, false, 0.0);
    vg.textAlignment(AlignH::Center, AlignV::Center);
    vg.lineWidth(1);
    const std::uint32_t primoPiano = s.Colori().ColNeroBianco;
    const int n = static_cast<int>(d.Allarmi.size());
    for (const CellaSemi& c : GrigliaSemi(pannello.Area, n, d.Righe)) {
        vg.fillColor(d.Allarmi[static_cast<std::size_t>(c.Sensore)] ? pannelli_dsp_seriali::kRossoPannello : pannelli_dsp_seriali::kVerdePannello, 255);
        vg.lineColor(primoPiano, 255);
        vg.rectangle(c.R.Left, c.R.Top, c.R.Right, c.R.Bottom);
        vg.noLine();
        vg.fillColor(pannelli_dsp_seriali::kNeroPannello, 255);
        // Sensors are indexed from 0 but labelled from 1.
        vg.text((c.R.Left + c.R.Right) / 2, (c.R.Top + c.R.Bottom) / 2, std::to_string(c.Sensore + 1));
    }
    return true;
}

bool DisegnaDspScannerMietitrebbia(DrawSurface& s, const std::vector<double>& valori)
{
    // Values after the fourth are ignored; this limit also keeps the opacity below at 255 or less
    // (4 * 32 + 127 = 255).
    const int n = std::min<int>(static_cast<int>(valori.size()), 4);
    if (n <= 0 || !s.Attacca())
        return false;
    const TPannello& pannello = s.Pannelli().Pnl_Disegno;
    Canvas& vg = s.VG();
    s.Clippa(pannello.Area);
    // Fewer values get larger figures: one is 120 pixels high, four are 30 each, spaced 100 pixels
    // apart.
    const int altezza = 120 / n;
    vg.font("TAHOMA", altezza, false, false, 0.0);
    vg.textAlignment(AlignH::Left, AlignV::Top);
    vg.lineWidth(1);
    vg.noLine();
    vg.fillColor(s.Colori().ColNeroBianco, n * 32 + 127);
    for (int i = 0; i < n; ++i)
        vg.text(pannello.Area.Left + 8 + i * 400 / n, pannello.Area.Bottom - altezza,
                platform::formatFixed(valori[static_cast<std::size_t>(i)], 1));
    return true;
}

bool DisegnaDspVendemmiatrice(DrawSurface& s, const DatiPannelloVendemmiatrice& d)
{
    if (!s.Attacca())
        return false;
    const TPannello& pannello = s.Pannelli().Pnl_Disegno;
    Canvas& vg = s.VG();
    s.Clippa(pannello.Area);
    vg.font("TAHOMA", 30, false, false, 0.0);
    const std::uint32_t primoPiano = s.Colori().ColNeroBianco;
    const int y = pannello.Area.Top + 8;
    const int h = pannello.Area.Width() / 2;
    pannelli_dsp_seriali::barraCassone(vg, primoPiano, d.ViewInfoMode, h - 48, y, d.Sx);
    pannelli_dsp_seriali::barraCassone(vg, primoPiano, d.ViewInfoMode, h + 48, y, d.Dx);
    // The volume is optional, and one that is practically zero is left off the panel. It is placed
    // 96 pixels right of the second bar, the same step as between the bars.
    if (d.Volume && *d.Volume >= pannelli_dsp_seriali::kMinimoPannello) {
        vg.noLine();
        vg.fillColor(primoPiano, 255);
        vg.textAlignment(AlignH::Center, AlignV::Top);
        vg.text(h + 144, y, platform::formatFixed(*d.Volume, 2));
    }
    return true;
}

} // namespace velkor
