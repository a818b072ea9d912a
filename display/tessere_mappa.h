// Cached pictures of the map layers that change only when the job changes
// (the coverage strips, drawn once per new track point instead of once per
// frame).
//
// The picture is cut into square tiles anchored to a pixel grid of the
// drawn coordinates: at scale R, the pixel column of a coordinate x is
// round(x / R) and its row is -round(y / R). The map scene keeps the view on
// that grid (display/scena_mappa.h, AllineaVista), so a view that follows
// the machine reuses the tiles by whole pixels: a frame lays the tiles it
// needs over the picture and draws only the tiles that come into view.
//
// A tile holds its layer drawn alone on a transparent picture: AGG's blend
// on a cleared picture leaves the colours premultiplied by their coverage,
// and laying the tile over the frame with the premultiplied "over" gives the
// same pixels as drawing the layer straight onto the frame.
//
// The content is a list of items that grows at its end (the point pairs of
// the track): items [0, fine) are in the tiles. When the list grows, the new
// items are drawn into the tiles they touch; when it shrinks, the tiles the
// dropped items touched are thrown away and drawn again (so too for items
// rewritten: their old tiles go, and they are drawn in as new); when the key
// changes (scale, turn, settings, another list or generation), every tile
// goes. Tiles in view that are missing are drawn tile by tile within a time
// slice per frame, nearest to the middle of the view first: a rebuild never
// holds up a frame, and the frames show the tiles that are ready.
//
// Runs on the drawing thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/rettangoli.h"
#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/image32.h"

namespace velkor {

// Lays a picture with premultiplied colours over an opaque frame, its
// top-left corner at (x, y), inside `clip` (pixels of the frame).
void CompositaPremoltiplicata(Image32& frame, const Image32& src, int x, int y, const TRect& clip);

// What the tiles depend on beyond the items: a change throws every tile
// away.
struct ChiaveTessere {
    double Rapporto = 0.0;
    double Direzione = 0.0;       // the turn of the drawn coordinates
    std::uint64_t Impronta = 0;   // the settings, the list and its generation
    bool operator==(const ChiaveTessere&) const = default;
};

// A box of the grid's coordinates (metres).
struct RiquadroMetri {
    double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
};

class TessereMappa {
public:
    static constexpr int kLato = 256;
    // Tiles kept at most (256 KB each); those out of view go first.
    static constexpr std::size_t kMassimoTessere = 96;

    // Draws items [da, a) on a surface that shows one tile (its view is on
    // the grid, the coordinates are the grid's).
    using Disegnatore = std::function<void(DrawSurface& s, std::size_t da, std::size_t a)>;
    // The box, in the grid's coordinates, of what items [da, a) draw: empty
    // (a maximum below its minimum) when they draw nothing, not finite when
    // it cannot be told (then every tile counts as touched).
    using Riquadro = std::function<RiquadroMetri(std::size_t da, std::size_t a)>;

    TessereMappa();
    ~TessereMappa();
    TessereMappa(const TessereMappa&) = delete;
    TessereMappa& operator=(const TessereMappa&) = delete;

    // One frame of the layer onto `s` (inside `clip`): the frame's drawn
    // coordinates plus (ox, oy) are the grid's. False, with nothing drawn,
    // when the view is not on the grid of the key's scale: the caller draws
    // the layer straight instead.
    bool Disegna(DrawSurface& s, const TRect& clip, const ChiaveTessere& chiave, double ox, double oy,
                 std::size_t fine, const Disegnatore& disegna, const Riquadro& riquadro);

    // Items from `da` on were rewritten (the list kept its key): the tiles
    // the old items touched (`vecchio`, the grid's coordinates) are thrown
    // away as for dropped items, and the items from `da` on are drawn in
    // again at the next frame as new ones. Nothing when the key is not the
    // tiles' (the next frame makes them all again).
    void Cambiati(const ChiaveTessere& chiave, std::size_t da, const RiquadroMetri& vecchio);

    // Every tile in view of the last frame was ready.
    bool Completo() const { return completo_; }
    // The time slice for drawing missing tiles in one frame (at least one
    // tile is drawn per frame); tests give a large one.
    void ImpostaFetta(std::chrono::microseconds fetta) { fetta_ = fetta; }
    // Throws every tile away.
    void Svuota();

    // What the last frame did, for tests and the benchmark.
    struct Conteggi {
        std::size_t TessereMostrate = 0;
        std::size_t TessereDisegnate = 0;   // drawn whole this frame
        std::size_t TessereAggiornate = 0;  // new items drawn into
        std::size_t TessereScartate = 0;    // thrown away (dropped or rewritten items)
        std::size_t TessereMancanti = 0;    // in view, not ready
    };
    const Conteggi& UltimoDisegno() const { return conteggi_; }

private:
    struct Tessera {
        Image32 img;
        std::size_t fine = 0;   // items [0, fine) are in it
        std::uint64_t usata = 0;
    };
    struct ChiaveHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const
        {
            return std::hash<std::int64_t>()(k.first * 1000003 ^ k.second);
        }
    };
    using Indice = std::pair<std::int64_t, std::int64_t>;

    void mostraTessera(std::int64_t i, std::int64_t j, Tessera& t, const Disegnatore& disegna, std::size_t da,
                       std::size_t a, bool pulisci);
    // Tiles whose square meets the box (metres of the grid).
    template <class F>
    void perTessereDi(const RiquadroMetri& r, F&& f);
    void sfoltisci();
    // The tiles that items in box r touched go (how many); items [0, fine)
    // stay in.
    std::size_t scarta(const RiquadroMetri& r, std::size_t fine);

    ChiaveTessere chiave_;
    bool chiaveValida_ = false;
    std::size_t fine_ = 0;
    std::unordered_map<Indice, Tessera, ChiaveHash> tessere_;
    std::uint64_t frame_ = 0;
    bool completo_ = false;
    std::size_t scartate_ = 0;  // thrown away by Cambiati since the last frame
    std::chrono::microseconds fetta_{6000};
    Conteggi conteggi_;

    // The surface tiles are drawn on: its own view port, laid out so that
    // the map panel is the whole tile.
    TViewPorta vpTessera_;
    std::unique_ptr<DrawSurface> superficie_;
};

} // namespace velkor
