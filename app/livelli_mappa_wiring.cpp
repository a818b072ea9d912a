#include "app/livelli_mappa_wiring.h"

#include <memory>

#include "app/servizi_programma.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/interruttori_pianta_pali.h"
#include "core/servizi_dispositivi.h"
#include "display/disegno_dxf.h"
#include "display/pali_mappa.h"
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

    auto pali = std::make_shared<DisegnoPiantaPali>();
    l.DisegnaPiantaPali = [&app, pali](DrawSurface& sf, const ContestoScena& c) {
        DatiPali d;
        const auto dispositivi = serviziDispositivi();
        const TPiantaPaliGen* gen = dispositivi ? dispositivi->PiantaPaliGen.get() : nullptr;
        const StatoPiantaPali stato = StatoPiantaPaliDa(app.Settings, app.Programma.VKModalita, gen);
        d.DistMx_ABPPali = app.Settings.DistMx_ABPPali.load();
        d.DistFile_ABPPali = app.Settings.DistFile_ABPPali.load();
        d.Testata = VKPiantaPaliTestata(stato) == 1;
        d.Draw_LineCircle = app.Programma.Draw_LineCircle.load();
        d.ModoSimbolo = (c.Dati != nullptr && c.Dati->EscavatoreAttivo) || (stato.ThreadAttivo && stato.ModPiantaViti);
        d.PointX_ABPPali = app.Programma.PointX_ABPPali.load();
        d.PointY_ABPPali = app.Programma.PointY_ABPPali.load();
        d.DirCorrente = c.Pos.Pos_Direz;
        pali->DisegnaPiantaPali(sf, c.Work, c, d);
    };
}

} // namespace velkor
