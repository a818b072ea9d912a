// The coverage layer: the ground already treated in the open job, painted as
// one quadrilateral per working strip for every pair of consecutive recorded
// points of the same pass, with a thin centre line per pair.
//
// Two ways of drawing it: north-up in plane metres (DisegnaFileDettNord) and
// in the straightened frame that follows the guidance line
// (DisegnaFileDettRaddrizzate, and its contour-mode variant
// VKModFreeContDisegnaFileDettRaddrizzate). Each guidance mode reaches them
// through a one-line method of its own.
//
// A long day's job has 10^5 points or more and is walked every map frame, so
// the layer keeps, from one frame to the next, what never changes once a
// point is recorded:
//  - per point: its position, the unit vector across its heading, its pass,
//    speed and colour, and its strips (the strip text is parsed once per
//    distinct text, the texts being shared);
//  - per block of 64 point pairs: the bounding box of everything the pairs
//    draw, so a frame skips whole blocks out of sight.
// The track only grows at its end; the cache follows the appends. When the
// list's generation changes (points rewritten or removed) it reads again
// from the list's first changed point, and starts over for a new job (or
// a list that cannot tell) or when the tool's section text switches
// between empty and not.
//
// Faces of one pass that follow one another with the same colour, opacity
// and border are handed to the canvas as one shape, so translucent faces
// that share an edge show no seam between them; a run is cut before the
// pass turns by more than a right angle, so faces of one shape never lie on
// each other. The centre lines of a run go out as one line, over the
// run's faces.
//
// Faces shorter than 2 pixels along the track (a whole job in view) get no
// border of their own: four borders to a pixel turned the strips black.
// Each run of such faces of one strip is outlined instead (its two sides
// and its two ends).
//
// With tiles (UsaTessere) the picture of the layer is kept from frame to
// frame (display/tessere_mappa.h): a frame lays the tiles and draws over
// them the pass being driven, which goes into the tiles once the next pass
// begins (a very long pass in pieces). A cache that starts over, another
// job, another scale or turn, or other settings make the tiles again;
// pairs that leave the layer (the pass being hooked) or are rewritten throw
// away the tiles they touched, and rewritten pairs are drawn in again. The straightened view keeps tiles of its own, drawn
// in the turned frame: they serve while the turn holds (the view along the
// guidance line); a view that turns at every fix (along the heading) is
// drawn straight.
//
// Hook state: 0 not hooked, 1 to 99 a hook attempt, 100 hooked. While the
// job is hooked or attempting (1 to 100) the points of the current pass at
// the end of the track are left to the current-pass layer.
//
// Runs in the drawing thread with the job lock held shared (the track is
// only appended meanwhile).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/vista_ruotata.h"
#include "display/tessere_mappa.h"

namespace velkor {

struct ColoriVista;
struct ProgramState;
class Impostazioni;

// The straightened frame: origin at the frame's work point, Y along the view
// angle (mathematical radians), X to its right; metres. The transform is the
// map scene's RotatedView (sin and cos taken once).
struct TelaioRaddrizzato {
    TelaioRaddrizzato() = default;
    TelaioRaddrizzato(double origE, double origN, double direzione)
        : OrigE(origE), OrigN(origN), Direzione(direzione), vista_(origE, origN, direzione)
    {
    }
    explicit TelaioRaddrizzato(const RotatedView& v)
        : OrigE(v.OrigEst()), OrigN(v.OrigNord()), Direzione(v.Direzione()), vista_(v)
    {
    }

    double OrigE = 0.0;
    double OrigN = 0.0;
    double Direzione = 1.5707963267948966;

    void Trasforma(double e, double n, double& x, double& y) const
    {
        const ViewPoint p = vista_.DaPiano(e, n);
        x = p.x;
        y = p.y;
    }
    // Back from the frame to plane metres.
    void Ritorna(double x, double y, double& e, double& n) const
    {
        const ViewPoint p = vista_.APiano(x, y);
        e = p.x;
        n = p.y;
    }

private:
    RotatedView vista_;
};

// One strip face as the special faces (disease, plot seeder) receive it, in
// the coordinates the layer draws in (plane metres north-up, or the
// straightened frame).
struct FacciaStriscia {
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;  // the pair's two positions
    double Dir1 = 0.0, Dir2 = 0.0;                  // crosswise directions at them (radians)
    double Iniz = 0.0, Fine = 0.0;                  // the strip's lateral offsets (m)
    double Angoli[8] = {};                          // the four corners in drawing order
    std::size_t Punto = 0;                          // index of the pair's first point
    // What the layer holds back to draw as one shape: a special face sends
    // it out (SvuotaPrima) before it draws, so the held faces cannot paint
    // over it. Null when the caller holds nothing back.
    const std::function<void()>* Svuota = nullptr;
    void SvuotaPrima() const
    {
        if (Svuota != nullptr && *Svuota)
            (*Svuota)();
    }
};

// What the layer takes from the settings and the rest of the terminal.
struct ImpostazioniCopertura {
    std::uint32_t FinalHookColor = 0x008000;
    std::uint32_t RunningHookColor = 0x00FF00;
    bool GradualColor = false;
    int MaxSpeed = 20;
    int TraspPass = 150;  // VKTraspPass
    double SpessLineAree = 0.3;
    double SpessLinePassCorr = 2.0;
    double SpessLinePassMezz = 0.5;
    std::uint32_t ColNeroBianco = 0x000000;
    // Pass colours follow a device or the plot seeder (FinalColorAlternativo):
    // each point's own FinalColor replaces the fill.
    bool ColoriDaPunti = false;
    // The pile-row mode draws coverage only while its passes are shown.
    bool PiantaPaliPassate = false;
    bool ExtendedMode = false;
    // The special faces: true when they drew the face (then nothing more is
    // drawn for it). Empty while their device does not run.
    std::function<bool(const FacciaStriscia&)> FacciaPandrel;
    std::function<bool(const FacciaStriscia&)> FacciaMalattie;
    // The pass number of the free-contour mode at the first end of a segment
    // (straightened contour variant).
    std::function<void(double x1, double y1, double x2, double y2, int fila)> NumeroFila;
    // The inner and outer contour border north-up (AB inside a contour, with
    // the extended mode).
    std::function<void()> BordiContorno;

    // From the program's settings and the view's colours.
    static ImpostazioniCopertura DaProgramma(const Impostazioni& imp, const ProgramState& stato,
                                             const ColoriVista& colori);
};

// The opacity of a strip drawn at a speed when the colour follows the speed:
// 25 when stopped, 255 at MaxSpeed and above.
int AlfaVelocita(double velocitaKmh, int MaxSpeed, int TraspPass);

// The pass being worked is left to the current-pass layer: hook attempt (1
// to 99) or hooked (100).
constexpr bool PassataCorrenteAParte(int Agganciato)
{
    return Agganciato >= 1 && Agganciato <= 100;
}

class StrisceCopertura {
public:
    StrisceCopertura();

    // North-up, plane metres. Nothing without at least two points.
    void DisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    // Straightened frame. Nothing without a job of at least two points.
    void DisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                    const ImpostazioniCopertura& imp);
    // The contour modes' variant: olive contour points, no special faces,
    // the pass numbers in the free-contour mode.
    void VKModFreeContDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                                 const ImpostazioniCopertura& imp);

    // One line per guidance mode.
    void VKModPTABDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModCurvABDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModFreeContDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModDrittoContDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModPiantaPaliDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModAutocadDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp);
    void VKModPTABDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                             const ImpostazioniCopertura& imp);
    void VKModCurvABDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                               const ImpostazioniCopertura& imp);
    void VKModPiantaPaliDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                                   const ImpostazioniCopertura& imp);
    void VKModAutocadDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                                const ImpostazioniCopertura& imp);

    // The north-up and straightened layers keep their picture in tiles
    // (display/tessere_mappa.h) and draw only what is new; the view must be
    // kept on the tiles' pixel grid (the map scene's AllineaVista), else the
    // layer is drawn straight. Off at creation.
    void UsaTessere(bool si);
    // The tiles, null while they are not used.
    TessereMappa* Tessere() { return tessere_.get(); }
    // The last frame showed the whole layer: the track was read to its end
    // and every tile in view was ready.
    bool Completo() const;
    // The points of `lista` the cache holds when it read all there were (0
    // for another list or a read still under way): what this frame's
    // coverage reached, so the machine's running strip starts there.
    std::size_t PuntiInCache(const TListaPunti& lista) const
    {
        return &lista == lista_ && letto_ ? punti_.size() : 0;
    }

    // What the last call did, for tests and the benchmark (with tiles: the
    // last tile drawn).
    struct Conteggi {
        std::size_t Coppie = 0;          // pairs looked at
        std::size_t Facce = 0;           // faces handed to the canvas
        std::size_t Forme = 0;           // canvas shapes they went out in
        std::size_t BlocchiScartati = 0; // blocks of pairs skipped whole
        std::size_t Ricostruzioni = 0;   // times the cache started over (since creation)
        std::size_t Code = 0;            // times it read again only a changed tail (since creation)
    };
    const Conteggi& UltimoDisegno() const { return conteggi_; }

private:
    enum class Variante { Nord, Raddrizzate, Contorno };

    struct PuntoCache {
        double E = 0.0, N = 0.0;
        double cx = 0.0, cy = 0.0;  // unit vector across the heading, to the right
        double ang = 0.0;           // heading, mathematical radians
        double velocita = 0.0;
        std::int32_t Fila = 0;
        std::int32_t FinalColor = 0;
        std::uint32_t gruppo = 0;   // its strips (gruppi_)
    };
    struct Gruppo {
        std::uint32_t inizio = 0;
        std::uint32_t numero = 0;
        double maxAbs = 0.0;  // largest lateral reach
    };
    struct Blocco {
        double minE, minN, maxE, maxN;
    };
    static constexpr std::size_t kCoppieBlocco = 64;

    // Takes the new points of the track into the cache; with a time limit
    // it may stop before the end. True when the cache holds them all.
    bool aggiorna(const TWork& w, std::optional<std::chrono::steady_clock::time_point> entro = std::nullopt);
    std::uint32_t gruppoDi(const InternedText& testo, std::string_view larghezze);
    // Pairs [0, n) are this layer's: the rest belong to the current pass.
    std::size_t coppieDaDisegnare(const TWork& w) const;
    // The layer of one frame: from the tiles when they are used.
    void disegnaLivello(DrawSurface& s, const TWork& w, const TelaioRaddrizzato* t, Variante v,
                        const ImpostazioniCopertura& imp);
    // Pairs [da, fino), newest first; `tessera`: the surface shows one tile
    // (no culling by the distance from the frame's origin).
    void disegna(DrawSurface& s, const TWork& w, const TelaioRaddrizzato* t, Variante v,
                 const ImpostazioniCopertura& imp, std::size_t da, std::size_t fino, bool tessera);
    // The box of what pairs [da, a) draw, in the drawn coordinates of `t`
    // (plane metres when null).
    RiquadroMetri riquadroCoppie(const TelaioRaddrizzato* t, std::size_t da, std::size_t a) const;
    // A box of plane metres in the drawn coordinates of `t`.
    static RiquadroMetri inGriglia(const TelaioRaddrizzato* t, const RiquadroMetri& piano);

    // The cache.
    const void* lista_ = nullptr;
    std::uint64_t generazione_ = 0;
    bool larghezzeVuote_ = true;
    std::vector<PuntoCache> punti_;
    std::vector<std::pair<double, double>> strisce_;  // (start, end) of every group in turn
    std::vector<Gruppo> gruppi_;
    std::unordered_map<const std::string*, std::uint32_t> gruppoDiTesto_;
    std::vector<Blocco> blocchi_;
    std::size_t coppieNeiBlocchi_ = 0;

    // Buffers of one frame, kept to spare allocations.
    std::vector<double> xyFacce_;
    std::vector<std::uint32_t> nFacce_;
    std::vector<double> xyLinea_;
    std::vector<std::array<double, 4>> latiPrima_;
    std::vector<std::array<double, 4>> latiOra_;
    struct RunStriscia {
        std::vector<double> sx, dx;
    };
    std::vector<RunStriscia> runs_;
    std::vector<double> xyContorni_;
    std::vector<std::uint32_t> nContorni_;

    Conteggi conteggi_;
    std::unique_ptr<TessereMappa> tessere_;
    // Pairs [0, impegnate_) are in the tiles; the pass being driven (at most
    // kCoda pairs of it) is drawn over them frame by frame.
    static constexpr std::size_t kCoda = 512;
    std::size_t impegnate_ = 0;
    // Pairs from scartoDa_ on were rewritten since the tiles last looked;
    // scartoPiano_ is the box (plane metres) of what they drew before.
    std::size_t scartoDa_ = TListaPunti::kNessuno;
    RiquadroMetri scartoPiano_;
    // How long a frame reads a track not yet in the cache, and whether the
    // last frame read it to the end.
    static constexpr std::chrono::milliseconds kFettaLettura{4};
    bool letto_ = true;
    // The turn of the last straightened frame.
    double direzionePrec_ = std::numeric_limits<double>::quiet_NaN();
};

} // namespace velkor
