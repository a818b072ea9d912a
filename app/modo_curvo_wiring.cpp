#include "app/modo_curvo_wiring.h"

#include "app/servizi_programma.h"

namespace velkor {

void AltriModiProgramma::VKModCurvABIniziaAB()
{
    if (CurvAB)
        CurvAB->VKModCurvABIniziaAB(false);
    else
        ServiziAltriModi::VKModCurvABIniziaAB();
}

void AltriModiProgramma::VKModCurvABCompletaAB()
{
    if (CurvAB)
        CurvAB->VKModCurvABCompletaAB(false);
    else
        ServiziAltriModi::VKModCurvABCompletaAB();
}

void AltriModiProgramma::VKModCurvABTerminaFila()
{
    if (CurvAB)
        CurvAB->VKModCurvABTerminaFila();
    else
        ServiziAltriModi::VKModCurvABTerminaFila();
}

void AltriModiProgramma::VKModCurvABTerminaLavoro()
{
    if (CurvAB)
        CurvAB->VKModCurvABTerminaLavoro();
    else
        ServiziAltriModi::VKModCurvABTerminaLavoro();
}

void CollegaModoCurvo(ServiziProgramma& s, const ContestoAB& c)
{
    s.CurvAB = RegistraModoCurvAB(s.Modi, s.Motore.get(), c);
    auto altri = std::make_unique<AltriModiProgramma>();
    altri->CurvAB = s.CurvAB;
    s.AltriModi = std::move(altri);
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
