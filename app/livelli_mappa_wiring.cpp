#include "app/livelli_mappa_wiring.h"

#include <memory>

#include "app/servizi_programma.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "display/disegno_dxf.h"
#include "display/trattore.h"

namespace velkor {

void CollegaLivelliMappa(TLivelliScena& l, TApp& app, ServiziProgramma&, DisegnoTrattore& trattore)
{
    auto dxf = std::make_shared<DisegnoDXF>(trattore.Tratti());
    l.VKModAutocadDisegnaILDXF = [&app, dxf](DrawSurface& sf, const ContestoScena& c) {
        if (c.Dati == nullptr || c.Dati->Work == nullptr)
            return;
        ImpostazioniDXF imp;
        imp.SpessLinePassCorr = app.Programma.VKSpessLinePassCorr.load();
        imp.TraspPass = VKTraspPass(app.Settings.Transparency.get());
        dxf->VKModAutocadDisegnaILDXF(sf, *c.Dati->Work, c, imp);
    };
}

} // namespace velkor
