#include "app/mappe_resa_wiring.h"

#include <utility>

#include "app/servizi_programma.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/view_porta.h"
#include "display/draw_thread.h"
#include "display/pannelli_mappe_resa.h"
#include "display/sovrapposizioni_dispositivi.h"

namespace velkor {

void ImpostaPannelliMappeDiResa(TApp& a, ServiziProgramma& s)
{
    SovrapposizioneMappa resa;
    resa.Disegna = [&a](TDraw& t) {
        const auto d = serviziDispositivi();
        const auto* m = d ? d->DspMappeDiResaMietitrebbiaGen.get() : nullptr;
        if (!m || !m->ThreadAttivo())
            return false;
        DatiPannelloResa dati;
        dati.Quintali = m->QuintaliRiempiti();
        dati.Capacita = m->QuintaliScarico();
        dati.Resa = m->QuintaliEttaro();
        dati.Sensori = m->Sensori();
        dati.ModoInfo = a.Programma.VKViewInfoMode.load();
        if (!t.Attacca())
            return true;
        const TRect area = t.Pannelli().Pnl_Disegno.Area;
        t.Clippa(area);
        DisegnaPannello(t.VG(), PannelloResa(area, dati, t.Colori().ColNeroBianco));
        return true;
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaMietitrebbia, std::move(resa));

    SovrapposizioneMappa umidita;
    umidita.Disegna = [](TDraw& t) {
        const auto d = serviziDispositivi();
        if (!d)
            return false;
        const auto* sonda = dynamic_cast<const TDspMappeDiResaSensoreUmiditaGen*>(d->DspMappeDiResaSensoreUmiditaGen.get());
        const auto* m = d->DspMappeDiResaMietitrebbiaGen.get();
        const auto v = FonteUmidita(sonda, sonda && sonda->ThreadAttivo(), m, m && m->ThreadAttivo());
        if (!v)
            return false;
        if (!t.Attacca())
            return true;
        const TRect area = t.Pannelli().Pnl_Disegno.Area;
        t.Clippa(area);
        DisegnaPannello(t.VG(), PannelloUmidita(area, *v, t.Colori().ColNeroBianco));
        return true;
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaSensoreUmidita, std::move(umidita));
}

void LiberaPannelliMappeDiResa(ServiziProgramma& s)
{
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaMietitrebbia, {});
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaSensoreUmidita, {});
}

} // namespace velkor
