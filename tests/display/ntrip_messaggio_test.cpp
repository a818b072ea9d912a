// labels: ntrip
// The NTRIP client's failure messages as the flash message draws them on
// the map page: every line, in the font and height the flash uses, ends
// inside the map at the usual window sizes, whatever reason the caster or
// the socket gave (measured with the drawing canvas's own font).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

TEST(MessaggioNtripSullaMappa, EveryLineEndsInsideTheMap)
{
    const ErroreNtrip errori[] = {ErroreNtrip::Connessione, ErroreNtrip::NonAutorizzato, ErroreNtrip::MountPointIgnoto,
                                  ErroreNtrip::Risposta,    ErroreNtrip::Chiusa,         ErroreNtrip::NessunDato,
                                  ErroreNtrip::MountPointNonValido};
    const std::string motivi[] = {
        "",
        "HTTP/1.0 401 Unauthorized",
        "connect to caster.example.invalid:2101 failed: Connection timed out",
        std::string(80, 'M'),
        "HTTP/1.1 503 Service Unavailable - the caster is at its limit of connections",
        "ERROR - BAD MOUNTPOINT REQUESTED BY THE CLIENT",
    };
    const struct {
        int w, h;
    } finestre[] = {{800, 600}, {1024, 768}, {1280, 800}};
    for (const auto& f : finestre) {
        SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
        TViewPorta vp;
        vp.ImpostaDimensioniClient(f.w, f.h);
        DrawSurface s(vp, std::make_unique<AggCanvas>());
        s.BmpXVG().resize(f.w, f.h, 0xFF000000u);
        s.InizioFrame();
        const TPannelli& p = s.Pannelli();
        // As the flash draws: 70 pixels right of the map's left edge, the
        // first message's height 28 or the height the width gives.
        const int sinistra = p.Pnl_Disegno.Area.Left + 70;
        const int altezza = std::max(28, f.w < 600 ? 20 : f.w < 700 ? 22 : f.w < 800 ? 25 : 30);
        for (const ErroreNtrip e : errori)
            for (const std::string& m : motivi) {
                const std::string testo = MessaggioErroreNtrip(e, m);
                for (std::size_t i = 0; i <= testo.size();) {
                    const std::size_t lf = std::min(testo.find('\n', i), testo.size());
                    const std::string riga = testo.substr(i, lf - i);
                    i = lf + 1;
                    const auto larghezza = s.LarghezzaTestoMemo("ARIAL", altezza, true, false, riga);
                    if (!larghezza)
                        GTEST_SKIP() << "no outline font for ARIAL on this machine";
                    EXPECT_LE(sinistra + *larghezza, p.Pnl_Disegno.Area.Right) << riga;
                }
            }
    }
}

} // namespace
} // namespace velkor
