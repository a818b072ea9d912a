// The map panels of three serial implement devices, drawn while each runs:
//  - the seed-flow board's alarm grid in the seed panel: one cell per
//    sensor, red in alarm and green otherwise, numbered from 1, over the
//    rows the board's settings ask for;
//  - the header scanner's humidity values along the bottom of the map;
//  - the grape harvester's two bins at the top of the map: each a 40 x 120
//    bar filled in purple to its grapes' height, with its volume below, and
//    the total unloaded (the unloading marks on the map) to their right.
// The program hands each routine what it read of its device; none
// registers a button.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

class DrawSurface;

// The place (row, column) of cell i of n cells over `righe` rows: the first
// n mod righe rows hold one cell more; nullopt when i has no place.
std::optional<std::pair<int, int>> OttieniPosizione(int n, int righe, int i);

struct CellaSemi {
    int Sensore = 0; // from 0
    TRect R;
};
// The cells of n sensors over `righe` rows (at least 1) in `area`.
std::vector<CellaSemi> GrigliaSemi(const TRect& area, int n, int righe);

// The top of the purple part inside a 120-pixel bin for fill `mis` of a bin
// `altezza` high (both m): 120 empty, 0 full; nullopt without a height.
std::optional<int> CimaRiempimento(double mis, double altezza);

// The total of the unloading marks' texts "<name>_<volume>" (the number
// after the first "_", 0 when it is not one).
double SommaVolumiScarichi(const std::vector<std::string>& testi);

struct DatiPannelloSemi {
    std::vector<bool> Allarmi; // per sensor
    int Righe = 1;
};
// False (nothing drawn) while the seed panel is hidden.
bool DisegnaDspControlloSemi(DrawSurface& s, const DatiPannelloSemi& d);

// The humidity values (one to four); false without values.
bool DisegnaDspScannerMietitrebbia(DrawSurface& s, const std::vector<double>& valori);

struct CassoneVendemmiatrice {
    bool MisOK = false;
    double Vol = 0.0;
    double Mis = 0.0;
    double Altezza = 0.0; // the bin's height (settings)
};
struct DatiPannelloVendemmiatrice {
    CassoneVendemmiatrice Sx;
    CassoneVendemmiatrice Dx;
    bool ViewInfoMode = false; // an invalid measurement outlines its bin in red
    // The total unloaded, while the grape harvester's profile runs.
    std::optional<double> Volume;
};
bool DisegnaDspVendemmiatrice(DrawSurface& s, const DatiPannelloVendemmiatrice& d);

} // namespace velkor
