// Any bytes as a job file (and as a KML companion): reading must never
// crash, and a job read and written once reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/view_porta.h"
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
    cl.CaricaProgetto = [](std::string_view, std::string_view) {};
    velkor::LeggiTestoLavoro(w, utf8, cl);
    if (kml)
        (void)velkor::LeggiTestoKml(w, utf8);
    velkor::ContestoScrittura ctx;
    velkor::LeggiVista(vp, ctx);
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
