#include "app/testi_programma.h"

#include <string_view>
#include <utility>

#include "app/job_man_wiring.h"
#include "core/avvio.h"
#include "core/inizializza.h"
#include "guidance/fin_crea_sezioni.h"
#include "guidance/modo_curv_ab.h"
#include "guidance/modo_free_cont.h"
#include "jobs/crea_lavoro.h"
#include "positioning/allineamento_antenne.h"
#include "tools/fin_gest_sezioni.h"

namespace velkor {

namespace {

// The settings page's unit registers, besides its rows, the answers of the
// small questions and the texts of the repositioning and reference-system
// windows. Until the page is in the program only these are registered
// under its name; the page's routine takes the slot over with all of them.
void testiImpostazioniFinestre(Traduzioni& t)
{
    static constexpr std::pair<std::string_view, std::string_view> kTesti[] = {
        {"StrNo", "No"},
        {"StrYes", "Yes"},
        {"StrOK", "OK"},
        {"StrAbort", "Abort"},
        {"StrBase", "Base Station"},
        {"StrRefPoint", "Reference Point"},
        {"StrPosUseBaseCoord", "Positioning using BASE coordinates"},
        {"StrPROJCoordFrom%s", "PROJECT coordinate from %s"},
        {"StrRiposName", "Name"},
        {"StrRiposEast", "East"},
        {"StrRiposNorth", "North"},
        {"StrRiposElevation", "Elevation"},
        {"StrActiveLocalReferenceSystem", "Activate Local Reference System"},
        {"StrActiveBaseReferenceSystem", "Activate Base Reference System"},
        {"StrSetReferencePoint", "Save Reference Point"},
        {"StrSetReferenceBase", "Save Reference Base"},
        {"StrSetReferenceSystem", "Set Reference System"},
        {"StrReferenceSystem", "Reference System"},
    };
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
}

} // namespace

RegistrazioniTesti RegistrazioniTestiProgramma()
{
    RegistrazioniTesti r;
    r.Trad_LoadCADMain = Trad_LoadCADMain;
    r.Trad_LoadVKFunzioni = Trad_LoadVKFunzioni;
    r.Trad_LoadVKLavNew = Trad_LoadCreaLavoro;
    r.Trad_LoadVKLavGest = Trad_LoadVKLavGest;
    // The tool windows' unit owns the antenna alignment texts; until those
    // windows are in the program only the alignment's are registered.
    r.Trad_LoadVKCampitor = [](Traduzioni& t) {
        Trad_LoadAllineamento(t);
        Trad_LoadGestSezioni(t);
        Trad_LoadCreaSezioni(t);
    };
    r.Trad_LoadVKImpostazioni = testiImpostazioniFinestre;
    // The border texts the free-passes and AB-in-contour modes share (the
    // AB-in-contour mode adds its own when it comes).
    r.Trad_LoadVKMod_ABCont = Trad_LoadVKMod_ABCont;
    // The straight, curved and circle modes share these texts.
    r.Trad_LoadVKMod_CurvAB = Trad_LoadVKMod_CurvAB;
    return r;
}

void RegistraTestiProgramma(Traduzioni& t) { Trad_InizializzaVoci(t, RegistrazioniTestiProgramma()); }

} // namespace velkor
