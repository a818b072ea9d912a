#include "app/dispositivi_wiring.h"

#include "app/barre_industria40_wiring.h"
#include "app/fin_industria40.h"
#include "app/escavatore_wiring.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/guida_automatica_wiring.h"
#include "app/famiglie_dispositivi.h"
#include "app/inclinometri_wiring.h"
#include "app/industria40_wiring.h"
#include "app/profili_industria40_wiring.h"
#include "app/servizi_comandi_programma.h"
#include "app/servizi_programma.h"
#include "core/coda_finestre.h"
#include "core/dispositivo_in_uso.h"
#include "core/gruppi_dispositivi.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/qt/fin_simulazione_status.h"
#include "core/servizi_dispositivi.h"
#include "core/translation_file.h"
#include "platform/file_system.h"
#include "positioning/liste_porte.h"
#include "positioning/schede_lan.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"

namespace velkor {

namespace {

// A group of devices of the published set, started together and stopped
// in the exit's two steps: every device of the group is asked, then each is
// waited for until the exit's one deadline; a device that misses it is
// logged by its slot name and the step reports that it did not end.
PassoSistema gruppoDispositivi(const char* nome, PassoCreazione posto, OrdineAvvio ordine,
                               void (*attiva)(const ServiziDispositivi&),
                               void (*segnala)(const ServiziDispositivi&),
                               std::vector<std::string> (*attendi)(const ServiziDispositivi&,
                                                                   std::chrono::steady_clock::time_point))
{
    PassoSistema p;
    p.Nome = nome;
    p.Posto = posto;
    p.Ordine = ordine;
    p.Avvia = [attiva](TApp&) {
        if (const auto d = serviziDispositivi())
            attiva(*d);
    };
    p.SegnalaArresto = [segnala](TApp&) {
        if (const auto d = serviziDispositivi())
            segnala(*d);
    };
    p.AttendiArresto = [nome, attendi](TApp& a, std::chrono::steady_clock::time_point scadenza) {
        const auto d = serviziDispositivi();
        if (!d)
            return true;
        const std::vector<std::string> nonFermi = attendi(*d, scadenza);
        for (const std::string& n : nonFermi) {
            a.Annota("non fermo " + n);
            VKSalvaLOGErrori(std::string(nome) + ": " + n + " did not stop in time");
        }
        return nonFermi.empty();
    };
    return p;
}

} // namespace

void RegistraDispositivi(RegistroSistema& r, ServiziProgramma& s)
{
    // The fixed device names as every language of the translation file
    // writes them, so the tool list read next recognises its slots in any
    // of them (the file is loaded before the creations start).
    PassoSistema nomi;
    nomi.Nome = "NomiDispositivi";
    nomi.Posto = PassoCreazione::Attrezzo;
    nomi.Crea = [](TApp& a) {
        if (const auto testo = platform::readFileBytes(FileTraduzioni(a.Programma)))
            RegistraNomiDispositiviTradotti(TranslationFile::fromBytes(*testo));
        // Every family asks core's DispositivoMontato; the rules are the
        // device names'.
        ImpostaControlloDispositivoInUso(&DispositivoInUso);
    };
    nomi.Libera = [](TApp&) { ImpostaControlloDispositivoInUso(nullptr); };
    r.Registra(std::move(nomi));

    // The port pool and the LAN boards of every device thread: the port
    // names and [LanBoards] of the settings, the flash icon of the view, the
    // simulation status window through the window queue.
    PassoSistema trasporto;
    trasporto.Nome = "TrasportoDispositivi";
    trasporto.Posto = PassoCreazione::Impostazioni;
    trasporto.Crea = [&s](TApp& a) {
        IniFile ini;
        ini.load(a.Programma.fileImpostazioni());
        DeviceIoHooks h;
        TViewPorta* vista = a.ViewPorta.get();
        h.flashIcon = [vista](int tipo, int subTipo, int durataSec) {
            if (vista)
                vista->FlashIcon(tipo, subTipo, 1, 0, durataSec);
        };
        h.mostraStatoSimulazione = [] { codaFinestre().Richiedi<void>([] { MostraFinestraSimulazione(); }); };
        // The implement inclinometer's port is read even while the boards
        // are simulated.
        h.portaNonSimulata = [&s](std::string_view porta) { return PortaInclinometroNonSimulata(s, porta); };
        ImpostaTrasportoDispositivi(std::move(h), platform::PortResolver(LeggiConfigPorte(ini)), LeggiOpzioniLan(ini));
    };
    trasporto.Libera = [](TApp&) {
        // The view goes after this step: no icon from a late device call.
        ImpostaTrasportoDispositivi(DeviceIoHooks{}, platform::PortResolver{}, OpzioniLan{});
    };
    r.Registra(std::move(trasporto));

    // The serial devices and the Industry 4.0 devices: each family's
    // manager is put into the set being built (s.Dispositivi) by its own
    // step at these places; the groups start them with the device threads
    // and stop them at exit. The device slot cells ask the groups whether
    // they run.
    PassoSistema seriali = gruppoDispositivi("DispositiviSeriali", PassoCreazione::DispositiviSeriali,
                                             OrdineAvvio::DispositiviSeriali, DispositiviAttivaTutto,
                                             DispositiviSegnalaArresto, DispositiviAttendiArresto);
    seriali.Crea = [&s](TApp&) {
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Dispositivi1, [] {
            const auto d = serviziDispositivi();
            return d && Dispositivi1Attivo(*d);
        });
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Dispositivi2, [] {
            const auto d = serviziDispositivi();
            return d && Dispositivi2Attivo(*d);
        });
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::PiantaPali, [] {
            const auto d = serviziDispositivi();
            return d && ThreadAttivo(d->PiantaPaliGen);
        });
    };
    seriali.Libera = [&s](TApp&) {
        for (FamigliaDispositivi f :
             {FamigliaDispositivi::Dispositivi1, FamigliaDispositivi::Dispositivi2, FamigliaDispositivi::PiantaPali})
            s.Famiglie.RegistraAttiva(f, {});
    };
    r.Registra(std::move(seriali));

    PassoSistema industria40 = gruppoDispositivi("Industria40", PassoCreazione::Industria40, OrdineAvvio::Industria40,
                                                 Industria40AttivaTutto, Industria40SegnalaArresto,
                                                 Industria40AttendiArresto);
    industria40.Crea = [&s](TApp& a) {
        // The board layer first: the profiles of this group use it.
        CreaIndustria40(a, s);
        CreaBoxAttrezzo40(a, s);
        // The implement profiles with logic of their own, on the same layer.
        CreaProfiliIndustria40(a, s);
        // The boards' and the automatic functions' bars below the map.
        RegistraBarreIndustria40(a, s);
        // The tool window's two Industry 4.0 slots open the boards' window.
        RegistraFinIndustria40(a, s);
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Industria40Trattore, [] {
            const auto d = serviziDispositivi();
            return d && Industria40TractorAttivo(*d);
        });
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Industria40Attrezzo, [] {
            const auto d = serviziDispositivi();
            return d && Industria40ToolAttivo(*d);
        });
    };
    industria40.Libera = [&s](TApp&) {
        LiberaBarreIndustria40(s);
        LiberaFinIndustria40(s);
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Industria40Trattore, {});
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Industria40Attrezzo, {});
        LiberaProfiliIndustria40(s);
        LiberaBoxAttrezzo40(s);
        LiberaIndustria40(s);
    };
    // The start picture may be the running implement's.
    industria40.Avvia = [&s, avvia = std::move(industria40.Avvia)](TApp& a) {
        avvia(a);
        ScegliPresentazioneIndustria40(a, s);
    };
    r.Registra(std::move(industria40));

    // The set is published once, after the last device creation step (the
    // Industry 4.0 managers at place 32), before any thread starts; at exit
    // an empty set goes out before the managers are freed.
    PassoSistema pubblica;
    pubblica.Nome = "PubblicaDispositivi";
    pubblica.Posto = PassoCreazione::AbilitazioneEscavatore;
    pubblica.Crea = [&s](TApp&) { s.Dispositivi.Pubblica(); };
    pubblica.Libera = [&s](TApp&) { s.Dispositivi.Svuota(); };
    r.Registra(std::move(pubblica));
}

TDispositiviAttivi DispositiviAttiviProgramma(const ServiziProgramma& s)
{
    TDispositiviAttivi t;
    t.EscavatoreSenzaCabina = EscavatoreSenzaCabinaProgramma(s);
    const auto d = serviziDispositivi();
    if (d) {
        t.AutomaticoAttivo = ThreadAttivo(d->DspPandrelGen) || GuidaAutomaticaAttiva(s);
        t.CaterpillarAttivo = ThreadAttivo(d->DspCaterpillarGen);
        t.ControlloSemiAttivo = ThreadAttivo(d->DspControlloSemiGen);
        t.Industria40ToolAttivo = Industria40ToolAttivo(*d);
        t.Industria40TractorAttivo = Industria40TractorAttivo(*d);
        if (d->Industria40Gen) {
            t.PorteIndustria40Tool = d->Industria40Gen->DoppiaPorta1();
            t.PorteIndustria40Tractor = d->Industria40Gen->DoppiaPorta2();
        }
        t.Industria40AutoAutomatico = d->Industria40AutoGen && d->Industria40AutoGen->AutomaticoAttivo();
    }
    t.SezioniAttivo = s.Sezioni.ThreadAttivo();
    t.SezioniDosaggio = s.GestioneSezioni && s.GestioneSezioni->ModDosaggio();
    // The excavator without cab comes with the excavator; until then false.
    return t;
}

} // namespace velkor
