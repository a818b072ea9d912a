#include "core/colori_vista.h"

#include <array>

namespace velkor {
namespace {

struct Ruolo {
    Colore ColoriVista::*campo;
    Colore giorno;
    Colore notte;
};

constexpr std::array<Ruolo, 17> kRuoli{{
    {&ColoriVista::ColBiancoNero, rgb(255, 255, 255), rgb(0, 0, 0)},
    {&ColoriVista::ColNeroBianco, rgb(0, 0, 0), rgb(255, 255, 255)},
    {&ColoriVista::ColLimeVerde, rgb(0, 255, 0), rgb(0, 128, 0)},
    {&ColoriVista::ColVerdeLime, rgb(0, 128, 0), rgb(0, 255, 0)},
    {&ColoriVista::ColAzzurroBlu, rgb(0, 255, 255), rgb(0, 0, 255)},
    {&ColoriVista::ColBluAzzurro, rgb(0, 0, 255), rgb(0, 255, 255)},
    {&ColoriVista::ColBluGrigio, rgb(176, 196, 222), rgb(47, 79, 79)},
    {&ColoriVista::ColGialloGrigio, rgb(255, 248, 220), rgb(47, 79, 79)},
    {&ColoriVista::ColLavandaGrigio, rgb(230, 230, 250), rgb(128, 128, 128)},
    {&ColoriVista::ColArgentoGrigio, rgb(192, 192, 192), rgb(128, 128, 128)},
    {&ColoriVista::ColGrigioArgento, rgb(128, 128, 128), rgb(192, 192, 192)},
    {&ColoriVista::ColViolaGiallo, rgb(128, 0, 128), rgb(255, 255, 0)},
    {&ColoriVista::ColArancioGiallo, rgb(255, 165, 0), rgb(255, 255, 0)},
    {&ColoriVista::ColRossoGiallo, rgb(255, 0, 0), rgb(255, 255, 0)},
    {&ColoriVista::ColMarroneGiallo, rgb(128, 0, 0), rgb(255, 255, 0)},
    {&ColoriVista::ColMarroneNero, rgb(245, 222, 179), rgb(0, 0, 0)},
    {&ColoriVista::ColWindowNero, rgb(247, 235, 198), rgb(0, 0, 0)},
}};

} // namespace

Colore applicaSchemaColori(int CombineColor, ColoriVista& colori)
{
    if (CombineColor == 0 || CombineColor == 1)
        for (const Ruolo& r : kRuoli)
            colori.*r.campo = CombineColor == 0 ? r.giorno : r.notte;
    return colori.ColWindowNero;
}

} // namespace velkor
