/*
 * Builds the rows of a settings page, turns touches into new row values and writes those values to
 * the settings. CreaRigheSettaggi fills the list from the stored settings and the current context,
 * and CreaRettangoli then gives each row its touch areas, so it has to run again after a rebuild
 * and before Intercept. Intercept scrolls, or passes a touched row to ModificaValore, which
 * changes only the row, and then to ModificaVariabile, which looks the row's code up in kCambi to
 * store the value and call the follow-up action. The third button goes to SpecialFunction instead.
 * Row codes are the link between the parts: a code must be spelled alike where the row is added
 * and where it is handled.
 */
#include "core/settaggi.h"

#include <algorithm>
#include <cmath>

#include "core/impostazioni.h"
#include "core/lingue.h"
#include "core/stringhe.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr int kSuonoClickSettaggi = 101;
constexpr int kCodiceLingua = 141;
// Sent through the Codice action after a change that alters which rows exist or which of them have
// a third button.
constexpr int kCodiceRicostruisci = 142;
constexpr int kLargPulsante = 90;

// Strips blanks, tabs and line ends at both ends. Empty or all-blank text gives an empty string;
// past that test a non-blank character exists, so the second search cannot fail.
std::string settTrim(std::string_view s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

std::string settTesto(std::string_view codice, std::string_view inglese) { return TestoOppure(codice, inglese); }

// The No and Yes texts fill the boolean rows in this order, which is what lets settSiScelto read
// index 1 as yes.
std::string settNo() { return settTesto("StrNo", "No"); }
std::string settSi() { return settTesto("StrYes", "Yes"); }

// The page's texts: code and English default.
constexpr std::pair<std::string_view, std::string_view> kTestiSettaggi[] = {
    {"StrNo", "No"},
    {"StrYes", "Yes"},
    {"StrOK", "OK"},
    {"StrAbort", "Abort"},
    {"StrGPSSensibility", "GPS sensibility"},
    {"StrPassHookRadius", "Searching radius on pass hooking"},
    {"StrPassHookAngle", "Searching angle on pass hooking"},
    {"StrPassManeuverTime", "Pass maneuver time"},
    {"StrLanguage", "Language"},
    {"StrAreaFormat", "Area format"},
    {"StrAlwaysHook", "Always hook"},
    {"StrShowGuideSight", "Show guide sight"},
    {"StrRecordingTime", "Recording time"},
    {"StrReferenceSystem", "Reference System"},
    {"StrBarLed", "Led Bar"},
    {"StrWriteDist", "Write yellow centered distance"},
    {"StrOnlyNoHook", "Only if unhooked"},
    {"StrPassOverlap", "Passes overlap"},
    {"StrSetOverlap", "Set overlap"},
    {"StrMinOverlap", "Min overlap"},
    {"StrCntOverlap", "Center overlap"},
    {"StrMaxOverlap", "Max overlap"},
    {"StrAutoHook", "Auto hooking"},
    {"StrPassColor", "Pass Color"},
    {"StrGreen", "Green"},
    {"StrWhite", "White"},
    {"StrYellow", "Yellow"},
    {"StrOrange", "Orange"},
    {"StrRed", "Red"},
    {"StrMaroon", "Maroon"},
    {"StrPurple", "Purple"},
    {"StrBlue", "Blue"},
    {"StrGradualColor", "Gradual Color"},
    {"StrMaxSpeed", "Maximum Speed"},
    {"StrWriteSpeed", "Write Speed"},
    {"StrLimitPercArea", "Limit Perc. Area"},
    {"StrHookingButton", "Hooking Button"},
    {"StrViewMaster", "View Master"},
    {"StrViewSlave", "View Slave"},
    {"StrDirectionManager", "Direction Manager"},
    {"StrWebcam", "Webcam"},
    {"StrNTRip", "NTRip"},
    {"StrServer", "Server"},
    // The repositioning window's texts.
    {"StrBase", "Base Station"},
    {"StrRefPoint", "Reference Point"},
    {"StrPosUseBaseCoord", "Positioning using BASE coordinates"},
    {"StrPROJCoordFrom%s", "PROJECT coordinate from %s"},
    {"StrRiposName", "Name"},
    {"StrRiposEast", "East"},
    {"StrRiposNorth", "North"},
    {"StrRiposElevation", "Elevation"},
    {"StrActiveLocalReferenceSystem", "Activate Local Reference System"},
    {"StrActiveBaseReferenceSystem", "Activate Base Reference System"},
    {"StrSetReferencePoint", "Save Reference Point"},
    {"StrSetReferenceBase", "Save Reference Base"},
    {"StrSetReferenceSystem", "Set Reference System"},
};

// The position in this list is the number stored in StrColor, so reordering or inserting a colour
// changes what saved settings mean. New colours belong at the end, and in kTestiSettaggi too.
std::vector<std::string> settColori()
{
    static constexpr std::pair<std::string_view, std::string_view> k[] = {
        {"StrGreen", "Green"}, {"StrWhite", "White"}, {"StrYellow", "Yellow"}, {"StrOrange", "Orange"},
        {"StrRed", "Red"},     {"StrMaroon", "Maroon"}, {"StrPurple", "Purple"}, {"StrBlue", "Blue"},
    };
    std::vector<std::string> l;
    for (const auto& [c, t] : k)
        l.push_back(settTesto(c, t));
    return l;
}

// Text of the entry at the given index, used to preselect a list row from a stored number. An
// index outside the list, negative ones included, gives an empty string instead of reading out of
// bounds. The overload further down shares the name but goes the other way, from row to setting.
std::string settScelta(const std::vector<std::string>& lista, int indice)
{
    return indice >= 0 && static_cast<std::size_t>(indice) < lista.size() ? lista[static_cast<std::size_t>(indice)]
                                                                           : std::string();
}

bool settSiScelto(const CLineaSett& r) { return r.IndiceItem == 1; }

// What a change of each row does: its key written, its value set, and the
// follow-up.
struct CambioRiga {
    // Compared with the row's Codice, exact in case. A code without an entry is simply not stored
    // on a plus or minus touch.
    std::string_view codice;
    // The row already holds its new value when this runs. The lambdas in the table capture
    // nothing, which is what lets them convert to this plain function pointer.
    void (*applica)(CSettaggi& p, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az);
};

// Calls an action only if it was set, so a user of the page may leave out the ones it does not
// need.
template <class F>
void settChiama(const F& f)
{
    if (f)
        f();
}

template <class F, class A>
void settChiama(const F& f, A&& a)
{
    if (f)
        f(std::forward<A>(a));
}

void settBool(std::atomic<bool> Impostazioni::*campo, CLineaSett& r, Impostazioni& st)
{
    st.scrivi(campo, settSiScelto(r));
}

// Stores the chosen index plus an offset. A negative index, meaning nothing chosen, counts as the
// first entry. SETOVERLAP passes -1, so entries 0, 1, 2 are stored as -1, 0, 1, and
// CreaRigheSettaggi adds the 1 back when it shows the value.
void settScelta(std::atomic<std::int32_t> Impostazioni::*campo, CLineaSett& r, Impostazioni& st, int scarto = 0)
{
    st.scrivi(campo, std::max(r.IndiceItem, 0) + scarto);
}

// One entry per row that stores or acts on plus and minus. Where there is a follow-up, the setting
// is written first, so that an action reading the setting finds the new value.
const CambioRiga kCambi[] = {
    {"GPSSENSIBILITY",
     [](CSettaggi& p, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az) {
         // The RTK and non-RTK sensitivities are separate settings. The choice follows the Rtk
         // flag that CreaRigheSettaggi saved when it built the row, so the value goes back to the
         // setting it was read from.
         st.scrivi(p.Rtk ? &Impostazioni::PrecPtDistMinRtk : &Impostazioni::PrecPtDistMinTxt, r.ValoreStr);
         settChiama(az.PrecPtDistMin);
     }},
    {"HOOKRADIUS",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az) {
         st.scrivi(&Impostazioni::PrecDistAggancioStr, r.ValoreStr);
         settChiama(az.PrecDistAggancio);
     }},
    {"HOOKANGLE",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az) {
         st.scrivi(&Impostazioni::PrecAngStaccoStr, r.ValoreStr);
         settChiama(az.PrecAngStacco);
     }},
    {"MANEUVERTIME",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         st.scrivi(&Impostazioni::SecondForAggancio, LVal(r.ValoreStr));
     }},
    {"AREAFORMAT",
     [](CSettaggi&, CLineaSett& r, Impostazioni&, const AzioniSettaggi& az) {
         settChiama(az.FormatoArea, std::max(r.IndiceItem, 0));
     }},
    {"GUIDESIGHT",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::MostraMirinoTrc, r, st);
     }},
    {"RECORDTIMER",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         st.scrivi(&Impostazioni::IntervalRecord, LVal(r.ValoreStr));
     }},
    {"ALWAYSHOOK",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::AgganciaSempre, r, st);
     }},
    {"RIPOSIZIONAMENTO",
     [](CSettaggi&, CLineaSett& r, Impostazioni&, const AzioniSettaggi& az) {
         // The on or off state of this row is not kept in Impostazioni: it goes out through the
         // action and comes back through RiposAbilitato in the context at the next build. WEBCAM,
         // MOUNTPOINT and INFOSUSERVER work the same way with their own actions and context
         // fields.
         settChiama(az.Riposizionamento, settSiScelto(r));
         settChiama(az.Codice, kCodiceRicostruisci);
     }},
    {"LEDBAR",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::InfoBarLed, r, st);
     }},
    {"WRITEDIST",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settScelta(&Impostazioni::ScrittaDist, r, st);
     }},
    {"PASSOVERLAP",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az) {
         settBool(&Impostazioni::PassOverlap, r, st);
         // The SETOVERLAP row depends on this setting, so the list has to be built again.
         // GRADUALCOLOR does the same for MAXSPEED.
         settChiama(az.Codice, kCodiceRicostruisci);
     }},
    {"SETOVERLAP",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settScelta(&Impostazioni::SetOverlap, r, st, -1);
     }},
    {"AUTOHOOK",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::AutoHook, r, st);
     }},
    {"PASSCOLOR",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settScelta(&Impostazioni::StrColor, r, st);
     }},
    {"GRADUALCOLOR",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az) {
         settBool(&Impostazioni::GradualColor, r, st);
         settChiama(az.Codice, kCodiceRicostruisci);
     }},
    {"MAXSPEED",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         st.scrivi(&Impostazioni::MaxSpeed, LVal(r.ValoreStr));
     }},
    {"WRITESPEED",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::WriteSpeed, r, st);
     }},
    {"LIMITPERCAREA",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         st.scrivi(&Impostazioni::LimitPercArea, LVal(r.ValoreStr));
     }},
    {"HOOKINGBUTTON",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settScelta(&Impostazioni::PulsAggancio, r, st);
     }},
    {"VIEWMASTER",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::ViewMaster, r, st);
     }},
    {"VIEWSLAVE",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::ViewSlave, r, st);
     }},
    {"VIEW2MASTER",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::View2Master, r, st);
     }},
    {"VIEW3MASTER",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settBool(&Impostazioni::View3Master, r, st);
     }},
    {"DIRECTIONMANAGER",
     [](CSettaggi&, CLineaSett& r, Impostazioni& st, const AzioniSettaggi&) {
         settScelta(&Impostazioni::DirectionManager, r, st);
     }},
    {"WEBCAM",
     [](CSettaggi&, CLineaSett& r, Impostazioni&, const AzioniSettaggi& az) {
         settChiama(az.Webcam, settSiScelto(r));
     }},
    {"MOUNTPOINT",
     [](CSettaggi&, CLineaSett& r, Impostazioni&, const AzioniSettaggi& az) {
         settChiama(az.Ntrip, settSiScelto(r));
         // The third button of this row exists only while the service is on, so switching it needs
         // a rebuild. The same holds for INFOSUSERVER below.
         settChiama(az.Codice, kCodiceRicostruisci);
     }},
    {"INFOSUSERVER",
     [](CSettaggi&, CLineaSett& r, Impostazioni&, const AzioniSettaggi& az) {
         settChiama(az.Telemetria, settSiScelto(r));
         settChiama(az.Codice, kCodiceRicostruisci);
     }},
    // APPLANGUAGE: the choice waits for the third button.
};

} // namespace

// The names offered on the page: entries of the language list whose name starts with a dash are
// left out. Positions here can therefore differ from language numbers, and IndiceLingua is the way
// back from a name.
std::vector<std::string> LingueScelte()
{
    std::vector<std::string> l;
    for (const RLingua& r : ListaLingue())
        if (!r.Nome.starts_with('-'))
            l.emplace_back(r.Nome);
    return l;
}

bool LinguaSoloUnicode(int lingua)
{
    return lingua == 10 || lingua == 15 || lingua == 19 || lingua == 20 || lingua == 22;
}

// Searches the full list, dashed entries included, with an exact comparison, and gives -1 for an
// unknown name. With a list of A, -B, C the row offers A and C, so C is row index 1 but language
// number 2.
int IndiceLingua(std::string_view nome)
{
    const auto& l = ListaLingue();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].Nome == nome)
            return static_cast<int>(i);
    return -1;
}

// Registers each text with its English default. A text newly used by a row needs an entry in the
// table as well, with the same code and English wording as at the place of use.
void Trad_LoadVKImpostazioni(Traduzioni& t)
{
    for (const auto& [codice, testo] : kTestiSettaggi)
        t.Trad_AddVoice(codice, testo);
}

void CSettaggi::AddLineGeneric(std::string codice, std::string descr, int useConfirm,
                               const std::vector<std::string>& lista, std::string unit, std::string maxStr,
                               std::string minStr, std::string incrStr, std::string tipoLinea, std::string tipoDato,
                               std::string valore)
{
    CLineaSett r;
    r.Codice = std::move(codice);
    r.Descr = std::move(descr);
    r.UseConfirm = useConfirm;
    r.ListaVal = lista;
    r.UnitSymbol = std::move(unit);
    r.MaxValStr = std::move(maxStr);
    r.MinValStr = std::move(minStr);
    r.IncrStr = std::move(incrStr);
    r.TipoLinea = std::move(tipoLinea);
    r.TipoDato = std::move(tipoDato);
    r.ValoreStr = std::move(valore);
    // The start index is found by text, ignoring case and outer blanks. Without a match IndiceItem
    // keeps its initial value and the row still shows the given text; if several entries match,
    // the last one is taken.
    const std::string cercato = Upper(settTrim(r.ValoreStr));
    for (std::size_t i = 0; i < r.ListaVal.size(); ++i)
        if (Upper(settTrim(r.ListaVal[i])) == cercato)
            r.IndiceItem = static_cast<int>(i);
    Lista.push_back(std::move(r));
}

void CSettaggi::AddLineInteger(std::string codice, std::string descr, int useConfirm, int max, int min, int incr,
                               int valore, std::string unit)
{
    AddLineGeneric(std::move(codice), std::move(descr), useConfirm, {}, std::move(unit), std::to_string(max),
                   std::to_string(min), std::to_string(incr), "S", "I", std::to_string(valore));
}

// Limits and step are rounded to two decimals, so a step below 0.005 would become 0.00 and the
// buttons would do nothing. The value comes as text and is kept as given until the first change
// reformats it.
void CSettaggi::AddLineReal(std::string codice, std::string descr, int useConfirm, double max, double min,
                            double incr, std::string valore, std::string unit)
{
    AddLineGeneric(std::move(codice), std::move(descr), useConfirm, {}, std::move(unit),
                   platform::formatFixed(max, 2), platform::formatFixed(min, 2), platform::formatFixed(incr, 2), "S",
                   "R", std::move(valore));
}

// A boolean is a list row of No and Yes, so plus and minus both toggle it through the wrap-around
// in ModificaValore.
void CSettaggi::AddLineBoolean(std::string codice, std::string descr, int useConfirm, bool valore)
{
    const std::vector<std::string> l{settNo(), settSi()};
    AddLineGeneric(std::move(codice), std::move(descr), useConfirm, l, {}, {}, {}, {}, "S", "L", l[valore ? 1 : 0]);
}

void CSettaggi::AddLineList(std::string codice, std::string descr, int useConfirm,
                            const std::vector<std::string>& lista, std::string valore)
{
    AddLineGeneric(std::move(codice), std::move(descr), useConfirm, lista, {}, {}, {}, {}, "S", "L",
                   std::move(valore));
}

// Lays out the page from the window size. Row areas are in list coordinates, as if the list were
// not scrolled and had no bottom edge; Intercept adds the scroll offset to the touch instead of
// moving the rows.
void CSettaggi::CreaRettangoli(const TRect& p)
{
    AreaTot = {2, 50, p.Right - 2, p.Bottom - 2};
    AreaInfo = {4, 52, AreaTot.Right - 60, AreaTot.Bottom - 2};
    AreaScrollBar = {AreaTot.Right - 58, 102, AreaTot.Right - 2, AreaTot.Bottom - 52};
    // Whole rows only: a row that fits in part is not counted, so scrolling can still bring the
    // last one fully into view. A negative height counts as zero.
    VisibleItems = std::max(0, AreaInfo.Height()) / HLinea;
    // The description takes the left 40 percent. With p.Right at 800, AreaInfo runs from 4 to 738,
    // so the description ends at 298, minus is 298 to 388, the value 388 to 558, plus 558 to 648
    // and the third button 648 to 738.
    const int fineDescr =
        static_cast<int>(std::lround(AreaInfo.Left + 0.4 * static_cast<double>(AreaInfo.Width())));
    for (std::size_t i = 0; i < Lista.size(); ++i) {
        CLineaSett& r = Lista[i];
        const int alto = AreaInfo.Top + static_cast<int>(i) * HLinea;
        const int basso = alto + HLinea;
        r.RectDescr = {AreaInfo.Left, alto, fineDescr, basso};
        r.RectMeno = {fineDescr, alto, fineDescr + kLargPulsante, basso};
        // The place of the third button is kept free even in rows that do not use it, so the plus
        // buttons stay in one column.
        r.RectConfirm = {AreaInfo.Right - kLargPulsante, alto, AreaInfo.Right, basso};
        r.RectPiu = {AreaInfo.Right - 2 * kLargPulsante, alto, AreaInfo.Right - kLargPulsante, basso};
        r.RectVal = {r.RectMeno.Right, alto, r.RectPiu.Left, basso};
    }
}

// Handles one touch at window coordinates, including the repeats of a held one. CreaRettangoli
// must have run for the current list.
void CSettaggi::Intercept(int x, int y, Impostazioni& st, const AzioniSettaggi& az)
{
    // The touch zone reaches 50 pixels beyond the bar at both ends. Its upper half scrolls up one
    // row and its lower half, the middle line included, scrolls down one row.
    const TRect zona{AreaScrollBar.Left, AreaScrollBar.Top - 50, AreaScrollBar.Right, AreaScrollBar.Bottom + 50};
    if (zona.Contains(x, y)) {
        // The click sounds only while Multiplier is 0, here and in ModificaValore; higher values
        // change rows in larger steps without a sound.
        if (Multiplier == 0)
            settChiama(az.Suona, kSuonoClickSettaggi);
        const int mezzo = (zona.Top + zona.Bottom) / 2;
        if (y < mezzo) {
            // FirstVisible stays between 0 and the row count less the visible rows: with 20 rows
            // and 8 visible it stops at 12. When the whole list fits, the limit is zero or less
            // and nothing scrolls down.
            if (FirstVisible > 0)
                --FirstVisible;
        } else if (FirstVisible < static_cast<int>(Lista.size()) - VisibleItems) {
            ++FirstVisible;
        }
        OrigY = FirstVisible * HLinea;
    }
    if (!AreaInfo.Contains(x, y))
        return;
    // Moves the touch into list coordinates, where the row areas lie. With FirstVisible at 3 the
    // offset is three row heights, so a touch on the top line lands on the fourth row.
    const int yy = y + OrigY;
    for (CLineaSett& r : Lista) {
        if (r.RectMeno.Contains(x, yy)) {
            ModificaValore(r, false, az);
            ModificaVariabile(r, st, az);
        } else if (r.RectPiu.Contains(x, yy)) {
            ModificaValore(r, true, az);
            ModificaVariabile(r, st, az);
        } else if (r.UseConfirm > 0 && r.RectConfirm.Contains(x, yy)) {
            SpecialFunction(r, st, az);
        }
    }
}

// Changes the row by one step and leaves the settings alone; the caller follows with
// ModificaVariabile. Multiplier scales the steps of numbers, with 0 and below counting as 1, but
// list rows move one entry at a time.
void CSettaggi::ModificaValore(CLineaSett& r, bool aumenta, const AzioniSettaggi& az)
{
    if (Multiplier == 0)
        settChiama(az.Suona, kSuonoClickSettaggi);
    const int m = Multiplier > 0 ? Multiplier : 1;
    if (r.TipoDato == "L") {
        if (r.ListaVal.empty())
            return;
        const int n = static_cast<int>(r.ListaVal.size());
        // With no entry chosen yet, the first touch only finds the entry that matches the shown
        // text, or takes the first one, and does not step further. Later touches wrap round: with
        // three entries, plus from index 2 gives 0 and minus from 0 gives 2.
        if (r.IndiceItem < 0) {
            const auto it = std::find(r.ListaVal.begin(), r.ListaVal.end(), r.ValoreStr);
            r.IndiceItem = it == r.ListaVal.end() ? 0 : static_cast<int>(it - r.ListaVal.begin());
        } else if (aumenta) {
            r.IndiceItem = r.IndiceItem + 1 >= n ? 0 : r.IndiceItem + 1;
        } else {
            r.IndiceItem = r.IndiceItem - 1 < 0 ? n - 1 : r.IndiceItem - 1;
        }
        r.ValoreStr = r.ListaVal[static_cast<std::size_t>(r.IndiceItem)];
    } else if (r.TipoDato == "I") {
        std::int64_t v = LVal(r.ValoreStr);
        // The product is formed in 64 bits and limited afterwards, so a large multiplier ends at
        // the limit: 8 with step 1 and multiplier 5, maximum 10, gives 13 and then 10.
        const std::int64_t passo = static_cast<std::int64_t>(m) * LVal(r.IncrStr);
        v += aumenta ? passo : -passo;
        v = std::min<std::int64_t>(v, LVal(r.MaxValStr));
        v = std::max<std::int64_t>(v, LVal(r.MinValStr));
        r.ValoreStr = std::to_string(v);
    } else if (r.TipoDato == "R") {
        double v = FVal(r.ValoreStr);
        const double passo = m * FVal(r.IncrStr);
        v += aumenta ? passo : -passo;
        // The maximum is applied before the minimum, so the minimum wins if the two ever conflict.
        // For the GPS sensitivity, 1.95 plus ten steps of 0.01 is 2.05 and becomes 2.00.
        v = std::min(v, FVal(r.MaxValStr));
        v = std::max(v, FVal(r.MinValStr));
        r.ValoreStr = platform::formatFixed(v, 2);
    }
}

// Runs the first table entry with the row's code. APPLANGUAGE has none, so stepping through the
// languages changes only the row until the third button is pressed.
void CSettaggi::ModificaVariabile(CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az)
{
    for (const CambioRiga& c : kCambi)
        if (c.codice == r.Codice) {
            c.applica(*this, r, st, az);
            return;
        }
}

// The third button of a row: back to the default, confirm the language, or open a window,
// depending on the code. Rows with UseConfirm at 0 are turned away here too, for callers other
// than Intercept.
void CSettaggi::SpecialFunction(CLineaSett& r, Impostazioni& st, const AzioniSettaggi& az)
{
    if (r.UseConfirm <= 0)
        return;
    if (r.Codice == "GPSSENSIBILITY") {
        // Row and setting are both set, since the list is not rebuilt here. Only the non-RTK
        // setting is written: CreaRigheSettaggi gives this row a third button only without RTK.
        r.ValoreStr = "0.20";
        st.scrivi(&Impostazioni::PrecPtDistMinTxt, "0.20");
        settChiama(az.PrecPtDistMin);
    } else if (r.Codice == "APPLANGUAGE") {
        // The chosen name is put in NewLan before the code goes out, so that the receiver can read
        // it there.
        NewLan = r.ValoreStr;
        settChiama(az.Codice, kCodiceLingua);
    } else if (r.Codice == "RIPOSIZIONAMENTO" || r.Codice == "MOUNTPOINT" || r.Codice == "INFOSUSERVER") {
        // Cleared before the window is asked for: a held touch repeating
        // while the window shows must not ask for a second one.
        if (!ApriFinestra)
            return;
        ApriFinestra = false;
        settChiama(az.ApriFinestra, r.Codice);
    }
}

// Finds a row by code, or gives null when the current context left that row out. The pointer
// refers into Lista and is no longer valid once rows are added or the list is rebuilt.
const CLineaSett* CSettaggi::Riga(std::string_view codice) const
{
    for (const CLineaSett& r : Lista)
        if (r.Codice == codice)
            return &r;
    return nullptr;
}

CLineaSett* CSettaggi::Riga(std::string_view codice)
{
    // as_const selects the const overload; without it this method would call itself without end.
    // Removing const is valid because the object is not const here.
    return const_cast<CLineaSett*>(std::as_const(*this).Riga(codice));
}

// Rebuilds the list from scratch; the order of the calls is the order on screen. The scroll
// position is left as it was, and the new rows have no areas until CreaRettangoli runs.
void CreaRigheSettaggi(CSettaggi& p, const Impostazioni& st, const ContestoSettaggi& c)
{
    p.Lista.clear();
    p.Rtk = c.Rtk;
    // condB drops most guidance rows in modes 6 and 8 while PiantaPaliPassate is zero or less.
    // condA is narrower: it also drops the hooking rows in mode 4 when a job is open and
    // DisabledTrackM3 is set.
    const bool condB = !((c.VKModalita == 6 || c.VKModalita == 8) && c.PiantaPaliPassate <= 0);
    const bool condA = condB && !(c.VKModalita == 4 && c.LavoroAperto && c.DisabledTrackM3);
    const std::string no = settNo();
    const std::string si = settSi();

    // Hidden only when RTK and Doppia are both set and SensibilitaGPS is off. The value shown and
    // the third button follow the RTK flag.
    if (!(c.Rtk && c.Doppia && !st.SensibilitaGPS.load()))
        p.AddLineReal("GPSSENSIBILITY", settTesto("StrGPSSensibility", "GPS sensibility"), c.Rtk ? 0 : 1, 2.0, 0.01,
                      0.01, c.Rtk ? st.PrecPtDistMinRtk.get() : st.PrecPtDistMinTxt.get(), "m.");
    if (condA) {
        p.AddLineReal("HOOKRADIUS", settTesto("StrPassHookRadius", "Searching radius on pass hooking"), 0, 3.0, 0.5,
                      0.1, st.PrecDistAggancioStr.get(), "m.");
        p.AddLineReal("HOOKANGLE", settTesto("StrPassHookAngle", "Searching angle on pass hooking"), 0, 90.0, 45.0,
                      1.0, st.PrecAngStaccoStr.get(), "°");
        p.AddLineInteger("MANEUVERTIME", settTesto("StrPassManeuverTime", "Pass maneuver time"), 0, 10, 1, 1,
                         st.SecondForAggancio.load(), "s.");
    }
    // The current language is looked up by number in the full list but handed over as a name,
    // because the offered list has other positions. A number out of range gives an empty value.
    p.AddLineList("APPLANGUAGE", settTesto("StrLanguage", "Language"), 1, LingueScelte(),
                  std::string(c.Lingua >= 0 && static_cast<std::size_t>(c.Lingua) < kNumeroLingue
                                  ? ListaLingue()[static_cast<std::size_t>(c.Lingua)].Nome
                                  : std::string_view()));
    p.AddLineList("AREAFORMAT", settTesto("StrAreaFormat", "Area format"), 0, c.FormatiArea,
                  settScelta(c.FormatiArea, c.FormatoArea));
    if (condA)
        p.AddLineBoolean("ALWAYSHOOK", settTesto("StrAlwaysHook", "Always hook"), 0, st.AgganciaSempre.load());
    if (condB) {
        p.AddLineBoolean("GUIDESIGHT", settTesto("StrShowGuideSight", "Show guide sight"), 0,
                         st.MostraMirinoTrc.load());
        if (!c.TrialPlotIntervallo)
            p.AddLineInteger("RECORDTIMER", settTesto("StrRecordingTime", "Recording time"), 0, 20, 1, 1,
                             st.IntervalRecord.load(), "s");
    }
    p.AddLineBoolean("RIPOSIZIONAMENTO", settTesto("StrReferenceSystem", "Reference System"), 2, c.RiposAbilitato);
    if (condB) {
        p.AddLineBoolean("LEDBAR", settTesto("StrBarLed", "Led Bar"), 0, st.InfoBarLed.load());
        // The order is the meaning of the stored number: 0 only if unhooked, 1 no, 2 yes. Here
        // index 1 is No, unlike in the boolean rows.
        const std::vector<std::string> dist{settTesto("StrOnlyNoHook", "Only if unhooked"), no, si};
        p.AddLineList("WRITEDIST", settTesto("StrWriteDist", "Write yellow centered distance"), 0, dist,
                      settScelta(dist, st.ScrittaDist.load()));
        p.AddLineBoolean("PASSOVERLAP", settTesto("StrPassOverlap", "Passes overlap"), 0, st.PassOverlap.load());
        // Shown while passes overlap is off, and regardless of it in mode 3 or in mode 4 with an
        // open job that has a contour.
        if (!st.PassOverlap.load() || c.VKModalita == 3 || (c.VKModalita == 4 && c.LavoroAperto && c.LavoroConContorno)) {
            const std::vector<std::string> ov{settTesto("StrMinOverlap", "Min overlap"),
                                              settTesto("StrCntOverlap", "Center overlap"),
                                              settTesto("StrMaxOverlap", "Max overlap")};
            p.AddLineList("SETOVERLAP", settTesto("StrSetOverlap", "Set overlap"), 0, ov,
                          settScelta(ov, st.SetOverlap.load() + 1));
        }
    }
    if (condA)
        p.AddLineBoolean("AUTOHOOK", settTesto("StrAutoHook", "Auto hooking"), 0, st.AutoHook.load());
    if (condB) {
        if (!c.ColorePassateDaDispositivo) {
            const std::vector<std::string> col = settColori();
            p.AddLineList("PASSCOLOR", settTesto("StrPassColor", "Pass Color"), 0, col,
                          settScelta(col, st.StrColor.load()));
        }
        p.AddLineBoolean("GRADUALCOLOR", settTesto("StrGradualColor", "Gradual Color"), 0, st.GradualColor.load());
        if (st.GradualColor.load())
            p.AddLineInteger("MAXSPEED", settTesto("StrMaxSpeed", "Maximum Speed"), 0, 50, 5, 1, st.MaxSpeed.load(),
                             {});
        p.AddLineBoolean("WRITESPEED", settTesto("StrWriteSpeed", "Write Speed"), 0, st.WriteSpeed.load());
        if (std::abs(c.UseLimitPercArea) == 1)
            p.AddLineInteger("LIMITPERCAREA", settTesto("StrLimitPercArea", "Limit Perc. Area"), 0, 100, 0, 1,
                             st.LimitPercArea.load(), "%");
    }
    if (c.Industria40)
        p.AddLineBoolean("HOOKINGBUTTON", settTesto("StrHookingButton", "Hooking Button"), 0,
                         st.PulsAggancio.load() > 0);
    const std::string master = settTesto("StrViewMaster", "View Master");
    p.AddLineBoolean("VIEWMASTER", master, 0, st.ViewMaster.load());
    if (c.Doppia)
        p.AddLineBoolean("VIEWSLAVE", settTesto("StrViewSlave", "View Slave"), 0, st.ViewSlave.load());
    if (c.Gps2Attivo)
        p.AddLineBoolean("VIEW2MASTER", master + " 2", 0, st.View2Master.load());
    if (c.Gps3Attivo)
        p.AddLineBoolean("VIEW3MASTER", master + " 3", 0, st.View3Master.load());
    if (c.Doppia) {
        const std::vector<std::string> dm{"Master & Slave", "Master"};
        p.AddLineList("DIRECTIONMANAGER", settTesto("StrDirectionManager", "Direction Manager"), 0, dm,
                      settScelta(dm, st.DirectionManager.load()));
    }
    p.AddLineBoolean("WEBCAM", settTesto("StrWebcam", "Webcam"), 0, c.WebcamAbilitata);
    p.AddLineBoolean("MOUNTPOINT", settTesto("StrNTRip", "NTRip"), c.NtripAbilitato ? 2 : 0, c.NtripAbilitato);
    p.AddLineBoolean("INFOSUSERVER", settTesto("StrServer", "Server"), c.TelemetriaAbilitata && c.Industria40 ? 2 : 0,
                     c.TelemetriaAbilitata);
}

std::pair<std::string, std::string> TagliaParola(std::string_view testo, double larghezza,
                                                 const std::function<double(std::string_view)>& misura)
{
    std::string l1(testo);
    std::string l2;
    static constexpr char kSeparatori[] = {' ', '.', ',', ':', '=', '-'};
    while (misura(l1) > larghezza) {
        char sep = 0;
        for (const char s : kSeparatori)
            if (l1.find(s) != std::string::npos) {
                sep = s;
                break;
            }
        if (sep == 0) {
            // Cut in the middle of the whole text, on a character boundary.
            std::size_t meta = testo.size() / 2;
            // UTF-8 continuation bytes have the top bits 10, so the cut steps back to the start of
            // a character. In "Fläche", 7 bytes long, the middle is byte 3, inside the ä, and the
            // cut moves to 2: "Fl" and "äche".
            while (meta > 0 && (static_cast<unsigned char>(testo[meta]) & 0xC0) == 0x80)
                --meta;
            return {std::string(testo.substr(0, meta)), std::string(testo.substr(meta))};
        }
        // The last word (after the last separator) goes to the front of line 2.
        const std::size_t pos = l1.rfind(sep);
        const std::string parola = l1.substr(pos + 1);
        l1.erase(pos);
        l2 = settTrim(parola + sep + l2);
    }
    return {l1, l2};
}

} // namespace velkor
