/*
 * Keeps the picture of a drawn layer in square tiles on a fixed pixel grid and composes map frames
 * from them. A frame first brings the kept tiles up to the number of pairs it is given, then
 * blends those in view over the frame's bitmap and draws the lacking ones through the caller's
 * function, within a time slice. The rule that ties the methods together is that a kept tile holds
 * pairs [0, fine_) drawn under chiave_. Rewritten pairs must be announced through Cambiati before
 * the next frame, which compares only the count and the key.
 */
#include "display/tessere_mappa.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "display/agg_canvas.h"

namespace velkor {

namespace {

// How far, in pixels, the view may lie off the grid and still count as on
// it (rounding of the coordinates, far below what moves a pixel).
constexpr double kTolleranzaGriglia = 1e-3;

// Floor division, for b above 0: the built-in one rounds toward zero and would put grid pixels -1
// and 1 in the same tile. With a = -1 and b = 256, q is 0 with a remainder, so the result is -1.
std::int64_t divisioneInBasso(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// x * a / 255, rounded, for bytes.
inline std::uint32_t scala255(std::uint32_t x, std::uint32_t a)
{
    // Adding t >> 8 turns the division by 256 into one by 255: x = a = 255 gives 65153, then 65407
    // >> 8 = 255, so full opacity loses nothing.
    const std::uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr int kBloccoPixel = 8;

// One premultiplied pixel p over q.
inline std::uint32_t fondiPremoltiplicato(std::uint32_t p, std::uint32_t q)
{
    // Colours in p already carry its opacity, so only q is scaled: 0x80800000 over 0xFFFFFFFF
    // leaves resto 127 and gives 0xFFFF7F7F. The caps keep a channel from spilling into its
    // neighbour.
    const std::uint32_t a = p >> 24;
    const std::uint32_t resto = 255 - a;
    const std::uint32_t b = std::min<std::uint32_t>(255, (p & 0xFF) + scala255(q & 0xFF, resto));
    const std::uint32_t g = std::min<std::uint32_t>(255, ((p >> 8) & 0xFF) + scala255((q >> 8) & 0xFF, resto));
    const std::uint32_t r = std::min<std::uint32_t>(255, ((p >> 16) & 0xFF) + scala255((q >> 16) & 0xFF, resto));
    const std::uint32_t aa = std::min<std::uint32_t>(255, a + scala255(q >> 24, resto));
    const std::uint32_t fuso = (aa << 24) | (r << 16) | (g << 8) | b;
    return a == 0 ? q : fuso;
}

} // namespace

// Blends src with its top left corner at (x, y) of the frame, which may be negative; right and
// bottom edges are exclusive. Pixels are read as 32-bit words with the opacity in the top byte.
void CompositaPremoltiplicata(Image32& frame, const Image32& src, int x, int y, const TRect& clip)
{
    if (frame.isNull() || src.isNull())
        return;
    const int left = std::max({clip.Left, 0, x});
    const int top = std::max({clip.Top, 0, y});
    const int right = std::min({clip.Right, frame.width(), x + src.width()});
    const int bottom = std::min({clip.Bottom, frame.height(), y + src.height()});
    if (right <= left || bottom <= top)
        return;
    for (int r = top; r < bottom; ++r) {
        auto* d = reinterpret_cast<std::uint32_t*>(frame.bits() + static_cast<std::ptrdiff_t>(r) * frame.stride()) +
                  left;
        // When the tile starts outside the clip, reading starts inside it: x = -10 with left = 0
        // begins at source column 10.
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(src.bits() + static_cast<std::ptrdiff_t>(r - y) * src.stride()) +
            (left - x);
        // Eight pixels at a time without branches on the pixel, so that the
        // compiler can do them together: a transparent pixel keeps the
        // frame's, an opaque one comes out as it is (the frame's share is
        // scaled by 0). Eight transparent pixels (most of a tile) are
        // passed over at once.
        const int n = right - left;
        int c = 0;
        for (; c + kBloccoPixel <= n; c += kBloccoPixel) {
            std::uint32_t alfa = 0;
            for (int k = 0; k < kBloccoPixel; ++k)
                alfa |= s[c + k];
            if ((alfa >> 24) == 0)
                continue;
            for (int k = 0; k < kBloccoPixel; ++k)
                d[c + k] = fondiPremoltiplicato(s[c + k], d[c + k]);
        }
        // The pixels left over from the blocks of eight: for n = 20, the last four.
        for (; c < n; ++c)
            d[c] = fondiPremoltiplicato(s[c], d[c]);
    }
}

TessereMappa::TessereMappa()
{
    // The map panel of this view port is the whole tile: no information
    // column, no light bar, and the 90-pixel button bar below it.
    vpTessera_.CambiaDisposizione([](TDisposizionePannelli& d) {
        d.Info = false;
        d.Led = false;
        d.ClientW = kLato;
        d.ClientH = kLato + 90;
    });
    superficie_ = std::make_unique<DrawSurface>(vpTessera_, std::make_unique<AggCanvas>());
}

TessereMappa::~TessereMappa() = default;

// With the key invalid, the next Disegna starts from no tiles. scartate_ stays, so discards not
// yet reported still reach the counts.
void TessereMappa::Svuota()
{
    tessere_.clear();
    fine_ = 0;
    chiaveValida_ = false;
    completo_ = false;
}

// Calls f on the kept tiles that the box, in drawn metres, may touch; tiles not kept are not
// created. f must not erase from tessere_, which is being walked.
template <class F>
void TessereMappa::perTessereDi(const RiquadroMetri& r, F&& f)
{
    const double R = chiave_.Rapporto;
    if (!(std::isfinite(r.MinX) && std::isfinite(r.MinY) && std::isfinite(r.MaxX) && std::isfinite(r.MaxY))) {
        // A box that says nothing: every tile may be touched.
        for (auto& [k, t] : tessere_)
            f(k, t);
        return;
    }
    if (r.MaxX < r.MinX || r.MaxY < r.MinY)
        return;  // nothing drawn, nothing touched
    // Two pixels more on every side: strokes and anti-aliasing.
    const double gx0 = std::floor(r.MinX / R) - 2.0;
    const double gx1 = std::ceil(r.MaxX / R) + 2.0;
    // Grid rows grow downwards while Y grows upwards, so MaxY gives the first row: at R = 0.5, Y
    // from 10 to 20 becomes rows -42 to -18, margin included.
    const double gy0 = -std::ceil(r.MaxY / R) - 2.0;
    const double gy1 = -std::floor(r.MinY / R) + 2.0;
    const double S = kLato;
    const double i0 = std::floor(gx0 / S);
    const double i1 = std::floor(gx1 / S);
    const double j0 = std::floor(gy0 / S);
    const double j1 = std::floor(gy1 / S);
    // Walks whichever is fewer, the tiles under the box or those kept, so a huge box costs one
    // pass over the kept ones.
    if ((i1 - i0 + 1.0) * (j1 - j0 + 1.0) > static_cast<double>(tessere_.size())) {
        for (auto& [k, t] : tessere_)
            if (k.first >= i0 && k.first <= i1 && k.second >= j0 && k.second <= j1)
                f(k, t);
        return;
    }
    for (auto i = static_cast<std::int64_t>(i0); i <= static_cast<std::int64_t>(i1); ++i)
        for (auto j = static_cast<std::int64_t>(j0); j <= static_cast<std::int64_t>(j1); ++j)
            if (const auto it = tessere_.find({i, j}); it != tessere_.end())
                f(it->first, it->second);
}

// Draws pairs [da, a) into one tile. With pulisci false the picture already there stays and the
// pairs are added on top, so a pair passed twice would show its translucent faces darker.
void TessereMappa::mostraTessera(std::int64_t i, std::int64_t j, Tessera& t, const Disegnatore& disegna,
                                 std::size_t da, std::size_t a, bool pulisci)
{
    const double R = chiave_.Rapporto;
    const double S = kLato;
    TParamGraf pg;
    pg.Rapporto = R;
    pg.MinX = static_cast<double>(i) * S * R;
    pg.MaxX = pg.MinX + S * R;
    // The bottom pixel row sits at MinY, hence the -1: with S = 256, R = 0.5 and j = 0 it is
    // -127.5, and row 0 falls on Y = 0. Disegna's dy follows the same convention, so tiles meet
    // without a shift.
    pg.MinY = -(static_cast<double>(j) * S + S - 1.0) * R;
    pg.MaxY = pg.MinY + S * R;
    vpTessera_.ImpostaPG_Disegno(pg);
    DrawSurface& s = *superficie_;
    s.InizioFrame();
    if (pulisci)
        t.img.resize(kLato, kLato, 0);
    std::swap(s.BmpXVG(), t.img);
    // Gives the picture back to the tile on every way out, an exception from the drawing function
    // included.
    struct Restituisci {
        DrawSurface& s;
        Tessera& t;
        ~Restituisci() { std::swap(s.BmpXVG(), t.img); }
    } restituisci{s, t};
    if (a > da)
        disegna(s, da, a);
}

// Erases the tiles under r and lowers fine_. The box must cover all that the pairs from `fine` on
// drew, because the tiles left are then taken to hold [0, fine_) alone.
std::size_t TessereMappa::scarta(const RiquadroMetri& r, std::size_t fine)
{
    std::vector<Indice> via;
    // Keys are collected first, since erasing inside the walk would invalidate its iterator.
    perTessereDi(r, [&](const Indice& k, Tessera&) { via.push_back(k); });
    for (const Indice& k : via)
        tessere_.erase(k);
    fine_ = std::min(fine_, fine);
    return via.size();
}

// `vecchio` is where the pairs lay before the rewrite. With fine_ brought down to da, the next
// Disegna draws them at their new place as if they were appended.
void TessereMappa::Cambiati(const ChiaveTessere& chiave, std::size_t da, const RiquadroMetri& vecchio)
{
    // Under another key the next frame drops all the tiles anyway.
    if (!chiaveValida_ || !(chiave == chiave_))
        return;
    scartate_ += scarta(vecchio, da);
}

// Removes the tiles unseen for longest until the limit is met. Tiles stamped with the current
// frame are spared, so the count may stay above the limit.
void TessereMappa::sfoltisci()
{
    while (tessere_.size() > kMassimoTessere) {
        auto vecchia = tessere_.end();
        for (auto it = tessere_.begin(); it != tessere_.end(); ++it)
            if (it->second.usata < frame_ && (vecchia == tessere_.end() || it->second.usata < vecchia->second.usata))
                vecchia = it;
        if (vecchia == tessere_.end())
            return;  // all in view
        tessere_.erase(vecchia);
    }
}

// False means the tiles cannot serve this view and nothing was composed, so the caller has to draw
// the layer itself. True may still leave gaps, which completo_ tells.
bool TessereMappa::Disegna(DrawSurface& s, const TRect& clip, const ChiaveTessere& chiave, double ox, double oy,
                           std::size_t fine, const Disegnatore& disegna, const Riquadro& riquadro)
{
    conteggi_ = {};
    conteggi_.TessereScartate = std::exchange(scartate_, 0);
    completo_ = false;
    const TVista& v = s.Vista();
    const double R = chiave.Rapporto;
    if (!(R > 0.0) || !std::isfinite(R) || v.Rapporto != R || s.BmpXVG().isNull())
        return false;
    const double kxr = (v.MinX + ox) / R;
    const double kyr = (v.MinY + oy) / R;
    // The bound keeps the later conversions to 64-bit integers in range.
    if (!std::isfinite(kxr) || !std::isfinite(kyr) || std::fabs(kxr) > 1e15 || std::fabs(kyr) > 1e15)
        return false;
    const double kx = std::nearbyint(kxr);
    const double ky = std::nearbyint(kyr);
    // At R = 0.5 an origin of 10.5 m is grid pixel 21 and passes; 10.25 m gives 20.5, and tiles
    // laid there would be half a pixel off.
    if (std::fabs(kxr - kx) > kTolleranzaGriglia || std::fabs(kyr - ky) > kTolleranzaGriglia)
        return false;
    ++frame_;

    // What changed since the last frame.
    if (!chiaveValida_ || !(chiave == chiave_)) {
        tessere_.clear();
        chiave_ = chiave;
        chiaveValida_ = true;
        // No tile is left to add to, so the count is taken at once and the missing tiles below are
        // drawn whole.
        fine_ = fine;
    } else if (fine > fine_) {
        // Appended pairs go into the kept tiles they touch, out of view ones too. This comes
        // before missing tiles are made: those are drawn up to the new fine_ and would otherwise
        // get the pairs twice.
        const std::size_t da = fine_;
        perTessereDi(riquadro(da, fine), [&](const Indice& k, Tessera& t) {
            mostraTessera(k.first, k.second, t, disegna, da, fine, false);
            ++conteggi_.TessereAggiornate;
        });
        fine_ = fine;
    } else if (fine < fine_) {
        // The box is asked for with the old fine_, before scarta lowers it.
        conteggi_.TessereScartate += scarta(riquadro(fine, fine_), fine);
    }

    // Frame pixel = grid pixel + (dx, dy).
    const std::int64_t dx = v.L - static_cast<std::int64_t>(kx);
    // ky is the grid height of the map's bottom row: with ky = 100, Hd = 480 and T = 0, dy is 579
    // and grid row -100 lands on frame row 479.
    const std::int64_t dy = static_cast<std::int64_t>(ky) + v.Hd + v.T - 1;
    const TRect area{std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, s.BmpXVG().width()),
                     std::min(clip.Bottom, s.BmpXVG().height())};
    if (area.Right <= area.Left || area.Bottom <= area.Top) {
        completo_ = true;
        return true;
    }
    const std::int64_t S = kLato;
    // Right and Bottom are exclusive, hence the -1 on the last indices. Were S 256, columns 0 to
    // 799 with dx = -1000 would need tiles 3 to 7.
    const std::int64_t i0 = divisioneInBasso(area.Left - dx, S);
    const std::int64_t i1 = divisioneInBasso(area.Right - 1 - dx, S);
    const std::int64_t j0 = divisioneInBasso(area.Top - dy, S);
    const std::int64_t j1 = divisioneInBasso(area.Bottom - 1 - dy, S);

    const auto posa = [&](std::int64_t i, std::int64_t j, const Tessera& t) {
        CompositaPremoltiplicata(s.BmpXVG(), t.img, static_cast<int>(i * S + dx), static_cast<int>(j * S + dy), area);
        ++conteggi_.TessereMostrate;
    };
    std::vector<std::pair<double, Indice>> mancanti;
    const double ci = (i0 + i1) / 2.0;
    const double cj = (j0 + j1) / 2.0;
    for (std::int64_t i = i0; i <= i1; ++i)
        for (std::int64_t j = j0; j <= j1; ++j) {
            const auto it = tessere_.find({i, j});
            if (it == tessere_.end()) {
                mancanti.push_back({std::hypot(i - ci, j - cj), {i, j}});
                continue;
            }
            it->second.usata = frame_;
            posa(i, j, it->second);
        }
    // Nearest to the centre of the view first, so what the time slice leaves out lies at the
    // edges.
    std::sort(mancanti.begin(), mancanti.end());
    const auto inizio = std::chrono::steady_clock::now();
    for (const auto& [distanza, k] : mancanti) {
        // The first missing tile is drawn whatever the time, so successive frames of a still view
        // fill the gaps. The clock is read between tiles, so the slice can be overrun by one
        // tile's drawing.
        if (conteggi_.TessereDisegnate > 0 && std::chrono::steady_clock::now() - inizio > fetta_) {
            ++conteggi_.TessereMancanti;
            continue;
        }
        Tessera& t = tessere_[k];
        t.usata = frame_;
        mostraTessera(k.first, k.second, t, disegna, 0, fine_, true);
        ++conteggi_.TessereDisegnate;
        posa(k.first, k.second, t);
    }
    completo_ = conteggi_.TessereMancanti == 0;
    // Runs after the tiles in view were stamped with this frame, which is what protects them.
    sfoltisci();
    return true;
}

} // namespace velkor
