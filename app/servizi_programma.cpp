/*
 * Builds the program's services and ties them together with callbacks. RegistraServiziProgramma
 * records start-up steps that make the GNSS channels, the job saver, the guidance modes and the
 * command table inside ServiziProgramma, and that free them at exit. Receiver data goes from the
 * channels to the parser, which asks back here for the machine's geometry; CollegaDisegno and
 * CollegaShell then give the same objects to the drawing thread and to the window. The callbacks
 * hold references to TApp and ServiziProgramma, so both must outlive whatever keeps them.
 */
#include "app/servizi_programma.h"
#include "app/industria40_wiring.h"
#include "app/profili_industria40_wiring.h"

#include "app/modo_autocad_wiring.h"
#include "app/modo_pianta_pali_wiring.h"
#include "app/modo_contorno_wiring.h"
#include "app/modo_dritto_cont_wiring.h"
#include "app/modo_curvo_wiring.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <string>
#include <utility>

#include "app/aggiornamento_wiring.h"
#include "app/ble_wiring.h"
#include "app/demo_wiring.h"
#include "app/dispositivi_wiring.h"
#include "app/dispositivi_seriali_wiring.h"
#include "app/pandrel_wiring.h"
#include "app/escavatore_wiring.h"
#include "app/pianta_pali_device_wiring.h"
#include "app/finestre_pianta_pali_wiring.h"
#include "app/livelli_mappa_wiring.h"
#include "app/fin_lav_list.h"
#include "app/pulsanti_wiring.h"
#include "app/sezioni_wiring.h"
#include "app/tempo_lavorazione_wiring.h"
#include "core/attrezzo.h"
#include "core/funzioni_grafiche.h"
#include "core/gruppi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "core/stato_shell.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "display/barra_led.h"
#include "display/linee_contorno.h"
#include "display/numeri_fila.h"
#include "display/sovrapposizioni_raddrizzate.h"
#include "guidance/crea_sezioni.h"
#include "guidance/curve.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"
#include "guidance/salva_punto.h"
#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "platform/file_system.h"
#include "positioning/liste_porte.h"
#include "positioning/ricevitore.h"
#include "positioning/script_ricevitore.h"
#include "tools/pick_lists.h"
#include "tools/tool_file.h"
#include "tools/ugelli.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

platform::PortResolver risolutoreDalleImpostazioni(const ProgramState& p)
{
    // The settings file is read from disk at each call. If it cannot be loaded, a default resolver
    // is returned, so the GNSS channels can still be made.
    IniFile ini;
    if (!ini.load(p.fileImpostazioni()))
        return platform::PortResolver{};
    return platform::PortResolver(LeggiConfigPorte(ini));
}

// The machine's geometry from the tool and the settings.
ContestoGeometria contestoGeometria(const TApp& app)
{
    ContestoGeometria c;
    const Impostazioni& st = app.Settings;
    if (app.Attrezzo)
        if (const auto t = app.Attrezzo->Corrente()) {
            // Both values come from the one tool held in t, so a tool commit between the two lines
            // cannot mix them. With no current tool the antenna layout and the frequency keep the
            // defaults of ContestoGeometria.
            c.Antenne = AntenneDa(*t);
            // Zero or a negative frequency becomes 5: a tool with 0 gives 5, a tool with 10 gives
            // 10.
            c.FrequenzaGPS = t->GPSFrequency > 0 ? t->GPSFrequency : 5;
        }
    c.VKModalita = app.Programma.VKModalita;
    c.AbilitaGPSPos = st.AbilitaGPSPos.load();
    c.AbilitaGPS2 = st.AbilitaGPS2.load();
    c.AbilitaGPS3 = st.AbilitaGPS3.load();
    c.GestDirezDaGPS = st.GestDirezDaGPS.load();
    return c;
}

// The same with the inclinometers' last readings, for the movement of each
// fix.
ContestoGeometria contestoGeometria(const TApp& app, const ServiziProgramma& s)
{
    ContestoGeometria c = contestoGeometria(app);
    // The receiver model cannot be read here (this runs under the GNSS
    // lock): its copy of the last line.
    c.ModelloDoppiaAntenna = s.Attrezzo.ModelloDoppiaAntenna.load(std::memory_order_acquire);
    // These acquire loads pair with the release stores in the parser's Contesto hook, which reads
    // the receiver model once per line while the GNSS lock is free.
    c.ModelloRTK = s.Attrezzo.ModelloRTK.load(std::memory_order_acquire);
    ContestoInclinometri(c, s);
    ContestoGuidaAutomatica(c, s);
    ContestoIndustria40(c);
    c.PiantatriceThreadAttivo = PiantatriceAttivaProgramma();
    ContestoPiantaPali(c, s);
    ContestoPiantaPaliDevice(c, s);
    ContestoEscavatore(c, s);
    return c;
}

// The machine's geometry from the tool, the settings and the excavator
// (where the receivers are and which antennas are in use), without the
// devices' readings.
ContestoGeometria contestoMacchina(const TApp& app, const ServiziProgramma& s)
{
    // The base step does not fill ModelloDoppiaAntenna and ModelloRTK. A caller that needs them
    // sets them on the result, as the parser's Contesto hook does before it asks for the antenna
    // offsets.
    ContestoGeometria c = contestoGeometria(app);
    ContestoEscavatore(c, s);
    return c;
}

// A failure inside a job routine called from a timer of the window must not
// end the program: it is logged and the open job stays as it was.
template <class F>
auto protetto(const char* cosa, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        VKSalvaLOGErrori(std::string(cosa) + ": " + e.what());
    } catch (...) {
        VKSalvaLOGErrori(std::string(cosa) + ": unknown failure");
    }
    // Reached only after a caught exception. The result is the empty value of f's type: a bool
    // routine answers false, a void one just returns. A VKCreaNuovoLavoro that throws therefore
    // looks to its caller like a job that was not created.
    return decltype(f())();
}

// The pass colours follow a device (seed monitor, scanner, box): the
// recording asks it at each point.
std::function<void(std::int32_t&, std::int32_t&)> colorePassateDaDispositivi(const Impostazioni& st)
{
    // An empty function as result means that no device sets the colours. If the plot seeder runs
    // and another device also sets colours, the other device wins. The returned function keeps the
    // device and the colour scheme of this moment, so a change of either counts from the next
    // recording context that is built.
    const auto d = serviziDispositivi();
    // The plot seeder tints the points between its two pulses.
    if (d && ThreadAttivo(d->DspPandrelGen) && !AbilitaColorePassate(*d))
        return [p = d->DspPandrelGen, schema = st.StrColor.load()](std::int32_t& running, std::int32_t& finished) {
            const int s = p->SchemaColorePunti(schema);
            // A negative index leaves both colours as the caller passed them.
            if (s >= 0)
                VKImpostaColorePassata(s, running, finished);
        };
    if (!d || !AbilitaColorePassate(*d))
        return {};
    // Capturing d keeps the whole device snapshot alive for as long as the function is held, even
    // if a new set is published meanwhile.
    return [d, schema = st.StrColor.load()](std::int32_t& running, std::int32_t& finished) {
        GestioneColorePassate(*d, schema, VKImpostaColorePassata, running, finished);
    };
}

// The headings' part of the GNSS records.
GnssSnapshot istantanea(const GnssRecords& r)
{
    // Only the single and the dual receiver state are copied; the other fields of the snapshot,
    // the fix precision among them, keep their defaults. The result is fit for the heading
    // functions and not for code that reads precision.
    GnssSnapshot g;
    g.StatoGPS = r.Strumento.StatoGPS;
    g.DoppioGPS = r.DoppioGPS;
    return g;
}

// The coverage keeps the points' own colours while a device sets them or
// the plot seeder runs.
bool coloriDaPunti()
{
    // The coverage layer and the machine layer both ask this at each draw, so the finished strips
    // and the one under the machine follow the same rule.
    const auto d = serviziDispositivi();
    return d && (AbilitaColorePassate(*d) || ThreadAttivo(d->DspPandrelGen));
}

} // namespace

void ApplicaColoriProgramma(TApp& app)
{
    VKImpostaColori(app.Settings);
    if (app.ViewPorta) {
        // The set is copied out of the settings first; the callback then only replaces the view's
        // set as a whole.
        const ColoriVista colori = app.Settings.Colori.get();
        app.ViewPorta->CambiaColori([&colori](ColoriVista& c) { c = colori; });
    }
}

void ImpostaColorePassataProgramma(ProgramState& p, int schema)
{
    // VKImpostaColorePassata changes signed values by reference while the program state keeps
    // unsigned ones, hence the casts both ways. Because the present colours are loaded first, one
    // that the routine leaves alone is stored back unchanged.
    std::int32_t running = static_cast<std::int32_t>(p.RunningHookColor.load());
    std::int32_t finished = static_cast<std::int32_t>(p.FinalHookColor.load());
    VKImpostaColorePassata(schema, running, finished);
    p.RunningHookColor.store(static_cast<std::uint32_t>(running));
    p.FinalHookColor.store(static_cast<std::uint32_t>(finished));
}

void DopoPassoModalitaProgramma(TApp& app, const CicloCalcoli& ciclo)
{
    // Works in three stages: the box's wish and the hook status under a read hold, the changed
    // status under a write hold, then the turn curve with neither. Without an open job it returns
    // in the first stage, so no curve is computed.
    LavoroCorrente& lavoro = app.Lavoro;
    const auto d = serviziDispositivi();
    bool cambia = false;
    std::int32_t stato = 0;
    bool agganciato = false;
    {
        auto l = lavoro.Leggi();
        if (!l)
            return;
        // Hooking follows the implement box: its wish becomes the hook code.
        if (d && app.ViewPorta && AbilitaAggancioDaBox(*d, l.get(), app.Settings.PulsAggancio.load(), 1))
            GestioneAggancioBox(*d, l->Agganciato, app.ViewPorta->Buttons.LastPressed, [](int c) { VKSuona(c); });
        // In the working phase: newly hooked or unhooked since the last cycle.
        if (FaseLavorazione(l.get())) {
            // Example: Agganciato 1 with LastAggancio false gives agganciato true, so cambia is
            // set and both fields are written below. On the next cycle LastAggancio already
            // matches, and another write happens only if the status code itself differs.
            stato = AggancioStatus(l->LastAggancio, l->Agganciato);
            agganciato = l->Agganciato > 0;
            cambia = stato != l->StatoAggancio || agganciato != l->LastAggancio;
        }
    }
    // The write hold is asked for only when something changed, so most of the time readers are not
    // held up. The read hold has ended by now and the job may have been closed in between, which
    // is why Scrivi is tested again.
    if (cambia)
        if (auto w = lavoro.Scrivi()) {
            w->StatoAggancio = stato;
            w->LastAggancio = agganciato;
        }
    // The turn curve shown when the machine leaves a pass.
    if (ciclo.Gnss != nullptr) {
        const ContestoGeometria geo = contestoGeometria(app);
        ContestoCurva c;
        c.EstGPSCentro = ciclo.Gnss->StatoGPS.EstGPSCentro;
        c.NordGPSCentro = ciclo.Gnss->StatoGPS.NordGPSCentro;
        c.DirTrattore = VKTrovaDirTrattore(*ciclo.Gnss, PosizioneSuAttrezzo(geo));
        // Without a current tool the radius keeps the default of ContestoCurva.
        if (app.Attrezzo)
            if (const auto t = app.Attrezzo->Corrente())
                c.RaggioSM = t->RaggioSM;
        // The routine is given the job holder and not a held job. Both holds taken above have
        // ended here; keep it so if code is added before this call.
        VKCalcolaCurvaScancio(lavoro, c);
    }
}

void CalcolaPrecPtDistMinProgramma(TApp& app)
{
    // Stays false when the tool list or the receiver state is absent, so the distance is then
    // worked out as for a receiver without RTK.
    bool rtk = false;
    if (app.Attrezzo && app.Strumento)
        rtk = RicevitoreCorrente::Leggi(*app.Attrezzo, *app.Strumento).CurrentGPSIsRTK();
    VKCalcolaPrecPtDistMin(app.Settings, rtk);
}

std::string TestoRiparazioneCanale(int canale, platform::Tick ultimoDato, platform::Tick ora)
{
    std::string t = "GNSS channel " + std::to_string(canale) + " closed and opened again: ";
    // Tick 0 marks a channel that has received nothing since it was opened. It must be caught
    // before the subtraction, which would otherwise report the time since tick 0 as a gap in the
    // data.
    if (ultimoDato == 0)
        return t + "no data since it was opened";
    char buf[64];
    // The difference is in milliseconds and is shown in seconds with one decimal: 12500 gives "no
    // data for 12.5 s".
    std::snprintf(buf, sizeof buf, "no data for %.1f s", static_cast<double>(platform::ticksBetween(ultimoDato, ora)) / 1000.0);
    return t + buf;
}

ParametriSalvataggio ParametriSalvataggioDa(const TApp& app, const ServiziProgramma& s)
{
    const ProgramState& p = app.Programma;
    const Impostazioni& st = app.Settings;
    // Most settings are copied as values, but Gnss, ViewPorta and Datum are borrowed pointers and
    // PiantaPaliTestata refers to app. The result may be kept only while app and s, and the
    // objects they own, are alive. Without a tool list the tool index is 0.
    ParametriSalvataggio par;
    par.Cartelle.DirLavori = p.DirLavori;
    par.Cartelle.DirLavKML = p.DirLavKML;
    par.Cartelle.DirLavBuffer = p.DirLavBuffer;
    par.Codifica.ScritteAnsi = ScritteAnsi(st.Lingua.load());
    par.DisabilitaFileKML = st.DisabilitaFileKML.load();
    par.LavoriSuServer = CaricamentoLavoriAbilitato(s);
    par.VKModalita = p.VKModalita;
    par.IndiceAttrezzo = app.Attrezzo ? app.Attrezzo->Stato()->ListaIndexAttrezzoCorrente : 0;
    par.Gnss = app.Strumento.get();
    par.ViewPorta = app.ViewPorta.get();
    par.Datum = s.Datum.get();
    par.GPSSistema = st.GPSSistema.load();
    par.GPSZona = st.GPSZona.load();
    // While a demo replay is configured nothing is saved or copied.
    par.DemoConfigurata = s.Demo.Attivo.load() != 0;
    par.PiantaPaliTestata = [&app] { return VKPiantaPaliTestata(StatoPiantaPaliProgramma(app)) == 1; };
    // The trial-plot grid while the seeder runs.
    par.Pandrel = [] { return ProgettoPandrelProgramma(); };
    return par;
}

double DirezioneCorrenteProgramma(const TApp& app, const GnssSnapshot& g)
{
    // The snapshot is the caller's, so the heading belongs to the same fix as any position the
    // caller takes from it.
    return VKTrovaDirCorrente(g, PosizioneSuAttrezzo(contestoGeometria(app)));
}

void SalvaLavoroCorrente(TApp& app, ServiziProgramma& s, bool copiaSuBuffer)
{
    if (!s.Salvatore)
        return;
    // One set of parameters serves the save and the buffer copy, so both go by the same folders,
    // mode and settings even if these change meanwhile. The saver exists only between the creation
    // and the release of the "Lavori" step; outside that span the call does nothing.
    const ParametriSalvataggio par = ParametriSalvataggioDa(app, s);
    VKSalvaLavoroCorrente(*s.Salvatore, app.Lavoro, par);
    if (copiaSuBuffer)
        VKCopiaLavoroSuBuffer(*s.Salvatore, app.Lavoro, par);
}

void RegistraServiziProgramma(RegistroSistema& r, ServiziProgramma& s)
{
    // The tool configurations and the pick lists, from the tool folder; the
    // list is written back at exit.
    PassoSistema attrezzi;
    // The steps written out below build nothing yet: each one records its functions, and the
    // registry runs Crea at the place given by Posto. A Crea may therefore use only what earlier
    // places have made, and tests for it where it might be absent.
    attrezzi.Nome = "ListeAttrezzi";
    attrezzi.Posto = PassoCreazione::ListeAttrezzi;
    attrezzi.Crea = [](TApp& a) {
        if (!a.Attrezzo)
            return;
        // Reached only with a tool list; without one the pick lists and the nozzle table are not
        // loaded either.
        ToolFileLoadList(a.Programma.DirDrv, *a.Attrezzo);
        ListePick().ToolFileInfLoadList(a.Programma.DirDrv, ListaTraduzioni());
        // The nozzle table the nozzle window and the controller link read.
        if (!ListaUgelli().ToolUgelliLoadList(a.Programma.DirDrv))
            VKSalvaLOGErrori("The nozzle table could not be read from " + a.Programma.DirDrv.string());
    };
    attrezzi.Salva = [](TApp& a) {
        if (!a.Attrezzo)
            return;
        // The reason for a failed write comes back through errore. The failure is logged and the
        // exit goes on.
        std::string errore;
        if (!ToolFileSaveList(a.Programma.DirDrv, *a.Attrezzo, &errore))
            VKSalvaLOGErrori("The tool file could not be written: " + errore);
    };
    r.Registra(std::move(attrezzi));

    // The GNSS channels with the parser they feed and the machine geometry
    // it runs per fix; the ports open later, at the first showing.
    PassoSistema gnss;
    gnss.Nome = "CanaliGNSS";
    gnss.Posto = PassoCreazione::ZRCommConf;
    gnss.Crea = [&s](TApp& a) {
        if (!a.Strumento || !a.ZRCommConf || !a.Attrezzo)
            return;
        // Creation goes from the bottom up, because the later objects refer to the earlier ones:
        // the datum, the geometry and the log come before the parser, the parser and the
        // corrections before the channels. Libera undoes this in exactly the reverse order, so a
        // new object needs its place in both lists.
        s.Datum = std::make_unique<TClassDatum>(a.Programma.DirSupport);
        s.Geometria = std::make_unique<GeometriaMacchina>();
        NmeaParserOpzioni o;
        o.Lavoro = &a.Lavoro;
        o.Riposizionamento = &s.Riposizionamento;
        s.LogNMEA = std::make_unique<LogNmea>(a.Programma.DirTmp);
        // The parser gets the bare address of the log, so the log must be made before it and freed
        // after it.
        o.Log = s.LogNMEA.get();
        // Passed by address, so that the parser can see the setting change while it runs.
        o.AbilitaFileLogNMEA = &a.Settings.AbilitaFileLogNMEA;
        const SwitchAvvio& sw = statoShell().Switch;
        o.Simulazioni = SwitchSimulazione{sw.SimBase, sw.SimSingolaAnt, sw.SimSecondAnt, sw.SimTerzAnt};
        // The headings of the tractor and of the machine: the dual-antenna
        // heading where the main antenna's place asks for it.
        o.Hooks.DirezioneTrattore = [&a, &s](const GnssRecords& r) {
            return VKTrovaDirTrattore(istantanea(r), PosizioneSuAttrezzo(contestoMacchina(a, s)));
        };
        o.Hooks.DirezioneCorrente = [&a, &s](const GnssRecords& r) {
            return VKTrovaDirCorrente(istantanea(r), PosizioneSuAttrezzo(contestoMacchina(a, s)));
        };
        // The channels are made at the end of this step, after the parser. The hook therefore
        // looks them up at each call and does nothing while there are none. The script is built in
        // full first, then queued on the channel that asked for it.
        o.Hooks.VKImpostaUnicoreHeading = [&s](TZRCanalCom& canale) {
            if (!s.Canali)
                return;
            RisultatoScript script;
            VKImpostaUnicoreHeading(s.Canali->IngressoScriptCorrente(), script);
            AccodaScript(canale, script);
        };
        // The context is rebuilt at each call, so a changed tool or a new tilt reading counts from
        // the next fix without making the parser again.
        o.Hooks.CalcolaMovimento = CollegaAlParser(*s.Geometria, [&a, &s] { return contestoGeometria(a, s); });
        o.Hooks.Contesto = [&a, &s] {
            // Taken once per line, outside the GNSS lock.
            ContestoParser c;
            ContestoGeometria geo = contestoMacchina(a, s);
            c.FrequenzaUscita = geo.FrequenzaGPS;
            if (a.Attrezzo && a.Strumento) {
                const RicevitoreCorrente ric = RicevitoreCorrente::Leggi(*a.Attrezzo, *a.Strumento);
                c.UsaDirezionePrecisa = ric.CurrentGPSUsePreciseDir();
                // The receiver's precise-heading ability also serves as the dual-antenna flag. It
                // must be in geo before the offsets below are worked out, because those functions
                // take their answers from geo.
                geo.ModelloDoppiaAntenna = c.UsaDirezionePrecisa;
                geo.ModelloRTK = ric.CurrentGPSIsRTK();
            }
            // Left here for contestoGeometria with the services, which runs under the GNSS lock
            // and cannot ask RicevitoreCorrente. Since this is done at each line, a receiver
            // changed in the tool is picked up with the next one.
            s.Attrezzo.ModelloDoppiaAntenna.store(geo.ModelloDoppiaAntenna, std::memory_order_release);
            s.Attrezzo.ModelloRTK.store(geo.ModelloRTK, std::memory_order_release);
            // The antennas' set-up on the machine (the second and third
            // antennas' offsets, and the position simulations).
            GeometriaSimulazione& m = c.Macchina;
            m.DueAntenne = geo.ModelloDoppiaAntenna;
            m.AntenneLongitudinali = VKAntenneLongitudinali(geo);
            m.MasterAvanti = VKMasterAvanti(geo);
            m.PosizioneAttrezzo = PosizioneSuAttrezzo(geo);
            m.AntennaSuAttrezzo = m.PosizioneAttrezzo;
            m.OffsetRotazioneMasterSlave = VKOffsetRotazioneMasterSlave(geo);
            m.OffsetRotazioneMaster1Master3 = VKOffsetRotazioneMaster1Master3(geo);
            m.OffsetDislivello12 = VKOffsetDislivelloMaster1Master2(geo);
            m.OffsetInclinazione13 = VKOffsetInclinazioneMaster1Master3(geo);
            c.OffsetInclinazioneMasterSlave = VKOffsetInclinazioneMasterSlave(geo);
            m.EscavatoreAbilitato = EscavatoreAbilitatoProgramma(s);
            c.DemoAttivo = s.Demo.Attivo.load();
            c.DemoVelocita = s.Demo.Velocita.load();
            // The same forwarder that is asked here receives the position sentence in
            // StringaDaInviare below, so the parser needs no pointer to the NTRIP client itself.
            c.NtripAttivo = s.ClientNtrip.Inoltro.Attivo();
            return c;
        };
        o.Hooks.StringaDaInviare = [&s](std::string_view gga) { s.ClientNtrip.Inoltro.StringaDaInviare(gga); };
        // The options are moved into the parser: a hook set on o after this line would have no
        // effect.
        s.Parser = std::make_unique<NmeaParser>(*a.Strumento, *s.Datum, std::move(o));
        s.Ntrip = std::make_unique<CorrezioniNtrip>();
        // The parser and the corrections are dereferenced here, so both must already exist.
        GnssChannelsDeps d{*a.ZRCommConf,
                           *a.Attrezzo,
                           *a.Strumento,
                           a.Settings,
                           a.Programma,
                           *s.Parser,
                           *s.Ntrip,
                           risolutoreDalleImpostazioni(a.Programma)};
        // The connection function is looked up when a port is opened, not now. As long as nobody
        // has set it the answer is false.
        d.hooks.connessioneBLE = [&s](const std::string& porta, int canale) {
            return s.ConnessioneBLE && s.ConnessioneBLE(porta, canale);
        };
        // Receivers 2 and 3 open when a second or third antenna is in use.
        d.hooks.doppioGPSAttivo = [&a, &s] { return DoppioGPSAttivo(contestoMacchina(a, s)); };
        d.hooks.triploGPSAttivo = [&a, &s] { return TriploGPSAttivo(contestoMacchina(a, s)); };
        d.hooks.segnalaErrore = [&a](const std::string& testo) {
            if (!a.ViewPorta)
                return;
            a.ViewPorta->FlashMsg(testo, 1, 3);
            a.ViewPorta->FlashIcon(2, 1, 1, 0, 3);
        };
        // While a demo replays, the live receivers' bytes are dropped.
        d.hooks.demoAttiva = [&s] { return s.Demo.Attivo.load() != 0; };
        s.Canali = std::make_unique<GnssChannels>(std::move(d));
    };
    gnss.Libera = [&s](TApp&) {
        // With the channels gone first, no reader thread is left that could call the parser, the
        // log or the datum while they are being freed.
        s.Canali.reset(); // readers joined, ports closed
        s.Ntrip.reset();
        s.Parser.reset();
        s.LogNMEA.reset();
        s.Geometria.reset();
        s.Datum.reset();
    };
    r.Registra(std::move(gnss));

    // The local repositioning from [Riposizionamento] and its point files.
    PassoSistema riposizionamento;
    riposizionamento.Nome = "Riposizionamento";
    riposizionamento.Posto = PassoCreazione::Riposizionamento;
    // Filled in place: the parser's options hold the address of this object, so it must not be
    // swapped for another one.
    riposizionamento.Crea = [&s](TApp& a) { s.Riposizionamento.Create(a.Programma.fileImpostazioni(), a.Programma.Directory); };
    r.Registra(std::move(riposizionamento));

    // The reference system, once the settings are loaded.
    PassoSistema datum;
    datum.Nome = "Datum";
    datum.Posto = PassoCreazione::Impostazioni;
    datum.Crea = [&s](TApp& a) {
        if (!s.Datum)
            return;
        // The datum object is made by the "CanaliGNSS" step and gets the user's reference system
        // here. If that step returned early there is nothing to set.
        ReferenceSettings rs;
        rs.GPSSistema = a.Settings.GPSSistema.load();
        rs.GPSFuso = a.Settings.GPSFuso.load();
        rs.GPSZona = a.Settings.GPSZona.load();
        if (s.Datum->setReference(rs) != DatumStatus::Ok)
            VKSalvaLOGErrori("The reference system of the settings is not valid; UTM is used");
    };
    r.Registra(std::move(datum));

    // The job saver and the job routines, once the question bar exists. At
    // exit the saves already asked for are finished before anything goes.
    PassoSistema lavori;
    lavori.Nome = "Lavori";
    lavori.Posto = PassoCreazione::GraphButton;
    lavori.Crea = [&s](TApp& a) {
        // Saves killed half-way leave their temporary files behind.
        RimuoviTemporaneiOrfani({a.Programma.DirLavori, a.Programma.DirLavKML, a.Programma.DirLavBuffer});
        // Made after the clean-up above, so the temporary file of a save in progress cannot be
        // among those removed.
        s.Salvatore = std::make_unique<SalvatoreLavoro>();
        auto l = std::make_unique<ServiziLavoro>(a.Programma, a.Settings, a.Lavoro);
        // These pointers are borrowed from app, and each is null where the program has no such
        // object.
        l->ViewPorta = a.ViewPorta.get();
        l->GraphButton = a.GraphButton.get();
        l->Attrezzo = a.Attrezzo.get();
        l->Gnss = a.Strumento.get();
        l->StatoGen = a.StatoGen.get();
        // The false leaves the buffer copy out, as the job routines have a separate callback for
        // it just below.
        l->VKSalvaLavoroCorrente = [&a, &s] { SalvaLavoroCorrente(a, s, false); };
        l->VKCopiaLavoroSuBuffer = [&a, &s] {
            if (s.Salvatore)
                VKCopiaLavoroSuBuffer(*s.Salvatore, a.Lavoro, ParametriSalvataggioDa(a, s));
        };
        l->VKCaricaLavoro = [&a, &s](TWork& w, const fs::path& file) {
            ContestoLettura c;
            c.AllData = true;
            c.ViewPorta = a.ViewPorta.get();
            // Hooking follows the box: the job resumes unhooked.
            c.AbilitaAggancioDaBox = AggancioDaBoxProgramma(a, nullptr);
            c.CaricaProgetto = [](std::string_view voce, std::string_view valore) {
                CaricaProgettoPandrelProgramma(voce, valore);
            };
            const EsitoLettura e = VKCaricaLavoro(w, file, c);
            if (!e.Aperto)
                VKSalvaLOGErrori("The job file " + file.string() + " could not be read: " + e.Errore);
            else if (e.Demo) {
                // A demo job: its track configures the replay.
                std::int32_t attivo = s.Demo.Attivo.load();
                // VKApplicaDemo takes the flag and the track by reference, so both start from the
                // present values and are stored back afterwards.
                fs::path traccia = s.Demo.FileName.get();
                VKApplicaDemo(*e.Demo, a.Programma.DirLavDemo, w.Nome, attivo, traccia);
                s.Demo.FileName.set(traccia);
                // Stored after the track's name, so a thread that sees the replay active also
                // finds the track that goes with it.
                s.Demo.Attivo.store(attivo);
            }
            // A file that could not be opened is logged above and gives false; a demo job gives
            // true like any other.
            return e.Aperto;
        };
        l->VKCaricaLavKML = [&a](TWork& w) {
            const fs::path dir = a.Programma.DirLavKML;
            // On a file system that tells upper from lower case, a job named FIELD1 still finds
            // field1.kml. If nothing matches, the plain path is handed on, and the missing file is
            // left to VKCaricaLavKML.
            const auto f = platform::findFileIgnoringCase(dir, w.Nome + ".KML");
            VKCaricaLavKML(w, f ? *f : dir / (w.Nome + ".KML"), a.Settings.DisabilitaFileKML.load());
        };
        l->EntraModalita = [&s](TWork& w, const ChiamataModalita& c) {
            // The live sections start from the job's tool (its width), so
            // the recorded strips are as wide as the tool.
            sezioniLavoro().Pubblica(TSezioni::Da(w.Campitor));
            // Set by the "GuidaAB" step and cleared when that step is released, hence the test.
            // The sections were published just before, so the mode that is entered here already
            // finds them.
            if (s.EntraModalita)
                s.EntraModalita(w, c);
        };
        CollegaDemoAiLavori(*l, s);
        // The controller is asked about nozzle mode only while its thread runs; otherwise the
        // answer is false.
        l->ModalitaUgelli = [&s] { return s.Sezioni.ThreadAttivo() && s.Sezioni.ModUgelli(); };
        l->ApriChiudiSezioni = [&s](bool apri) { s.Sezioni.ApriChiudiSezioni(apri); };
        l->ForzaChiusuraSezioni = [&s](bool forza) { s.Sezioni.ForzaChiusuraSezioni(forza); };
        l->Campi = [] {
            const auto liste = ListePick().Liste();
            return liste ? liste->ListaFileCampi : std::vector<TListaFileCampi>{};
        };
        l->MostraTitoloProg = [&s] {
            if (s.MostraTitoloProg)
                s.MostraTitoloProg();
        };
        CollegaDisegni(*l, a, s);
        // Handed over last, when its callbacks are set: code that finds s.Lavori not null can use
        // it at once.
        s.Lavori = std::move(l);
    };
    // The waiting is left to Attendi and the deadline is not passed on. Only after it returns does
    // the step report that it has stopped.
    lavori.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point) {
        if (s.Salvatore)
            s.Salvatore->Attendi();
        return true;
    };
    lavori.Libera = [&s](TApp&) {
        // The job routines go first, since their callbacks reach the saver.
        s.Lavori.reset();
        s.Salvatore.reset();
    };
    r.Registra(std::move(lavori));

    // Straight AB and the command table, with the hook engine between them.
    PassoSistema guida;
    guida.Nome = "GuidaAB";
    guida.Posto = PassoCreazione::GraphButton;
    guida.Crea = [&s](TApp& a) {
        if (!a.ViewPorta || !a.Strumento)
            return;
        ProgramState& p = a.Programma;
        Impostazioni& st = a.Settings;
        // Captures only the program, so copies of it can sit in the hook object and in the AB
        // context. Each call builds a new context from the live settings, and a changed interval
        // or colour counts from the next call.
        auto registrazione = [&a](platform::Tick adesso) {
            ContestoRegistrazione r;
            const Impostazioni& i = a.Settings;
            if (a.Strumento) {
                // One snapshot gives the fix quality and both coordinates, so they belong to the
                // same fix.
                const GnssSnapshot g = a.Strumento->Snapshot();
                r.SoluzioneFissa = g.Precisione.IsFixed;
                r.LatitSesDec = g.StatoGPS.LatitSesDec;
                r.LongiSesDec = g.StatoGPS.LongiSesDec;
                if (a.Attrezzo)
                    r.RicevitoreRTK = RicevitoreCorrente::Leggi(*a.Attrezzo, *a.Strumento).CurrentGPSIsRTK();
            }
            r.GestioneColorePassate = colorePassateDaDispositivi(i);
            r.IntervalRecord = i.IntervalRecord.load();
            r.PrecPtDistMin = PrecPtDistMin().load();
            r.RunningHookColor = static_cast<std::int32_t>(a.Programma.RunningHookColor.load());
            r.FinalHookColor = static_cast<std::int32_t>(a.Programma.FinalHookColor.load());
            r.Adesso = adesso;
            r.Vista = a.ViewPorta.get();
            r.PiantaPaliPassate = VKPiantaPaliPassate(StatoPiantaPaliProgramma(a));
            return r;
        };
        // The engine and the AB mode need each other. The engine is made first, AggancioABDa wraps
        // it, the mode receives the wrapper through c.Aggancio, and CollegaMotoreAggancio closes
        // the circle once the mode exists.
        s.Motore = std::make_unique<MotoreAggancio>(
            MotoreAggancio::Dipendenze{a.Lavoro, p.LastSoundTimeHook, {}, a.ViewPorta.get(), {}});
        s.AggancioAB = AggancioABDa(*s.Motore, a.Lavoro, [&a, registrazione](platform::Tick adesso) {
            CicloAggancio c;
            c.Imp = ImpostazioniAggancioDa(a.Settings, valoriDerivati(), false);
            c.Registrazione = registrazione(adesso);
            return c;
        });
        ContestoAB c;
        c.Lavoro = &a.Lavoro;
        c.Vista = a.ViewPorta.get();
        c.Programma = &p;
        c.Imp = &st;
        c.Gnss = a.Strumento.get();
        c.Orologio = &platform::systemClock();
        c.Barra = a.GraphButton.get();
        c.Sezioni = &s.Sezioni;
        c.AggancioDaBox = [&a] {
            // The hold lasts until the function returns, so the job passed by pointer stays in
            // place during the call.
            const auto l = a.Lavoro.Leggi();
            return AggancioDaBoxProgramma(a, l.get());
        };
        c.DistAsseSterzo = [&a] { return Dist_AsseSterzo(contestoGeometria(a)); };
        // Where the main antenna sits: one cell for every mode, read again
        // at each tool commit.
        c.PosizioneAttrezzo = s.Attrezzo.PosizioneAttrezzo;
        // The copies of this cell share one value: setting it through c also updates s.Attrezzo
        // and the copy given to the command table below.
        c.PosizioneAttrezzo.Imposta(PosizioneSuAttrezzo(contestoMacchina(a, s)));
        c.Aggancio = s.AggancioAB.get();
        c.Salva = [&a, &s](const RichiestaSalvataggio& r) { SalvaLavoroCorrente(a, s, r.CopiaSuBuffer); };
        c.Registrazione = [registrazione](const GnssSnapshot&, platform::Tick adesso) { return registrazione(adesso); };
        c.CaricaLineeDXF = [&a, &s](TWork& w) { VKCaricaLineeDXF(w, w.FileDXFImportato, ContestoDisegniDa(a, s)); };
        s.AB = RegistraModoAB(s.Modi, c);
        CollegaMotoreAggancio(*s.Motore, *s.AB);
        // The curve, contour, DXF and pile modes are all made from c, so it must be complete by
        // this line.
        CollegaModoCurvo(s, c);

        s.LavoriComandi = std::make_unique<LavoriDaComandi>([&s](bool controllaNome) {
            // Without the job routines, or when they throw, the command gets false.
            return s.Lavori && protetto("VKCreaNuovoLavoro", [&] { return VKCreaNuovoLavoro(*s.Lavori, controllaNome); });
        });
        s.LavoriComandi->ImpostaDemo(&s.Demo);
        DipendenzeComandi d;
        // The table borrows these objects from app and s. That is why Libera frees it before the
        // AB mode and the job commands it points to.
        d.Lavoro = &a.Lavoro;
        d.Vista = a.ViewPorta.get();
        d.Programma = &p;
        d.Imp = &st;
        d.Gnss = a.Strumento.get();
        d.Barra = a.GraphButton.get();
        d.Modi = &s.Modi;
        d.Rettilineo = s.AB.get();
        d.Sezioni = &s.Sezioni;
        d.Pagine = &s.Pagine;
        d.AltriModi = &s.AltriModi;
        d.Dispositivi = &s.DispositiviComandi;
        d.Lavori = s.LavoriComandi.get();
        d.DispositiviAttivi = [&s] { return DispositiviAttiviProgramma(s); };
        d.ApplicaColori = [&a] { ApplicaColoriProgramma(a); };
        d.PosizioneAttrezzo = c.PosizioneAttrezzo;
        CollegaPaginaGPS(a, s);
        CollegaSettaggi(a, s);
        // The calculation thread is looked up at each press. The cast gives null when there is no
        // thread or it is not a TCalcoli, and the press then does nothing. The end of a row below
        // works the same way.
        d.AggancioManuale = [&a] {
            if (auto* t = dynamic_cast<TCalcoli*>(a.ThrCalcoli))
                t->AggancioManuale();
        };
        d.TerminaFila = [&a] {
            if (auto* t = dynamic_cast<TCalcoli*>(a.ThrCalcoli))
                t->TerminaFila();
        };
        d.Salva = c.Salva;
        s.Tabella = std::make_unique<Comandi>(std::move(d));
        // The forwarder gets the table only when it is finished, so no command code can reach a
        // half-built one.
        s.Inoltro.Imposta(s.Tabella.get());

        // A job starts or comes back in its mode.
        s.EntraModalita = [&s](TWork&, const ChiamataModalita& ch) {
            if (ch.Famiglia == FamigliaModalita::CurvAB && s.CurvAB) {
                EntraModalitaCurva(*s.CurvAB, ch);
                return;
            }
            if (ch.Famiglia != FamigliaModalita::PtAB || !s.AB)
                return; // the other modes come with their own routines
            // Example: a resumed straight AB job whose routine is CompletaAB ends in
            // VKModPtABCompletaAB(true). TerminaLavoro takes no such flag, since ending is the
            // same for new and resumed jobs. A routine not listed here does nothing.
            switch (ch.Routine) {
            case RoutineModalita::InitFase0:
                s.AB->VKModPtABInitFase0(ch.Ripreso);
                break;
            case RoutineModalita::IniziaAB:
                s.AB->VKModPtABIniziaAB(ch.Ripreso);
                break;
            case RoutineModalita::CompletaAB:
                s.AB->VKModPtABCompletaAB(ch.Ripreso);
                break;
            case RoutineModalita::TerminaLavoro:
                s.AB->VKModPtABTerminaLavoro();
                break;
            default:
                break;
            }
        };
        CollegaModoContorno(s, a, c);
        CollegaModoDrittoCont(s, a, c, [&a](const GnssSnapshot& g) {
            // The same fields that DopoPassoModalitaProgramma fills for the turn curve, here from
            // the snapshot the mode hands in, so that position and heading come from one fix.
            ContestoCurva k;
            k.EstGPSCentro = g.StatoGPS.EstGPSCentro;
            k.NordGPSCentro = g.StatoGPS.NordGPSCentro;
            k.DirTrattore = VKTrovaDirTrattore(g, PosizioneSuAttrezzo(contestoGeometria(a)));
            if (a.Attrezzo)
                if (const auto t = a.Attrezzo->Corrente())
                    k.RaggioSM = t->RaggioSM;
            return k;
        });
        CollegaModoAutocad(s, a, c);
        CollegaModoPiantaPali(s, a, c);
    };
    guida.Libera = [&s](TApp&) {
        s.Disegni.reset(); // the pieces handed over are sent first
        s.EntraModalita = nullptr;
        // The forwarder is cut off before the table is freed, so that it does not keep the address
        // of a table that is gone.
        s.Inoltro.Imposta(nullptr);
        s.Tabella.reset();
        s.LavoriComandi.reset();
        // The registry keeps its own share of the mode.
        s.AB.reset();
        s.AltriModi.CurvAB.reset();
        s.AltriModi.DrittoCont.reset();
        s.AltriModi.Autocad.reset();
        s.AltriModi.PiantaPali.reset();
        s.CurvAB.reset();
        // Built over a reference to the engine, so it has to go before it.
        s.AggancioAB.reset();
        s.Motore.reset();
    };
    r.Registra(std::move(guida));

    // The view paints with the colour set of the settings from the start.
    PassoSistema colori;
    colori.Nome = "ColoriVista";
    colori.Posto = PassoCreazione::Impostazioni;
    colori.Crea = [](TApp& a) { ApplicaColoriProgramma(a); };
    r.Registra(std::move(colori));

    RegistraDispositivi(r, s);
    RegistraPandrel(r, s);
    RegistraDispositiviSeriali(r, s);
    RegistraBluetoothBLE(r, s);
    RegistraNtrip(r, s);
    RegistraInclinometri(r, s);
    RegistraGuidaAutomatica(r, s);
    RegistraPiantaPali(r, s);
    RegistraPiantaPaliDevice(r, s);
    RegistraEscavatore(r, s);
    // The planter's settings windows, over the controller made just before.
    RegistraFinestrePiantaPali(r, s);
    RegistraGestioneSezioni(r, s);
    RegistraFinestreAttrezzo(r, s);
    RegistraServer(r, s);
    RegistraDxfMan(r, s);
    RegistraTempoLavorazione(r, s);
    RegistraInfoSuServer(r, s);
    RegistraWebcam(r, s);
    RegistraNewJob(r, s);
    RegistraLavoriDemo(r, s);
}

TPosizioneFrame PosizioneFrameDa(const GnssState& gnss)
{
    // One snapshot feeds the whole frame: the positions and the heading belong to the same fix,
    // even if a new one arrives while they are copied.
    const GnssSnapshot g = gnss.Snapshot();
    const TStatoGPS& st = g.StatoGPS;
    TPosizioneFrame f;
    f.Pos_GPSLatEst = st.EstGPSLat;
    f.Pos_GPSLatNord = st.NordGPSLat;
    f.Pos_GPSCentEst = st.EstGPSCentro;
    f.Pos_GPSCentNord = st.NordGPSCentro;
    f.Pos_LavEst = st.EstLav;
    f.Pos_LavNord = st.NordLav;
    f.Pos_SlaveEst = st.EstSlave;
    f.Pos_SlaveNord = st.NordSlave;
    // Gon clockwise from north into mathematical radians.
    f.Pos_Direz = std::numbers::pi / 2 - st.Direz * std::numbers::pi / 200;
    // Worked through the line above: 0 gon (north) gives pi/2, 100 gon (east) gives 0, 300 gon
    // (west) gives -pi. The angle is not brought back into a fixed range, so code that compares
    // two of them must allow for whole turns.
    f.Pos_Direz2 = f.Pos_Direz;
    return f;
}

void CollegaDisegno(TDrawDeps& d, TApp& app, ServiziProgramma& s)
{
    // Without the view or the receiver state d is left as it came, and no layer is set.
    if (!app.ViewPorta || !app.Strumento)
        return;
    d.ImmaginiAggiornate = &s.Immagini;
    // The layer objects of this drawing thread: its slots hold them, so they
    // live as long as the thread's TDraw and no other thread reaches them.
    auto copertura = std::make_shared<StrisceCopertura>();
    // The coverage comes from cached tiles, the view kept on their grid.
    copertura->UsaTessere(true);
    auto trattore = std::make_shared<DisegnoTrattore>();
    TLivelliScena livelli = LivelliPredefiniti();
    ImpostaLivelliDrittoCont(livelli, [&app] {
        // Read through a callback and not once, so that a new transparency or line width shows
        // without making the layers again.
        ParametriDisegnoContorno p;
        if (app.ViewPorta)
            p.TraspPass =
                ImpostazioniCopertura::DaProgramma(app.Settings, app.Programma, app.ViewPorta->Colori()).TraspPass;
        p.SpessLineSez = app.Programma.VKSpessLineSez.load();
        return p;
    });
    livelli.DisegnaFileDettNord = [&app, &s, copertura](DrawSurface& sf, const ContestoScena& c) {
        if (c.Work == nullptr || !app.ViewPorta)
            return;
        // Built anew for each draw from the settings and the view's colours. The colour rule, the
        // special faces and the contour borders are then added to it before the coverage is
        // painted.
        auto imp = ImpostazioniCopertura::DaProgramma(app.Settings, app.Programma, app.ViewPorta->Colori());
        imp.ColoriDaPunti = coloriDaPunti();
        ImpostaFacceSpeciali(imp, sf, app, s, *c.Work, nullptr);
        // AB inside a contour shows its two contour borders over the
        // coverage (with the extended mode).
        imp.BordiContorno = [&sf, w = c.Work] {
            // The surface is captured by reference and the job by plain pointer, so this callback
            // must not be kept beyond the present draw.
            DisegnaBordiCont(sf, w->LContInt, 1, nullptr);
            DisegnaBordiCont(sf, w->LContEst, 2, nullptr);
        };
        if (c.Membro == MembroModo::DrittoCont)
            copertura->VKModDrittoContDisegnaFileDettNord(sf, *c.Work, imp);
        else
            copertura->DisegnaFileDettNord(sf, *c.Work, imp);
    };
    livelli.DisegnaTrattore = [&app, &s, trattore, copertura](DrawSurface& sf, const ContestoScena& c) {
        DatiTrattore t;
        // The settings' look and the view's colours (day or night, the
        // pass colour of [LOOK] PassColor).
        if (app.ViewPorta)
            t.ImpostaDaProgramma(app.Settings, app.Programma, app.ViewPorta->Colori(),
                                 app.ViewPorta->SpessTractor.load());
        t.Pos = c.Pos;
        t.G = c.DirezioneSoloTrattore;
        t.TipoCoord = c.TipoCoord;
        t.VKModalita = app.Programma.VKModalita;
        t.EstGPSLat = c.Pos.Pos_GPSLatEst;
        t.NordGPSLat = c.Pos.Pos_GPSLatNord;
        t.FaseLavorazione = c.Work != nullptr && FaseLavorazioneLavoro(*c.Work);
        // The strip since the last recorded point is drawn only while the
        // motion state is known.
        if (app.Strumento)
            t.MoveStatus = app.Strumento->Snapshot().StatoGPS.GetMoveStatus();
        // Coverage and machine layer share one coverage object, which tells here how many of the
        // job's points it has cached. With 0 the field keeps its default, so an empty cache is not
        // passed on as a count.
        if (c.Dati != nullptr && c.Dati->Work != nullptr)
            if (const std::size_t n = copertura->PuntiInCache(c.Dati->Work->LPunti); n > 0)
                t.PuntiCopertura = n;
        t.ColoriDaPunti = coloriDaPunti();
        DatiTrattoreGuida(t, s);
        t.PiantatriceAttiva = PiantatriceAttivaProgramma();
        t.RaccogliFruttaAttiva = RaccogliFruttaAttivaProgramma();
        // The excavator's position marks.
        if (EscavatoreAbilitatoProgramma(s)) {
            t.EscavatoreAbilitato = true;
            t.PosizioneTerra = s.EscavatoreMcn->PosizioneTerra() == 1;
            t.CabinaAssente = s.EscavatoreMcn->CabinaAssente();
            t.CroceFissa = s.EscavatoreMcn->CroceFissa();
        }
        // The machine's own turned frame (its view angle leaves the
        // heading view's offset out), for the special faces.
        const RotatedView vistaMacchina(c.Pos.Pos_LavEst, c.Pos.Pos_LavNord, t.G);
        if (c.Work != nullptr) {
            ImpostazioniCopertura facce;
            facce.TraspPass = t.TraspPass;
            // The machine's turned frame is given only when TipoCoord is not 0; otherwise the
            // faces get null. The faces may keep its address, and that frame is local to this
            // call, so t, which takes them over below, must not outlive it.
            ImpostaFacceSpeciali(facce, sf, app, s, *c.Work, c.TipoCoord != 0 ? &vistaMacchina : nullptr);
            t.FacciaPandrel = std::move(facce.FacciaPandrel);
            t.FacciaMalattie = std::move(facce.FacciaMalattie);
        }
        trattore->DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, t);
    };
    livelli.DisegnaLed = [&app](DrawSurface& sf, const ContestoScena& c) {
        DatiBarraLed b;
        b.LavoroAperto = c.Work != nullptr;
        b.DistBarLed = app.Programma.DistBarLed.load();
        b.Modalita = c.Work != nullptr ? c.Work->Modalita : 0;
        DisegnaLed(sf, b);
    };
    CollegaLivelliMappa(livelli, app, s, copertura, *trattore);
    // The layers are moved into the scene here. A slot set on livelli after this line would not
    // reach the drawing.
    auto scena = std::make_shared<ScenaMappa>(*app.ViewPorta, std::move(livelli));
    scena->AllineaVista(true);
    CollegaPulsanti(d, app, s);
    // Captured as a bare address by the position callback, so the receiver state must outlive the
    // drawing thread.
    GnssState* gnss = app.Strumento.get();
    d.Posizione = [gnss] { return PosizioneFrameDa(*gnss); };
    CollegaDisegnoJobMan(d, s);
    CollegaDisegnoDxfMan(d, s);
    CollegaSovrapposizioniMappa(d.Livelli, app, s);
    d.Livelli.SovrapposizioniDispositivi = s.Sovrapposizioni;
    CollegaDisegnoSettaggi(d, app, s);
    CollegaDisegnoNewJob(d, s);
    d.Livelli.LavoroAperto = [&app] {
        // This question takes its own shared hold, unlike the drawing slot below, which relies on
        // the one the frame already has.
        JobReadLock hold(app.Lavoro.Lock());
        return app.Lavoro.Work() != nullptr;
    };
    d.Livelli.Disegna = scena->Livello([&app, &s](const TDraw&) {
        // Collected anew for each frame. The job is taken only if the drawing thread holds the job
        // lock; otherwise Work stays null and the layers draw as if no job were open, instead of
        // reading one that may change under them.
        TDatiScena dati;
        // The frame holds the job lock shared.
        if (app.Lavoro.Lock().HeldByMe())
            dati.Work = app.Lavoro.Work().get();
        dati.VKModalita = app.Programma.VKModalita;
        dati.VKExtendedMode = app.Programma.VKExtendedMode.load();
        dati.DisabledTrackM3 = app.Programma.DisabledTrackM3.load();
        dati.Draw_DirOffset = app.Programma.Draw_DirOffset.load();
        dati.StrPause = app.Programma.StrPause.get();
        app.ViewPorta->VKElGr.Leggi([&dati](const CElemVK::Liste& l) { dati.Poligono = l.LPolygon; });
        if (app.Strumento) {
            const GnssSnapshot g = app.Strumento->Snapshot();
            dati.LavEstGnss = g.StatoGPS.EstLav;
            dati.LavNordGnss = g.StatoGPS.NordLav;
        }
        dati.Ora = platform::systemClock().now();
        dati.Volante = VolanteScena(app, s);
        dati.SeminatriceParcelleAttiva = PandrelAttivoProgramma();
        dati.PiantatriceAttiva = PiantatriceAttivaProgramma();
        dati.EscavatoreAttivo = EscavatoreAbilitatoProgramma(s);
        return dati;
    });
    // The slot keeps the scene (and through its layers the coverage and the
    // machine drawing) alive.
    d.Livelli.Disegna = [scena, livello = std::move(d.Livelli.Disegna)](TDraw& t) { livello(t); };
}

ContestoGeometria ContestoGeometriaProgramma(const TApp& app, const ServiziProgramma& s)
{
    return contestoGeometria(app, s);
}

void CollegaCalcoli(HooksCalcoli& h, TApp& app, ServiziProgramma& s)
{
    // Editions F and H: the target pile, every cycle.
    h.PiantaPali = [&s](platform::Tick adesso) { PassoPiantaPaliProgramma(s, adesso); };
    // While paused, a trace marker every 10 m with the heading of the fix.
    h.TracciaPausa = [&app](double E, double N, double direz) {
        if (app.ViewPorta)
            app.ViewPorta->VKElGr.AddObj(tipo_ogg::PauseTrace, E, N, 0.0, direz, 1, 1, 0, tipo_ogg::ColRosso,
                                         tipo_ogg::ColRosso, "");
    };
}

std::time_t OraLocaleProgramma() { return std::time(nullptr); }

bool AttrezzoNelLavoroProgramma(TApp& app, ServiziProgramma& s)
{
    if (!app.Attrezzo)
        return false;
    const auto t = app.Attrezzo->Corrente();
    // Kept until the function returns, so the antenna's place and the job's copy of the tool are
    // changed under one write hold.
    auto w = app.Lavoro.Scrivi();
    // Updated even when no job is open, since w is tested only below: the modes need the place
    // before the next job starts. The result false means that no job received the tool.
    if (t)
        s.Attrezzo.PosizioneAttrezzo.Imposta(PosizioneSuAttrezzo(contestoGeometria(app, s)));
    if (!w || !t)
        return false;
    // The order counts. CopiaDa overwrites the job's tool, so anything the extension steps worked
    // out before it would be lost. ToolExtensionPre then takes in the nozzle state, and
    // ToolExtensionCalc runs on what it leaves.
    w->Campitor.CopiaDa(*t);
    StatoUgelli ugelli;
    ugelli.ThreadAttivo = s.Sezioni.ThreadAttivo();
    ugelli.ModUgelli = s.Sezioni.ModUgelli();
    ToolExtensionPre(w->Campitor, ugelli, t.get());
    ToolExtensionCalc(w->Campitor);
    return true;
}

void CollegaShell(ShellHooks& hooks, TApp& app, ServiziProgramma& s)
{
    hooks.OraLocale = OraLocaleProgramma;
    hooks.Webcam = &s.Webcam.Inoltro;
    CollegaShellGuidaAutomatica(hooks, app, s);
    // The channels are looked up at each call, because the window may ask before they are made or
    // after they are freed; the request is then dropped.
    hooks.VKApriComunicazione = [&s](int canale) {
        if (s.Canali)
            s.Canali->VKApriComunicazione(canale);
    };
    hooks.VKChiudiComunicazione = [&s](int canale) {
        if (s.Canali)
            s.Canali->VKChiudiComunicazione(canale);
    };
    hooks.ControlloCanali = [&app, &s](platform::Tick ora, bool mappa) {
        if (!s.Canali || !app.ZRCommConf)
            return;
        const Impostazioni& st = app.Settings;
        const bool simulati[3] = {st.SimulGPS1.load(), st.SimulGPS2.load(), st.SimulGPS3.load()};
        for (int n = 1; n <= 3; ++n)
            if (TZRCanalCom* c = app.ZRCommConf->Canale(n)) {
                // The status and the time of the last data are read before the check, which may
                // close and open the channel again and change them. The log text needs the time
                // from before.
                const std::int32_t prima = c->ThrRepairStatus.load();
                const platform::Tick ultimo = c->ThrReadLastRcv.load();
                ThreadGPSControllo(*c, *s.Canali, ora, mappa, simulati[n - 1]);
                const std::int32_t dopo = c->ThrRepairStatus.load();
                // Logs only the step in which the status leaves 1 for a value other than 0: 1 to 2
                // writes a line, while 1 to 1, 1 to 0 and 2 to 2 write none. A repair that lasts
                // several checks so gives one line and not one per check.
                if (prima == 1 && dopo != 0 && dopo != 1)
                    VKSalvaLOGErrori(TestoRiparazioneCanale(n, ultimo, ora));
            }
    };
    hooks.VKImpostaColorePassata = [&app](int schema) { ImpostaColorePassataProgramma(app.Programma, schema); };
    hooks.VKCalcolaPrecPtDistMin = [&app] { CalcolaPrecPtDistMinProgramma(app); };
    hooks.DispositiviAttivi = [&s] { return DispositiviAttiviProgramma(s); };
    hooks.ApriChiudiSezioni = [&s](bool apri) { s.Sezioni.ApriChiudiSezioni(apri); };
    hooks.VKSalvaLavoroCorrente = [&app, &s] { SalvaLavoroCorrente(app, s, false); };
    hooks.VKCopiaLavoroSuBuffer = [&app, &s] {
        if (s.Salvatore)
            VKCopiaLavoroSuBuffer(*s.Salvatore, app.Lavoro, ParametriSalvataggioDa(app, s));
    };
    hooks.VKWorkContinua = [&s](int modo) {
        if (s.Lavori)
            protetto("VKWorkContinua", [&] { return VKWorkContinua(*s.Lavori, modo); });
    };
    // The window and the command table create jobs through the same routine and the same guard, so
    // both get false when there are no job routines or an exception was caught.
    hooks.VKCreaNuovoLavoro = [&s](bool controllaNome) {
        return s.Lavori && protetto("VKCreaNuovoLavoro", [&] { return VKCreaNuovoLavoro(*s.Lavori, controllaNome); });
    };
    CollegaBluetooth(hooks, s);
    CollegaFinestreAttrezzo(hooks, app, s);
    CollegaShellJobMan(hooks, s);
    CollegaShellDxfMan(hooks, s);
    CollegaShellSettaggi(hooks, s);
    CollegaShellAggiornamento(hooks);
    CollegaShellNewJob(hooks, s);
    CollegaShellDemo(hooks, app);
    // The fruit picker's points-per-kilo editor (code 6121).
    hooks.PrendiRichiestaPuntiSuKili = [] { return PrendiRichiestaPuntiSuKiliProgramma(); };
    // The command code only leaves a request, which the window collects through the hook above.
    // These two then read and write the value itself, so the editor needs no access to the
    // program's objects.
    hooks.LeggiPuntiSuKili = [&app] { return LeggiPuntiSuKiliProgramma(app); };
    hooks.ScriviPuntiSuKili = [&app](double v) { ScriviPuntiSuKiliProgramma(app, v); };
    CollegaShellLavList(hooks, app);
}

} // namespace velkor
