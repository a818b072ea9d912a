// The target pile of the pile-row editions as one record, so that a reader
// on another thread (the pile driver's controller, the indicator boards, the
// plumb lock, the map) never takes the East of one pile with the North of
// the next. The computation thread writes it every cycle; readers copy it
// whole (SharedValue).
#pragma once

#include <cstdint>

namespace velkor {

struct BersaglioPalo {
    std::int32_t Numero = 0; // the pile's number in its row (not unique across rows)
    double X = 0.0;          // East, m
    double Y = 0.0;          // North, m
    double Z = 0.0;          // planned height, m
    bool Valido = false;     // false: no target (all values 0)
    bool Prova = false;      // set from the operator's touch without a job
    bool operator==(const BersaglioPalo&) const = default;
};

// The test point touched on the map while no job is open.
struct PuntoProvaPali {
    double X = 0.0;
    double Y = 0.0;
    bool Impostato = false;
    bool operator==(const PuntoProvaPali&) const = default;
};

} // namespace velkor
