#include "app/mappe_resa_wiring.h"

#include <utility>

#include "app/fin_mappe_resa.h"
#include "app/finestre_attrezzo_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "devices/dsp_mappe_resa.h"
#include "positioning/liste_porte.h"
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

// Named: the folder is compiled as one unit in the sanitizer builds.
namespace mappe_resa_wiring {

DipendenzeFinMappeResa dipendenzeFinestraMr(TApp& a, const std::shared_ptr<DispositivoGen>& d)
{
    DipendenzeFinMappeResa f;
    f.Attrezzo = a.Attrezzo.get();
    f.Porte = [&a](std::vector<std::string>& righe, const std::string& porta) {
        return righeSerialiProgramma(a, righe, porta);
    };
    f.Riavvia = [d] {
        d->DisattThread();
        d->AttivaThread();
    };
    return f;
}

} // namespace mappe_resa_wiring

using namespace mappe_resa_wiring;

void RegistraFinestreMappeDiResa(TApp& a, ServiziProgramma& s, const std::shared_ptr<DispositivoGen>& mappa,
                                 const std::shared_ptr<DispositivoGen>& sonda)
{
    // Each at its place among the devices sharing the tool window's two
    // device buttons; each opens only while its device runs.
    s.Famiglie.RegistraFinestraGruppo(
        FinestraDispositivo::Dispositivi1, posto_finestra::MappeDiResa, [&a, mappa, sonda](QWidget* parent) {
            auto* m = dynamic_cast<TDspMappeDiResaMietitrebbia*>(mappa.get());
            if (m && m->ThreadAttivo() && a.Attrezzo)
                F_SetDspMappeDiResaMietitrebbia(dipendenzeFinestraMr(a, mappa), *m, sonda && sonda->ThreadAttivo(),
                                                parent);
        });
    s.Famiglie.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi2, posto_finestra::SensoreUmidita,
                                      [&a, sonda](QWidget* parent) {
                                          if (sonda && sonda->ThreadAttivo() && a.Attrezzo)
                                              F_SetDspMappeDiResaSensoreUmidita(dipendenzeFinestraMr(a, sonda), parent);
                                      });
}

void LiberaFinestreMappeDiResa(ServiziProgramma& s)
{
    s.Famiglie.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::MappeDiResa, {});
    s.Famiglie.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi2, posto_finestra::SensoreUmidita, {});
}

void LiberaPannelliMappeDiResa(ServiziProgramma& s)
{
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaMietitrebbia, {});
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspMappeDiResaSensoreUmidita, {});
}

} // namespace velkor
