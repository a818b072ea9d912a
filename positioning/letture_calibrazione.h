// What the inclinometer calibration pages share: the live readings they are
// given by whoever opens them, their texts, and their window caption.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velkor {

// One axis of a live reading: the value (raw units or degrees) and whether
// the device gives one now.
struct LetturaAsse {
    double Valore = 0.0;
    bool Ok = false;
};
struct LettureAssi {
    LetturaAsse X;
    LetturaAsse Y;
};
// Asked at every refresh; empty: no reading ("???").
using SorgenteLetture = std::function<LettureAssi()>;

// The texts of the pages, registered with their English defaults (a code
// another unit registered first keeps that unit's text).
void InclinometriRegistraTesti();
// The text of a code, its English default when nobody registered it.
std::string TestoInclinometri(std::string_view codice);

// "Bubble Manager - Move on horizontal floor" while an axis reads, else
// "Inclination: No Device data detected".
std::string TitoloCalibrazione(bool qualcheAsseValido);

} // namespace velkor
