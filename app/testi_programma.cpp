#include "app/testi_programma.h"

#include <string_view>
#include <utility>

#include "app/fin_dsp_seriali.h"
#include "devices/fin_industria40.h"
#include "app/guida_automatica_wiring.h"
#include "app/job_man_wiring.h"
#include "app/new_job_wiring.h"
#include "app/pandrel_wiring.h"
#include "core/avvio.h"
#include "core/inizializza.h"
#include "core/settaggi.h"
#include "guidance/fin_crea_sezioni.h"
#include "guidance/modo_curv_ab.h"
#include "guidance/modo_free_cont.h"
#include "jobs/crea_lavoro.h"
#include "piledriver/finestre_pianta_pali.h"
#include "positioning/allineamento_antenne.h"
#include "app/fin_mappe_resa.h"
#include "tools/fin_campitor.h"
#include "tools/fin_gest_dosaggio.h"
#include "tools/fin_gest_sezioni.h"
#include "app/pianta_pali_device_wiring.h"
#include "app/webcam_wiring.h"

namespace velkor {

RegistrazioniTesti RegistrazioniTestiProgramma()
{
    RegistrazioniTesti r;
    r.Trad_LoadCADMain = Trad_LoadCADMain;
    // The general unit with the autosteer's messages on the map and its
    // warning window.
    r.Trad_LoadVKFunzioni = [](Traduzioni& t) {
        Trad_LoadVKFunzioni(t);
        Trad_LoadGuidaAutomatica(t);
        Trad_LoadPandrel(t);
        Trad_LoadPiantaPaliDevice(t);
        Trad_LoadWebcam(t);
    };
    r.Trad_LoadVKLavNew = Trad_LoadVKLavNew;
    r.Trad_LoadVKLavGest = Trad_LoadVKLavGest;
    // The tool windows' unit: the tool settings window, the antenna
    // alignment, the section box, dosing and nozzle windows.
    r.Trad_LoadVKCampitor = [](Traduzioni& t) {
        Trad_LoadFinCampitor(t);
        Trad_LoadAllineamento(t);
        Trad_LoadGestSezioni(t);
        Trad_LoadGestDosaggio(t);
        Trad_LoadCreaSezioni(t);
        // The serial implement devices' settings windows.
        Trad_LoadDspSeriali(t);
        // The planter's settings windows.
        Trad_LoadPiantaPali(t);
        // The yield map's windows.
        Trad_LoadMappeDiResa(t);
        // The Industry 4.0 boards' settings window.
        Trad_LoadIndustria40(t);
    };
    r.Trad_LoadVKImpostazioni = Trad_LoadVKImpostazioni;
    // The border texts the free-passes and AB-in-contour modes share (the
    // AB-in-contour mode adds its own when it comes).
    r.Trad_LoadVKMod_ABCont = Trad_LoadVKMod_ABCont;
    // The straight, curved and circle modes share these texts.
    r.Trad_LoadVKMod_CurvAB = Trad_LoadVKMod_CurvAB;
    return r;
}

void RegistraTestiProgramma(Traduzioni& t) { Trad_InizializzaVoci(t, RegistrazioniTestiProgramma()); }

} // namespace velkor
