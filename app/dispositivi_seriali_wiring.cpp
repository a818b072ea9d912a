#include "app/dispositivi_seriali_wiring.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/fin_dsp_seriali.h"
#include "app/finestre_attrezzo_wiring.h"
#include "app/industria40_wiring.h"
#include "app/new_job_wiring.h"
#include "app/fin_mappe_resa.h"
#include "app/mappe_resa_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/dispositivo_in_uso.h"
#include "core/inizializza.h"
#include "core/servizi_dispositivi.h"
#include "core/stringhe.h"
#include "core/sovrapposizioni_dispositivi.h"
#include "core/suoni.h"
#include "display/draw_thread.h"
#include "display/pannelli_dsp_seriali.h"
#include "display/sovrapposizioni_dispositivi.h"
#include "guidance/bersaglio_pali.h"
#include "devices/dsp_caterpillar.h"
#include "devices/dsp_controllo_piombo.h"
#include "devices/dsp_controllo_semi.h"
#include "devices/dsp_distanziometro.h"
#include "devices/dsp_mappe_resa.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "devices/dsp_scanner_mietitrebbia.h"
#include "devices/dsp_vendemmiatrice.h"
#include "devices/profili_industria40.h"
#include "positioning/geometria_macchina.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {
// Named: the shell is compiled as one unit in the sanitizer builds.
namespace dispositivi_seriali_wiring {

// Is `modello` fitted on the current tool: listed by the catalogue for the
// group on its implement, and standing in one of its device slots.
bool modelloMontato(TApp& a, std::string_view gruppo, std::string_view modello)
{
    if (!a.Attrezzo)
        return false;
    const auto tool = a.Attrezzo->Corrente();
    if (!tool)
        return false;
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    const std::string cercato = Upper(TRIMALL(modello));
    for (const std::string& voce : OttieniDispAttrezzature(ctx, tool->Attrezzatura, {gruppo}))
        if (Upper(TRIMALL(voce)) == cercato)
            return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, gruppo, voce);
    return false;
}

DipendenzeDspSeriale base(TApp& a, std::string_view gruppo)
{
    DipendenzeDspSeriale b;
    b.Porte = &PorteUsate();
    b.Montato = [&a, gruppo](std::string_view modello) { return modelloMontato(a, gruppo, modello); };
    b.Suona = [](int n) { VKSuona(n); };
    return b;
}

// The current tool's record of one device (a member of TDatiAttrezzo).
template <class Dev>
std::function<std::optional<Dev>()> impostazioni(TApp& a, Dev TDatiAttrezzo::*campo)
{
    return [&a, campo]() -> std::optional<Dev> {
        const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
        if (!t)
            return std::nullopt;
        return (*t).*campo;
    };
}

// What the plumb lock decides from: the speed, the distance meter of the
// published set, and the work point's height above the target pile's
// planned height.
IngressiPiombo ingressiPiombo(TApp& a, const ServiziProgramma& s)
{
    IngressiPiombo in;
    if (const auto d = serviziDispositivi(); d && ThreadAttivo(d->DspDistanziometroGen)) {
        if (const auto* m = dynamic_cast<const TDspDistanziometroGen*>(d->DspDistanziometroGen.get())) {
            in.MetroAttivo = true;
            in.DistOK = m->DistOK();
            in.Distanza = m->Distanza();
        }
    }
    if (!a.Strumento)
        return in;
    const GnssSnapshot g = a.Strumento->Snapshot();
    in.VelocitaKmh = g.StatoGPS.Speed;
    const bool suAttrezzo = PosizioneSuAttrezzo(ContestoGeometriaProgramma(a, s));
    auto lettura = a.Lavoro.Leggi();
    in.Dz = VKPiantaPaliDistanzaPuntoCerchio(a.Programma, lettura.get(), g, suAttrezzo).Z;
    return in;
}

// The device's settings window in its group's slot: it opens while the
// device runs, and restarts it where a change needs it.
void registraFinestra(TApp& a, ServiziProgramma& s, FinestraDispositivo f, int posto,
                      const std::shared_ptr<DispositivoGen>& m, void (*apri)(DipendenzeFinDsp, QWidget*),
                      std::function<double(bool)> misSch = {})
{
    s.Famiglie.RegistraFinestraGruppo(f, posto, [&a, &s, m, apri, misSch](QWidget* parent) {
        if (!a.Attrezzo || !m->ThreadAttivo())
            return;
        DipendenzeFinDsp d;
        d.Attrezzo = a.Attrezzo.get();
        d.Ferma = [m] { m->DisattThread(); };
        d.Avvia = [m] { m->AttivaThread(); };
        d.MostraTastiera = [&a] { MostraTastieraProgramma(a.Settings); };
        d.MisSch = misSch;
        // The machine's ports under the program's port names, as the
        // section box's window lists them.
        d.ListaSeriali = DipendenzeSezioniProgramma(a, s).ListaSeriali;
        apri(std::move(d), parent);
    });
}

struct FinestraGruppo {
    FinestraDispositivo Finestra;
    int Posto;
};
constexpr FinestraGruppo kFinestre[] = {
    {FinestraDispositivo::Dispositivi1, posto_finestra::Caterpillar},
    {FinestraDispositivo::Dispositivi1, posto_finestra::ControlloSemi},
    {FinestraDispositivo::Dispositivi1, posto_finestra::Distanziometro},
    {FinestraDispositivo::Dispositivi1, posto_finestra::ScannerMietitrebbia},
    {FinestraDispositivo::Dispositivi1, posto_finestra::Vendemmiatrice},
    {FinestraDispositivo::Dispositivi2, posto_finestra::ControlloPiombo},
};

// The yield map's links: the sensor bar folder under the writable data
// folder, the job and its phase, the area unit, the machine's centre and the
// tool's width, and whether the stand-alone humidity probe runs.
TDspMappeDiResaMietitrebbia::Dipendenze dipendenzeMappeDiResa(TApp& a, const std::shared_ptr<DispositivoGen>& sonda)
{
    TDspMappeDiResaMietitrebbia::Dipendenze d;
    d.Base = base(a, kCatDispositivi1);
    d.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspMappeDiResaMietitrebbiaDev);
    d.Modifica = [&a](const std::function<void(TDspMappeDiResaMietitrebbiaDev&)>& f) {
        return a.Attrezzo && a.Attrezzo->ModificaCorrente([&f](TDatiAttrezzo& t) { f(t.DspMappeDiResaMietitrebbiaDev); });
    };
    if (!a.Programma.Directory.empty())
        d.Cartella = a.Programma.Directory / "MappeDiResa";
    d.Lavoro = &a.Lavoro;
    LavoroCorrente& lavoro = a.Lavoro;
    d.FaseLavorazione = [&lavoro] {
        const auto l = lavoro.Leggi();
        return FaseLavorazione(l.get());
    };
    d.UnitaArea = [&a] {
        const auto u = a.Programma.FormatUM.unitaCorrente();
        return (u && u->FattMolt > 0.0 ? u->FattMolt : 1.0) * 10000.0;
    };
    d.Posizione = [&a] {
        if (!a.Strumento)
            return std::pair<double, double>{0.0, 0.0};
        const GnssSnapshot g = a.Strumento->Snapshot();
        return std::pair<double, double>{g.StatoGPS.EstGPSCentro, g.StatoGPS.NordGPSCentro};
    };
    d.Larghezza = [&a] {
        const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
        return t ? t->LargMax : 0.0;
    };
    std::weak_ptr<DispositivoGen> s = sonda;
    d.SondaUmiditaAttiva = [s] {
        const auto p = s.lock();
        return p && p->ThreadAttivo();
    };
    d.Calibrazione = [](const EsitoCalibrazione& e) { AggiornaFinestreMappeDiResa(e); };
    return d;
}

} // namespace dispositivi_seriali_wiring

using namespace dispositivi_seriali_wiring;

void RegistraDispositiviSeriali(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "DispositiviSerialiGen";
    p.Posto = PassoCreazione::DispositiviSeriali;
    p.Crea = [&s](TApp& a) {
        TDspControlloSemi::Dipendenze semi;
        semi.Base = base(a, kCatDispositivi1);
        semi.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspControlloSemiDev);
        auto controlloSemi = std::make_shared<TDspControlloSemi>(std::move(semi));

        TDspDistanziometro::Dipendenze metro;
        metro.Base = base(a, kCatDispositivi1);
        metro.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspDistanziometroDev);
        auto distanziometro = std::make_shared<TDspDistanziometro>(std::move(metro));

        TDspControlloPiombo::Dipendenze piombo;
        piombo.Base = base(a, kCatDispositivi2);
        piombo.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspControlloPiomboDev);
        piombo.Ingressi = [&a, &s] { return ingressiPiombo(a, s); };
        auto controlloPiombo = std::make_shared<TDspControlloPiombo>(std::move(piombo));

        TDspCaterpillar::Dipendenze cingolato;
        cingolato.Base = base(a, kCatDispositivi1);
        cingolato.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspCaterpillarDev);
        LavoroCorrente& lavoro = a.Lavoro;
        cingolato.FaseLavorazione = [&lavoro] {
            const auto l = lavoro.Leggi();
            return FaseLavorazione(l.get());
        };
        cingolato.Distanza = [&a] { return DistanzaDallaFilaProgramma(a); };
        auto caterpillar = std::make_shared<TDspCaterpillar>(std::move(cingolato));

        TDspScannerMietitrebbia::Dipendenze scanner;
        scanner.Base = base(a, kCatDispositivi1);
        scanner.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspScannerMietitrebbiaDev);
        auto scannerMietitrebbia = std::make_shared<TDspScannerMietitrebbia>(std::move(scanner));

        TDspVendemmiatrice::Dipendenze laser;
        laser.Base = base(a, kCatDispositivi1);
        laser.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspVendemmiatriceDev);
        auto vendemmiatrice = std::make_shared<TDspVendemmiatrice>(std::move(laser));

        // The grain humidity probe and the yield map.
        TDspMappeDiResaSensoreUmidita::Dipendenze umidita;
        umidita.Base = base(a, kCatDispositivi2);
        umidita.Impostazioni = impostazioni(a, &TDatiAttrezzo::DspMappeDiResaSensoreUmiditaDev);
        std::shared_ptr<DispositivoGen> sondaUmidita = std::make_shared<TDspMappeDiResaSensoreUmidita>(std::move(umidita));
        auto mappeDiResa = std::make_shared<TDspMappeDiResaMietitrebbia>(dipendenzeMappeDiResa(a, sondaUmidita));
        s.Dispositivi.Modifica([sondaUmidita, mappeDiResa](ServiziDispositivi& sd) {
            sd.DspMappeDiResaSensoreUmiditaGen = sondaUmidita;
            sd.DspMappeDiResaMietitrebbiaGen = mappeDiResa;
        });
        ImpostaPannelliMappeDiResa(a, s);
        RegistraFinestreMappeDiResa(a, s, mappeDiResa, sondaUmidita);

        s.Dispositivi.Modifica([controlloSemi, distanziometro, controlloPiombo, caterpillar, scannerMietitrebbia,
                                vendemmiatrice](ServiziDispositivi& sd) {
            sd.DspVendemmiatriceGen = vendemmiatrice;
            sd.DspScannerMietitrebbiaGen = scannerMietitrebbia;
            sd.DspCaterpillarGen = caterpillar;
            sd.DspControlloSemiGen = controlloSemi;
            sd.DspDistanziometroGen = distanziometro;
            sd.DspControlloPiomboGen = controlloPiombo;
        });

        // The tool window's device slots: each running device of the group
        // opens its own settings window, in the group's order.
        using FD = FinestraDispositivo;
        registraFinestra(a, s, FD::Dispositivi1, posto_finestra::Caterpillar, caterpillar, F_SetDspCaterpillar);
        registraFinestra(a, s, FD::Dispositivi1, posto_finestra::ControlloSemi, controlloSemi, F_SetDspControlloSemi);
        registraFinestra(a, s, FD::Dispositivi1, posto_finestra::Distanziometro, distanziometro,
                         F_SetDspDistanziometro);
        registraFinestra(a, s, FD::Dispositivi1, posto_finestra::ScannerMietitrebbia, scannerMietitrebbia,
                         F_SetDspScannerMietitrebbia);
        registraFinestra(a, s, FD::Dispositivi1, posto_finestra::Vendemmiatrice, vendemmiatrice,
                         F_SetDspVendemmiatrice, [vendemmiatrice](bool destro) { return vendemmiatrice->MisSch(destro); });
        registraFinestra(a, s, FD::Dispositivi2, posto_finestra::ControlloPiombo, controlloPiombo,
                         F_SetDspControlloPiombo);

        // The map panels, each drawn while its device runs.
        SovrapposizioneMappa griglia;
        griglia.Disegna = [&a, controlloSemi](TDraw& t) {
            if (!controlloSemi->ThreadAttivo())
                return false;
            DatiPannelloSemi d;
            d.Allarmi = controlloSemi->AllarmiAttivi();
            if (const auto tool = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr)
                d.Righe = tool->DspControlloSemiDev.NumRows;
            return DisegnaDspControlloSemi(t, d);
        };
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspControlloSemi, std::move(griglia));
        SovrapposizioneMappa umiditaScanner;
        umiditaScanner.Disegna = [scannerMietitrebbia](TDraw& t) {
            if (!scannerMietitrebbia->ThreadAttivo() || !scannerMietitrebbia->UsaUmidita())
                return false;
            return DisegnaDspScannerMietitrebbia(t, scannerMietitrebbia->SensUmid());
        };
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspScannerMietitrebbia, std::move(umiditaScanner));
        SovrapposizioneMappa cassoni;
        cassoni.Disegna = [&a, vendemmiatrice](TDraw& t) {
            if (!vendemmiatrice->ThreadAttivo())
                return false;
            DatiPannelloVendemmiatrice d;
            const auto tool = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
            for (const bool destro : {false, true}) {
                CassoneVendemmiatrice& c = destro ? d.Dx : d.Sx;
                c.MisOK = vendemmiatrice->MisOK(destro);
                c.Vol = vendemmiatrice->Vol(destro);
                c.Mis = vendemmiatrice->Mis(destro);
                if (tool)
                    c.Altezza = destro ? tool->DspVendemmiatriceDev.MisH1Dx : tool->DspVendemmiatriceDev.MisH1Sx;
            }
            d.ViewInfoMode = a.Programma.VKViewInfoMode.load();
            // While the grape harvester's profile runs: the total of its
            // unloading marks' volumes.
            const auto sd = serviziDispositivi();
            if (sd && ThreadAttivo(sd->IndVendemmiatriceGen.get()) && a.ViewPorta) {
                std::vector<std::string> testi;
                a.ViewPorta->VKElGr.Leggi([&testi](const CElemVK::Liste& l) {
                    for (const ROgg& o : l.LOgg)
                        if (o.Tipo == kGraficaVendemmiatrice)
                            testi.push_back(o.Testo);
                });
                d.Volume = SommaVolumiScarichi(testi);
            }
            return DisegnaDspVendemmiatrice(t, d);
        };
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DspVendemmiatrice, std::move(cassoni));
    };
    p.Libera = [&s](TApp&) {
        for (const FinestraGruppo& f : kFinestre)
            s.Famiglie.RegistraFinestraGruppo(f.Finestra, f.Posto, {});
        for (SovrapposizioneDispositivo p : {SovrapposizioneDispositivo::DspControlloSemi,
                                             SovrapposizioneDispositivo::DspScannerMietitrebbia,
                                             SovrapposizioneDispositivo::DspVendemmiatrice})
            s.Sovrapposizioni.Imposta(p, {});
        s.Dispositivi.Modifica([](ServiziDispositivi& sd) {
            sd.DspControlloSemiGen.reset();
            sd.DspDistanziometroGen.reset();
            sd.DspControlloPiomboGen.reset();
            sd.DspCaterpillarGen.reset();
            sd.DspScannerMietitrebbiaGen.reset();
            sd.DspVendemmiatriceGen.reset();
        });
        LiberaPannelliMappeDiResa(s);
        LiberaFinestreMappeDiResa(s);
        s.Dispositivi.Modifica([](ServiziDispositivi& sd) {
            sd.DspMappeDiResaMietitrebbiaGen.reset();
            sd.DspMappeDiResaSensoreUmiditaGen.reset();
        });
    };
    r.Registra(std::move(p));
}

} // namespace velkor
