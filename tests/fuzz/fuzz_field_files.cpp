// Any bytes as one of the files the terminal reads about the field and its
// devices; the first byte chooses which:
//   0 a job file, as the job status scan reads it (VKModInizioFine), with
//     and without points required,
//   1 a REFPTS file of reference points (leggiPunti),
//   2 a correction grid (GrigliaCorrezione::Leggi), interpolated at points
//     chosen by the next bytes inside, on and beyond its border,
//   3 status.xml of the board simulation (RispostaSimulata).
// Nothing may crash or reach undefined behaviour, and an interpolation
// answered Ok is finite.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "guidance/funzioni_guida.h"
#include "positioning/riposizionamento.h"
#include "positioning/simulazione_scheda.h"
#include "positioning/stereo70.h"
#include "support/cartella_prova.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (scelta % 4) {
    case 0: {
        const auto file = velkor::fuzz::fileProva("FUZZ.VKW", bytes);
        (void)velkor::VKModInizioFine(file, false);
        (void)velkor::VKModInizioFine(file, true);
        break;
    }
    case 1:
        (void)velkor::leggiPunti(bytes);
        break;
    case 2: {
        // Eight bytes of fractions where to interpolate, then the grid.
        std::array<std::uint8_t, 8> dove{};
        const std::size_t n = std::min<std::size_t>(dove.size(), bytes.size());
        std::memcpy(dove.data(), bytes.data(), n);
        velkor::GrigliaCorrezione g;
        if (velkor::GrigliaCorrezione::Leggi(std::string(bytes.substr(n)), 1 + (scelta >> 2) % 2, g) !=
            velkor::DatumStatus::Ok)
            break;
        for (std::size_t i = 0; i + 1 < dove.size(); i += 2) {
            const double fe = (dove[i] - 32) / 192.0, fn = (dove[i + 1] - 32) / 192.0;
            std::array<double, 2> v{};
            const double e = g.MinE + fe * (g.MaxE - g.MinE), nn = g.MinN + fn * (g.MaxN - g.MinN);
            if (g.Interpola(e, nn, v) == velkor::DatumStatus::Ok && !(std::isfinite(v[0]) && std::isfinite(v[1])))
                std::abort();
        }
        break;
    }
    default:
        for (const std::string_view indirizzo : {"192.168.0.10", "COM3", ""})
            (void)velkor::RispostaSimulata(bytes, indirizzo);
        break;
    }
    return 0;
}
