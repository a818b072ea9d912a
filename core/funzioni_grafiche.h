// Small routines around the drawn screen: they switch the optional screen
// panels on and off (each switch ends with the view port's relayout), zoom
// the map, clear the pop-up question bar, choose the opacity of the worked
// strips and split a caption in two lines. They run on whatever thread calls
// them (window or computation thread).
//
// Facts that belong to other parts of the terminal (which device threads
// run, the settings) come in as arguments.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/bottoni.h"
#include "core/view_porta.h"

namespace velkor {

// When the main window is at most 960 pixels wide, hides the information
// column so the map uses the full width; relayout.
void VKAbilitaRiquadroIntero(TViewPorta& vp);
// When the window is at most 960 pixels wide, shows the information column
// again; relayout.
void VKTogliRiquadroIntero(TViewPorta& vp);

// Shows the light bar when the InfoLedBar setting is on, except while a
// free-passes job (mode 4) has its guidance switched off (DisabledTrackM3),
// when nothing happens; relayout.
void VKAbilitaBarraLed(TViewPorta& vp, bool InfoBarLed, bool guidaM4Spenta);
void VKTogliBarraLed(TViewPorta& vp);

// The offset bar, 100 pixels high; hiding it also deletes the offset
// previews ("OFFSET" and "OFFPNT" map objects).
void VKAbilitaBarraOffset(TViewPorta& vp);
void VKTogliBarraOffset(TViewPorta& vp);

// Which device threads run, as the lower panels need to know.
struct TDispositiviAttivi {
    bool EscavatoreSenzaCabina = false;  // excavator enabled and working without cab
    bool AutomaticoAttivo = false;       // autosteer or trial-plot seeder thread
    bool CaterpillarAttivo = false;      // crawler steering thread
    bool ControlloSemiAttivo = false;    // seed monitor thread
    bool Industria40ToolAttivo = false;  // an implement-side Industry 4.0 thread
    int PorteIndustria40Tool = 0;        // ports in use of the implement's boards (0, 1, 2)
    bool Industria40TractorAttivo = false;
    int PorteIndustria40Tractor = 0;
    bool Industria40AutoAutomatico = false;  // the automatic Industry 4.0 implement works automatically
    bool SezioniAttivo = false;              // section controller thread
    bool SezioniDosaggio = false;            // ... with dosing
};

// Decides the seven lower device panels from the running device threads (all
// at once), then one relayout.
void VKAbilitaBarraSottostante(TViewPorta& vp, const TDispositiviAttivi& dev);
void VKTogliBarraSottostante(TViewPorta& vp);

// Zoom in and out: with the job view the job width halves / doubles,
// otherwise the tractor width. Past 0.5 m (zooming in the tractor view) or
// 100000 m (zooming out) "StrZoomOutOfLimits" is flashed for 5 s; the change
// is kept all the same.
void Graf_ZoomPiu(TViewPorta& vp);
void Graf_ZoomMeno(TViewPorta& vp);

// Clears the pop-up bar and its clear request. The bar guards itself and the
// drawing thread paints a copy of it, so this needs no pause of the drawing.
void ClearGrafBtn(TViewPorta& vp, TVkMainButtons& bar);

// Opacity of the worked strips from [GRAPHIC] Transparency: "LOW" 200,
// "MEDIUM" 150, "HIGH" 100, anything else 255.
int VKTraspPass(std::string_view Transparency);

// False for the languages whose texts need the Unicode text path (RUS, UKR,
// CHN, GRE, UYG: language numbers 10, 15, 19, 20, 22).
bool ScritteAnsi(int lingua);

// When `from` holds `sep`: the part after its last `sep` (the last word) is
// cut from `from` together with that `sep`, and to := trim(last word + sep +
// to); true. Otherwise nothing changes; false.
bool PassLastWord(std::string_view sep, std::string& from, std::string& to);

// Splits a text into two lines: while line 1 is wider than maxWidth, its last
// word moves to line 2, cut at the first of " ", ".", ",", ":", "=", "-"
// that line 1 holds; when none is left, line 1 becomes the first half of the
// text (in characters) and line 2 the rest. `width` measures a text in the
// current font.
void TagliaParolaCanvas(std::string_view text, double maxWidth,
                        const std::function<double(std::string_view)>& width, std::string& line1,
                        std::string& line2);

} // namespace velkor
