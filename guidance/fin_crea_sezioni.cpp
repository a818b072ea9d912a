/*
 * Edits a boom as a text of widths split by '#', counted from the centre outward, so one stored
 * width stands for a left and a right section. Apri turns the implement's text into this form, the
 * buttons rewrite the text or TipoBarra, and the label and panel methods work everything out again
 * from the text. SezIndex counts sections from the left end of the bar, and posizione maps it to a
 * width. The editing methods call normalizza so that the index stays inside the bar. Conferma
 * builds the result, and ApplicaCreaSezioni writes it into the current implement.
 */
#include "guidance/fin_crea_sezioni.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

namespace {

// Lower limit in metres of a stored width. The centre stores half its width, so it cannot be
// stepped below 1 m.
constexpr double kMinimoSezione = 0.5;

std::string senzaMarcatori(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == 'F' || c == 'T'; }), s.end());
    return s;
}

std::string tagliaSpazi(const std::string& s)
{
    // An all-blank text returns early, because substr from npos would throw.
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

double numeroSezione(const std::string& s)
{
    // Markers go first, so blanks behind them are trimmed too: "T 3.5" becomes " 3.5" and then
    // "3.5".
    const std::string t = tagliaSpazi(senzaMarcatori(s));
    return FVal(t);
}

// The formats pad to a fixed width; the padding is cut so that the result can be stored or put in
// a label.
std::string formato(const char* f, double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, f, v);
    return tagliaSpazi(buf);
}

} // namespace

TFCreaSez TFCreaSez::Apri(const TDatiAttrezzo& tool)
{
    TFCreaSez e;
    // Only the part before '$' is edited. Without a '$', find gives npos and substr takes the
    // whole text.
    const std::string testo = tool.LargSezStr.substr(0, tool.LargSezStr.find('$'));
    e.TipoBarra = ToolTypeSection_Str(testo);
    e.SezStrTmp = testo;
    if (e.TipoBarra == 0) {
        // The working width: a strip gives its length; a plain number or an
        // empty text the implement's LargMax (never twice a half).
        double larghezza = tool.LargMax;
        const auto pv = testo.find(';');
        if (pv != std::string::npos) {
            // "12;15" gives 15 - 12 = 3, stored as "3.000". A strip whose end is not beyond its
            // start keeps LargMax.
            const double inizio = numeroSezione(testo.substr(0, pv));
            const double fine = numeroSezione(testo.substr(pv + 1));
            if (fine - inizio > 0)
                larghezza = fine - inizio;
        } else if (!(larghezza > 0)) {
            larghezza = numeroSezione(testo);
        }
        e.SezStrTmp = formato("%10.3f", std::max(larghezza, 0.0));
    }
    e.SezStrTmp = senzaMarcatori(e.SezStrTmp);
    // -1 asks normalizza for the default selection: the centre section of an odd bar, the first
    // one right of the middle in an even bar.
    e.SezIndex = -1;
    e.normalizza();
    return e;
}

// Splits at each '#'. An empty text still gives one empty field, so the list is never empty and
// m() is at least 1, which the clamp in normalizza needs.
std::vector<std::string> TFCreaSez::campi() const
{
    std::vector<std::string> c;
    std::size_t a = 0;
    while (true) {
        const std::size_t b = SezStrTmp.find('#', a);
        c.push_back(SezStrTmp.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos)
            break;
        a = b + 1;
    }
    return c;
}

void TFCreaSez::scriviCampi(const std::vector<std::string>& c)
{
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i)
        s += (i ? "#" : "") + c[i];
    SezStrTmp = s;
}

std::vector<double> TFCreaSez::Larghezze() const
{
    std::vector<double> w;
    for (const std::string& c : campi()) {
        w.push_back(numeroSezione(c));
        if (TipoBarra == 0)
            break;
    }
    return w;
}

int TFCreaSez::m() const { return static_cast<int>(Larghezze().size()); }

// Brings text and selection into line with TipoBarra. A bar without sections keeps only the first
// field. Otherwise the index is held in 0 to 2n - 1, and on an odd bar the right half of the
// centre (n) is folded onto the left half (n - 1), so the centre has one index.
void TFCreaSez::normalizza()
{
    if (TipoBarra == 0) {
        const auto c = campi();
        SezStrTmp = c.empty() ? std::string() : c[0];
        SezIndex = 0;
        return;
    }
    const int n = m();
    if (SezIndex < 0)
        SezIndex = n;
    SezIndex = std::clamp(SezIndex, 0, 2 * n - 1);
    if (TipoBarra == 1 && SezIndex == n)
        SezIndex = n - 1;
}

// With three widths, indices 0, 1, 2 (left end to middle) give 3, 2, 1 and indices 3, 4, 5 give 1,
// 2, 3.
int TFCreaSez::posizione(int index) const
{
    const int n = m();
    return index < n ? n - index : index - n + 1;
}

std::vector<PannelloSezione> TFCreaSez::Pannelli(int pixel)
{
    normalizza();
    std::vector<PannelloSezione> out;
    const std::vector<double> w = Larghezze();
    if (TipoBarra == 0) {
        PannelloSezione p;
        p.Indice = 0;
        p.Left = 1;
        p.Width = pixel - 2;
        p.Caption = formato("%10.2f", w.empty() ? 0.0 : w[0]);
        p.Tinta = PannelloSezione::Colore::Selezionato;
        out.push_back(p);
        return out;
    }
    const int n = static_cast<int>(w.size());
    double totale = 0;
    for (double x : w)
        totale += 2 * x;
    // Without a positive total there is nothing to share out, and the division below would fail.
    if (!(totale > 0))
        return out;
    std::vector<int> px(static_cast<std::size_t>(2 * n));
    int somma = 0;
    for (int i = 0; i < 2 * n; ++i) {
        const double wi = i < n ? w[static_cast<std::size_t>(n - 1 - i)] : w[static_cast<std::size_t>(i - n)];
        // Each half-bar element is rounded by itself, so the sum can miss the bar's width. Seven
        // equal widths on 480 pixels give 14 elements of 34, 476 in all, and the offset of 2
        // centres them.
        px[static_cast<std::size_t>(i)] = static_cast<int>(std::nearbyint(wi / totale * pixel));
        somma += px[static_cast<std::size_t>(i)];
    }
    const int offset = (pixel - somma) / 2;
    int x = 0;
    for (int i = 0; i < 2 * n; ++i) {
        const int larg = px[static_cast<std::size_t>(i)];
        const bool centro = TipoBarra == 1 && i == n - 1;
        if (TipoBarra == 1 && i == n) {
            x += larg;
            continue; // the right half of the centre is drawn with the left
        }
        PannelloSezione p;
        p.Indice = i;
        p.Left = x + offset + 1;
        // The centre is drawn once over both its halves. The 2 pixels taken off, with Left moved
        // by 1, leave a gap between neighbours.
        p.Width = (centro ? 2 * larg : larg) - 2;
        const double wi = i < n ? w[static_cast<std::size_t>(n - 1 - i)] : w[static_cast<std::size_t>(i - n)];
        p.Caption = formato("%10.2f", centro ? 2 * wi : wi);
        // Selection wins over the centre colour, and the centre over the side colours.
        p.Tinta = i == SezIndex ? PannelloSezione::Colore::Selezionato
                  : centro      ? PannelloSezione::Colore::Centro
                  : i < n       ? PannelloSezione::Colore::Sinistra
                                : PannelloSezione::Colore::Destra;
        out.push_back(p);
        x += larg;
    }
    return out;
}

std::string TFCreaSez::Elemento() const
{
    if (TipoBarra == 0)
        return "U";
    const int n = m();
    if (TipoBarra == 1 && SezIndex == n - 1)
        return "C";
    // Numbers grow outward from the middle. With three widths an even bar reads L2 L1 L0 R0 R1 R2;
    // on an odd bar C takes the place of L0 and R0.
    return SezIndex < n ? "L" + std::to_string(n - SezIndex - 1) : "R" + std::to_string(SezIndex - n);
}

double TFCreaSez::LarghezzaSelezionata() const
{
    const std::vector<double> w = Larghezze();
    if (w.empty())
        return 0.0;
    if (TipoBarra == 0)
        return w[0];
    // Needs a selection inside the bar, as normalizza leaves it.
    const double v = w[static_cast<std::size_t>(posizione(SezIndex) - 1)];
    return TipoBarra == 1 && SezIndex == m() - 1 ? 2 * v : v;
}

// A bar without sections starts at minus half its width. A bar with sections is measured from its
// left end: for widths 1#2 on an even bar, index 2 starts at 2 + 1 = 3 m.
double TFCreaSez::Inizio() const
{
    const std::vector<double> w = Larghezze();
    if (TipoBarra == 0)
        return w.empty() ? 0.0 : -w[0] / 2;
    const int n = static_cast<int>(w.size());
    double s = 0;
    for (int i = 0; i < SezIndex; ++i)
        s += i < n ? w[static_cast<std::size_t>(n - 1 - i)] : w[static_cast<std::size_t>(i - n)];
    return s;
}

void Trad_LoadCreaSezioni(Traduzioni& t)
{
    t.Trad_AddVoice("StrCreaModificaSezioni", "Sections manager");
    t.Trad_AddVoice("StrElSelDimProg", "Element: %s; Size: %s m; From: %s m; To: %s m");
}

std::string TestoElementoSezione()
{
    std::string t = Trad_Fai("StrElSelDimProg");
    return t.empty() ? "Element: %s; Size: %s m; From: %s m; To: %s m" : t;
}

std::string TFCreaSez::TestoSel() const
{
    const std::string dati[4] = {Elemento(), formato("%5.2f", LarghezzaSelezionata()), formato("%6.2f", Inizio()),
                                 formato("%6.2f", Inizio() + LarghezzaSelezionata())};
    std::string modello = TestoElementoSezione();
    std::string out;
    int k = 0;
    for (std::size_t i = 0; i < modello.size(); ++i) {
        // The translated text is not used as a printf format. Values replace %s in order, a
        // translation with fewer %s drops the last values, and a fifth %s stays as it is.
        if (modello[i] == '%' && i + 1 < modello.size() && modello[i + 1] == 's' && k < 4) {
            out += dati[k++];
            ++i;
        } else {
            out += modello[i];
        }
    }
    return out;
}

std::string TFCreaSez::TestoDatiGen() const
{
    const std::vector<double> w = Larghezze();
    if (TipoBarra == 0)
        return "1 - " + formato("%5.2f", w.empty() ? 0.0 : w[0]) + " m.";
    double somma = 0;
    for (double x : w)
        somma += x;
    const int n = static_cast<int>(w.size());
    // Doubling the sum also holds for an odd bar, whose first width is half the centre: 1#3 gives
    // 3 sections and 8.00 m.
    return std::to_string(TipoBarra == 1 ? 2 * n - 1 : 2 * n) + " - " + formato("%5.2f", 2 * somma) + " m.";
}

std::string TFCreaSez::TestoSx() const
{
    if (TipoBarra == 0)
        return {};
    const std::vector<double> w = Larghezze();
    double somma = 0;
    for (double x : w)
        somma += x;
    // The centre belongs to neither side, so its half is left out of the sum and of the count.
    if (TipoBarra == 1 && !w.empty())
        somma -= w[0];
    const int n = static_cast<int>(w.size());
    return std::to_string(TipoBarra == 1 ? n - 1 : n) + " - " + formato("%5.2f", somma) + " m.";
}

std::string TFCreaSez::TestoDx() const { return TestoSx(); }

void TFCreaSez::Passo(double d)
{
    normalizza();
    if (TipoBarra == 1 && SezIndex == m() - 1)
        d /= 2; // the stored value is the half-width of the centre
    const std::vector<double> w = Larghezze();
    if (w.empty())
        return;
    const double attuale = TipoBarra == 0 ? w[0] : w[static_cast<std::size_t>(posizione(SezIndex) - 1)];
    // The limit also lifts a smaller stored width: 0.3 stepped by 0.1 becomes 0.5.
    const double nuovo = std::max(attuale + d, kMinimoSezione);
    CambiaDatiStringaSez(SezIndex, formato("%10.3f", nuovo));
}

void TFCreaSez::CambiaDatiStringaSez(int index, const std::string& value)
{
    std::vector<std::string> c = campi();
    if (TipoBarra == 0) {
        // A bar without sections has nothing to remove or double, so both commands leave its
        // single width as it is.
        SezStrTmp = value == "^-" || value == "^+" ? (c.empty() ? std::string() : c[0]) : value;
        return;
    }
    const int n = m();
    const int p = posizione(index);
    if (p < 1 || p > static_cast<int>(c.size()))
        return;
    const bool destra = index >= n;
    if (value == "^-") {
        // The last width is kept, so the bar does not become empty.
        if (c.size() <= 1)
            return;
        c.erase(c.begin() + (p - 1));
        // Removing a width takes a section from both sides. One step back makes up for the one
        // lost on the left, and the second, for a right section, moves to the neighbour on its
        // left. With three widths, index 4 becomes 2.
        if (SezIndex > 0)
            --SezIndex;
        if (destra)
            --SezIndex;
    } else if (value == "^+") {
        c.insert(c.begin() + (p - 1), c[static_cast<std::size_t>(p - 1)]);
        // The selection ends on the right-hand one of the two equal neighbours: with two widths,
        // index 2 becomes 4 of six.
        ++SezIndex;
        if (destra)
            ++SezIndex;
    } else {
        c[static_cast<std::size_t>(p - 1)] = value;
    }
    scriviCampi(c);
    SezIndex = std::max(SezIndex, 0);
}

void TFCreaSez::NuovaSezione()
{
    normalizza();
    // MaxSezioni / 2 - 1 is 5, so six widths may still grow: 12 sections become seven widths on an
    // odd bar, which is 13. A seventh width stops further adding.
    if (TipoBarra == 0 || std::count(SezStrTmp.begin(), SezStrTmp.end(), '#') > MaxSezioni / 2 - 1)
        return;
    // Adding alternates. An even bar doubles the selected width and turns odd, its inner pair
    // becoming the centre; an odd bar only splits its centre. "3" (2 sections) becomes "3#3" with
    // 3 sections, then the same text with 4.
    if (TipoBarra == 2) {
        CambiaDatiStringaSez(SezIndex, "^+");
        TipoBarra = 1;
    } else {
        TipoBarra = 2;
    }
    normalizza();
}

void TFCreaSez::EliminaSezione()
{
    normalizza();
    if (TipoBarra == 1) {
        CambiaDatiStringaSez(SezIndex, "^-");
        TipoBarra = 2;
    } else if (TipoBarra == 2) {
        // The reverse step: the inner pair merges into the centre with the widths untouched, and
        // two sections fall back to a bar without sections.
        TipoBarra = m() <= 1 ? 0 : 1;
    }
    normalizza();
}

void TFCreaSez::BarraFissa()
{
    TipoBarra = 0;
    normalizza();
}

void TFCreaSez::BarraSezioni()
{
    if (TipoBarra == 0)
        TipoBarra = 2;
    SezIndex = -1;
    normalizza();
}

std::optional<TFCreaSez::Risultato> TFCreaSez::Conferma() const
{
    const std::string testo = tagliaSpazi(senzaMarcatori(SezStrTmp));
    // Annulla empties the text, and this is how that reaches the caller.
    if (testo.empty())
        return std::nullopt;
    Risultato r;
    if (TipoBarra > 0) {
        const int c = static_cast<int>(std::count(testo.begin(), testo.end(), '#'));
        r.Sections = 2 * c + 2 - (TipoBarra == 1 ? 1 : 0);
        for (double w : Larghezze())
            r.LargMax += 2 * w;
    } else {
        r.Sections = 1;
        r.LargMax = numeroSezione(testo);
    }
    r.LargSezStr = testo;
    // Two sections store a single number, the same form as a bar without sections, so the T tells
    // them apart. Odd counts from 3 get F, as "1#3" alone could mean 3 or 4 sections.
    if (r.Sections == 2)
        r.LargSezStr = "T" + testo;
    else if (r.Sections > 2 && r.Sections % 2 == 1)
        r.LargSezStr = "F" + testo;
    return r;
}

void ApplicaCreaSezioni(TAttrezzo& attrezzo, const TFCreaSez& editor)
{
    const auto r = editor.Conferma();
    if (!r)
        return;
    attrezzo.ModificaCorrente([&r](TDatiAttrezzo& t) {
        t.Sections = r->Sections;
        t.LargMax = r->LargMax;
        t.LargSezStr = r->LargSezStr;
        // Runs last, on a record that already holds the three new values.
        ToolExtensionCalc(t);
    });
}

} // namespace velkor
