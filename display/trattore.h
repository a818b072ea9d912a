// The machine on the map: the strip worked since the last recorded point
// (the running pass), then either the whole tractor with its implement
// sections, hitch, wheels, antenna and work-point marks and the sight ahead,
// or, while a guidance device or the pile driver works, position markers
// (crosses with arrows or circles) at the antennas, the work point, the
// vehicle centre and the steering axle.
//
// In the DXF mode the machine drawing also decides every frame whether the
// vehicle centre stands inside a traced stretch of the drawing and stores
// the answer in the job (DXFTracciamento, DXFNomeTracc), which the DXF
// guidance and the button bar read. The drawing's polylines are parsed once
// per change of the list, each with its bounding box; every polyline is a
// polygon of its own (a polyline of one or two vertices is no polygon and
// never joins the next one).
//
// Two drawing frames: north-up plane metres (TipoCoord 0), and the tractor
// view (any other TipoCoord), in which coordinates are relative to the work
// point and turned so that the view angle points up.
//
// Runs in the drawing thread with the job lock held shared; the last
// recorded point is copied once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/draw_thread.h"
#include "display/strisce_copertura.h"

namespace velkor {

// Fixed tractor dimensions (metres).
inline constexpr double kLargTratt = 2.2;
inline constexpr double kLungTratt = 3.5;
inline constexpr double kLargRuota = 1.0;
inline constexpr double kProfRuota = 0.35;

// What the machine drawing reads of the frame and of the rest of the
// terminal, gathered once per frame by the scene.
struct DatiTrattore {
    TPosizioneFrame Pos;          // the frame's positions and headings
    double G = 0.0;               // DirezioneGrafica(true): the view angle
    int TipoCoord = 0;            // 0 north-up; anything else the tractor view
    double DAntAsse = 0.0;        // Dist_AsseSterzo (0 without a tractor)
    double DAntLav = 0.0;         // Dist_AsseLavoro
    double RotazioneRuote = 0.0;  // VKTrovaRotazioneRuote
    double AngRuotaGuida = 0.0;   // the autosteer's wheel angle (while it runs)
    int VKModalita = 1;
    int SubModalita = 0;          // 17: the DXF stretch test of typed polylines
    bool AutosteerAttivo = false;
    bool PiantatriceAttiva = false;
    bool RaccogliFruttaAttiva = false;
    bool EscavatoreAbilitato = false;
    bool PosizioneTerra = false;  // the excavator's PosizioneTerra is 1
    bool CabinaAssente = false;
    bool CroceFissa = false;
    bool ViewMaster = false;
    bool ViewSlave = false;
    bool View2Master = false;
    bool View3Master = false;
    bool UsePreciseDir = false;   // CurrentGPSUsePreciseDir
    bool DoppioAttivo = false;
    double DoppioEst = 0.0, DoppioNord = 0.0;
    bool TriploAttivo = false;
    double TriploEst = 0.0, TriploNord = 0.0;
    // Antennas as the GNSS state has them (EstGPSLat ..., EstSlave ...).
    double EstGPSLat = 0.0, NordGPSLat = 0.0;
    double EstSlave = 0.0, NordSlave = 0.0;
    int MoveStatus = 0;           // GetMoveStatus: 0 not determined
    // The track points the coverage layer drew in this frame: the running
    // strip starts at the last of them, not at a point recorded since
    // (which would leave the stretch between them unpainted for a frame).
    std::size_t PuntiCopertura = SIZE_MAX;
    bool FaseLavorazione = false; // the job is in its working phase
    bool MostraMirinoTrc = true;
    int TraspPass = 150;
    bool TransparencyTrac = false;
    bool GradualColor = false;
    int MaxSpeed = 20;
    std::uint32_t RunningHookColor = 0x00FF00;
    std::uint32_t ColArancioGiallo = 0x00A5FF;
    std::uint32_t ColViolaGiallo = 0x800080;
    double SpessTractor = 0.3;
    double SpessLineAree = 0.3;
    // RunningColorAlternativo applies: the point's own RunningColor.
    bool ColoriDaPunti = false;
    // The special faces of the running pass (empty while their device does
    // not run): true when they drew the face.
    std::function<bool(const FacciaStriscia&)> FacciaPandrel;
    std::function<bool(const FacciaStriscia&)> FacciaMalattie;

    // The settings part from the program's settings, state and colours
    // (ViewMaster ..., MostraMirinoTrc, transparency, speed shade, colours,
    // line widths); the frame's positions and device flags stay as they are.
    void ImpostaDaProgramma(const Impostazioni& imp, const ProgramState& stato, const ColoriVista& colori,
                            double SpessTractorVista);
};

struct PuntoMacchina {
    double x = 0.0;
    double y = 0.0;
};

// The placements of one frame: machine-frame points (x to the right of the
// direction of travel, y forward, metres) to drawing coordinates.
class PiazzamentoMacchina {
public:
    explicit PiazzamentoMacchina(const DatiTrattore& d);

    bool VistaTrattore() const { return tipo_ != 0; }
    double Dir() const { return dir_; }
    PuntoMacchina Base() const { return {bx_, by_}; }

    // p turned counter-clockwise by a about the origin, scaled by s, moved by b.
    static PuntoMacchina Ruota(PuntoMacchina p, double a, double s, PuntoMacchina b);
    // Plane metres to drawing coordinates, and back.
    PuntoMacchina RicalcoloPosizione(double E, double N) const;
    PuntoMacchina RitornoPosizione(double x, double y) const;
    // The tractor's drawing rotation.
    double DirGps() const;
    // A point of the implement (about the work point) and of the tractor
    // (about the vehicle centre).
    PuntoMacchina LavRuota(PuntoMacchina p) const;
    PuntoMacchina GpsRuota(PuntoMacchina p) const;

private:
    int tipo_ = 0;
    double dir_ = 0.0;
    double dirM_ = 0.0;
    double dirT_ = 0.0;
    double lavX_ = 0.0, lavY_ = 0.0;
    double gpsX_ = 0.0, gpsY_ = 0.0;
    double bx_ = 0.0, by_ = 0.0;
    double dAntLav_ = 0.0;
};

// When the pass colours follow a device or the plot seeder (`attivo`), the
// colour recorded with the point replaces Colore: its running colour for a
// pass being worked, its final colour for finished coverage.
void RunningColorAlternativo(std::uint32_t& Colore, const TPunti& punto, bool attivo);
void FinalColorAlternativo(std::uint32_t& Colore, const TPunti& punto, bool attivo);

// The marker state of a frame: 0 the whole tractor, 1 markers with arrows,
// -1 markers with circles.
int StatoMarcatori(const DatiTrattore& d, bool dentroTratto);

// The DXF polylines of a job, parsed once per change of the list.
class TrattiDXF {
public:
    // A stretch found: its name ("name|polyline number") or empty.
    struct Esito {
        bool Trovato = false;
        std::string Nome;   // the stretch of AttivaTriangolo, or the "A" stretch
        std::string NomeC;  // the "C" road stretch of AttivaTriangoloPro
    };

    // The stretch tests; both write the job's DXFTracciamento and
    // DXFNomeTracc by their rules and answer whether a stretch was found.
    bool AttivaTriangolo(TWork& w, double x, double y);
    bool AttivaTriangoloPro(TWork& w, double x, double y);

    // Times the list was parsed (for tests of the cache).
    std::size_t Analisi() const { return analisi_; }

    struct Polilinea {
        std::string Numero;   // the polyline number as written
        std::string Nome;     // the name of its last entry
        char Tipo = 0;        // the type letter of its first entry
        std::vector<double> xy;
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    };
    const std::vector<Polilinea>& Polilinee(const TWork& w);

private:
    void aggiorna(const TWork& w);

    const TWork* lavoro_ = nullptr;
    std::size_t impronta_ = 0;
    std::size_t conteggio_ = 0;
    bool valida_ = false;
    std::vector<Polilinea> polilinee_;
    std::size_t analisi_ = 0;
};

// True when (x, y) lies inside the closed polygon xy (even-odd crossings).
bool PuntoNelPoligono(double x, double y, const std::vector<double>& xy);

class DisegnoTrattore {
public:
    // TDraw.DisegnaTrattore: w may be null (no job).
    void DisegnaTrattore(DrawSurface& s, TWork* w, const DatiTrattore& d);

    TrattiDXF& Tratti() { return tratti_; }

    // The marker state of the last frame.
    int UltimoStato() const { return ultimoStato_; }

private:
    void passataInCorso(DrawSurface& s, const TWork& w, const TPunti& ultimo, const DatiTrattore& d,
                        const PiazzamentoMacchina& pm);
    void marcatori(DrawSurface& s, const DatiTrattore& d, const PiazzamentoMacchina& pm, int stato);
    void tracciaPosizione(DrawSurface& s, const DatiTrattore& d, const PiazzamentoMacchina& pm,
                          std::uint32_t col, bool freccia, std::string_view testo, double est, double nord,
                          double dir);
    void trattoreIntero(DrawSurface& s, const TWork* w, const TPunti* ultimo, const DatiTrattore& d,
                        const PiazzamentoMacchina& pm);

    TrattiDXF tratti_;
    int ultimoStato_ = 0;
};

} // namespace velkor
