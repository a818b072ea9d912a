#include "app/servizi_comandi_programma.h"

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

std::shared_ptr<const ServiziDispositivi> ServiziDispositiviProgramma()
{
    auto d = std::make_shared<ServiziDispositivi>();
    // Each device family sets its slot here once its manager is built.
    return d;
}

} // namespace velkor
