#include "app/modo_pianta_pali_wiring.h"

#include "app/servizi_comandi_programma.h"
#include "app/servizi_programma.h"
#include "core/servizi_dispositivi.h"

namespace velkor {

void AltriModiProgramma::VKModPiantaPaliIniziaAB()
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliIniziaAB(false);
    else
        ServiziAltriModi::VKModPiantaPaliIniziaAB();
}

void AltriModiProgramma::VKModPiantaPaliCompletaAB()
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliCompletaAB(false);
    else
        ServiziAltriModi::VKModPiantaPaliCompletaAB();
}

void AltriModiProgramma::VKModPiantaPaliPuntoTestata(int punto)
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliPuntoTestata(punto);
    else
        ServiziAltriModi::VKModPiantaPaliPuntoTestata(punto);
}

void AltriModiProgramma::VKModPiantaPaliRicalcolaFile(bool anteprima)
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliRicalcolaFile(anteprima);
    else
        ServiziAltriModi::VKModPiantaPaliRicalcolaFile(anteprima);
}

void AltriModiProgramma::VKModPiantaPaliInvertiBloccoOffset()
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliInvertiBloccoOffset();
    else
        ServiziAltriModi::VKModPiantaPaliInvertiBloccoOffset();
}

bool AltriModiProgramma::VKPiantaPaliPassateAttive() const
{
    return PiantaPali ? PiantaPali->PassateAttive() : ServiziAltriModi::VKPiantaPaliPassateAttive();
}

void AltriModiProgramma::VKModPiantaPaliTerminaFila()
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliTerminaFila();
    else
        ServiziAltriModi::VKModPiantaPaliTerminaFila();
}

void AltriModiProgramma::VKModPiantaPaliTerminaLavoro()
{
    if (PiantaPali)
        PiantaPali->VKModPiantaPaliTerminaLavoro();
    else
        ServiziAltriModi::VKModPiantaPaliTerminaLavoro();
}

StatoPiantaPali StatoPiantaPaliProgramma(const TApp& a)
{
    const auto d = serviziDispositivi();
    return StatoPiantaPaliDa(a.Settings, a.Programma.VKModalita, d ? d->PiantaPaliGen.get() : nullptr);
}

void CollegaModoPiantaPali(ServiziProgramma& s, TApp& a, const ContestoAB& c)
{
    auto modo = RegistraModoPiantaPali(s.Modi, s.Motore.get(), c, [&a] { return StatoPiantaPaliProgramma(a); });
    // Piles are marked while the pile driver's board thread is off; its
    // automatic switches take over once the controller is in the program.
    modo->Segnare = [] {
        const auto d = serviziDispositivi();
        return !(d && ThreadAttivo(d->PiantaPaliGen));
    };
    s.AltriModi.PiantaPali = modo;
    auto prima = std::move(s.EntraModalita);
    s.EntraModalita = [modo, prima = std::move(prima)](TWork& w, const ChiamataModalita& ch) {
        if (ch.Famiglia == FamigliaModalita::PiantaPali) {
            EntraModalitaPiantaPali(*modo, ch);
            return;
        }
        if (prima)
            prima(w, ch);
    };
}

void EntraModalitaPiantaPali(ModoPiantaPali& modo, const ChiamataModalita& ch)
{
    switch (ch.Routine) {
    case RoutineModalita::InitFase0:
        modo.VKModPiantaPaliInitFase0(ch.Ripreso);
        break;
    case RoutineModalita::IniziaAB:
        modo.VKModPiantaPaliIniziaAB(ch.Ripreso);
        break;
    case RoutineModalita::CompletaAB:
        modo.VKModPiantaPaliCompletaAB(ch.Ripreso);
        break;
    case RoutineModalita::TerminaLavoro:
        modo.VKModPiantaPaliTerminaLavoro();
        break;
    default:
        break;
    }
}

void PassoPiantaPaliProgramma(ServiziProgramma& s, platform::Tick adesso)
{
    if (const auto m = s.AltriModi.PiantaPali)
        m->VKModPiantaPaliElabora(adesso);
}

} // namespace velkor
