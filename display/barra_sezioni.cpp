/*
 * Draws the sections bar and registers its keys in the caller's button set, anew each frame. In
 * dosing mode the value blocks take an upper row and the cells a lower one; otherwise the cells
 * have the only row. A cell is one section with a pictogram, or one nozzle with a dot per section
 * of its node. Along the way registrato notes the section codes in use, and at the end the unused
 * codes are hidden, so that keys left from an earlier frame stop answering.
 */
#include "display/barra_sezioni.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/bottoni.h"
#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"
#include "display/immagini.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace barra_sezioni {

constexpr std::uint32_t kNeroBarra = 0x000000;
constexpr std::uint32_t kArgento = 0xC0C0C0;
constexpr std::uint32_t kVerdeChiaro = 0x99FF9A; // 154, 255, 153
constexpr std::uint32_t kRosaChiaro = 0xCCCAFF;  // 255, 202, 204
constexpr std::uint32_t kVerdePunto = 0x008000;
constexpr std::uint32_t kRossoPunto = 0x0000FF;

std::string valore(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.1f", v);
    std::string t = buf;
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

// Null when there are no pictures, the index is past the end or the entry is empty; callers then
// leave out only the picture.
const Image32* figura(const TImmagini* img, std::size_t i)
{
    if (img == nullptr || i >= img->Bmp_Device.size() || img->Bmp_Device[i].isNull())
        return nullptr;
    return &img->Bmp_Device[i];
}

// A grid of R rows and C columns of full-size cells centred in the panel, with k and r counted
// from 1. A panel 800 wide with C = 8 has 80 pixels over on each side, so column 1 starts at Left
// + 80.
struct Griglia {
    TRect pan;
    int R = 1;
    int C = 1;
    int x(int k) const { return (pan.Width() - C * kLarghezzaCellaSezione) / 2 + (k - 1) * kLarghezzaCellaSezione + pan.Left; }
    int y(int r) const { return (pan.Height() - R * kAltezzaCellaSezione) / 2 + (r - 1) * kAltezzaCellaSezione + pan.Top; }
};

void blocco(Canvas& vg, const TImmagini* img, int x, int y, const std::string& ideale, const std::string& reale,
            const char* unita, bool visibile)
{
    if (!visibile)
        return;
    if (const Image32* b = figura(img, 0))
        vg.blendImage(b->view(), x, y);
    vg.fillColor(kNeroBarra, 255);
    vg.lineColor(kNeroBarra, 255);
    // An empty value leaves its line blank without moving the others; the speed block, which has
    // no ideal value, relies on this.
    if (!ideale.empty())
        vg.text(x + 16, y + 8, ideale);
    if (!reale.empty())
        vg.text(x + 16, y + 28, reale);
    vg.text(x + 16, y + 48, unita);
}

void tasto(Canvas& vg, TButtons& set, const TImmagini* img, int x, int y, std::int32_t codice, std::size_t immagine,
           std::uint8_t stato, bool visibile)
{
    if (stato == kBtnNascosto)
        return; // hidden with the codes this frame did not register
    set.ChkBtn(codice, TRect{x, y, x + kLarghezzaCellaSezione, y + kAltezzaCellaSezione}, stato);
    if (visibile)
        if (const Image32* b = figura(img, immagine))
            vg.blendImage(b->view(), x, y);
}

// The pictogram of section n of N in the cell (X, Y) w wide.
void disSez(Canvas& vg, int X, int Y, int W, int N, int n)
{
    const TettoSezione t = TettoDisSez(N, n);
    const double L = X + 1;
    const double Rx = X + W - 1;
    const double M = X + W / 2;
    // SxT and DxT are added to y, so a larger value puts the roof lower. With values from 0 to 16
    // it stays between Y + 21 and Y + 37, above the base at Y + 51.
    const double ySx = Y + t.SxT + 21;
    const double yDx = Y + t.DxT + 21;
    const double yM = Y + (t.SxT + t.DxT) / 2 + 21;
    const double yB = Y + 51;
    vg.line(L, ySx, Rx, yDx);
    vg.line(L, yB, Rx, yB);
    vg.line(L, ySx, L, yB);
    vg.line(Rx, yDx, Rx, yB);
    vg.line(M, yM, M, yB);
    // The diagonals mirror about the middle of the boom: in left sections they rise towards it, in
    // right ones they fall away from it, and in the middle section both meet at the top of the
    // centre post.
    if (t.Lato <= 0)
        vg.line(L, yB, M, yM);
    else
        vg.line(L, ySx, M, yB);
    if (t.Lato < 0)
        vg.line(M, yB, Rx, yDx);
    else
        vg.line(M, yM, Rx, yB);
}

// An empty function counts as every section closed; calling it would throw.
bool aperta(const DatiBarraSezioni& d, int n) { return d.SezioneAperta && d.SezioneAperta(n); }

} // namespace barra_sezioni

using namespace barra_sezioni;

std::vector<std::int32_t> CodiciBarraSezioni()
{
    std::vector<std::int32_t> v;
    for (std::int32_t c = kCodicePrimaSezione; c <= kCodiceUltimaSezione; ++c)
        v.push_back(c);
    for (std::int32_t c = 2601; c <= 2604; ++c)
        v.push_back(c);
    return v;
}

int LarghezzaCellaSezione(int larghezza, int celle)
{
    // Integer division: 30 cells in 1000 pixels are 33 wide, and the caller splits the 10 left
    // over into margins.
    return std::min(larghezza / std::max(celle, 1), kLarghezzaCellaSezione);
}

TettoSezione TettoDisSez(int N, int n)
{
    TettoSezione t;
    const int m = (N + 1) / 2;
    t.Lato = n == m ? 0 : (n > m ? 1 : -1);
    // A single section has a flat roof, and q would be 0 in the divisions below.
    if (N < 2)
        return t;
    const double s = kAltezzaCellaSezione / 2 - 20;
    const double q = N / 2;
    // a and b count the steps of the left and right edge from the outer end of the boom, so the
    // edges of neighbours meet. For N = 5 (s = 16, q = 2) the pairs are 16 and 8, 8 and 0, 0 and
    // 0, 0 and 8, 8 and 16.
    const double a = t.Lato > 0 ? N - n + 1 : n - 1;
    const double b = t.Lato >= 0 ? N - n : n;
    // Halves to the even neighbour, as the roof was always drawn.
    t.SxT = static_cast<int>(std::nearbyint(s - a * s / q));
    t.DxT = static_cast<int>(std::nearbyint(s - b * s / q));
    return t;
}

bool DisegnaBarraSezioni(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiBarraSezioni& d)
{
    if (!d.ThreadAttivo)
        return false;
    const TPannello& pannello = s.Pannelli().Pnl_Sezioni;
    const bool visibile = pannello.Visibile && s.Attacca();
    Canvas& vg = s.VG();
    if (visibile) {
        s.Clippa(pannello.Area);
        // Set once for all the value blocks: blocco sets colours but neither font nor alignment.
        vg.font("TAHOMA", 18, false, false, 0.0);
        vg.textAlignment(AlignH::Left, AlignV::Top);
        vg.lineWidth(1);
        vg.fillColor(kNeroBarra, 255);
        vg.lineColor(kNeroBarra, 255);
    }
    const ValoriBarraSezioni& v = d.Valori;
    const bool ugelli = v.ModUgelli;
    Griglia g{pannello.Area};
    const int pw = kLarghezzaCellaSezione;
    const int ph = kAltezzaCellaSezione;

    if (v.ModDosaggio) {
        g.R = 2;
        g.C = ugelli ? 10 : 8;
        struct Blocco {
            std::string ideale, reale;
            const char* unita;
        };
        std::vector<Blocco> blocchi = {
            {"", valore(d.Speed), "km/h"},
            {valore(v.VolumeIdeale), valore(v.VolumeReale), "lt/ha"},
            {valore(v.PortataIdeale), valore(v.PortataReale), "lt/min"},
        };
        if (ugelli) {
            blocchi.push_back({valore(v.LivelloIdeale), valore(v.LivelloReale), "lt"});
            blocchi.push_back({valore(v.PressioneIdeale), valore(v.PressioneReale), "bar"});
        }
        for (std::size_t k = 1; k <= blocchi.size(); ++k) {
            const int ik = static_cast<int>(k);
            const int x = ugelli ? pannello.Area.Left + 8 + (ik - 1) * pw : g.x(ik);
            const Blocco& b = blocchi[k - 1];
            blocco(vg, img, x, g.y(1), b.ideale, b.reale, b.unita, visibile);
        }
        const std::uint8_t stato1 = v.DosTestProporz || v.Pro1BoxAperta ? kBtnNormale : kBtnNascosto;
        const std::uint8_t stato2 = v.DosTestProporz || v.Pro2BoxAperta ? kBtnNormale : kBtnNascosto;
        struct Tasto {
            std::int32_t codice;
            std::size_t immagine;
            std::uint8_t stato;
        };
        // From the right: 2604, 2603, 2602, 2601.
        const Tasto tasti[] = {
            {2604, 5, kBtnNormale},
            {2603, 4, stato2},
            {2602, 3, stato1},
            {2601, v.GeneralePrgAperta ? std::size_t{2} : std::size_t{1}, kBtnNormale},
        };
        for (int j = 1; j <= 4; ++j) {
            const Tasto& t = tasti[j - 1];
            // Columns count back from the right: a panel 800 wide with 8 columns puts 2604 at Left
            // + 640 and 2601 at Left + 400.
            int x = (pannello.Area.Width() - g.C * pw) / 2 + pw * (g.C - j) + pannello.Area.Left;
            int y = g.y(1);
            if (ugelli) {
                x = pannello.Area.Left + pannello.Area.Width() - pw - 8;
                y = pannello.Area.Top + 8 - (j - 1) * ph;
            }
            tasto(vg, set, img, x, y, t.codice, t.immagine, t.stato, visibile);
        }
    }

    g.R = v.ModDosaggio ? 2 : 1;
    const int C = std::max(ugelli ? v.NumeroUgelli : v.SezioniTotali, 0);
    // Capped at 400, the number of section codes, so that a cell's index stays within registrato.
    const int celle = std::min(C, kCodiceUltimaSezione - kCodicePrimaSezione + 1);
    const int w = LarghezzaCellaSezione(pannello.Area.Width(), celle);
    // The last row: under the value blocks when dosing, otherwise the only one.
    const int y0 = (pannello.Area.Height() - g.R * ph) / 2 + (g.R - 1) * ph + pannello.Area.Top;
    const int t = std::max(v.DosTipoNodo, 1);
    std::vector<bool> registrato(static_cast<std::size_t>(kCodiceUltimaSezione - kCodicePrimaSezione + 1), false);
    for (int i = 1; i <= celle; ++i) {
        const int x = (pannello.Area.Width() - celle * w) / 2 + (i - 1) * w + pannello.Area.Left;
        if (!ugelli) {
            // Registered before the visibility test, so a section's key is in the set even when
            // its cell is not drawn.
            set.ChkBtn(kCodicePrimaSezione - 1 + i, TRect{x, y0, x + w, y0 + ph}, kBtnNormale);
            registrato[static_cast<std::size_t>(i - 1)] = true;
            if (!visibile)
                continue;
            vg.lineWidth(3);
            vg.lineColor(kArgento, 255);
            vg.fillColor(aperta(d, i) ? kVerdeChiaro : kRosaChiaro, 255);
            vg.roundedRect(x + 1, y0 + 1, x + w - 1, y0 + ph - 1, 11);
            vg.lineColor(kNeroBarra, 255);
            vg.noFill();
            disSez(vg, x, y0, w, celle, i);
            continue;
        }
        // Nozzle dots are registered only when drawn; otherwise their codes join the hidden ones
        // at the end.
        if (!visibile)
            continue;
        const int y = y0 + 8;
        bool nodoAperto = false;
        // A node counts as open as soon as one of its t sections is. With t = 3, nozzle 2 covers
        // sections 4 to 6.
        for (int j = 1; j <= t; ++j)
            nodoAperto = nodoAperto || aperta(d, (i - 1) * t + j);
        vg.lineWidth(1);
        vg.lineColor(s.Colori().ColNeroBianco, 255);
        vg.fillColor(nodoAperto ? s.Colori().ColWindowNero : kArgento, 255);
        vg.rectangle(x, y, x + w, y + ph);
        for (int j = 1; j <= t; ++j) {
            const int k = (i - 1) * t + j;
            // The cap on celle counts nozzles, not sections, so the codes need a limit of their
            // own. With t = 3, nozzle 134 starts at section 400, code 2500, and its second dot
            // ends the loop.
            if (kCodicePrimaSezione - 1 + k > kCodiceUltimaSezione)
                break;
            const int cx = x + w / 2;
            // The dots divide the cell's height evenly: t = 3 puts them 18, 36 and 54 pixels below
            // y.
            const int cy = y + ph * j / (t + 1);
            const std::uint32_t colore = aperta(d, k) ? kVerdePunto : kRossoPunto;
            vg.lineColor(colore, 255);
            vg.fillColor(colore, 255);
            vg.ellipse(cx, cy, 4, 4);
            set.ChkBtn(kCodicePrimaSezione - 1 + k, TRect{cx - 4, cy - 4, cx + 4, cy + 4}, kBtnNormale);
            registrato[static_cast<std::size_t>(k - 1)] = true;
        }
    }
    // What this frame did not register (fewer sections than before, the
    // dosing keys out of dosing mode, a hidden proportional key) does not
    // answer.
    std::vector<std::int32_t> nascosti;
    // With 9 sections in use, codes 2110 to 2500 end up here.
    for (std::size_t k = 0; k < registrato.size(); ++k)
        if (!registrato[k])
            nascosti.push_back(kCodicePrimaSezione + static_cast<std::int32_t>(k));
    // Listed in the order 2601 to 2604, because j is added to 2601. The conditions must match
    // stato1 and stato2 above, or a key just registered would be hidden again.
    const bool tastiAttivi[] = {
        v.ModDosaggio,
        v.ModDosaggio && (v.DosTestProporz || v.Pro1BoxAperta),
        v.ModDosaggio && (v.DosTestProporz || v.Pro2BoxAperta),
        v.ModDosaggio,
    };
    for (int j = 0; j < 4; ++j)
        if (!tastiAttivi[j])
            nascosti.push_back(2601 + j);
    NascondiCodici(set, nascosti);
    return true;
}

} // namespace velkor
