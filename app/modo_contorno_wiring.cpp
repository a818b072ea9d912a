#include "app/modo_contorno_wiring.h"

#include "app/servizi_comandi_programma.h"
#include "app/servizi_programma.h"
#include "core/valori_derivati.h"

namespace velkor {

void AltriModiProgramma::VKModFreeContInitFase0()
{
    if (FreeCont)
        FreeCont->VKModFreeContInitFase0(false);
    else
        ServiziAltriModi::VKModFreeContInitFase0();
}

void AltriModiProgramma::VKModFreeContChiudiCont()
{
    if (FreeCont)
        FreeCont->VKModFreeContChiudiCont(false);
    else
        ServiziAltriModi::VKModFreeContChiudiCont();
}

void AltriModiProgramma::VKModFreeContAddNewCont()
{
    if (FreeCont)
        FreeCont->VKModFreeContAddNewCont();
    else
        ServiziAltriModi::VKModFreeContAddNewCont();
}

void AltriModiProgramma::VKModFreeContTerminaFila()
{
    if (FreeCont)
        FreeCont->VKModFreeContTerminaFila();
    else
        ServiziAltriModi::VKModFreeContTerminaFila();
}

void AltriModiProgramma::VKModFreeContTerminaLavoro()
{
    if (FreeCont)
        FreeCont->VKModFreeContTerminaLavoro();
    else
        ServiziAltriModi::VKModFreeContTerminaLavoro();
}

void AltriModiProgramma::VKModFreeContCommutaGuida()
{
    if (FreeCont)
        FreeCont->VKModFreeContCommutaGuida();
    else
        ServiziAltriModi::VKModFreeContCommutaGuida();
}

void CollegaModoContorno(ServiziProgramma& s, TApp& a, const ContestoAB& c)
{
    ContestoContorno cc;
    cc.Base = c;
    cc.StatoGen = a.StatoGen.get();
    cc.CaricaContornoDXF = [&s](TWork& w, const std::string& file) {
        if (s.Lavori && s.Lavori->VKCaricaContornoDXF)
            s.Lavori->VKCaricaContornoDXF(w, file);
    };
    auto registrazione = c.Registrazione;
    auto modo = RegistraModoFreeCont(s.Modi, s.Motore.get(), std::move(cc), [&a, registrazione](platform::Tick adesso) {
        CicloAggancio x;
        x.Imp = ImpostazioniAggancioDa(a.Settings, valoriDerivati(), false);
        if (registrazione)
            x.Registrazione = registrazione(GnssSnapshot{}, adesso);
        return x;
    });
    s.AltriModi.FreeCont = modo;
    auto prima = std::move(s.EntraModalita);
    s.EntraModalita = [modo, prima = std::move(prima)](TWork& w, const ChiamataModalita& ch) {
        if (ch.Famiglia == FamigliaModalita::FreeCont) {
            EntraModalitaFree(*modo, ch);
            return;
        }
        if (prima)
            prima(w, ch);
    };
}

void EntraModalitaFree(ModoFreeCont& modo, const ChiamataModalita& ch)
{
    switch (ch.Routine) {
    case RoutineModalita::InitPrepara:
        modo.VKModFreeContInitPrepara(ch.Ripreso);
        break;
    case RoutineModalita::InitFase0:
        modo.VKModFreeContInitFase0(ch.Ripreso);
        break;
    case RoutineModalita::CreaFile:
        modo.VKModFreeContCreaFile(-1, 0);
        break;
    case RoutineModalita::TerminaLavoro:
        modo.VKModFreeContTerminaLavoro();
        break;
    default:
        break;
    }
}

} // namespace velkor
