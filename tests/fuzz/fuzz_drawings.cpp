// Any bytes as a drawing; the first byte chooses the reader:
//   0 the import DXF reader on the text,
//   1 the tracing DXF reader (type A), 2 the same as a road drawing (C),
//   3 the import DXF reader on a file (encodings by byte-order mark),
//   4 the KML reader,
//   5 the polygon cut of the DXF mode: the DXF text imported, its first
//     polyline traced with an AB line and a width from the next bytes.
// Nothing may crash or reach undefined behaviour; every cut pass has
// finite ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/lavoro.h"
#include "guidance/modo_ab.h"
#include "guidance/modo_autocad.h"
#include "jobs/dxf_letture.h"
#include "support/cartella_prova.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const velkor::GeoInPiano conv = [](double lat, double lon, double& e, double& n) {
        e = lon * 1000.0;
        n = lat * 1000.0;
        return true;
    };

    switch (scelta % 6) {
    case 0: {
        velkor::ListeDisegno l;
        velkor::VKCreaListeDXFTesto(bytes, l);
        break;
    }
    case 1:
    case 2: {
        velkor::VociDXFJob v;
        int n = 0;
        velkor::LeggiDXFTracciamentoTesto(bytes, "G_1_A_X", scelta % 6 == 1 ? "A" : "C", n, v);
        break;
    }
    case 3: {
        velkor::ListeDisegno l;
        (void)velkor::VKCreaListeDXF(velkor::fuzz::fileProva("FUZZ.DXF", bytes), l);
        break;
    }
    case 4: {
        velkor::ListeDisegno l;
        velkor::VKCreaListeKMLTesto(bytes, conv, l);
        break;
    }
    case 5: {
        // Four signed bytes for A and B, one for the width.
        std::int8_t p[5] = {};
        const std::size_t k = std::min<std::size_t>(sizeof p, bytes.size());
        std::memcpy(p, bytes.data(), k);
        velkor::ListeDisegno l;
        velkor::VKCreaListeDXFTesto(bytes.substr(k), l);
        velkor::TWork w;
        w.Modalita = 7;
        w.Campitor.LargMax = 0.5 + static_cast<std::uint8_t>(p[4]) / 8.0;
        for (const std::string& v : l.Polilinee)
            w.DXFVertexPolylineList.push_back("||" + v);
        w.DXFNomeTracc = "|1";
        w.LFile.push_back(velkor::CreaFilaAB(w.Campitor, velkor::kFilaRiferimento, 1, p[0], p[1], p[2], p[3]));
        (void)velkor::VKModAutocadCreaFileNuove(w, false, {});
        for (const velkor::TFile& f : w.LFile)
            if (!std::isfinite(f.PT1.Est) || !std::isfinite(f.PT1.Nord) || !std::isfinite(f.PT2.Est) ||
                !std::isfinite(f.PT2.Nord))
                std::abort();
        break;
    }
    }
    return 0;
}
