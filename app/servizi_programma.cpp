#include "app/servizi_programma.h"

#include <exception>
#include <string>
#include <utility>

#include "core/attrezzo.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/traduzioni.h"
#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "platform/file_system.h"
#include "positioning/liste_porte.h"
#include "tools/pick_lists.h"
#include "tools/tool_file.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

platform::PortResolver risolutoreDalleImpostazioni(const ProgramState& p)
{
    IniFile ini;
    if (!ini.load(p.fileImpostazioni()))
        return platform::PortResolver{};
    return platform::PortResolver(LeggiConfigPorte(ini));
}

ContestoGeometria contestoGeometria(const TApp& app)
{
    ContestoGeometria c;
    const Impostazioni& st = app.Settings;
    if (app.Attrezzo)
        if (const auto t = app.Attrezzo->Corrente()) {
            c.Antenne = AntenneDa(*t);
            c.FrequenzaGPS = t->GPSFrequency > 0 ? t->GPSFrequency : 5;
        }
    c.VKModalita = app.Programma.VKModalita;
    c.AbilitaGPSPos = st.AbilitaGPSPos.load();
    c.AbilitaGPS2 = st.AbilitaGPS2.load();
    c.AbilitaGPS3 = st.AbilitaGPS3.load();
    c.GestDirezDaGPS = st.GestDirezDaGPS.load();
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
    return decltype(f())();
}

} // namespace

ParametriSalvataggio ParametriSalvataggioDa(const TApp& app, const ServiziProgramma& s)
{
    const ProgramState& p = app.Programma;
    const Impostazioni& st = app.Settings;
    ParametriSalvataggio par;
    par.Cartelle.DirLavori = p.DirLavori;
    par.Cartelle.DirLavKML = p.DirLavKML;
    par.Cartelle.DirLavBuffer = p.DirLavBuffer;
    par.Codifica.ScritteAnsi = ScritteAnsi(st.Lingua.load());
    par.DisabilitaFileKML = st.DisabilitaFileKML.load();
    par.VKModalita = p.VKModalita;
    par.IndiceAttrezzo = app.Attrezzo ? app.Attrezzo->Stato()->ListaIndexAttrezzoCorrente : 0;
    par.Gnss = app.Strumento.get();
    par.ViewPorta = app.ViewPorta.get();
    par.Datum = s.Datum.get();
    par.GPSSistema = st.GPSSistema.load();
    par.GPSZona = st.GPSZona.load();
    return par;
}

void SalvaLavoroCorrente(TApp& app, ServiziProgramma& s, bool copiaSuBuffer)
{
    if (!s.Salvatore)
        return;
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
    attrezzi.Nome = "ListeAttrezzi";
    attrezzi.Posto = PassoCreazione::ListeAttrezzi;
    attrezzi.Crea = [](TApp& a) {
        if (!a.Attrezzo)
            return;
        ToolFileLoadList(a.Programma.DirDrv, *a.Attrezzo);
        ListePick().ToolFileInfLoadList(a.Programma.DirDrv, ListaTraduzioni());
    };
    attrezzi.Salva = [](TApp& a) {
        if (!a.Attrezzo)
            return;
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
        s.Datum = std::make_unique<TClassDatum>(a.Programma.DirSupport);
        s.Geometria = std::make_unique<GeometriaMacchina>();
        NmeaParserOpzioni o;
        o.Lavoro = &a.Lavoro;
        o.Hooks.CalcolaMovimento = CollegaAlParser(*s.Geometria, [&a] { return contestoGeometria(a); });
        o.Hooks.Contesto = [&a] {
            ContestoParser c;
            if (a.Attrezzo)
                if (const auto t = a.Attrezzo->Corrente())
                    c.FrequenzaUscita = t->GPSFrequency > 0 ? t->GPSFrequency : 5;
            return c;
        };
        s.Parser = std::make_unique<NmeaParser>(*a.Strumento, *s.Datum, std::move(o));
        s.Ntrip = std::make_unique<CorrezioniNtrip>();
        GnssChannelsDeps d{*a.ZRCommConf,
                           *a.Attrezzo,
                           *a.Strumento,
                           a.Settings,
                           a.Programma,
                           *s.Parser,
                           *s.Ntrip,
                           risolutoreDalleImpostazioni(a.Programma)};
        s.Canali = std::make_unique<GnssChannels>(std::move(d));
    };
    gnss.Libera = [&s](TApp&) {
        s.Canali.reset(); // readers joined, ports closed
        s.Ntrip.reset();
        s.Parser.reset();
        s.Geometria.reset();
        s.Datum.reset();
    };
    r.Registra(std::move(gnss));

    // The reference system, once the settings are loaded.
    PassoSistema datum;
    datum.Nome = "Datum";
    datum.Posto = PassoCreazione::Impostazioni;
    datum.Crea = [&s](TApp& a) {
        if (!s.Datum)
            return;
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
        s.Salvatore = std::make_unique<SalvatoreLavoro>();
        auto l = std::make_unique<ServiziLavoro>(a.Programma, a.Settings, a.Lavoro);
        l->ViewPorta = a.ViewPorta.get();
        l->GraphButton = a.GraphButton.get();
        l->Attrezzo = a.Attrezzo.get();
        l->Gnss = a.Strumento.get();
        l->StatoGen = a.StatoGen.get();
        l->VKSalvaLavoroCorrente = [&a, &s] { SalvaLavoroCorrente(a, s, false); };
        l->VKCopiaLavoroSuBuffer = [&a, &s] {
            if (s.Salvatore)
                VKCopiaLavoroSuBuffer(*s.Salvatore, a.Lavoro, ParametriSalvataggioDa(a, s));
        };
        l->VKCaricaLavoro = [&a](TWork& w, const fs::path& file) {
            ContestoLettura c;
            c.AllData = true;
            c.ViewPorta = a.ViewPorta.get();
            const EsitoLettura e = VKCaricaLavoro(w, file, c);
            if (!e.Aperto)
                VKSalvaLOGErrori("The job file " + file.string() + " could not be read: " + e.Errore);
            return e.Aperto;
        };
        l->VKCaricaLavKML = [&a](TWork& w) {
            const fs::path dir = a.Programma.DirLavKML;
            const auto f = platform::findFileIgnoringCase(dir, w.Nome + ".KML");
            VKCaricaLavKML(w, f ? *f : dir / (w.Nome + ".KML"), a.Settings.DisabilitaFileKML.load());
        };
        l->EntraModalita = [&s](TWork& w, const ChiamataModalita& c) {
            if (s.EntraModalita)
                s.EntraModalita(w, c);
        };
        l->Campi = [] {
            const auto liste = ListePick().Liste();
            return liste ? liste->ListaFileCampi : std::vector<TListaFileCampi>{};
        };
        l->MostraTitoloProg = [&s] {
            if (s.MostraTitoloProg)
                s.MostraTitoloProg();
        };
        s.Lavori = std::move(l);
    };
    lavori.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point) {
        if (s.Salvatore)
            s.Salvatore->Attendi();
        return true;
    };
    lavori.Libera = [&s](TApp&) {
        s.Lavori.reset();
        s.Salvatore.reset();
    };
    r.Registra(std::move(lavori));
}

void CollegaShell(ShellHooks& hooks, TApp& app, ServiziProgramma& s)
{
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
            if (TZRCanalCom* c = app.ZRCommConf->Canale(n))
                ThreadGPSControllo(*c, *s.Canali, ora, mappa, simulati[n - 1]);
    };
    hooks.VKSalvaLavoroCorrente = [&app, &s] { SalvaLavoroCorrente(app, s, false); };
    hooks.VKCopiaLavoroSuBuffer = [&app, &s] {
        if (s.Salvatore)
            VKCopiaLavoroSuBuffer(*s.Salvatore, app.Lavoro, ParametriSalvataggioDa(app, s));
    };
    hooks.VKWorkContinua = [&s](int modo) {
        if (s.Lavori)
            protetto("VKWorkContinua", [&] { return VKWorkContinua(*s.Lavori, modo); });
    };
    hooks.VKCreaNuovoLavoro = [&s](bool controllaNome) {
        return s.Lavori && protetto("VKCreaNuovoLavoro", [&] { return VKCreaNuovoLavoro(*s.Lavori, controllaNome); });
    };
}

} // namespace velkor
