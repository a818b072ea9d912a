#include "app/modo_autocad_wiring.h"

#include <numbers>

#include "app/servizi_comandi_programma.h"
#include "app/ftp_wiring.h"
#include "app/servizi_programma.h"
#include "core/log_errori.h"
#include "core/valori_derivati.h"

namespace velkor {

void AltriModiProgramma::VKModAutocadIniziaAB()
{
    if (Autocad)
        Autocad->VKModAutocadIniziaAB(false);
    else
        ServiziAltriModi::VKModAutocadIniziaAB();
}

void AltriModiProgramma::VKModAutocadCompletaAB()
{
    if (Autocad)
        Autocad->VKModAutocadCompletaAB(false);
    else
        ServiziAltriModi::VKModAutocadCompletaAB();
}

void AltriModiProgramma::VKModAutocadTerminaFila()
{
    if (Autocad)
        Autocad->VKModAutocadTerminaFila();
    else
        ServiziAltriModi::VKModAutocadTerminaFila();
}

void AltriModiProgramma::VKModAutocadTerminaLavoro()
{
    if (Autocad)
        Autocad->VKModAutocadTerminaLavoro();
    else
        ServiziAltriModi::VKModAutocadTerminaLavoro();
}

ContestoDisegni ContestoDisegniDa(TApp& a, ServiziProgramma& s)
{
    ContestoDisegni c;
    c.DirDXF = CartellaDxfAttuale(a, s);
    c.Vista = a.ViewPorta.get();
    c.SpessLinea = a.Programma.VKSpessLinePass.load();
    c.Sistema = a.Settings.GPSSistema.load();
    int fuso = 0;
    if (a.Strumento) {
        const GnssSnapshot g = a.Strumento->Snapshot();
        fuso = g.StatoGPS.Fuso;
        // Gon clockwise from north into mathematical radians.
        c.Direzione = std::numbers::pi / 2 - g.StatoGPS.Direz * std::numbers::pi / 200;
    }
    const TClassDatum* datum = s.Datum.get();
    c.Conv = [datum, fuso](double lat, double lon, double& e, double& n) {
        if (!datum)
            return false;
        const double la = lat * std::numbers::pi / 180;
        const double lo = lon * std::numbers::pi / 180;
        // The job keeps the frame of its fixes: the GNSS state's zone once
        // there is one, else the zone the settings give this point.
        PlaneFrame f = datum->frameForFix(la, lo);
        if (f.Sistema == SistemaUTM && fuso > 0)
            f.Zona = fuso;
        double q = 0.0;
        return datum->Geografiche2Piane(la, lo, q, f, e, n) == DatumStatus::Ok;
    };
    TViewPorta* vista = a.ViewPorta.get();
    c.Messaggio = [vista](const std::string& m) {
        VKSalvaLOGErrori(m);
        if (vista)
            vista->FlashMsg(m, 0, 10);
    };
    return c;
}

void CollegaDisegni(ServiziLavoro& l, TApp& a, ServiziProgramma& s)
{
    l.VKAggiungiDatiDXF = [&a, &s](TWork& w) { VKAggiungiDatiDXF(w, ContestoDisegniDa(a, s)); };
    l.VKCaricaContornoDXF = [&a, &s](TWork& w, const std::string& file) {
        VKCaricaContornoDXF(w, file, ContestoDisegniDa(a, s));
    };
}

void CollegaModoAutocad(ServiziProgramma& s, TApp& a, const ContestoAB& c)
{
    auto curva = [&a] {
        ContestoCurva cc;
        if (a.Strumento) {
            const GnssSnapshot g = a.Strumento->Snapshot();
            cc.EstGPSCentro = g.StatoGPS.EstGPSCentro;
            cc.NordGPSCentro = g.StatoGPS.NordGPSCentro;
        }
        if (a.Attrezzo)
            if (const auto t = a.Attrezzo->Corrente())
                cc.RaggioSM = t->RaggioSM;
        return cc;
    };
    auto modo = RegistraModoAutocad(s.Modi, s.Motore.get(), c, curva);
    s.Disegni = std::make_unique<LavoratoreDisegni>();
    // The traced piece is made under the job's hold; writing and sending
    // it go to the worker, and a failed upload comes back to the job for
    // the retry at its end.
    modo->PezzoFineFila = [&a, &s](TWork& w) {
        const int fuso = a.Strumento ? a.Strumento->Snapshot().StatoGPS.Fuso : 0;
        const auto pezzo = ComponiPezzoDXF(w, fuso);
        if (!pezzo || !s.Disegni)
            return;
        s.Disegni->Accoda([&a, &s, p = *pezzo, falliti = w.DXFFailedList, lavoro = &w] {
            const EsitoPezzo e = VKSalvaPezzoDXFDaCaricare(ContestoServerDa(s.Server), p, falliti);
            if (e.Caricato)
                return;
            if (e.Voce.empty()) {
                // Not even written (no group folder or no listing): the
                // traced points go with the next piece of the same job.
                VKSalvaLOGErrori("The traced piece of " + p.Disegno +
                                 " could not be written without its server folder; its points go with the next one");
                if (auto l = a.Lavoro.Scrivi(); l.get() == lavoro)
                    RestituisciPuntiPezzoDXF(*l, p);
                return;
            }
            VKSalvaLOGErrori("The traced piece " + e.Voce + " could not be sent; it is tried again at the job end");
            if (auto l = a.Lavoro.Scrivi())
                l->DXFFailedList.push_back(e.Voce);
        });
    };
    modo->RiprovaPezzi = [&s](TWork& w) {
        if (!s.Disegni)
            return;
        // The pieces of earlier jobs still waiting in the DXF folder go too;
        // those failing again go on waiting there, kept from every fetch.
        std::vector<std::string> voci = std::move(w.DXFFailedList);
        w.DXFFailedList.clear();
        s.Disegni->Accoda([&s, voci = std::move(voci)] {
            for (const std::string& v : RiprovaPezziDXF(ContestoServerDa(s.Server), voci))
                VKSalvaLOGErrori("The traced piece " + v + " could not be sent again");
        });
    };
    s.AltriModi.Autocad = modo;
    auto prima = std::move(s.EntraModalita);
    s.EntraModalita = [modo, prima = std::move(prima)](TWork& w, const ChiamataModalita& ch) {
        if (ch.Famiglia == FamigliaModalita::Autocad) {
            EntraModalitaAutocad(*modo, ch);
            return;
        }
        if (prima)
            prima(w, ch);
    };
}

void EntraModalitaAutocad(ModoAutocad& modo, const ChiamataModalita& ch)
{
    switch (ch.Routine) {
    case RoutineModalita::InitFase0:
        modo.VKModAutocadInitFase0(ch.Ripreso);
        break;
    case RoutineModalita::IniziaAB:
        modo.VKModAutocadIniziaAB(ch.Ripreso);
        break;
    case RoutineModalita::CompletaAB:
        modo.VKModAutocadCompletaAB(ch.Ripreso);
        break;
    case RoutineModalita::TerminaLavoro:
        modo.VKModAutocadTerminaLavoro();
        break;
    default:
        break;
    }
}

} // namespace velkor
