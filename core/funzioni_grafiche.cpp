/*
 * Switches screen panels, zooms the map and prepares captions for drawing. The panel routines pass
 * a function to CambiaDisposizione that edits the layout flags and sizes, so related changes go in
 * as one step followed by one relayout. Zooming changes atomic widths in the view port through a
 * shared retry loop, because several threads may zoom together. Caption splitting calls
 * PassLastWord repeatedly until the first line fits or has no separator left.
 */
#include "core/funzioni_grafiche.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "core/utf8_chars.h"

namespace velkor {

namespace {

constexpr int kLarghezzaRiquadroIntero = 960;

} // namespace

void VKAbilitaRiquadroIntero(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) {
        // The width is read from the same layout that is being changed. Above 960 the Info flag
        // keeps its value.
        if (d.ClientW <= kLarghezzaRiquadroIntero)
            d.Info = false;
    });
}

void VKTogliRiquadroIntero(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) {
        if (d.ClientW <= kLarghezzaRiquadroIntero)
            d.Info = true;
    });
}

void VKAbilitaBarraLed(TViewPorta& vp, bool InfoBarLed, bool guidaM4Spenta)
{
    // Returns before CambiaDisposizione, so there is no relayout either.
    if (guidaM4Spenta)
        return;
    vp.CambiaDisposizione([InfoBarLed](TDisposizionePannelli& d) {
        // With the setting off the flag is left alone rather than cleared; VKTogliBarraLed is what
        // hides the bar.
        if (InfoBarLed)
            d.Led = true;
    });
}

void VKTogliBarraLed(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = false; });
}

void VKAbilitaBarraOffset(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) {
        d.Top_Offset = 100;
        d.OffSet = true;
    });
}

void VKTogliBarraOffset(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.OffSet = false; });
    vp.VKElGr.DelAllObjsByType("OFFSET");
    vp.VKElGr.DelAllObjsByType("OFFPNT");
}

void VKAbilitaBarraSottostante(TViewPorta& vp, const TDispositiviAttivi& dev)
{
    vp.CambiaDisposizione([&dev](TDisposizionePannelli& d) {
        d.Escavatore = dev.EscavatoreSenzaCabina;
        d.Automatico = dev.AutomaticoAttivo;
        d.DspAuto = dev.CaterpillarAttivo;
        d.DspCtrlSemi = dev.ControlloSemiAttivo;
        d.IndTool = false;
        if (dev.Industria40ToolAttivo) {
            // 80 for each port: two ports give 160, and none gives 0, which keeps the panel hidden
            // even though its thread runs.
            d.Top_IndTool = 80 * dev.PorteIndustria40Tool;
            d.IndTool = d.Top_IndTool > 0;
        }
        d.IndTractor = false;
        if (dev.Industria40TractorAttivo) {
            d.Top_IndTractor = 80 * dev.PorteIndustria40Tractor;
            d.IndTractor = d.Top_IndTractor > 0;
        }
        // Must come after the two decisions above, because it overrides them: both Industry 4.0
        // panels give way to DspAuto, whatever CaterpillarAttivo said.
        if (dev.Industria40AutoAutomatico) {
            d.IndTool = false;
            d.IndTractor = false;
            d.DspAuto = true;
        }
        d.Sezioni = false;
        if (dev.SezioniAttivo) {
            d.Top_Sezioni = dev.SezioniDosaggio ? 160 : 80;
            d.Sezioni = true;
        }
    });
}

void VKTogliBarraSottostante(TViewPorta& vp)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) {
        // Clears the flags alone; the sizes stay and are set again when a panel that uses them is
        // next shown.
        d.Escavatore = d.IndTractor = d.IndTool = d.DspCtrlSemi = d.Sezioni = d.DspAuto = d.Automatico = false;
    });
}

namespace {

// Repeated steps stop at these widths, so the view never reaches 0 or
// infinity; the limit messages come much earlier.
constexpr double kLarghezzaMinima = 1e-3;
constexpr double kLarghezzaMassima = 1e7;

// Multiplies the width by `factor` in one step (another thread may zoom at
// the same time) and gives the new width.
double scala(std::atomic<double>& width, double factor)
{
    double old = width.load();
    double now = 0.0;
    do {
        // On failure compare_exchange_weak puts the current width into old, so the step is
        // recomputed from it and no other thread's zoom is lost.
        now = std::clamp(old * factor, kLarghezzaMinima, kLarghezzaMassima);
    } while (!width.compare_exchange_weak(old, now));
    return now;
}

} // namespace

void Graf_ZoomPiu(TViewPorta& vp)
{
    // The job view gets no message when zooming in; its width just stops at the lower clamp.
    if (vp.Zoom_Type.load() == ZT_Job) {
        scala(vp.Zoom_Job_Larg, 0.5);
        return;
    }
    // Strict test: 1.0 to 0.5 is silent, 0.8 to 0.4 flashes the message.
    if (scala(vp.Zoom_Tractor_Larg, 0.5) < 0.5)
        vp.FlashMsg(Trad_Fai("StrZoomOutOfLimits"), 0, 5);
}

void Graf_ZoomMeno(TViewPorta& vp)
{
    // The width is picked once, so a view change during the step cannot mix the two. From 60000
    // the step gives 120000 and flashes the message.
    std::atomic<double>& width = vp.Zoom_Type.load() == ZT_Job ? vp.Zoom_Job_Larg : vp.Zoom_Tractor_Larg;
    if (scala(width, 2.0) > 100000.0)
        vp.FlashMsg(Trad_Fai("StrZoomOutOfLimits"), 0, 5);
}

void ClearGrafBtn(TViewPorta& vp, TVkMainButtons& bar)
{
    bar.Clear();
    vp.ClearGraphButton.store(false);
}

int VKTraspPass(std::string_view Transparency)
{
    // Matching is exact, case included: "low" gives 255. More transparency means a lower opacity.
    if (Transparency == "LOW")
        return 200;
    if (Transparency == "MEDIUM")
        return 150;
    if (Transparency == "HIGH")
        return 100;
    return 255;
}

bool ScritteAnsi(int lingua)
{
    switch (lingua) {
    case 10:
    case 15:
    case 19:
    case 20:
    case 22:
        return false;
    default:
        return true;
    }
}

bool PassLastWord(std::string_view sep, std::string& from, std::string& to)
{
    // An empty separator would be found at the end and report success without shortening the text,
    // so the caller's loop would not end.
    if (sep.empty())
        return false;
    const std::size_t at = from.rfind(sep);
    if (at == std::string::npos)
        return false;
    const std::string last = from.substr(at + sep.size());
    from.erase(at);
    // With a blank, "Area lavorata oggi" leaves "Area lavorata" and "oggi"; the next call leaves
    // "Area" and "lavorata oggi". Trimming removes the blank left after the first word moved.
    to = TRIMALL(last + std::string(sep) + to);
    return true;
}

void TagliaParolaCanvas(std::string_view text, double maxWidth,
                        const std::function<double(std::string_view)>& width, std::string& line1,
                        std::string& line2)
{
    static constexpr std::array<std::string_view, 6> kSeparatori{" ", ".", ",", ":", "=", "-"};
    line1 = std::string(text);
    line2.clear();
    // Each pass removes at least the separator from line1 or leaves the loop, so it ends. The
    // width of line2 is not checked.
    while (width(line1) > maxWidth) {
        bool moved = false;
        // The order is a preference: a blank is used as long as line1 holds one, and punctuation
        // only after that.
        for (std::string_view sep : kSeparatori) {
            if (line1.find(sep) != std::string::npos) {
                moved = PassLastWord(sep, line1, line2);
                break;
            }
        }
        if (!moved) {
            // Starts again from the whole text, discarding words already moved. If "Larghezza" in
            // "Larghezza utile" is still too wide, the 15 characters split at 7 into "Larghez" and
            // "za utile".
            const int half = static_cast<int>(utf8::charCount(text)) / 2;
            line1 = Copy(text, 1, half);
            line2 = Copy(text, half + 1, static_cast<int>(utf8::charCount(text)));
            break;
        }
    }
}

} // namespace velkor
