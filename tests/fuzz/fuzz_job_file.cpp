// Any bytes as a job file (and as a KML companion): reading must never
// crash, and a job read and written once reads back to the same text. The
// [PANDREL] lines go to a trial-plot grid and are written back from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/view_porta.h"
#include "devices/pandrel_griglia.h"
#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "platform/text_encoding.h"

namespace {

std::string leggiEScrivi(std::string_view utf8, velkor::TViewPorta& vp, bool kml)
{
    velkor::TWork w;
    velkor::ContestoLettura cl;
    cl.AllData = true;
    cl.ViewPorta = &vp;
    velkor::GrigliaPandrel griglia;
    cl.CaricaProgetto = [&](std::string_view k, std::string_view v) { griglia.Carica(k, v); };
    velkor::LeggiTestoLavoro(w, utf8, cl);
    if (kml)
        (void)velkor::LeggiTestoKml(w, utf8);
    velkor::ContestoScrittura ctx;
    velkor::LeggiVista(vp, ctx);
    // The section is written back when the grid read has lines.
    if (std::vector<std::string> righe = griglia.Salva(); !righe.empty())
        ctx.Pandrel = std::move(righe);
    (void)velkor::ComponiKml(w, velkor::ConversioneKml{});
    return velkor::ComponiFileLavoro(w, ctx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static velkor::TViewPorta vp;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const velkor::platform::DecodedText testo = velkor::platform::decodeText(bytes);

    const std::string una = leggiEScrivi(testo.utf8, vp, true);
    const std::string due = leggiEScrivi(una, vp, false);
    if (una != due)
        std::abort();
    return 0;
}
