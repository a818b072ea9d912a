/*
 * Sends command calls to the part that owns them, with the interface's default as fallback while
 * no owner is set, and builds the device set the program reads. The curve calls test a shared
 * pointer; the page calls load an atomic one. The device set is edited as a draft under a mutex,
 * then copied into a constant snapshot and registered, so readers get a finished copy and not the
 * draft.
 */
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

void CostruttoreDispositivi::Modifica(const std::function<void(ServiziDispositivi&)>& f)
{
    if (!f)
        return;
    // The lock stays held while f runs, so f must not call back into this builder: the mutex is
    // not recursive.
    std::lock_guard lock(m_);
    f(bozza_);
}

std::shared_ptr<const ServiziDispositivi> CostruttoreDispositivi::Pubblica()
{
    // The copy takes and releases the lock by itself. Slots changed in the draft afterwards reach
    // readers at the next Pubblica.
    auto d = ServiziDispositiviProgramma(*this);
    RegistraServiziDispositivi(d);
    return d;
}

void CostruttoreDispositivi::Svuota()
{
    {
        std::lock_guard lock(m_);
        bozza_ = ServiziDispositivi{};
    }
    RegistraServiziDispositivi(std::make_shared<const ServiziDispositivi>());
}

std::shared_ptr<const ServiziDispositivi> ServiziDispositiviProgramma(const CostruttoreDispositivi& c)
{
    std::lock_guard lock(c.m_);
    return std::make_shared<const ServiziDispositivi>(c.bozza_);
}

void PagineProgramma::MostraJobManFV()
{
    // Loaded once, so the test and the call see the same pointer even if another thread sets it in
    // between.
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
