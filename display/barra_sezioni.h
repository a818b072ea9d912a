// The sections and dosing bar of the map page, in the sections panel, while
// the section and rate controller runs: one cell per boom section (or per
// nozzle, with a dot per section of its node), green when open, each a key
// that switches its section (codes 2101 ...); and, while the controller
// doses, the value blocks (speed, dose, flow; in nozzle mode also level and
// pressure) and the keys of the general valve, the two proportional valves
// and the dosing settings (codes 2601 to 2604).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/rettangoli.h"
#include "core/servizi_sezioni.h"

namespace velkor {

class DrawSurface;
class TButtons;
struct TImmagini;

inline constexpr int kLarghezzaCellaSezione = 80; // the device pictures' size
inline constexpr int kAltezzaCellaSezione = 72;
inline constexpr std::int32_t kCodicePrimaSezione = 2101;
inline constexpr std::int32_t kCodiceUltimaSezione = 2500;

struct DatiBarraSezioni {
    bool ThreadAttivo = false;
    ValoriBarraSezioni Valori;
    double Speed = 0.0; // km/h
    std::function<bool(int)> SezioneAperta;
};

// Every code the bar may register.
std::vector<std::int32_t> CodiciBarraSezioni();

// The width of one of `celle` cells across a panel `larghezza` wide: at
// most 80; no division by nothing (a bar without cells counts one).
int LarghezzaCellaSezione(int larghezza, int celle);

// The roof of section n of N: its left and right rise (0 .. 16) over the
// cell's top edge, and on which side of the middle it lies (-1, 0, 1).
struct TettoSezione {
    int SxT = 0;
    int DxT = 0;
    int Lato = 0;
};
TettoSezione TettoDisSez(int N, int n);

// Draws the bar into the panel and registers its keys in `set`; false (and
// nothing drawn or registered) while the controller does not run.
bool DisegnaBarraSezioni(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiBarraSezioni& d);

} // namespace velkor
