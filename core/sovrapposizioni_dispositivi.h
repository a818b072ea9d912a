// The device panels drawn over the map page, by name. Each family that has
// a panel fills its slot at start-up (app/); the drawing thread (display/)
// draws the filled slots in this order, every frame of the map page, after
// the map's own overlays and before the information text. The order is
// fixed whatever order the families fill their slots in.
#pragma once

#include <cstddef>

namespace velkor {

enum class SovrapposizioneDispositivo : int {
    DistanzePiantaPali,             // pile distance panel
    AutomaticoPiantaPali,           // pile-driver control panel
    DspControlloSemi,               // seed-flow alarm grid
    DspMappeDiResaMietitrebbia,     // yield map tank bar
    DspMappeDiResaSensoreUmidita,   // grain temperature and humidity
    DspScannerMietitrebbia,         // combine scanner humidity values
    DspVendemmiatrice,              // grape bins
    BarraEscavatore,                // excavator bar
    BarraIndustria,                 // Industry 4.0 bars, implement then tractor box
    BarraAutomatico,                // automatic functions (crawler, row following, seeder, autosteer)
    BarraSezioni,                   // sections and dosing bar
};

inline constexpr std::size_t kNumeroSovrapposizioni =
    static_cast<std::size_t>(SovrapposizioneDispositivo::BarraSezioni) + 1;

inline constexpr std::size_t Indice(SovrapposizioneDispositivo s) { return static_cast<std::size_t>(s); }

} // namespace velkor
