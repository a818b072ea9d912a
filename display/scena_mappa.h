// The map scene: the heavy layer of the guidance page. Each map frame it
// decides which part of the field is shown and at what scale (the job, the
// machine, or the machine and the pause point), in which orientation
// (north up, or turned so that the guidance direction points up), and then
// draws, in a fixed order: the RTK base, the receiver diagnostics, the
// layers of the job's mode and phase, the pile targets, the steering wheel,
// the field polygon, the map objects, the machine, the light bar and the
// point notes.
//
// The layers that other parts of the display draw are called through
// TLivelliScena; an empty slot draws nothing and keeps its place in the
// order. The north-up guidance lines (display/linee_guida.h) fill their slot
// by default.
//
// Two coordinate frames are in use:
//  - plane metres (East, North), north up, as the view port maps them;
//  - the rotated view (RotatedView): the work point of the frame at the
//    origin, the view direction pointing up (+Y) and the machine's right
//    +X, in metres. While the view port shows the rotated view
//    (TipoCoord 1) the world box of the view port is in these coordinates.
//
// Threads: the scene runs on the drawing thread only, inside a frame that
// holds the job lock shared. It writes the job's extent (RilMinX ...) as
// the only writer of those four fields; the writes and the reads of the
// scene go through std::atomic_ref, so another reader of the job under the
// shared lock must read them the same way (or hold the lock exclusive).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/lavoro.h"
#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/draw_thread.h"
#include "display/vista_ruotata.h"
#include "platform/clock.h"

namespace velkor {

// ---------------------------------------------------------------------------
// View direction

// What the view direction is decided from.
struct DatiDirezione {
    double Pos_Direz = 0.0;      // heading of the frame (mathematical radians)
    int TipoCoord = 0;           // 0 north up, otherwise the rotated view
    int VKModalita = 1;          // working mode of the edition
    bool Draw_DirGraf = true;    // true: along the guidance line; false: along the heading
    double Draw_DirOffset = 0.0; // extra turn of the heading view (radians)
    bool EscavatoreAttivo = false;
    // The job (null without one) and the work point, for the A-B direction
    // and the direction of the nearest row.
    const TWork* Work = nullptr;
    double LavEst = 0.0;
    double LavNord = 0.0;
};

// The direction, in mathematical radians, that points up in the rotated
// view (always the heading in the north-up view and in the DXF mode).
// SoloTrattore leaves the heading view's extra turn out.
double DirezioneGrafica(const DatiDirezione& d, bool SoloTrattore);

// The direction folded to within a quarter turn of the heading: the
// multiple of pi nearest to (direction - heading), halves to even, is taken
// away.
double PiegaSuDirezione(double direzione, double heading);

// ---------------------------------------------------------------------------
// Extent and zoom boxes

struct Extent {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;

    static Extent Punto(double x, double y) { return {x, y, x, y}; }
    void Allarga(double x, double y)
    {
        MinX = std::fmin(MinX, x);
        MinY = std::fmin(MinY, y);
        MaxX = std::fmax(MaxX, x);
        MaxY = std::fmax(MaxY, y);
    }
    void Allarga(const Extent& e)
    {
        Allarga(e.MinX, e.MinY);
        Allarga(e.MaxX, e.MaxY);
    }
    bool operator==(const Extent&) const = default;
};

// The extent of the recorded track, kept from frame to frame: the track only
// grows at its end, so each frame looks at the new points only. A track that
// was emptied is walked again; one whose points changed (its generation
// moved) from the last mark before its first changed point.
class TrackExtentCache {
public:
    // nullopt for an empty track.
    std::optional<Extent> Estensione(const TListaPunti& punti);
    // Points looked at since the cache was made (for tests of the cache).
    std::size_t PuntiLetti() const { return letti_; }

private:
    std::uint64_t generazione_ = 0;
    std::size_t contati_ = 0;
    Extent ext_;
    std::size_t letti_ = 0;
    // The extent of the first (k + 1) x kTacca points at mark k: points
    // rewritten are counted again from the last mark before them.
    static constexpr std::size_t kTacca = 4096;
    std::vector<Extent> tacche_;
};

// The job extent of step 3 of the scene: the work point without points,
// piles or polygon; the track's extent; replaced by the piles' extent when
// there are piles; the polygon's vertices widen it, except that the first
// vertex starts it afresh while fewer than 4 points are recorded.
Extent EstensioneLavoro(const TWork& Work, const std::vector<RPolygon>& poligono, double lavEst, double lavNord,
                        TrackExtentCache& cache);

// How a job mode zooms in a phase: the straightened zoom (the box is taken
// in the rotated view), whether the extent is written to the job, and
// whether the work point widens it.
struct ZoomModo {
    bool Raddrizzato = false;
    bool Memorizza = true;
    bool AllargaConLavoro = false;

    bool operator==(const ZoomModo&) const = default;
};
ZoomModo ZoomPerModo(int Modalita, int Fase, int SubFase);

struct ViewBox {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;

    bool operator==(const ViewBox&) const = default;
};

// The tractor view: the square of half-side Z around the work point, or in
// the straightened view (origin at the work point) the box that leaves more
// room ahead of a wide implement (h = half its working width).
ViewBox BoxTrattore(bool raddrizzato, double Z, double h, bool zoomCentro, double lavEst, double lavNord);
// The job view around the stored extent with the margin M; straightened,
// the box around the extent's four corners turned into the rotated view.
ViewBox BoxLavoro(bool raddrizzato, const Extent& e, double M, const RotatedView& vista);
// The paused view: the work point and the pause point both in view, each
// with a margin of Z (the square of half-side Z when they coincide).
ViewBox BoxPausa(double Z, double lavEst, double lavNord, double pausaX, double pausaY);

// The job's stored extent (RilMinX ...), read and written as the one
// drawing thread and the job file expect (see the threads note above).
Extent LeggiEstensioneLavoro(const TWork& Work);
void ScriviEstensioneLavoro(TWork& Work, const Extent& e);

// The scale of the aligned view: the smallest of the steps 2^(k/32) metres
// per pixel that is not below R. Small changes of the box (a job extent that
// grows by a few centimetres) keep the same step, and so the cached
// pictures.
double ScalaAGradino(double R);

// ---------------------------------------------------------------------------
// Layers

// Which member of a layer family a job mode uses (the PTAB members serve
// mode 1 and every mode without its own).
enum class MembroModo { PTAB, CurvAB, DrittoCont, FreeCont, PiantaPali, Autocad };
MembroModo MembroDelModo(int Modalita);

// The steering wheel of the autosteer, in pixels.
struct DatiVolante {
    double PosXVolante = 0.0;
    double PosYVolante = 0.0;
    double RaggioVolante = 0.0;
    double AngRuota = 0.0; // radians
    bool ControSterzata = false;
};

// What the scene reads of the rest of the terminal, gathered once per
// frame by the drawing thread.
struct TDatiScena {
    // The open job, read under the frame's shared lock; null without one.
    // The scene writes only its extent (RilMinX ...).
    TWork* Work = nullptr;
    TPosizioneFrame Pos;
    int VKModalita = 1;
    bool Draw_DirGraf = true;
    double Draw_DirOffset = 0.0;
    bool ZoomCentro = false;
    bool VKExtendedMode = false;
    bool DisabledTrackM3 = false;
    bool EscavatoreAttivo = false;
    bool PiantatriceAttiva = false;         // the planter device runs
    bool SeminatriceParcelleAttiva = false; // the plot-seeding device runs
    // GNSS: a state is present, a base is expected, the receiver gives a
    // precise (dual-antenna) heading, and the live work point (the pause
    // line ends there).
    bool GnssPresente = true;
    bool BasePrevista = false;
    bool DirezionePrecisa = false;
    double LavEstGnss = 0.0;
    double LavNordGnss = 0.0;
    // Present while the autosteer thread runs.
    std::optional<DatiVolante> Volante;
    // The field polygon (ViewPorta.VKElGr.LPolygon), copied for the frame.
    std::vector<RPolygon> Poligono;
    std::string StrPause = "Pause";
    platform::Tick Ora = 0;
};

// What every layer of the scene receives.
struct ContestoScena {
    const TDatiScena* Dati = nullptr;
    const TWork* Work = nullptr;   // null without a job
    TPosizioneFrame Pos;
    // DirezioneGrafica(false) and DirezioneGrafica(true) of this frame.
    double Direzione = 0.0;
    double DirezioneSoloTrattore = 0.0;
    // The rotated view of this frame (origin at the work point, Direzione
    // up); layers that draw in the rotated view convert with it.
    RotatedView Vista;
    int TipoCoord = 0;
    bool Raddrizzato = false; // the straightened zoom of this frame
    MembroModo Membro = MembroModo::PTAB;
    // Metres by which straight passes are drawn beyond their ends (0: no
    // row numbers on straight passes).
    int DimFileProlunga = 1000;
};

using LivelloScena = std::function<void(DrawSurface&, const ContestoScena&)>;
// The north-up guidance lines with their two flags: done passes, passes
// to do.
using LivelloLinee = std::function<void(DrawSurface&, const ContestoScena&, int Fatte, int DaFare)>;

struct TLivelliScena {
    // The families of the mode and phase table; each is called with the
    // context's Membro telling the mode's member.
    LivelloScena DisegnaFileDettNord;     // coverage strips, north up
    LivelloLinee DisegnaFile;             // guidance lines, north up
    LivelloScena DisegnaFilaCorrenteNord; // the current pass
    LivelloScena VistaRadriz;             // the straightened view
    // AB inside a contour: the contour points and the planned section passes.
    LivelloScena VKModDrittoContDisegnaPtCont;
    LivelloScena VKModDrittoContDisegnaTuttePassataProgettoSezioni;
    // The DXF mode's drawing, after the mode's layers in every case.
    LivelloScena VKModAutocadDisegnaILDXF;
    // The rest of the order.
    LivelloScena DisegnaPiantaPali;
    LivelloScena DisegnaPolygon;
    LivelloScena DisegnaObj;
    LivelloScena DisegnaTrattore;
    LivelloScena DisegnaLed;
    LivelloScena DisegnaNotaPunti;
};

// The layers with the north-up guidance lines in place.
TLivelliScena LivelliPredefiniti();

class ScenaMappa {
public:
    // The view port must outlive the scene.
    ScenaMappa(TViewPorta& viewPorta, TLivelliScena livelli = LivelliPredefiniti());

    TLivelliScena& Livelli() { return livelli_; }

    // One map frame: zoom, then the layers in their order.
    void Disegna(DrawSurface& s, const TDatiScena& dati);

    // Keeps the view on the pixel grid of the cached layers
    // (display/tessere_mappa.h): the scale goes up to its next step
    // (ScalaAGradino) and the box moves by less than a pixel so that its
    // corner falls on a whole pixel of the grid (north up: of plane metres;
    // straightened: of the frame turned about the plane's origin). A view
    // that follows the machine then moves by whole pixels and the cached
    // pictures serve again. Off at creation (the view is the box asked for).
    void AllineaVista(bool si) { allinea_ = si; }

    // The context of the last frame (its Dati is null once the frame is
    // over).
    const ContestoScena& UltimoContesto() const { return ctx_; }

    // The layer for the drawing thread's map slot (TLivelliDisegno::
    // Disegna): `dati` gathers the frame's data from the thread (its Pos is
    // replaced by the thread's copy). The scene must outlive the layer.
    LivelloDisegno Livello(std::function<TDatiScena(const TDraw&)> dati);

private:
    void zoom(const TDatiScena& d, const ZoomModo& zm);
    void allinea(bool raddrizzato);
    void livelliModo(DrawSurface& s, const TDatiScena& d);
    void disegnaBase(DrawSurface& s, const TDatiScena& d);
    void disegnaRover(DrawSurface& s, const TDatiScena& d);
    void scrittaPausa(DrawSurface& s, const TDatiScena& d);
    void disegnoVolante(DrawSurface& s, const TDatiScena& d);
    void chiama(const LivelloScena& l, DrawSurface& s);
    void linee(DrawSurface& s, int fatte, int daFare);

    TViewPorta& viewPorta_;
    TLivelliScena livelli_;
    TrackExtentCache cache_;
    ContestoScena ctx_;
    bool allinea_ = false;
};

} // namespace velkor
