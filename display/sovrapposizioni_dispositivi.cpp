/*
 * Runs the panel slots in order each frame; on a page other than the map it calls no draw routine,
 * only hides codes.
 */
#include "display/sovrapposizioni_dispositivi.h"

#include "core/bottoni.h"

namespace velkor {

void SovrapposizioniMappa::Disegna(TDraw& d, TButtons& bottoni, bool paginaMappa) const
{
    for (const SovrapposizioneMappa& s : slot_) {
        if (!s.Disegna)
            continue;
        const bool mostrato = paginaMappa && s.Disegna(d);
        if (!mostrato)
            NascondiCodici(bottoni, s.Codici);
    }
}

} // namespace velkor
