/*
 * Connects the tool windows to the running program by filling structures of callbacks, through
 * which the dialogs list ports, stop and start devices and copy the tool into the job. The fuller
 * structures are built from the simpler ones or share their callbacks, so related windows act
 * alike. Open windows are published in FinestreAttrezzo under its mutex, where calibration
 * messages find them. Startup steps set the password presets and create the antenna alignment, and
 * the shell hooks open the windows. The callbacks keep references to the TApp and ServiziProgramma
 * they were given, so both must outlive them.
 */
#include "app/finestre_attrezzo_wiring.h"

#include "app/escavatore_wiring.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "app/inclinometri_wiring.h"
#include "app/new_job_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/machine_password.h"
#include "core/inizializza.h"
#include "core/interruttori_pianta_pali.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "core/suoni.h"
#include "core/traduzioni.h"
#include "guidance/crea_sezioni.h"
#include "guidance/qt/crea_sezioni_dialog.h"
#include "positioning/allineamento_antenne.h"
#include "positioning/geometria_macchina.h"
#include "positioning/liste_porte.h"
#include "positioning/ricevitore.h"
#include "app/new_job_wiring.h"
#include "core/log_errori.h"
#include "tools/pick_lists.h"
#include "tools/qt/fin_campitor_dialog.h"
#include "tools/qt/fin_file_di_testo_dialog.h"
#include "tools/qt/fin_gest_dosaggio_dialog.h"
#include "tools/qt/fin_gest_sezioni_dialog.h"
#include "tools/qt/fin_gest_ugelli_dialog.h"
#include "tools/qt/fin_lavrendo_dialog.h"
#include "tools/tool_file.h"
#include "tools/ugelli.h"

namespace velkor {

// Defaulted here rather than inline because AllineamentoAntenne is a complete type at this point,
// as destroying the owned object requires.
ServiziFinestreAttrezzo::ServiziFinestreAttrezzo() = default;
ServiziFinestreAttrezzo::~ServiziFinestreAttrezzo() = default;

namespace {

// Calling an empty std::function throws, so a hook nobody has filled in is passed over.
void chiama(const std::function<void()>& f)
{
    if (f)
        f();
}

ContestoEdizione edizioneProgramma(const TApp& a, const ServiziProgramma& s)
{
    ContestoEdizione c;
    c.Lettera = a.Programma.VKLettera;
    c.Modalita = a.Programma.VKModalita;
    const auto d = serviziDispositivi();
    // Without a published device set the generator is passed as null, and the state is then worked
    // out from the settings and the mode.
    c.PiantaPaliPassate =
        VKPiantaPaliPassate(StatoPiantaPaliDa(a.Settings, c.Modalita, d ? d->PiantaPaliGen.get() : nullptr));
    (void)s;
    return c;
}

// Entries with a blank name are dropped, so a position in the result is not a position in the
// stored list: from "A", "", "B" the name B comes back at index 1, not 2. Lists not loaded give an
// empty result.
std::vector<std::string> nomiLista(bool macchine)
{
    std::vector<std::string> v;
    const auto liste = ListePick().Liste();
    if (!liste)
        return v;
    if (macchine) {
        for (const auto& m : liste->ListaFileMacchine)
            if (!m.Nome.empty())
                v.push_back(m.Nome);
    } else {
        for (const auto& m : liste->ListaFileAttrezzature)
            if (!m.Nome.empty())
                v.push_back(m.Nome);
    }
    return v;
}

// After a window opened from the map: the tool into the open job (its
// strips rebuilt), then the tool file written.
void dopoFinestraDallaMappa(TApp& a, ServiziProgramma& s)
{
    if (!a.Attrezzo)
        return;
    AttrezzoNelLavoroProgramma(a, s);
    std::string errore;
    // A failed write is logged and nothing is undone: the changed tool stays in memory and in the
    // open job.
    if (!ToolFileSaveList(a.Programma.DirDrv, *a.Attrezzo, &errore))
        VKSalvaLOGErrori("The tool file could not be written: " + errore);
}

// The machine-area presets of the settings, in force for the password
// checks of the dosing and nozzle windows. An old scrambled value is read
// this once: its hash takes its place in VELKOR.INI. The values are secrets:
// the log names the key, never what it holds.
std::string presetAreaMacchinaDa(Impostazioni& st, SharedValue<std::string> Impostazioni::*campo,
                                 std::string_view chiave)
{
    // An empty value or an existing hash is returned untouched, so the conversion below runs just
    // for the old form. The member pointer lets one function serve both settings.
    const std::string memorizzato = (st.*campo).get();
    if (memorizzato.empty() || IsHashSegreto(memorizzato))
        return memorizzato;
    std::string hash = SegretoDaFile(memorizzato);
    if (hash.empty())
        VKSalvaLOGErrori("The setting " + std::string(chiave) +
                         " is neither a password hash nor a scrambled value: the built-in preset applies");
    else if (!st.scrivi(campo, hash))
        VKSalvaLOGErrori("The setting " + std::string(chiave) + " could not be rewritten as a hash");
    return hash;
}

InterazioniDosaggio interazioniDosaggio(TApp& a)
{
    InterazioniDosaggio i;
    const Impostazioni& st = a.Settings;
    // st is a reference, so the lambda is bound to the application's own settings and not to a
    // local that ends with this function.
    i.MostraTastiera = [&st] { MostraTastieraProgramma(st); };
    return i;
}

} // namespace

// The serial port rows of a box's port: every driver, the tool's GNSS
// ports left out, the program's logical port names; the index of `porta`.
int righeSerialiProgramma(const TApp& a, std::vector<std::string>& righe, const std::string& porta)
{
    // The settings file is read again at each call, so port names changed since the last listing
    // are picked up.
    IniFile ini;
    ini.load(a.Programma.fileImpostazioni());
    SorgentePorte sorgente;
    sorgente.config = LeggiConfigPorte(ini);
    std::vector<std::string> gps;
    // With no current implement the list stays empty and no port is left out on account of the
    // receivers.
    if (const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr)
        gps = {t->GPSPort_1, t->GPSPort_2, t->GPSPort_3};
    return CreaListaSeriali(righe, porta, true, true, false, gps, sorgente);
}

DipendenzeFinSezioni DipendenzeSezioniProgramma(TApp& a, ServiziProgramma& s)
{
    DipendenzeFinSezioni d;
    d.Attrezzo = a.Attrezzo.get();
    // The section manager is looked up when the callback runs, not when it is built. If it is
    // absent the window gets an empty set of types, and the stop and start requests below do
    // nothing.
    d.Tipi = [&s] { return s.GestioneSezioni ? s.GestioneSezioni->Tipi() : TipiSezioni{}; };
    d.Ferma = [&s] {
        if (s.GestioneSezioni)
            s.GestioneSezioni->DisattThread();
    };
    d.Avvia = [&s] {
        if (s.GestioneSezioni)
            s.GestioneSezioni->AttivaThread();
    };
    d.ListaSeriali = [&a](std::vector<std::string>& righe, const std::string& porta) {
        return righeSerialiProgramma(a, righe, porta);
    };
    return d;
}

DipendenzeFinDosaggio DipendenzeDosaggioProgramma(TApp& a, ServiziProgramma& s)
{
    // Starts from the section callbacks, so both kinds of window stop, start and list ports the
    // same way; calibration and the section total are added.
    const DipendenzeFinSezioni sez = DipendenzeSezioniProgramma(a, s);
    DipendenzeFinDosaggio d;
    d.Attrezzo = sez.Attrezzo;
    d.Tipi = sez.Tipi;
    d.Ferma = sez.Ferma;
    d.Avvia = sez.Avvia;
    d.ListaSeriali = sez.ListaSeriali;
    d.ImpostaTaratura = [&s](int stato) {
        if (s.GestioneSezioni)
            s.GestioneSezioni->ImpostaTaratura(stato);
    };
    d.SezioniTotali = [&s] { return s.GestioneSezioni ? s.GestioneSezioni->SezioniTotali() : 0; };
    return d;
}

void ApriGestDosaggio(TApp& app, ServiziProgramma& s, bool dallaMappa, QWidget* parent)
{
    if (!app.Attrezzo)
        return;
    // From the map: over the main window.
    if (dallaMappa && parent == nullptr)
        parent = QApplication::activeWindow();
    // The dialog passes its pointer through the callback. It is stored under the mutex that the
    // three calibration functions below take before they test and use it.
    F_SetGestDosaggio(
        DipendenzeDosaggioProgramma(app, s), interazioniDosaggio(app),
        [&s](FinestraTaratura* w) {
            std::lock_guard lock(s.FinestreAttrezzo.m);
            s.FinestreAttrezzo.Taratura = w;
        },
        parent);
    // Opened from the map, no setup window is there to commit the changes, so the tool is copied
    // into the job and written here once the dialog call has returned.
    if (dallaMappa)
        dopoFinestraDallaMappa(app, s);
}

void ApriGestUgelli(TApp& app, ServiziProgramma& s, bool dallaMappa, QWidget* parent)
{
    if (!app.Attrezzo)
        return;
    // A caller's own parent is kept; otherwise the active window serves, which may be null when
    // the application has no focus.
    if (dallaMappa && parent == nullptr)
        parent = QApplication::activeWindow();
    F_SetGestUgelli(
        DipendenzeDosaggioProgramma(app, s), interazioniDosaggio(app), app.Programma.DirDrv,
        [&s](FinestraTaratura* w) {
            std::lock_guard lock(s.FinestreAttrezzo.m);
            s.FinestreAttrezzo.Taratura = w;
        },
        parent, dallaMappa);
    if (dallaMappa)
        dopoFinestraDallaMappa(app, s);
}

bool PaginaTestUgelliProgramma(ServiziProgramma& s)
{
    // The lock covers both the test and the call, so the registered pointer cannot be replaced
    // between them. Without a window the answer is false.
    std::lock_guard lock(s.FinestreAttrezzo.m);
    return s.FinestreAttrezzo.Taratura && s.FinestreAttrezzo.Taratura->PaginaTestUgelli();
}

void TestoTaraturaProgramma(ServiziProgramma& s, const std::string& testo)
{
    // The text is dropped when no calibration window is registered. While the call runs, a window
    // that wants to change the registration has to wait.
    std::lock_guard lock(s.FinestreAttrezzo.m);
    if (s.FinestreAttrezzo.Taratura)
        s.FinestreAttrezzo.Taratura->TestoTaratura(testo);
}

void TerminaTaraturaProgramma(ServiziProgramma& s)
{
    std::lock_guard lock(s.FinestreAttrezzo.m);
    if (s.FinestreAttrezzo.Taratura)
        s.FinestreAttrezzo.Taratura->TerminaTaratura();
}

void RiavviaDispositiviProgramma(TApp& app, ServiziProgramma& s, bool ferma, bool avvia)
{
    (void)app;
    // The two flags are independent: both together make a full restart, while one at a time lets
    // the caller change settings between stop and start. Apart from the autosteer, both halves go
    // through the devices in the same order.
    ServiziFinestreAttrezzo& f = s.FinestreAttrezzo;
    // The autosteer is stopped first (its stop frame, disengaged) and
    // started last, so it never steers while the devices around it are
    // stopped or not yet running.
    if (ferma) {
        chiama(f.FermaGuidaAuto);
        // The stop works on the set published now, which may be null; the services outside that
        // set are stopped either way.
        const auto d = serviziDispositivi();
        if (d) {
            DispositiviDisattTutto(*d);
            Industria40DisattTutto(*d);
        }
        if (d && d->PiantaPaliGen)
            d->PiantaPaliGen->DisattThread();
        chiama(f.FermaPiantaPaliDevice);
        if (s.Inclinometri.InclinometroGen)
            s.Inclinometri.InclinometroGen->DisattThread();
        if (s.GestioneSezioni)
            s.GestioneSezioni->DisattThread();
    }
    if (avvia) {
        // The set goes out again through its builder: the families' steps
        // may have put new members into it meanwhile.
        const auto d = s.Dispositivi.Pubblica();
        if (d) {
            DispositiviAttivaTutto(*d);
            Industria40AttivaTutto(*d);
        }
        if (d && d->PiantaPaliGen)
            d->PiantaPaliGen->AttivaThread();
        chiama(f.AvviaPiantaPaliDevice);
        if (s.Inclinometri.InclinometroGen)
            s.Inclinometri.InclinometroGen->AttivaThread();
        if (s.GestioneSezioni)
            s.GestioneSezioni->AttivaThread();
        chiama(f.AvviaGuidaAuto);
    }
}

DipendenzeFinCampitor DipendenzeCampitorProgramma(TApp& a, ServiziProgramma& s)
{
    // Values assigned directly are fixed when the structure is built, such as SimulScheda or
    // NoForcePorts; those given as lambdas are worked out at each call. A setting changed while
    // the window is open is therefore seen just through the second kind.
    DipendenzeFinCampitor d;
    d.Attrezzo = a.Attrezzo.get();
    d.DirDrv = a.Programma.DirDrv;
    d.Edizione = [&a, &s] { return edizioneProgramma(a, s); };
    const Impostazioni& st = a.Settings;
    d.FileGPSType = st.FileGPSType.load();
    d.SimulScheda = st.SimulScheda.load();
    d.NoForcePorts = st.NoForcePorts.load();
    d.AbilitaGPSPos = st.AbilitaGPSPos.load();
    d.SimSecondAnt = statoShell().Switch.SimSecondAnt;
    d.SimTerzAnt = statoShell().Switch.SimTerzAnt;
    d.Stato = [&a, &s] {
        StatoCampitor c;
        // Without a tool or a receiver the state keeps its default values, since the lines below
        // dereference both.
        if (!a.Attrezzo || !a.Strumento)
            return c;
        c.PrecisaDir = RicevitoreCorrente::Leggi(*a.Attrezzo, *a.Strumento).CurrentGPSUsePreciseDir();
        // One snapshot serves the double and triple GNSS flags, so they describe the same moment.
        const GnssSnapshot g = a.Strumento->Snapshot();
        c.DoppioAttivo = g.DoppioGPS.Attivo;
        c.DoppioPreciso = g.DoppioGPS.Preciso;
        c.TriploAttivo = g.TriploGPS.Attivo;
        c.EscavatoreAbilitato = EscavatoreAbilitatoProgramma(s);
        c.PiantaAbilitata = s.EscavatoreMcn && s.EscavatoreMcn->PiantaAbilitata() != 0;
        c.PosizioneAttrezzo = PosizioneSuAttrezzo(ContestoGeometriaProgramma(a, s));
        return c;
    };
    d.Letture = [&a] {
        LettureCampitor l;
        if (!a.Strumento)
            return l;
        const GnssSnapshot g = a.Strumento->Snapshot();
        l.InclinNov = g.AlignNov.In_Inclin;
        l.AttivoNov = g.AlignNov.Attivo;
        l.InclinU = g.HeadingU.In_Inclin;
        l.AttivoU = g.HeadingU.Attivo;
        // Distance in the plane between the two positions, with height left out: differences of 3
        // east and 4 north give 5.
        l.Baseline = std::hypot(g.StatoGPS.EstGPSLat - g.StatoGPS.EstSlave, g.StatoGPS.NordGPSLat - g.StatoGPS.NordSlave);
        l.DislIniz = g.DoppioGPS.DislIniz;
        l.InclIniz = g.TriploGPS.InclIniz;
        return l;
    };
    d.DoppioGPSAttivo = [&a, &s] { return DoppioGPSAttivo(ContestoGeometriaProgramma(a, s)); };
    d.TriploGPSAttivo = [&a, &s] { return TriploGPSAttivo(ContestoGeometriaProgramma(a, s)); };
    d.ListaSeriali = [&a, &s] {
        IniFile ini;
        ini.load(a.Programma.fileImpostazioni());
        SorgentePorte sorgente;
        sorgente.config = LeggiConfigPorte(ini);
        // The Bluetooth LE bridge finds a receiver's port by the same names
        // the operator chooses from here.
        if (s.BluetoothBLE)
            s.BluetoothBLE->ImpostaPorte(sorgente.config);
        std::vector<std::string> lista;
        InserisciListaSeriali(lista, a.Settings.ShowAllPorts.load(), sorgente);
        return lista;
    };
    d.Macchine = [] { return nomiLista(true); };
    d.Attrezzature = [] { return nomiLista(false); };
    d.AggAntennaGPS = [&s](int canale) {
        if (!s.Canali)
            return;
        // Closing comes first, then a pause, then the reopening. The calling thread is blocked for
        // the 100 ms, so a call from the interface holds the interface up for that time.
        s.Canali->VKChiudiComunicazione(canale);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Canali->VKApriComunicazione(canale);
    };
    d.RiavviaDispositivi = [&a, &s](bool ferma, bool avvia) { RiavviaDispositiviProgramma(a, s, ferma, avvia); };
    d.AbilitazioneEscavatore = [&a, &s] { AbilitazioneEscavatoreProgramma(a, s); };
    d.ScriviLastTool = [&a](int indice) {
        // The index is changed in both places: the running program reads the memory copy, and the
        // file keeps the choice beyond this run.
        a.Settings.ListaIndexAttrezzoCorrente.store(indice);
        IniFile::update(a.Programma.fileImpostazioni(),
                        [indice](IniFile& f) { f.writeInt("GENERAL", "LastTool", indice); });
    };
    // The window commits the current configuration.
    d.CopiaNelLavoro = [&a, &s](const TDatiAttrezzo&) {
        // The job is saved when the tool really went into it; otherwise there is nothing new to
        // write.
        if (AttrezzoNelLavoroProgramma(a, s))
            SalvaLavoroCorrente(a, s, false);
    };
    d.ModDosaggio = [&s] { return s.GestioneSezioni && s.GestioneSezioni->ModDosaggio(); };
    // The thread test comes first, so with the section thread stopped the answer is false and
    // ModUgelli is not asked.
    d.ModUgelli = [&s] { return s.Sezioni.ThreadAttivo() && s.Sezioni.ModUgelli(); };
    return d;
}

DipendenzeFinLavrendo DipendenzeLavrendoProgramma(TApp& a, ServiziProgramma& s)
{
    // Takes over the full setup window's callbacks, so ports, channels and the copy into the job
    // behave alike in both. They capture the application and the services, not c, so the copies
    // stay valid after c is gone.
    const DipendenzeFinCampitor c = DipendenzeCampitorProgramma(a, s);
    DipendenzeFinLavrendo d;
    d.Attrezzo = c.Attrezzo;
    d.DirDrv = c.DirDrv;
    d.Edizione = c.Edizione;
    d.NoForcePorts = c.NoForcePorts;
    d.ListaSeriali = c.ListaSeriali;
    d.AggAntennaGPS = c.AggAntennaGPS;
    // Restarts the section manager alone, stop before start; the other devices and the autosteer
    // keep running.
    d.RiavviaSezioni = [&s] {
        if (!s.GestioneSezioni)
            return;
        s.GestioneSezioni->DisattThread();
        s.GestioneSezioni->AttivaThread();
    };
    d.SezioniAttive = [&s] { return s.Sezioni.ThreadAttivo(); };
    d.ModDosaggio = c.ModDosaggio;
    d.ModUgelli = [&s] { return s.Sezioni.ModUgelli(); };
    d.CopiaNelLavoro = c.CopiaNelLavoro;
    return d;
}

void RegistraFinestreAttrezzo(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema preset;
    preset.Nome = "PresetAreaMacchina";
    // Placed at the settings stage because the step reads its two values from the settings, and
    // possibly rewrites them there.
    preset.Posto = PassoCreazione::Impostazioni;
    preset.Crea = [](TApp& a) {
        ImpostaPresetAreaMacchina(presetAreaMacchinaDa(a.Settings, &Impostazioni::PwdSetMacchina, "PwdSetMacchina"),
                                  presetAreaMacchinaDa(a.Settings, &Impostazioni::CodePwdMacchina, "CodePwdMacchina"));
    };
    // The built-in presets again for whatever starts next in this process.
    preset.Libera = [](TApp&) { ImpostaPresetAreaMacchina("", ""); };
    r.Registra(std::move(preset));

    PassoSistema p;
    p.Nome = "AllineamentoAntenne";
    p.Posto = PassoCreazione::AllineamentiGNSS;
    p.Crea = [&s](TApp& a) {
        // With no tool at this stage no alignment object is created; the code that uses it tests
        // for that.
        if (!a.Attrezzo)
            return;
        // The hooks below keep this raw pointer, so the alignment object must go before the tool
        // does; Libera destroys it.
        TAttrezzo* attrezzo = a.Attrezzo.get();
        AllineamentoHooks h;
        h.FinestraCalibrazione = [&s](const std::string& testo, const std::string& ok, const std::string& cancel) {
            // Calibration messages go to the setup window registered in Aperta, and are dropped
            // when none is. The lock keeps the pointer from being changed during the call.
            std::lock_guard lock(s.FinestreAttrezzo.m);
            if (s.FinestreAttrezzo.Aperta)
                s.FinestreAttrezzo.Aperta->FinestraCalibrazione(testo, ok, cancel);
        };
        h.Traduci = [](std::string_view codice) { return Trad_Fai(codice); };
        h.Suona = [](int codice) { VKSuona(codice); };
        // Reads the correction from the current implement at each call, so a change of implement
        // is followed; with none, it is zero.
        h.LeggiAzim = [attrezzo] {
            const auto t = attrezzo->Corrente();
            return t ? t->GPSAlignAdjAzim : 0.0;
        };
        // The new value goes into the current implement in memory; nothing is written to disk
        // here.
        h.ScriviAzim = [attrezzo](double v) { attrezzo->ModificaCorrente([v](TDatiAttrezzo& t) { t.GPSAlignAdjAzim = v; }); };
        h.LeggiSlope = [attrezzo] {
            const auto t = attrezzo->Corrente();
            return t ? t->GPSAlignAdjSlope : 0.0;
        };
        h.ScriviSlope = [attrezzo](double v) {
            attrezzo->ModificaCorrente([v](TDatiAttrezzo& t) { t.GPSAlignAdjSlope = v; });
        };
        s.FinestreAttrezzo.Allineamento = std::make_unique<AllineamentoAntenne>(std::move(h));
    };
    p.Libera = [&s](TApp&) { s.FinestreAttrezzo.Allineamento.reset(); };
    r.Registra(std::move(p));
}

void AllineamentoProgramma(TApp& app, ServiziProgramma& s, platform::Tick adesso)
{
    // Advances the alignment by one step from a fresh snapshot, with the time supplied by the
    // caller. Nothing happens until both the alignment object and the receiver exist.
    if (s.FinestreAttrezzo.Allineamento && app.Strumento)
        s.FinestreAttrezzo.Allineamento->Passo(IngressoAllineamentoDa(app.Strumento->Snapshot()), adesso);
}

void CollegaFinestreAttrezzo(ShellHooks& hooks, TApp& app, ServiziProgramma& s)
{
    hooks.F_SetCampitor = [&app, &s] {
        if (!app.Attrezzo)
            return;
        // Easy mode: the simplified window instead.
        if (app.Settings.EasyMode.load()) {
            InterazioniLavrendo l;
            // The false flag leaves the commit to the simplified window, which has its own
            // CopiaNelLavoro.
            l.ApriDosaggio = [&app, &s](QWidget* parent) { ApriGestDosaggio(app, s, false, parent); };
            l.CreaSezioni = [&app](QWidget* parent) { F_CreaSezioni(*app.Attrezzo, parent); };
            F_SetLavrendo(DipendenzeLavrendoProgramma(app, s), std::move(l));
            return;
        }
        InterazioniCampitor i;
        // Each family's step registers its windows; a family not in the
        // program opens nothing.
        i.ApriFinestra = [&s](FinestraDispositivo f, QWidget* parent) { s.Famiglie.ApriFinestra(f, parent); };
        // The section editor changes the current implement in place; the
        // window shows it again when the editor closes.
        i.CreaSezioni = [&app](QWidget* parent) { F_CreaSezioni(*app.Attrezzo, parent); };
        // The tractor and implement name lists, edited in the pick-list editor.
        i.ModificaLista = [&app](const std::string& codice, QWidget* parent) {
            F_FileDiTesto(codice, app.Programma.DirDrv, [&app] { MostraTastieraProgramma(app.Settings); }, parent);
        };
        i.PulsanteAllineamento = [&s](const std::string& codice) {
            // The button does nothing when the startup step found no tool and so created no
            // alignment object.
            if (s.FinestreAttrezzo.Allineamento)
                s.FinestreAttrezzo.Allineamento->Pulsante(codice);
        };
        // Publishes the open window in Aperta, where the alignment's FinestraCalibrazione hook
        // looks for it under the same mutex.
        F_SetCampitor(DipendenzeCampitorProgramma(app, s), std::move(i), [&s](TFinCampitorDialog* w) {
            std::lock_guard lock(s.FinestreAttrezzo.m);
            s.FinestreAttrezzo.Aperta = w;
        });
    };
    // From the shell both windows count as opened from the map: the active window becomes the
    // parent, and the tool is copied into the job and saved afterwards.
    hooks.F_SetGestDosaggio = [&app, &s] { ApriGestDosaggio(app, s, true); };
    hooks.F_SetGestUgelli = [&app, &s] { ApriGestUgelli(app, s, true); };
}

} // namespace velkor
