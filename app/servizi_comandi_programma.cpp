#include "app/servizi_comandi_programma.h"

#include "app/job_man_wiring.h"
#include "app/settaggi_wiring.h"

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

void PagineProgramma::MostraJobManFV()
{
    if (GestioneJobMan* g = jobMan_.load())
        g->MostraJobManFV();
    else
        ServiziPagine::MostraJobManFV();
}

void PagineProgramma::ChiudiJobManFV()
{
    if (GestioneJobMan* g = jobMan_.load())
        g->ChiudiJobManFV();
    else
        ServiziPagine::ChiudiJobManFV();
}

#define VELKOR_INOLTRA_SETTAGGI(membro)                                                                        \
    void PagineProgramma::membro()                                                                             \
    {                                                                                                          \
        if (GestioneSettaggi* g = settaggi_.load())                                                            \
            g->membro();                                                                                       \
        else                                                                                                   \
            ServiziPagine::membro();                                                                           \
    }
VELKOR_INOLTRA_SETTAGGI(MostraSettaggiGenVF)
VELKOR_INOLTRA_SETTAGGI(ChiudiSettaggiGenVF)
VELKOR_INOLTRA_SETTAGGI(GS_ChangeLan)
VELKOR_INOLTRA_SETTAGGI(RicostruisciSettaggi)
#undef VELKOR_INOLTRA_SETTAGGI

} // namespace velkor
