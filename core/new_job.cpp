/*
 * Builds the new-job page as a list of rows, finds what a touch hits, changes a row's value and
 * stores it. Create reads the context, the program state and the settings, picks the rows that
 * apply and gives them their pixel boxes. Intercept turns a touch into an action and a row index;
 * the row is then changed by ModificaValore or CliccaggioValore, or by ImpostaValore within the
 * limits from EditazioneValore. These change only the row: the choice lasts once Salvataggio has
 * stored it, and its true result calls for a new Create. The last function proposes a job name
 * from a drawing's file name.
 */
#include "core/new_job.h"

#include <algorithm>
#include <cstdio>

#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "core/titolo_tastiera.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

using T = TipoRigaNJ;

// The order matters: entry 0 is No and entry 1 is Yes, and Salvataggio takes ValoreNum == 1 as
// true.
std::vector<std::string> elencoNoSi() { return {TestoOppure("StrNo", "No"), TestoOppure("StrYes", "Yes")}; }

// A row of choices shown by its text: a text no longer in the list is
// emptied, the entry is the first equal one (0 when none).
void sceltaDaTesto(CNJRiga& r, const std::string& valore)
{
    // A text that is not found leaves entry number 0 with an empty text, so saving such a row
    // stores the empty text and not entry 0.
    const auto it = std::find(r.LstItems.begin(), r.LstItems.end(), valore);
    r.ValoreNum = it == r.LstItems.end() ? 0 : static_cast<int>(it - r.LstItems.begin());
    r.ValoreStr = it == r.LstItems.end() ? std::string() : valore;
}

// A row of choices shown by its entry number; one outside the list falls
// back to `ricaduta`.
void sceltaDaNumero(CNJRiga& r, int n, int ricaduta)
{
    if (n < 0 || n >= static_cast<int>(r.LstItems.size()))
        n = ricaduta;
    r.ValoreNum = n;
    // The range is tested again because `ricaduta` may itself lie outside the list: with an empty
    // list, n = 3 becomes 0, which still names no entry, and the text stays empty.
    r.ValoreStr = n >= 0 && n < static_cast<int>(r.LstItems.size()) ? r.LstItems[static_cast<std::size_t>(n)]
                                                                     : std::string();
}

CNJRiga riga(T tipo, std::string titolo, int piuMeno, bool edit, int fontTit, int fontTxt)
{
    CNJRiga r;
    r.Tipo = tipo;
    r.Titolo = std::move(titolo);
    r.PiuMeno = piuMeno;
    r.ConEdit = edit;
    r.FontTitSize = fontTit;
    r.FontTxtSize = fontTxt;
    return r;
}

std::string reale(double v) { return platform::formatFixed(v, 2); }

// The boxes of row n (from 0) at the scroll position.
void disponi(CNJRiga& r, const TRect& sett, int n, int pos)
{
    // The boxes are worked out from both ends inwards, and the value box takes what is left. With
    // a row from 2 to 802 and all the buttons, the title spans 6 to 198, "-" 206 to 278, edit 726
    // to 798, "+" 646 to 718 and the value 286 to 638. A missing button becomes a box of zero
    // width on its neighbour's edge, so the value box widens by itself.
    constexpr int H = CNewJobArea::HRiga;
    // Rows scrolled out get boxes above or below the area instead of being dropped, so a row's
    // index in LstRiga does not depend on the scroll position.
    const int top = sett.Top + (n - pos) * H;
    r.RectRiga = {sett.Left, top, sett.Right, top + H};
    const int w = r.RectRiga.Width();
    const int t = top + 4;
    const int b = top + H - 4;
    r.RecTitle = {r.RectRiga.Left + 4, t, r.RectRiga.Left + w / 4 - 4, b};
    r.RectEdit = r.ConEdit ? TRect{r.RectRiga.Right - (H - 4), t, r.RectRiga.Right - 4, b}
                           : TRect{r.RectRiga.Right, t, r.RectRiga.Right, b};
    r.RectMeno = r.PiuMeno == 1 ? TRect{r.RecTitle.Right + 8, t, r.RecTitle.Right + H, b}
                                : TRect{r.RecTitle.Right, t, r.RecTitle.Right, b};
    r.RectPiu = r.PiuMeno != 0 ? TRect{r.RectEdit.Left - H, t, r.RectEdit.Left - 8, b}
                               : TRect{r.RectEdit.Left, t, r.RectEdit.Left, b};
    r.RectVal = {r.RectMeno.Right + 8, t, r.RectPiu.Left - 8, b};
}

} // namespace

TRect CNewJobArea::RettangoloNome(const TRect& pn)
{
    // These offsets repeat those of AreaTot, AreaNomeLavoro and RecNome in Create; change them
    // together, or the entry box no longer lines up with its title. For a panel from 0 to 800 the
    // title ends at 2 + 796 / 4 - 4 = 197 and the name box starts at 205.
    const TRect tot{pn.Left + 2, pn.Top + 50, pn.Right - 2, pn.Bottom - 2};
    const TRect n{tot.Left, tot.Top, tot.Right, tot.Top + HRiga};
    const int destraNome = n.Left + n.Width() / 4 - 4;
    return {destraNome + 8, n.Top + 4, n.Right - 4, n.Bottom - 4};
}

CNewJobArea CNewJobArea::Create(const TRect& pn, const ContestoNewJob& c, const ProgramState& p,
                                const Impostazioni& st, int PosBarraLavoro)
{
    CNewJobArea a;
    a.AreaTot = {pn.Left + 2, pn.Top + 50, pn.Right - 2, pn.Bottom - 2};
    a.AreaNomeLavoro = {a.AreaTot.Left, a.AreaTot.Top, a.AreaTot.Right, a.AreaTot.Top + HRiga};
    const TRect& n = a.AreaNomeLavoro;
    a.RecNome = {n.Left + 4, n.Top + 4, n.Left + n.Width() / 4 - 4, n.Bottom - 4};
    a.RecLavoro = RettangoloNome(pn);
    a.AreaSett = {a.AreaTot.Left, n.Bottom, a.AreaTot.Right, a.AreaTot.Bottom};
    // Only whole rows count: a height of 450 gives 450 / 80 = 5. A panel too low for the name band
    // would give a negative height, hence the floor of 0.
    a.VisibleItems = std::max(0, a.AreaSett.Height() / HRiga);

    const int m = c.VKModalita;
    const bool pali = m == 6 || m == 8;
    std::vector<CNJRiga>& L = a.LstRiga;

    if (m == 4 && (!c.Industria40Attivo || st.FaiCont_Free.load() != c.Industria40FaiContorno)) {
        CNJRiga r = riga(T::FREE_NOCONTOUR, TestoOppure("StrNoContour", "Draw contour's"), -1, false, 18, 30);
        r.LstItems = elencoNoSi();
        sceltaDaNumero(r, st.FaiCont_Free.load() ? 1 : 0, 0);
        L.push_back(std::move(r));
    }
    if (c.PandrelAttivo) {
        // The Pandrel rows carry a fixed text and no list, so ModificaValore refuses them and
        // Salvataggio has nothing to store for them.
        CNJRiga r = riga(T::NJ_PANDREL_BLOCCHI, "Pandrel", 0, true, 25, 30);
        r.ValoreStr = "Macchinate";
        L.push_back(std::move(r));
        r = riga(T::NJ_PANDREL_PARCELLE, "Pandrel", 0, true, 25, 30);
        r.ValoreStr = "Parcelle";
        L.push_back(std::move(r));
    }
    if (!c.EasyMode && !pali) {
        // These choices are kept in the program state as texts, so they are found again by text
        // even when the list has changed order. The tool below is kept as an entry number and
        // needs sceltaDaNumero.
        const auto lista = [&](T tipo, std::string titolo, bool edit, int fontTxt, const std::vector<std::string>& v,
                               const std::string& valore) {
            CNJRiga r = riga(tipo, std::move(titolo), 1, edit, 25, fontTxt);
            r.LstItems = v;
            sceltaDaTesto(r, valore);
            L.push_back(std::move(r));
        };
        lista(T::NJ_PROC, TestoOppure("StrProcess", "Works"), true, 18, c.Lavori, p.TipoLav_NewJob.get());
        {
            CNJRiga r = riga(T::NJ_TOOL,
                             TestoOppure("StrTractor", "Tractor") + " & " + TestoOppure("StrTool", "Tool"), 1,
                             false, 25, 18);
            r.LstItems = c.Attrezzi;
            sceltaDaNumero(r, p.NAttrezzo_NewJob.load(), 0);
            L.push_back(std::move(r));
        }
        lista(T::NJ_MATE, TestoOppure("StrMaterials", "Materials"), true, 18, c.Materiali, p.TipoMat_NewJob.get());
        lista(T::NJ_CULT, TestoOppure("StrCulture", "Culture"), true, 30, c.Colture, p.Coltura_NewJob.get());
        lista(T::NJ_AZIE, TestoOppure("StrCompany", "Company"), true, 18, c.Aziende, p.Cliente_NewJob.get());
        lista(T::NJ_CAMP, TestoOppure("StrField", "Field"), true, 18, c.Campi, p.Campo_NewJob.get());
    }
    if (m == 2) {
        CNJRiga r = riga(T::NJ_M2_PASSREFER, TestoOppure("StrReferencePass", "Reference pass"), 1, false, 18, 30);
        // The setting holds the position in this list, so reordering the entries would change the
        // meaning of values already saved. The same goes for the lists of the next two rows.
        r.LstItems = {TestoOppure("StrFirst", "First"), TestoOppure("StrLast", "Last"),
                      TestoOppure("StrCircle", "Circle")};
        sceltaDaNumero(r, st.LastPassRef_ABCurvo.load(), 1);
        L.push_back(std::move(r));
        // The number of lines is offered only with "Last" (entry 1). That is why Salvataggio asks
        // for a rebuild after the reference pass changes: this row has to appear or go.
        if (st.LastPassRef_ABCurvo.load() == 1) {
            r = riga(T::NJ_NLINES, TestoOppure("StrLineNumber", "Lines"), 1, false, 25, 30);
            r.LstItems = {"1", "2", "3", "4", "5"};
            // The setting is the entry number, not the number of lines shown: a stored 1 selects
            // "2", which is also the fallback.
            sceltaDaNumero(r, st.NLines_ABCurvo.load(), 1);
            L.push_back(std::move(r));
        }
    }
    if (m == 2 || m == 4) {
        CNJRiga r =
            riga(T::PASS_EXTMODE, TestoOppure("StrPassExtensionMethod", "Pass extension method"), 1, false, 16, 30);
        r.LstItems = {TestoOppure("StrNo", "No"), "AB dir", "Simple", "Balanced"};
        sceltaDaNumero(r, st.Pass_ExtensionMode.load(), 0);
        L.push_back(std::move(r));
    }
    if (pali) {
        // A yes/no row has only the "+" button; as ModificaValore wraps around, each touch on it
        // swaps the two entries.
        const auto siNo = [&](T tipo, std::string titolo, bool valore) {
            CNJRiga r = riga(tipo, std::move(titolo), -1, false, 18, 30);
            r.LstItems = elencoNoSi();
            sceltaDaNumero(r, valore ? 1 : 0, 0);
            L.push_back(std::move(r));
        };
        // A number row has no list: its value lives in ValoreStr alone, and Salvataggio parses it
        // back from there.
        const auto numero = [&](T tipo, std::string titolo, std::string valore) {
            CNJRiga r = riga(tipo, std::move(titolo), 0, true, 18, 30);
            r.ValoreStr = std::move(valore);
            L.push_back(std::move(r));
        };
        const std::string metri = " (m.)";
        if (c.VKPiantaPaliTestata == 1 || c.VKPiantaPaliTestata == -1)
            siNo(T::PP_ABTESTATA, TestoOppure("StrAbTestata", "Draw contour's line"), st.ABTestata_ABPPali.load());
        numero(T::PP_DISTFILE, TestoOppure("StrPassDistFile", "File distance") + metri,
               reale(st.DistFile_ABPPali.load()));
        numero(T::PP_DISTPALI, TestoOppure("StrPassDistPali", "Picket/Plant distance") + metri,
               reale(st.DistPali_ABPPali.load()));
        if (c.VKPiantaPaliQuotaPali == 1 || c.VKPiantaPaliQuotaPali == -1)
            siNo(T::PP_QUOTAPALI, TestoOppure("StrPassQuotaPali", "Picket/Plant in height"),
                 st.QuotaPali_ABPPali.load());
        numero(T::PP_FILESX, TestoOppure("StrPassFileSx", "File left"), std::to_string(st.FileSx_ABPPali.load()));
        numero(T::PP_FILEDX, TestoOppure("StrPassFileDx", "File right"), std::to_string(st.FileDx_ABPPali.load()));
        numero(T::PP_PALIAV, TestoOppure("StrPassPaliAv", "Picket/Plant front"),
               std::to_string(st.PaliAv_ABPPali.load()));
        numero(T::PP_PALIIN, TestoOppure("StrPassPaliIn", "Picket/Plant behind"),
               std::to_string(st.PaliIn_ABPPali.load()));
        // The context decides whether these two rows exist, while the value shown comes from the
        // settings. The small threshold on the distance treats a rounding remainder as zero.
        if (c.VKPiantaPaliNumCampi > 0)
            numero(T::PP_NUMCAMPI, TestoOppure("StrPassNumCampi", "Fields number"),
                   std::to_string(st.NumCampi_ABPPali.load()));
        if (c.VKPiantaPaliDistCampi > 1e-7)
            numero(T::PP_DISTCAMPI, TestoOppure("StrPassDistCampi", "Fields distance") + metri,
                   reale(st.DistCampi_ABPPali.load()));
    }

    const int righe = static_cast<int>(L.size());
    // This can be decided only now that all the rows are known, and it must come before disponi,
    // which lays the rows out in the narrowed area. With a right edge at 798 the bar takes 734 to
    // 798 and the rows end at 734. Without a bar its width is zero, which Intercept tests.
    if (righe > a.VisibleItems) {
        a.AreaScrollBar = {a.AreaTot.Right - LargBarra, a.AreaSett.Top, a.AreaTot.Right, a.AreaTot.Bottom - 4};
        a.AreaSett.Right -= LargBarra;
    } else {
        a.AreaScrollBar = {a.AreaTot.Right, a.AreaSett.Top, a.AreaTot.Right, a.AreaTot.Bottom - 4};
    }
    // The old scroll position may be too large when the new page has fewer rows: with 12 rows and
    // 5 visible, a position of 9 becomes 7.
    a.PosBarraLavoro = std::clamp(PosBarraLavoro, 0, std::max(0, righe - a.VisibleItems));
    for (int i = 0; i < righe; ++i)
        disponi(L[static_cast<std::size_t>(i)], a.AreaSett, i, a.PosBarraLavoro);
    return a;
}

ToccoNewJob CNewJobArea::Intercept(int X, int Y)
{
    ToccoNewJob t;
    // This test comes first because scrolled-out rows keep boxes outside the area; without it, a
    // touch on the name band could reach a hidden row.
    if (AreaSett.Contains(X, Y)) {
        for (std::size_t i = 0; i < LstRiga.size(); ++i) {
            const CNJRiga& r = LstRiga[i];
            using A = ToccoNewJob::Azione;
            const A a = r.RectMeno.Contains(X, Y)   ? A::Meno
                        : r.RectPiu.Contains(X, Y)  ? A::Piu
                        : r.RectEdit.Contains(X, Y) ? A::Modifica
                        : r.RectVal.Contains(X, Y)  ? A::Valore
                                                    : A::Nessuna;
            if (a != A::Nessuna)
                return {a, static_cast<int>(i)};
        }
        // A touch on a title or in a gap between the boxes ends here, with no action and row -1.
        return t;
    }
    if (AreaScrollBar.Width() > 0 && AreaScrollBar.Contains(X, Y)) {
        const int vecchia = PosBarraLavoro;
        const int meta = (AreaScrollBar.Top + AreaScrollBar.Bottom) / 2;
        const int massimo = std::max(0, static_cast<int>(LstRiga.size()) - VisibleItems);
        // The upper half of the bar goes back one row and the lower half goes on one, within the
        // same limits as in Create.
        PosBarraLavoro = std::clamp(PosBarraLavoro + (Y < meta ? -1 : 1), 0, massimo);
        // The boxes are shifted instead of laid out again: going from position 2 to 3 gives dy =
        // -80 and moves the rows up. At either end dy is 0, and Scorri is still reported. A new
        // box added to CNJRiga must join the list below, or it stays behind when scrolling.
        const int dy = (vecchia - PosBarraLavoro) * HRiga;
        for (CNJRiga& r : LstRiga)
            for (TRect* q : {&r.RectRiga, &r.RecTitle, &r.RectMeno, &r.RectPiu, &r.RectEdit, &r.RectVal})
                *q = MoveRect(*q, 0, dy);
        t.Cosa = ToccoNewJob::Azione::Scorri;
    }
    return t;
}

bool ModificaValore(CNJRiga& r, bool avanti)
{
    const int n = static_cast<int>(r.LstItems.size());
    if (n == 0)
        return false;
    // With 5 entries, a step on from 4 gives 5 and wraps to 0, and a step back from 0 gives -1 and
    // wraps to 4.
    int v = r.ValoreNum + (avanti ? 1 : -1);
    if (v < 0)
        v = n - 1;
    if (v > n - 1)
        v = 0;
    r.ValoreNum = v;
    r.ValoreStr = r.LstItems[static_cast<std::size_t>(v)];
    return true;
}

bool CliccaggioValore(CNJRiga& r)
{
    if (r.Tipo != T::NJ_MATE || r.LstItems.empty())
        return false;
    const int n = static_cast<int>(r.LstItems.size());
    if (r.ValoreStr.empty()) {
        // From the empty choice the first touch goes to entry 1, past the leading empty entry; a
        // list of one entry stays on 0.
        sceltaDaNumero(r, std::min(1, n - 1), 0);
        return true;
    }
    const auto iniziale = [](const std::string& voce) {
        const std::string f = Token(voce, 2, ",");
        return f.empty() ? std::string() : f.substr(0, 1);
    };
    const std::string ora = iniziale(r.ValoreStr);
    // Entry 0 is the result when no later entry has another initial, so repeated touches go round
    // the groups. If the second fields of entries 1 to 3 start with X, X and Y and entry 0 is
    // empty, touches from 1 give 3, then 0, then 1 again.
    int scelta = 0;
    for (int i = r.ValoreNum + 1; i < n; ++i)
        if (iniziale(r.LstItems[static_cast<std::size_t>(i)]) != ora) {
            scelta = i;
            break;
        }
    sceltaDaNumero(r, scelta, 0);
    return true;
}

EditazioneNJ EditazioneValore(const CNJRiga& r)
{
    EditazioneNJ e;
    // `zero` goes with a minimum of 0: the rows that accept 0 pass true, and those starting at 1
    // pass false.
    const auto intero = [&e](double min, bool zero) {
        e.Cosa = EditazioneNJ::Tipo::Intero;
        e.Min = min;
        e.Max = 1000;
        e.Small = 1;
        e.Medium = 10;
        e.Big = 100;
        e.Zero = zero;
    };
    switch (r.Tipo) {
    case T::NJ_PANDREL_BLOCCHI:
    case T::NJ_PANDREL_PARCELLE:
        e.Cosa = EditazioneNJ::Tipo::Pandrel;
        break;
    case T::NJ_PROC: e.Cosa = EditazioneNJ::Tipo::Lista; e.Codice = "NJ_PROC"; break;
    case T::NJ_MATE: e.Cosa = EditazioneNJ::Tipo::Lista; e.Codice = "NJ_MATE"; break;
    case T::NJ_CULT: e.Cosa = EditazioneNJ::Tipo::Lista; e.Codice = "NJ_CULT"; break;
    case T::NJ_AZIE: e.Cosa = EditazioneNJ::Tipo::Lista; e.Codice = "NJ_AZIE"; break;
    case T::NJ_CAMP: e.Cosa = EditazioneNJ::Tipo::Lista; e.Codice = "NJ_CAMP"; break;
    case T::PP_FILESX:
    case T::PP_FILEDX:
    case T::PP_PALIIN:
        intero(0, true);
        break;
    case T::PP_PALIAV:
        intero(1, false);
        break;
    case T::PP_NUMCAMPI:
        intero(1, false);
        // Matches Salvataggio, which also returns true for this row.
        e.Ricostruisci = true;
        break;
    case T::PP_DISTFILE:
    case T::PP_DISTPALI:
    case T::PP_DISTCAMPI:
        e.Cosa = EditazioneNJ::Tipo::Reale;
        // The minimum is the smallest value that two decimals can show, so a distance never turns
        // into the text "0.00".
        e.Min = 0.01;
        e.Max = 1000;
        e.Small = 0.01;
        e.Medium = 0.1;
        e.Big = 1;
        e.Decimali = 2;
        break;
    default:
        break;
    }
    // Salvataggio returns false for the list rows, so after a list edit this flag is what tells
    // the caller to build the page again.
    if (e.Cosa == EditazioneNJ::Tipo::Lista)
        e.Ricostruisci = true;
    return e;
}

void ImpostaValore(CNJRiga& r, double valore)
{
    // Takes the limits from the same table the editor gets, so both agree. Whole numbers are
    // clamped and then cut, not rounded: 3.9 gives "3" and 5000 gives "1000". Rows of any other
    // kind are left as they are.
    const EditazioneNJ e = EditazioneValore(r);
    if (e.Cosa == EditazioneNJ::Tipo::Intero)
        r.ValoreStr = std::to_string(static_cast<long long>(std::clamp(valore, e.Min, e.Max)));
    else if (e.Cosa == EditazioneNJ::Tipo::Reale)
        r.ValoreStr = reale(std::clamp(valore, e.Min, e.Max));
}

bool Salvataggio(const CNJRiga& r, ProgramState& p, Impostazioni& st)
{
    const bool uno = r.ValoreNum == 1;
    // Each row is stored from the field that holds its value: texts from ValoreStr, choices from
    // ValoreNum, numbers by parsing ValoreStr. There is no default case, so a compiler with switch
    // warnings on can point out a new row type that is not handled here.
    switch (r.Tipo) {
    case T::FREE_NOCONTOUR: st.scrivi(&Impostazioni::FaiCont_Free, uno); return false;
    case T::NJ_PROC: p.TipoLav_NewJob.set(r.ValoreStr); return false;
    case T::NJ_MATE: p.TipoMat_NewJob.set(r.ValoreStr); return false;
    case T::NJ_CULT: p.Coltura_NewJob.set(r.ValoreStr); return false;
    case T::NJ_AZIE: p.Cliente_NewJob.set(r.ValoreStr); return false;
    case T::NJ_CAMP: p.Campo_NewJob.set(r.ValoreStr); return false;
    case T::NJ_TOOL: p.NAttrezzo_NewJob.store(r.ValoreNum); return false;
    case T::NJ_M2_PASSREFER: st.scrivi(&Impostazioni::LastPassRef_ABCurvo, r.ValoreNum); return true;
    case T::NJ_NLINES: st.scrivi(&Impostazioni::NLines_ABCurvo, r.ValoreNum); return false;
    case T::PASS_EXTMODE: st.scrivi(&Impostazioni::Pass_ExtensionMode, r.ValoreNum); return false;
    case T::PP_ABTESTATA: st.scrivi(&Impostazioni::ABTestata_ABPPali, uno); return true;
    case T::PP_QUOTAPALI: st.scrivi(&Impostazioni::QuotaPali_ABPPali, uno); return false;
    case T::PP_DISTFILE: st.scrivi(&Impostazioni::DistFile_ABPPali, FVal(r.ValoreStr)); return false;
    case T::PP_DISTPALI: st.scrivi(&Impostazioni::DistPali_ABPPali, FVal(r.ValoreStr)); return false;
    case T::PP_DISTCAMPI: st.scrivi(&Impostazioni::DistCampi_ABPPali, FVal(r.ValoreStr)); return false;
    case T::PP_FILESX: st.scrivi(&Impostazioni::FileSx_ABPPali, static_cast<std::int32_t>(LVal(r.ValoreStr))); return false;
    case T::PP_FILEDX: st.scrivi(&Impostazioni::FileDx_ABPPali, static_cast<std::int32_t>(LVal(r.ValoreStr))); return false;
    case T::PP_PALIAV: st.scrivi(&Impostazioni::PaliAv_ABPPali, static_cast<std::int32_t>(LVal(r.ValoreStr))); return false;
    case T::PP_PALIIN: st.scrivi(&Impostazioni::PaliIn_ABPPali, static_cast<std::int32_t>(LVal(r.ValoreStr))); return false;
    case T::PP_NUMCAMPI: st.scrivi(&Impostazioni::NumCampi_ABPPali, static_cast<std::int32_t>(LVal(r.ValoreStr))); return true;
    case T::NJ_PANDREL_BLOCCHI:
    case T::NJ_PANDREL_PARCELLE:
        return false;
    }
    return false;
}

std::string NomeLavoroDxf(std::string_view fileDisegnato, std::tm ora,
                          const std::function<bool(const std::string&)>& esiste)
{
    std::string base(fileDisegnato);
    // Backslashes are turned first so that a Windows path is also cut at its last folder. The
    // folder goes before the extension, so a dot in a folder name does no harm:
    // "D:\a.b\campo.nord.dxf" gives "campo.nord".
    for (char& c : base)
        if (c == '\\')
            c = '/';
    if (const auto s = base.rfind('/'); s != std::string::npos)
        base.erase(0, s + 1);
    if (const auto d = base.rfind('.'); d != std::string::npos)
        base.erase(d);
    // Also reached by a name that is only an extension, such as ".dxf".
    if (base.empty())
        return {};
    char data[32];
    // tm_year counts from 1900 and tm_mon from 0: 7 March 2024 at 14 h has 124 and 2, and gives
    // "_24030714_".
    std::snprintf(data, sizeof data, "_%02d%02d%02d%02d_", (ora.tm_year + 1900) % 100, ora.tm_mon + 1, ora.tm_mday,
                  ora.tm_hour);
    for (int n = 1;; ++n) {
        const std::string nome = base + data + std::to_string(n);
        // Without a callback the first number is taken. At 100000 the name is returned whatever
        // `esiste` answers, so the loop always ends.
        if (!esiste || !esiste(nome) || n >= 100000)
            return nome;
    }
}

} // namespace velkor
