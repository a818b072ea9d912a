// The excavator bar of the map page (panel Pnl_Escavatore), while the
// excavator works without its cabin's position: the plant switch (4101),
// the ground calibration (4102), the trim down and up by a centimetre
// (4103, 4104), the trim in centimetres and the plumb height.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor {

class DrawSurface;
class TButtons;

struct DatiBarraEscavatore {
    bool Abilitato = false;
    bool CabinaAssente = false;
    int PiantaAbilitata = 0; // 0 no plant function, +1 on, -1 off
    int PosizioneTerra = 0;
    double AltezzaPiomboDaTerra = 0.0;
    bool FattaCalibBasePiombo = false;
    double DislCalibBasePiombo = 0.0;
};

// Every code the bar may register.
std::vector<std::int32_t> CodiciBarraEscavatore();

// Draws the bar in its panel (clipped to it) and registers its buttons;
// false, with nothing drawn or registered, unless the excavator is enabled
// and its cabin's position cannot be known.
bool DisegnaBarraEscavatore(DrawSurface& s, TButtons& set, const DatiBarraEscavatore& d);

} // namespace velkor
