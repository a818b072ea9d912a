// The drawing of a DXF-mode job on the map: its lines, polylines, points
// and texts, and the strips traced in earlier jobs, over the mode's own
// layers in both the north-up and the straightened view. As it draws it sets
// the job's extent, which the map scene zooms on: the working point and all
// that the drawing shows (while a polyline is traced, that polyline only).
//
// The job's DXF lists are text; they are read into typed entities with a
// box each when a list changes (the lists are replaced only while the
// drawing is paused) and each frame visits, through a grid, only what
// reaches into the view. The polylines are the ones the machine drawing
// parses for its stretch test (TrattiDXF): one parse serves both.
//
// Runs on the drawing thread with the job lock held shared; it writes only
// the job's extent (see display/scena_mappa.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/griglia_box.h"
#include "display/scena_mappa.h"
#include "display/tessere_mappa.h"
#include "display/trattore.h"

namespace velkor {

struct ImpostazioniDXF {
    double SpessLinePassCorr = 2.0; // VKSpessLinePassCorr
    int TraspPass = 150;            // VKTraspPass
    // The texts' font: the layer's own choice.
    std::string FontTesti = "Arial";
    double AltezzaTesti = 14.0;
};

class DisegnoDXF {
public:
    // `tratti` holds the parsed polylines and must outlive the layer.
    explicit DisegnoDXF(TrattiDXF& tratti) : tratti_(tratti) {}

    void VKModAutocadDisegnaILDXF(DrawSurface& s, TWork& w, const ContestoScena& c, const ImpostazioniDXF& imp);

    // North up the drawing is laid from cached tiles (display/
    // tessere_mappa.h) while the view is kept on their grid; turned, it is
    // drawn straight (culled to the view). Off at creation.
    void UsaTessere(bool si);
    TessereMappa* Tessere() { return tessere_.get(); }

    // DisegnaStradeDXF: false only for a road ("C") while the job does not
    // show roads.
    static bool DisegnaStradeDXF(char categoria, const TWork& w);

    // The job's extent without the working point (nothing of the drawing:
    // nullopt), as the last frame computed it.
    const std::optional<Extent>& EstensioneDisegno() const { return estensione_; }
    // Times the lists were read (for tests of the cache).
    std::size_t Letture() const { return letture_; }

    struct Linea {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        char Tipo = 0;
    };
    struct Punto {
        double x = 0.0, y = 0.0;
        char Tipo = 0;
        std::string Testo;
    };
    // One pair of consecutive traced points of the same piece.
    struct Striscia {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        std::vector<double> Quadri;   // 8 numbers per section: the corners in drawing order
        Extent Box;
    };

private:
    // The lists read again when they changed; the traced polylines of the
    // frame (the vertex list is walked once per frame, not once per use).
    const std::vector<TrattiDXF::Polilinea>& aggiorna(const TWork& w);
    void disegnaEntita(DrawSurface& s, const TWork& w, const ContestoScena& c, const ImpostazioniDXF& imp,
                       const std::vector<TrattiDXF::Polilinea>& polilinee);

    TrattiDXF& tratti_;
    std::size_t impronta_ = 0;
    bool letto_ = false;
    std::size_t letture_ = 0;
    std::vector<Linea> linee_;
    std::vector<Punto> punti_;
    std::vector<Punto> testi_;
    std::vector<Striscia> strisce_;
    GrigliaBox gLinee_, gPunti_, gTesti_, gStrisce_, gPolilinee_;
    std::size_t analisiViste_ = static_cast<std::size_t>(-1);
    // What the drawing covers, roads apart (plane metres).
    std::optional<Extent> estNonStrade_, estStrade_;
    std::optional<Extent> estPolilineeNonStrade_, estPolilineeStrade_;
    std::optional<Extent> estensione_;
    std::unique_ptr<TessereMappa> tessere_;
};

} // namespace velkor
