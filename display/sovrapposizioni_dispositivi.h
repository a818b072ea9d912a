// The device panels over the map page, one named slot each
// (core/sovrapposizioni_dispositivi.h). A slot's routine draws its panel
// and registers its buttons in the map's button set; it answers whether the
// panel was shown this frame. A panel that was not shown (its device does
// not run, its panel is hidden, or another page covers the map) has its
// codes marked hidden for the frame, so its old buttons do not answer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/sovrapposizioni_dispositivi.h"

namespace velkor {

class TButtons;
class TDraw;

struct SovrapposizioneMappa {
    // Draws the panel; false when it is not shown this frame. Empty: the
    // slot is not filled (its family is not in the program).
    std::function<bool(TDraw&)> Disegna;
    // Every code the panel's buttons may carry.
    std::vector<std::int32_t> Codici;
};

class SovrapposizioniMappa {
public:
    // Fills (or empties) a slot; the drawing order stays the slots' order.
    void Imposta(SovrapposizioneDispositivo quale, SovrapposizioneMappa s) { slot_[Indice(quale)] = std::move(s); }
    const SovrapposizioneMappa& operator[](SovrapposizioneDispositivo quale) const { return slot_[Indice(quale)]; }

    // One frame: on the map page every filled slot in order, hiding the
    // codes of those that were not shown; on another page only the hiding.
    void Disegna(TDraw& d, TButtons& bottoni, bool paginaMappa) const;

private:
    std::array<SovrapposizioneMappa, kNumeroSovrapposizioni> slot_;
};

} // namespace velkor
