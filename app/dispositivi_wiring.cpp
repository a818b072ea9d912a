#include "app/dispositivi_wiring.h"

#include <string>
#include <utility>

#include "app/guida_automatica_wiring.h"
#include "app/inclinometri_wiring.h"
#include "app/servizi_comandi_programma.h"
#include "app/servizi_programma.h"
#include "core/coda_finestre.h"
#include "core/gruppi_dispositivi.h"
#include "core/ini_file.h"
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

// A group of devices of the published set, started and stopped together.
PassoSistema gruppoDispositivi(const char* nome, PassoCreazione posto, OrdineAvvio ordine,
                               void (*attiva)(const ServiziDispositivi&), void (*ferma)(const ServiziDispositivi&))
{
    PassoSistema p;
    p.Nome = nome;
    p.Posto = posto;
    p.Ordine = ordine;
    p.Avvia = [attiva](TApp&) {
        if (const auto d = serviziDispositivi())
            attiva(*d);
    };
    p.AttendiArresto = [ferma](TApp&, std::chrono::steady_clock::time_point) {
        if (const auto d = serviziDispositivi())
            ferma(*d);
        return true;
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
    };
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

    // The serial devices: the set published at their place, every device
    // started with the device threads and stopped at exit; the Industry 4.0
    // devices likewise at theirs.
    PassoSistema seriali = gruppoDispositivi("DispositiviSeriali", PassoCreazione::DispositiviSeriali,
                                             OrdineAvvio::DispositiviSeriali, DispositiviAttivaTutto,
                                             DispositiviDisattTutto);
    seriali.Crea = [](TApp&) { RegistraServiziDispositivi(ServiziDispositiviProgramma()); };
    seriali.Libera = [](TApp&) { RegistraServiziDispositivi(std::make_shared<const ServiziDispositivi>()); };
    r.Registra(std::move(seriali));
    r.Registra(gruppoDispositivi("Industria40", PassoCreazione::Industria40, OrdineAvvio::Industria40,
                                 Industria40AttivaTutto, Industria40DisattTutto));
}

TDispositiviAttivi DispositiviAttiviProgramma(const ServiziProgramma& s)
{
    TDispositiviAttivi t;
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
