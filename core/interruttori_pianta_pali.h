// The pile-planting switches: which features of the row layout the pile
// editions use, read from [PIANTAPALI] and corrected by the edition and by
// the pile driver's board thread, so that the guidance step, the commands
// and the drawing ask one place.
//
// Three-state results: +1 on, -1 off, 0 "not in this edition or not now".
#pragma once

#include <cstdint>

namespace velkor {

class Impostazioni;
class TPiantaPaliGen;

// What the switches read, taken once by the caller.
struct StatoPiantaPali {
    int VKModalita = 0;          // edition mode
    bool Passate = false;        // [PIANTAPALI] Passate
    bool Testata = false;        // AbTestata
    bool QuotaPali = false;      // QuotaPali
    std::int32_t NumCampi = 1;   // NumCampi
    double DistCampi = 0.0;      // DistCampi, m
    bool ThreadAttivo = false;   // the pile driver's board thread runs
    bool ModPiantaViti = false;  // ... with the screw-planting model
};

// From the program's settings, the edition and the pile driver's manager
// (null: none).
StatoPiantaPali StatoPiantaPaliDa(const Impostazioni& settings, int VKModalita, const TPiantaPaliGen* piantaPali);

// Guidance along pile rows: 0 in edition 8 and while the board thread runs.
int VKPiantaPaliPassate(const StatoPiantaPali& s);
// Head reference lines: 0 in edition 8.
int VKPiantaPaliTestata(const StatoPiantaPali& s);
// Pile heights: 0 in edition 8, with the head lines on, and while the board
// thread runs with the screw-planting model.
int VKPiantaPaliQuotaPali(const StatoPiantaPali& s);
// Fields of the layout: 0 in edition 8 and with the head lines on.
std::int32_t VKPiantaPaliNumCampi(const StatoPiantaPali& s);
// Distance between fields (m) when there is more than one field, else 0.
double VKPiantaPaliDistCampi(const StatoPiantaPali& s);

} // namespace velkor
