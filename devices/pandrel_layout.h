// The layout editor of the trial-plot seeder, without its window: the table
// of one layout list (the machine passes, or the plots along a pass) with
// its size and count columns, the keypad rules of its cells, the add and
// delete of rows, the two repeat counters and the save back into the
// implement's settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dev_pandrel.h"

namespace velkor {

class LayoutPandrel {
public:
    // The data rows that fit the window's table when the settings limit them.
    static constexpr int kRigheMassime = 6;
    static constexpr std::int32_t kRipetiMassimo = 99;

    struct Riga {
        std::string Misura; // metres, "%.3f" when loaded
        std::string Numero;
    };

    // `blocco`: the machine passes (ListaBlocchi, RipetiDx, RipetiSx),
    // otherwise the plots (ListaParcelle, RipetiUp, RipetiDn).
    LayoutPandrel(const TDspPandrelDev& dev, bool blocco, bool soloLettura);

    bool Blocco() const { return blocco_; }
    bool SoloLettura() const { return soloLettura_; }
    const std::vector<Riga>& Righe() const { return righe_; }
    // The two counters: 1 right / forward, 2 left / backward.
    std::int32_t Contatore(int quale) const { return contatori_[quale == 2 ? 1 : 0]; }

    // The cell the keypad writes to: row from 0, column 1 size, 2 count.
    void Seleziona(int riga, int colonna);
    // A keypad key ('0' .. '9', '.', 'C'); false when refused.
    bool Tasto(char t);
    // One more row (1.000 x 1) unless the limit is reached; one fewer (one
    // always stays).
    bool Aggiungi();
    bool Elimina();
    // Counter -1 / +1 within 0 .. 99.
    void Cambia(int quale, int passo);
    // Writes the table into `dev`: sizes below one metre become 1.0, counts
    // below 1 (or empty) become 1, counts above the settings' bound are cut
    // to it; the counters into the two repeat fields. Nothing in read-only
    // mode (false).
    bool Salva(TDspPandrelDev& dev) const;

private:
    bool blocco_;
    bool soloLettura_;
    bool limite_;
    std::vector<Riga> righe_;
    std::array<std::int32_t, 2> contatori_{};
    int riga_ = 0;
    int colonna_ = 1;
};

} // namespace velkor
