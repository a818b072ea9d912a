#include "app/modo_dritto_cont_wiring.h"

#include "app/servizi_comandi_programma.h"
#include "app/servizi_programma.h"
#include "core/valori_derivati.h"

namespace velkor {

void AltriModiProgramma::VKModDrittoContInitFase0()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContInitFase0(false);
    else
        ServiziAltriModi::VKModDrittoContInitFase0();
}

void AltriModiProgramma::VKModDrittoContChiudiCont()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContChiudiCont(false);
    else
        ServiziAltriModi::VKModDrittoContChiudiCont();
}

void AltriModiProgramma::VKModDrittoContAddNewCont()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContAddNewCont();
    else
        ServiziAltriModi::VKModDrittoContAddNewCont();
}

void AltriModiProgramma::VKModDrittoCont_AskPoint(int quale)
{
    if (DrittoCont)
        DrittoCont->VKModDrittoCont_AskPoint(quale);
    else
        ServiziAltriModi::VKModDrittoCont_AskPoint(quale);
}

void AltriModiProgramma::VKModDrittoContCalcolaPt()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContCalcolaPt();
    else
        ServiziAltriModi::VKModDrittoContCalcolaPt();
}

void AltriModiProgramma::VKModDrittoFineSelezione()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoFineSelezione();
    else
        ServiziAltriModi::VKModDrittoFineSelezione();
}

void AltriModiProgramma::VKModDrittoContPuntoABDaPosizione(bool puntoA)
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContPuntoABDaPosizione(puntoA);
    else
        ServiziAltriModi::VKModDrittoContPuntoABDaPosizione(puntoA);
}

void AltriModiProgramma::VKModDrittoContTerminaFila()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContTerminaFila(true);
    else
        ServiziAltriModi::VKModDrittoContTerminaFila();
}

void AltriModiProgramma::VKModDrittoContTerminaLavoro()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContTerminaLavoro();
    else
        ServiziAltriModi::VKModDrittoContTerminaLavoro();
}

void AltriModiProgramma::VKModDrittoContApriOffset()
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContApriOffset();
    else
        ServiziAltriModi::VKModDrittoContApriOffset();
}

void AltriModiProgramma::VKModDrittoContCreaFile(bool anteprima)
{
    if (DrittoCont)
        DrittoCont->VKModDrittoContCreaFile(true, anteprima);
    else
        ServiziAltriModi::VKModDrittoContCreaFile(anteprima);
}

void CollegaModoDrittoCont(ServiziProgramma& s, TApp& a, const ContestoAB& c,
                           std::function<ContestoCurva(const GnssSnapshot&)> curva)
{
    ContestoDrittoCont dc;
    dc.Contorno.Base = c;
    dc.Contorno.StatoGen = a.StatoGen.get();
    dc.Curva = std::move(curva);
    // Work point to vehicle centre plus antenna to steering axle, from the
    // tool in use and the last fix.
    dc.ProlungaCurve = [&a, &s] {
        if (!a.Strumento)
            return 0.0;
        const ContestoGeometria geo = ContestoGeometriaProgramma(a, s);
        double d = 0.0;
        a.Strumento->Leggi([&](const GnssRecords& r) { d = Dist_AsseLavoro(geo, r) + Dist_AsseSterzo(geo); });
        return d;
    };
    auto registrazione = c.Registrazione;
    auto modo = RegistraModoDrittoCont(s.Modi, s.Motore.get(), std::move(dc),
                                       [&a, registrazione](platform::Tick adesso) {
                                           CicloAggancio x;
                                           x.Imp = ImpostazioniAggancioDa(a.Settings, valoriDerivati(), false);
                                           if (registrazione)
                                               x.Registrazione = registrazione(GnssSnapshot{}, adesso);
                                           return x;
                                       });
    s.AltriModi.DrittoCont = modo;
    auto prima = std::move(s.EntraModalita);
    s.EntraModalita = [modo, prima = std::move(prima)](TWork& w, const ChiamataModalita& ch) {
        if (ch.Famiglia == FamigliaModalita::DrittoCont) {
            // A resumed job carries on from its saved phase and lists.
            if (ch.Routine == RoutineModalita::InitPrepara)
                modo->VKModDrittoContInitPrepara();
            return;
        }
        if (prima)
            prima(w, ch);
    };
}

} // namespace velkor
