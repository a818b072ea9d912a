// The day and night colours of the drawn screen. Each of the 17 roles names
// its day and its night colour (ColBiancoNero: white by day, black by night).
// Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

namespace velkor {

using Colore = std::uint32_t;

// RGB(255, 0, 0) -> 0x000000FF.
constexpr Colore rgb(unsigned r, unsigned g, unsigned b)
{
    return static_cast<Colore>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// The roles, with the values the view starts with (the day colours).
struct ColoriVista {
    Colore ColBiancoNero = 0xFFFFFF;
    Colore ColNeroBianco = 0x000000;
    Colore ColLimeVerde = 0x00FF00;
    Colore ColVerdeLime = 0x008000;
    Colore ColAzzurroBlu = 0xFFFF00;
    Colore ColBluAzzurro = 0xFF0000;
    Colore ColBluGrigio = 0xDEC4B0;
    Colore ColGialloGrigio = 0xDCF8FF;
    Colore ColLavandaGrigio = 0xFAE6E6;
    Colore ColArgentoGrigio = 0xC0C0C0;
    Colore ColGrigioArgento = 0x808080;
    Colore ColViolaGiallo = 0x800080;
    Colore ColArancioGiallo = 0x00A5FF;
    Colore ColRossoGiallo = 0x0000FF;
    Colore ColMarroneGiallo = 0x000080;
    Colore ColMarroneNero = 0xB3DEF5;
    Colore ColWindowNero = 0xC6EBF7;

    bool operator==(const ColoriVista&) const = default;
};

// The colours of a scheme: 0 day, 1 night. Any other value leaves `colori`
// as it is. The answer is the main window's background (ColWindowNero).
Colore applicaSchemaColori(int CombineColor, ColoriVista& colori);

} // namespace velkor
