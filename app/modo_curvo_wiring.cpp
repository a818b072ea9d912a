#include "app/modo_curvo_wiring.h"

#include "app/servizi_programma.h"

namespace velkor {

void CollegaModoCurvo(ServiziProgramma& s, const ContestoAB& c)
{
    s.CurvAB = RegistraModoCurvAB(s.Modi, s.Motore.get(), c);
    s.AltriModi.CurvAB = s.CurvAB;
}

void EntraModalitaCurva(ModoCurvAB& modo, const ChiamataModalita& ch)
{
    switch (ch.Routine) {
    case RoutineModalita::InitFase0:
        modo.VKModCurvABInitFase0(ch.Ripreso);
        break;
    case RoutineModalita::IniziaAB:
        modo.VKModCurvABIniziaAB(ch.Ripreso);
        break;
    case RoutineModalita::CompletaAB:
        modo.VKModCurvABCompletaAB(ch.Ripreso);
        break;
    case RoutineModalita::TerminaLavoro:
        modo.VKModCurvABTerminaLavoro();
        break;
    default:
        break;
    }
}

} // namespace velkor
