// The curved AB mode in the program: mode 2 of the computation thread with
// the hook engine's mode-2 operations, the command codes of mode 2 (21
// point A, 22 point B, 402 pass and job end) through the program's
// forwarder of the other modes, and the entry routines of curved jobs
// (new, resumed).
#pragma once

#include <memory>

#include "guidance/modo_curv_ab.h"
#include "guidance/modo_free_cont.h"
#include "guidance/servizi_comandi.h"
#include "jobs/crea_lavoro.h"

namespace velkor {

struct ServiziProgramma;

// The other guidance modes as the command table reaches them: each member
// goes to its mode once the mode is in the program; until then the default
// (nothing).
class AltriModiProgramma final : public ServiziAltriModi {
public:
    std::shared_ptr<ModoCurvAB> CurvAB;

    void VKModCurvABIniziaAB() override;
    void VKModCurvABCompletaAB() override;
    void VKModCurvABTerminaFila() override;
    void VKModCurvABTerminaLavoro() override;

    // Free passes (app/modo_contorno_wiring.cpp).
    std::shared_ptr<ModoFreeCont> FreeCont;
    void VKModFreeContInitFase0() override;
    void VKModFreeContChiudiCont() override;
    void VKModFreeContAddNewCont() override;
    void VKModFreeContTerminaFila() override;
    void VKModFreeContTerminaLavoro() override;
    void VKModFreeContCommutaGuida() override;
};

// Registers the curved mode as mode 2 (context `c`, as the straight mode's)
// and makes the forwarder; the engine must exist.
void CollegaModoCurvo(ServiziProgramma& s, const ContestoAB& c);

// The entry routine of a curved job started or resumed.
void EntraModalitaCurva(ModoCurvAB& modo, const ChiamataModalita& ch);

} // namespace velkor
