// A map layer on its own: a 1024 x 768 window whose map panel shows a
// square of plane metres, a canvas that records the calls, and the scene's
// context of one frame (north up, or turned along a direction).
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/recording_canvas.h"
#include "display/scena_mappa.h"

namespace velkor::test {

struct BancoLivello {
    // The map panel shows [minX, minX + lato] x [minY, minY + lato] (or the
    // same box of the turned frame).
    explicit BancoLivello(double minX = 0.0, double minY = 0.0, double lato = 100.0)
    {
        vp.ImpostaDimensioniClient(1024, 768);
        (void)vp.PrendiFlash();
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        vp.Zoom(minX, minY, minX + lato, minY + lato);
        s->InizioFrame();
        c.Pos.Pos_LavEst = minX + lato / 2.0;
        c.Pos.Pos_LavNord = minY + lato / 2.0;
        c.Pos.Pos_Direz = std::numbers::pi / 2.0;
        c.Vista = RotatedView(c.Pos.Pos_LavEst, c.Pos.Pos_LavNord, c.Pos.Pos_Direz);
    }

    // The turned view: origin at the work point, `direzione` up.
    void Ruota(double direzione)
    {
        vp.TipoCoord = 1;
        c.TipoCoord = 1;
        c.Direzione = direzione;
        c.Vista = RotatedView(c.Pos.Pos_LavEst, c.Pos.Pos_LavNord, direzione);
        s->InizioFrame();
    }

    std::vector<RecordedCall> Di(std::string_view op) const { return rec->callsOf(op); }
    // The calls of one kind drawn in a line colour (Windows value).
    std::vector<RecordedCall> DiColore(std::string_view op, std::uint32_t win) const
    {
        std::vector<RecordedCall> out;
        for (const RecordedCall& r : rec->callsOf(op)) {
            const Rgba8 k = r.state.lineColour;
            if ((static_cast<std::uint32_t>(k.b) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.r) == win)
                out.push_back(r);
        }
        return out;
    }
    // Plane metres to the pixel the surface puts them at (north up).
    double Px(double x) { return s->Vista().RXPixel(x); }
    double Py(double y) { return s->Vista().RYPixel(y); }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    ContestoScena c;
};

} // namespace velkor::test
