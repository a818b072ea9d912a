/*
 * Computes the plot grid from its layout settings and answers questions about a position on it.
 * Nuova lays two lists of separators: Blocchi, side by side along the direction of work, and
 * Parcelle, crossing them; Passate takes the midline of each neighbouring pair in Blocchi as a
 * pass. Positions in the lists carry meaning, since served flags, saved lines and pass numbers
 * rest on them, so separators must stay in the order they were laid. Salva and Carica are
 * counterparts and depend on that order too.
 */
#include "devices/pandrel_griglia.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/funzioni_math.h"
#include "core/servizi_dispositivi.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace griglia_pandrel {

// A separator list never grows past what the served flags can index: a
// layout of thousands of long rows would otherwise lay millions of lines.
constexpr std::size_t kMaxSeparatori = kFileFattePandrel + 1;
// The repeat counters of the layout editor.
constexpr std::int32_t kMaxRipeti = 99;

// Negative counts become 0 and 150 becomes 99. Nuova and Passate must both use this, or the passes
// would be numbered for another count of left repeats than the grid has.
std::int32_t ripeti(std::int32_t n) { return std::clamp(n, std::int32_t{0}, kMaxRipeti); }

SeparatorePandrel spostato(const SeparatorePandrel& s, double dx, double dy)
{
    SeparatorePandrel r;
    r.Est1 = s.Est1 + dx;
    r.Nord1 = s.Nord1 + dy;
    r.Est2 = s.Est2 + dx;
    r.Nord2 = s.Nord2 + dy;
    return r;
}

// Repeats the walk over the layout `volte` times, each record `Numero`
// times: each step appends the first separator moved by the distance so far
// along (ux, uy).
void percorri(std::vector<SeparatorePandrel>& lista, const std::vector<RPandrelFile>& layout, std::int32_t volte,
              double ux, double uy)
{
    // Copied, because push_back may move the storage of lista, which must not be empty. Each line
    // is placed from this first one by the running total: records of 2 x 1.5 and 1 x 3, walked
    // twice, give offsets 1.5, 3, 6, 7.5, 9 and 12.
    const SeparatorePandrel primo = lista.front();
    double s = 0.0;
    for (std::int32_t r = 0; r < volte; ++r)
        for (const RPandrelFile& f : layout)
            for (std::int32_t k = 0; k < f.Numero; ++k) {
                if (lista.size() >= kMaxSeparatori)
                    return;
                s += f.Distanza;
                lista.push_back(spostato(primo, s * ux, s * uy));
            }
}

double distanza(const SeparatorePandrel& s, double x, double y)
{
    return DistPRetta(x, y, s.Est1, s.Nord1, s.Est2, s.Nord2);
}

// The pair (i - 1, i) with the smallest summed distance (the later on
// ties); 0 with fewer than two separators.
int coppiaVicina(const std::vector<SeparatorePandrel>& lista, double x, double y)
{
    // Between two parallel lines the distances add up to their spacing; outside they exceed it.
    // Lines at 0, 3 and 6 with the point at 4 give 4 + 1 = 5 and 1 + 2 = 3, so the result is 2.
    int migliore = 0;
    double dMin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < lista.size(); ++i) {
        const double d = distanza(lista[i - 1], x, y) + distanza(lista[i], x, y);
        if (d <= dMin) {
            dMin = d;
            migliore = static_cast<int>(i);
        }
    }
    return migliore;
}

std::string numero(double v)
{
    // No "-0.000" for a coordinate that rounds to nothing.
    if (std::fabs(v) < 0.0005)
        v = 0.0;
    char buf[64];
    // to_chars writes a decimal point whatever the locale, as from_chars in leggiNumero expects.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

std::string coordinate(const SeparatorePandrel& s)
{
    return numero(s.Est1) + "|" + numero(s.Nord1) + "|" + numero(s.Est2) + "|" + numero(s.Nord2);
}

double leggiNumero(std::string_view t)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are taken off first. Text
    // that is no number, or not a finite one, becomes 0.
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

// Missing fields read as 0 and further ones are ignored: "1.5|2|3" gives 1.5, 2, 3 and 0.
SeparatorePandrel leggiSeparatore(std::string_view valore)
{
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (double& v : c) {
        const std::size_t p = valore.find('|');
        v = leggiNumero(valore.substr(0, p));
        if (p == std::string_view::npos) {
            valore = {};
        } else {
            valore.remove_prefix(p + 1);
        }
    }
    SeparatorePandrel s;
    s.Est1 = c[0];
    s.Nord1 = c[1];
    s.Est2 = c[2];
    s.Nord2 = c[3];
    return s;
}

} // namespace griglia_pandrel

using namespace griglia_pandrel;

double SommaPandrel(const std::vector<RPandrelFile>& lista)
{
    double s = 0.0;
    for (const RPandrelFile& f : lista)
        s += f.Distanza * f.Numero;
    return s;
}

// The letters have no zero digit, hence the decrement before each division: 1 is "A", 26 "Z", 27
// "AA", 28 "AB"; 0 or less gives an empty text.
std::string EtichettaPandrel(std::int64_t i)
{
    std::string s;
    while (i > 0) {
        --i;
        s.insert(s.begin(), static_cast<char>('A' + i % 26));
        i /= 26;
    }
    return s;
}

void GrigliaPandrel::Nuova(const TDspPandrelDev& dev, double ax, double ay, double bx, double by)
{
    const double teta = TrovaAngolo(ax, ay, bx, by);
    const double ux = std::cos(teta);
    const double uy = std::sin(teta);
    // Left normal (-uy, ux); right normal (uy, -ux).
    const double W = SommaPandrel(dev.ListaBlocchi);
    const double L = SommaPandrel(dev.ListaParcelle);
    const double c = dev.ListaBlocchi.empty() ? 0.0 : dev.ListaBlocchi.front().Distanza / 2.0;
    const std::int32_t sx = ripeti(dev.RipetiSx);
    const std::int32_t dx = ripeti(dev.RipetiDx);
    const std::int32_t up = ripeti(dev.RipetiUp);
    const std::int32_t dn = ripeti(dev.RipetiDn);

    // Half the first block distance puts the A-B line midway between two separators. With one
    // record of 4 x 1.5 and one repeat on each side, W is 6 and lato 6.75: the separators run from
    // 6.75 left to 5.25 right, the fifth and sixth 0.75 either side of the line.
    const double lato = c + W * sx;
    SeparatorePandrel primo;
    primo.Est1 = ax - lato * uy - L * dn * ux;
    primo.Nord1 = ay + lato * ux - L * dn * uy;
    primo.Est2 = ax - lato * uy + L * up * ux;
    primo.Nord2 = ay + lato * ux + L * up * uy;
    Blocchi.assign(1, primo);
    percorri(Blocchi, dev.ListaBlocchi, sx + dx, uy, -ux);

    // The first cross line joins the rear ends of the first and last block separators, so Blocchi
    // must be complete by now; percorri then moves it forward over up + dn layouts.
    SeparatorePandrel fondo;
    fondo.Est1 = Blocchi.front().Est1;
    fondo.Nord1 = Blocchi.front().Nord1;
    fondo.Est2 = Blocchi.back().Est1;
    fondo.Nord2 = Blocchi.back().Nord1;
    Parcelle.assign(1, fondo);
    percorri(Parcelle, dev.ListaParcelle, up + dn, ux, uy);
}

// Of n separators it makes n - 1 passes, from left to right. perGruppo, the passes in one layout,
// goes into the numbering together with the index from 1 and the left repeats.
std::vector<PassataPandrel> GrigliaPandrel::Passate(const TDspPandrelDev& dev) const
{
    std::int32_t perGruppo = 0;
    for (const RPandrelFile& f : dev.ListaBlocchi)
        perGruppo += f.Numero;
    std::vector<PassataPandrel> out;
    for (std::size_t i = 1; i < Blocchi.size(); ++i) {
        const SeparatorePandrel& a = Blocchi[i - 1];
        const SeparatorePandrel& b = Blocchi[i];
        const NumeroFilaPandrel n = NumeroFilaPandrelDa(static_cast<std::int32_t>(i), ripeti(dev.RipetiSx), perGruppo);
        PassataPandrel p;
        p.Num = n.Num;
        p.Fatta = n.Fatta;
        p.AEst = (a.Est1 + b.Est1) / 2.0;
        p.ANord = (a.Nord1 + b.Nord1) / 2.0;
        p.BEst = (a.Est2 + b.Est2) / 2.0;
        p.BNord = (a.Nord2 + b.Nord2) / 2.0;
        out.push_back(p);
    }
    return out;
}

void GrigliaPandrel::Sposta(double dx, double dy)
{
    for (auto* lista : {&Blocchi, &Parcelle})
        for (SeparatorePandrel& s : *lista) {
            s.Est1 += dx;
            s.Nord1 += dy;
            s.Est2 += dx;
            s.Nord2 += dy;
        }
}

std::optional<double> GrigliaPandrel::LarghezzaPassata(double x, double y) const
{
    const int i = coppiaVicina(Blocchi, x, y);
    if (i == 0)
        return std::nullopt;
    const auto k = static_cast<std::size_t>(i);
    return distanza(Blocchi[k - 1], x, y) + distanza(Blocchi[k], x, y);
}

// Gives -1 for an empty list, which Giro tests before indexing; on equal distances the later
// separator wins.
int GrigliaPandrel::SeparatoreParcelleVicino(double x, double y) const
{
    int migliore = -1;
    double dMin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < Parcelle.size(); ++i) {
        const double d = distanza(Parcelle[i], x, y);
        if (d <= dMin) {
            dMin = d;
            migliore = static_cast<int>(i);
        }
    }
    return migliore;
}

int GrigliaPandrel::Parcella(double x, double y) const { return coppiaVicina(Parcelle, x, y); }

std::string GrigliaPandrel::Blocco(double x, double y) const { return EtichettaPandrel(coppiaVicina(Blocchi, x, y)); }

double GrigliaPandrel::DistanzaParcellaSuccessiva(double x, double y, double d) const
{
    // Comes back unchanged when no separator lies ahead, so callers have to read so large a value
    // as none.
    double migliore = 1.7e308;
    const double cx = std::cos(d);
    const double cy = std::sin(d);
    for (const SeparatorePandrel& s : Parcelle) {
        double xi = 0.0;
        double yi = 0.0;
        if (!IntersezRettaSegmento(x, y, d, s.Est1, s.Nord1, s.Est2, s.Nord2, xi, yi))
            continue;
        // Ahead: within a right angle of the heading, whatever side of the
        // 0/2 pi seam the two angles fall on.
        if ((xi - x) * cx + (yi - y) * cy < 0.0)
            continue;
        migliore = std::min(migliore, std::hypot(xi - x, yi - y));
    }
    return migliore;
}

int GrigliaPandrel::CelleFatte() const
{
    // A separator counts once for each pass it was served on: three passes over one line add 3.
    std::size_t n = 0;
    for (const SeparatorePandrel& s : Parcelle)
        n += s.FileFatte.count();
    return static_cast<int>(n);
}

bool GrigliaPandrel::SegnaFatta(int o, int v)
{
    // The bounds come first because set on a bitset throws past its size; false tells the caller
    // that nothing was stored.
    if (o < 0 || static_cast<std::size_t>(o) >= Parcelle.size() || v < 0 || v >= kFileFattePandrel)
        return false;
    Parcelle[static_cast<std::size_t>(o)].FileFatte.set(static_cast<std::size_t>(v));
    return true;
}

std::vector<std::string> GrigliaPandrel::Salva() const
{
    std::vector<std::string> righe;
    for (std::size_t i = 0; i < Blocchi.size(); ++i)
        righe.push_back("BLOCCO" + std::to_string(i + 1) + "=" + coordinate(Blocchi[i]));
    // The _OK line follows its separator at once, as Carica adds flags to the last one loaded.
    // Passes 0 and 3 are written "0|3|", each index closed by the bar the loader looks for.
    for (std::size_t i = 0; i < Parcelle.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        righe.push_back("PARCELLA" + n + "=" + coordinate(Parcelle[i]));
        std::string ok;
        for (std::size_t k = 0; k < kFileFattePandrel; ++k)
            if (Parcelle[i].FileFatte.test(k))
                ok += std::to_string(k) + "|";
        righe.push_back("PARCELLA" + n + "_OK=" + ok);
    }
    return righe;
}

// Takes one saved entry per call. BLOCCO1 and PARCELLA1 empty their list first; other numbers are
// not read, so positions follow the order of the calls. Flags that come before any separator are
// ignored.
void GrigliaPandrel::Carica(std::string_view voce, std::string_view valore)
{
    const bool ok = voce.find("OK") != std::string_view::npos;
    if (voce.find("BLOCCO") != std::string_view::npos) {
        if (voce == "BLOCCO1")
            Blocchi.clear();
        if (Blocchi.size() < kMaxSeparatori)
            Blocchi.push_back(leggiSeparatore(valore));
    } else if (voce.find("PARCELLA") != std::string_view::npos && !ok) {
        if (voce == "PARCELLA1")
            Parcelle.clear();
        if (Parcelle.size() < kMaxSeparatori)
            Parcelle.push_back(leggiSeparatore(valore));
    } else if (voce.find("PARCELLA") != std::string_view::npos && !Parcelle.empty()) {
        SeparatorePandrel& s = Parcelle.back();
        // Every index followed by "|"; the text after the last one is not.
        std::size_t p = 0;
        while ((p = valore.find('|')) != std::string_view::npos) {
            const std::string_view t = valore.substr(0, p);
            valore.remove_prefix(p + 1);
            long long k = -1;
            const auto r = std::from_chars(t.data(), t.data() + t.size(), k);
            // The piece must be a whole number within the flags; "3x", an empty piece or a
            // negative index is passed over and the loop goes on.
            if (r.ec == std::errc() && r.ptr == t.data() + t.size() && k >= 0 && k < kFileFattePandrel)
                s.FileFatte.set(static_cast<std::size_t>(k));
        }
    }
}

} // namespace velkor
