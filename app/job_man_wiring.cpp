#include "app/job_man_wiring.h"

#include <array>
#include <chrono>
#include <ctime>
#include <exception>
#include <utility>

#include "app/servizi_programma.h"
#include "core/bottoni.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/messaggio_inquadrato.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "core/text_format.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "display/draw_thread.h"
#include "display/job_man_disegno.h"
#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/lavori_su_server.h"
#include "jobs/salva_lavoro.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kGiallo = 0x00FFFF; // 0x00BBGGRR
constexpr std::uint32_t kVerde = 0x00FF00;
constexpr std::uint32_t kRosso = 0x0000FF;
constexpr std::uint32_t kNero = 0x000000;
constexpr int kIconaServer = 1;

void informa(TVkMainButtons& bar, const std::string& titolo)
{
    bar.Clear();
    bar.SetDomanda("NULL_COMMAND", titolo);
    bar.Add(TestoOppure("StrOK", "OK"), -1, 100, -1, kBtnNormale, kGiallo, kNero);
}

std::string oraLocale()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M", &tm);
    return buf;
}

std::string nomeLavoroAperto(TApp& app)
{
    const auto r = app.Lavoro.Leggi();
    return r ? r->Nome : std::string();
}

} // namespace

GestioneJobMan::GestioneJobMan(TApp& app, ServiziProgramma& s) : app_(app), s_(s) {}

GestioneJobMan::~GestioneJobMan()
{
    AttendiLavoro();
}

void GestioneJobMan::AttendiLavoro()
{
    if (lavoro_.joinable())
        lavoro_.join();
}

bool GestioneJobMan::avviaLavoro(std::function<void()> f)
{
    if (occupato_.exchange(true))
        return false;
    if (lavoro_.joinable())
        lavoro_.join();
    lavoro_ = std::jthread([this, f = std::move(f)] {
        try {
            f();
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("Job manager: ") + e.what());
        } catch (...) {
            VKSalvaLOGErrori("Job manager: unknown failure");
        }
        occupato_.store(false);
    });
    return true;
}

ContestoJobMan GestioneJobMan::contesto() const
{
    ContestoJobMan c;
    const ProgramState& p = app_.Programma;
    c.DirLavori = p.DirLavori;
    c.DirLavKML = p.DirLavKML;
    c.LavoroAperto = nomeLavoroAperto(app_);
    c.VKModalita = p.VKModalita;
    const auto unita = p.FormatUM.Sup_List();
    const int i = p.FormatUM.Sup_ActualIndex();
    if (i >= 0 && i < static_cast<int>(unita.size()) && unita[static_cast<std::size_t>(i)].FattMolt > 0) {
        c.FattoreArea = unita[static_cast<std::size_t>(i)].FattMolt;
        c.SimboloArea = unita[static_cast<std::size_t>(i)].Simbolo;
    }
    return c;
}

fs::path GestioneJobMan::RadiceBackup() const
{
    IniFile ini;
    ini.load(app_.Programma.fileImpostazioni());
    const std::string r = ini.readString("JobManager", "CartellaBackup", "");
    return r.empty() ? app_.Programma.Directory : fs::path(r);
}

void GestioneJobMan::ricrea()
{
    if (!app_.ViewPorta)
        return;
    std::string ultimo = app_.Settings.VKUltimoLavoroUsato();
    const std::string prima = ultimo;
    auto area = CreaJobManArea(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area, contesto(), ultimo);
    if (ultimo != prima)
        app_.Settings.VKImpostaUltimoLavoroUsato(ultimo);
    pagina_.Apri(std::move(area));
}

void GestioneJobMan::MostraJobManFV()
{
    if (!app_.ViewPorta)
        return;
    TViewPorta& vp = *app_.ViewPorta;
    vp.FlashMsg(TestoOppure("StrFindingJob...", "Finding jobs..."), 0, 100);
    ricrea();
    vp.FormVirtual.store(kPaginaJobManager);
    vp.Buttons.Clear();
    vp.FlashMsg(" ", 0, 1);
}

void GestioneJobMan::ChiudiJobManFV()
{
    pagina_.Chiudi();
    if (!app_.ViewPorta)
        return;
    app_.ViewPorta->FormVirtual.store(kPaginaMappa);
    app_.ViewPorta->Buttons.Clear();
}

void GestioneJobMan::Intercept(int x, int y)
{
    if (app_.GraphButton && app_.GraphButton->Visible())
        return; // the question bar takes the touch
    const ContestoJobMan c = contesto();
    pagina_.Con([&](CJobManArea& a) {
        const CJobManArea::EsitoTocco e = a.Intercept(x, y);
        if (e.Suono != 0)
            VKSuona(e.Suono);
        if (e.Carica >= 0)
            LoadFromJob(a, a.LstJob[static_cast<std::size_t>(e.Carica)].Job, c);
    });
}

void GestioneJobMan::VKControlloConnessioneAssente()
{
    if (!app_.ViewPorta)
        return;
    // A short, self-bounded try: the computation thread waits for it.
    platform::FtpAccount account = s_.Server.Contesto.Server.Account;
    account.connectTimeout = std::chrono::milliseconds(3000);
    account.stallTimeout = std::chrono::milliseconds(3000);
    const bool industria40 = s_.Server.Industria40Attivo && s_.Server.Industria40Attivo();
    velkor::VKControlloConnessioneAssente(
        industria40, [account] { return TConnServer(account).ConnettiAlServer(); }, app_.ViewPorta->Colori(),
        MessaggioInquadrato());
}

void GestioneJobMan::JMDelete_Ask()
{
    if (!app_.GraphButton)
        return;
    std::string nome;
    const bool righe = pagina_.Con([&](CJobManArea& a) {
        if (!a.LstJob.empty())
            nome = a.ViewDataWork.Nome.empty() && a.SelezioneValida()
                       ? a.LstJob[static_cast<std::size_t>(a.CurSel)].Job
                       : a.ViewDataWork.Nome;
    });
    if (!righe || nome.empty()) {
        VKSuona(201);
        return;
    }
    VKSuona(200);
    TVkMainButtons& bar = *app_.GraphButton;
    bar.Clear();
    bar.SetDomanda("DELETEFILE_CONFIRM", formatText(TestoOppure("StrDeleteJob%s?", "Delete job %s?"), {nome}));
    bar.Add(TestoOppure("StrYes", "Yes"), -1, 33, 164, kBtnAttivo, kGiallo, kNero);
    bar.Add(TestoOppure("StrNo", "No"), -1, 33, 165, kBtnNormale, kVerde, kNero);
    bar.Add(TestoOppure("StrLast5", "Keep only last 5 jobs"), -1, 34, 171, kBtnNormale, kRosso, kNero);
}

void GestioneJobMan::JMDelete_No()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
}

void GestioneJobMan::JMDelete_Yes()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    const ContestoJobMan c = contesto();
    bool rifiutato = false;
    pagina_.Con([&](CJobManArea& a) { rifiutato = a.SelezioneValida() && !EliminaSelezionato(a, c); });
    if (rifiutato && app_.GraphButton) {
        // The open job's file stays: the next save would only write it again.
        VKSuona(201);
        informa(*app_.GraphButton,
                formatText(TestoOppure("StrJob%sIsAlreadyOpen", "Job %s is already open"), {c.LavoroAperto}));
    }
}

void GestioneJobMan::JMDelete_Older()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    const ContestoJobMan c = contesto();
    pagina_.Con([&](CJobManArea& a) { EliminaPiuVecchi(a, c); });
}

void GestioneJobMan::JMBackup_Vkw()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    TViewPorta* vp = app_.ViewPorta.get();
    if (vp)
        vp->FlashIcon(kIconaServer, 1, 1, 1, 0);
    const ProgramState& p = app_.Programma;
    const std::string software = p.VKSoftware.empty() ? "Velkor" : p.VKSoftware;
    const fs::path cartella = RadiceBackup() / NomeCartellaBackup(software, p.VKLettera ? p.VKLettera : 'A',
                                                                  p.VKVersion, p.VKBuild, oraLocale());
    std::error_code ec;
    fs::create_directories(cartella, ec);
    if (!fs::is_directory(cartella, ec)) {
        if (vp)
            vp->FlashIcon(kIconaServer, 2, 0, 0, 3);
        return;
    }
    if (vp)
        vp->FlashIcon(kIconaServer, 0, 0, 0, 1);
    // The open job is the one most worth keeping: saved first, then copied
    // with the others.
    SalvaLavoroCorrente(app_, s_, false);
    if (s_.Salvatore)
        s_.Salvatore->Attendi();
    std::string errore;
    const bool ok = BackupLavori(contesto(), cartella, &errore);
    if (!ok)
        VKSalvaLOGErrori("Job backup into " + cartella.string() + ": " + errore);
    if (vp)
        vp->FlashIcon(kIconaServer, ok ? 3 : 2, 0, 0, 3);
}

void GestioneJobMan::JMReopen_Ask()
{
    if (!app_.GraphButton)
        return;
    std::string scelto;
    bool righe = false;
    pagina_.Con([&](CJobManArea& a) {
        righe = !a.LstJob.empty();
        if (a.SelezioneValida())
            scelto = a.LstJob[static_cast<std::size_t>(a.CurSel)].Job;
    });
    if (!righe) {
        VKSuona(201);
        return;
    }
    TVkMainButtons& bar = *app_.GraphButton;
    if (scelto.empty()) {
        VKSuona(201);
        informa(bar, TestoOppure("StrSelectAJob", "Select a job"));
        return;
    }
    const std::string aperto = nomeLavoroAperto(app_);
    if (!aperto.empty() && aperto == scelto) {
        VKSuona(201);
        informa(bar, formatText(TestoOppure("StrJob%sIsAlreadyOpen", "Job %s is already open"), {aperto}));
        return;
    }
    if (!aperto.empty()) {
        VKSuona(200);
        bar.Clear();
        bar.SetDomanda("REOPEN_CONFIRM",
                       formatText(TestoOppure("StrCloseCurrentJob%s?", "Close current job %s?"), {aperto}));
        bar.Add(TestoOppure("StrYes", "Yes"), -1, 50, 166, kBtnAttivo, kGiallo, kNero);
        bar.Add(TestoOppure("StrNo", "No"), -1, 50, 167, kBtnNormale, kVerde, kNero);
        return;
    }
    JMReopen_Yes();
}

void GestioneJobMan::JMReopen_No()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
}

void GestioneJobMan::JMReopen_Yes()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    std::string scelto;
    pagina_.Con([&](CJobManArea& a) {
        if (a.SelezioneValida())
            scelto = a.LstJob[static_cast<std::size_t>(a.CurSel)].Job;
    });
    if (scelto.empty() || !s_.Lavori) {
        VKSuona(201);
        return;
    }
    // The job left behind is saved, and sent when it was being worked.
    bool lavorazione = false;
    if (const auto r = app_.Lavoro.Leggi())
        lavorazione = FaseLavorazioneLavoro(*r);
    SalvaLavoroCorrente(app_, s_, lavorazione);
    app_.Settings.VKImpostaUltimoLavoroUsato(scelto);
    ChiudiJobManFV();
    if (app_.ViewPorta) {
        VKTogliRiquadroIntero(*app_.ViewPorta);
        VKAbilitaBarraSottostante(*app_.ViewPorta, TDispositiviAttivi{});
    }
    // Reading a long job takes seconds: never in the computation cycle.
    ServiziLavoro* l = s_.Lavori.get();
    if (!avviaLavoro([l] { VKWorkContinua(*l, 2); }))
        VKSuona(201);
}

void GestioneJobMan::JMServer_Vkw()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    TViewPorta* vp = app_.ViewPorta.get();
    if (vp)
        vp->FlashIcon(kIconaServer, 5, 1, 1, 0);
    const ContestoServer cs = ContestoServerDa(s_.Server);
    const std::string dirNota = s_.Server.LavoriSuServer ? s_.Server.LavoriSuServer->DirServer() : std::string();
    const std::string aperto = nomeLavoroAperto(app_);
    const ContestoJobMan cj = contesto();
    const ParametriSalvataggio par = ParametriSalvataggioDa(app_, s_);
    const bool avviato = avviaLavoro([this, vp, cs, cj, par, dirNota, aperto] {
        JMCreate_Kml(cj, par);
        const std::string dir = dirNota.empty() ? OttieniPercorsoCorretto(cs) : dirNota;
        const bool su = CaricaLavoriSuServer(cs, dir, aperto);
        ScaricaLavoriDaServer(cs, dir);
        if (vp)
            vp->FlashIcon(kIconaServer, su ? 7 : 6, 0, 0, 3);
        // The list now holds the downloaded jobs.
        if (pagina_.Aperta())
            ricrea();
    });
    if (!avviato && vp) {
        VKSuona(201);
        vp->FlashIcon(kIconaServer, 6, 0, 0, 3);
    }
}

void GestioneJobMan::JMCreate_Kml(const ContestoJobMan& c, const ParametriSalvataggio& par)
{
    // The companion holds the lat/lon the office needs: written for every
    // started job that lacks one, from the job file read on its own.
    double latitudine = 0.0;
    std::int32_t fuso = 0;
    if (par.Gnss) {
        const GnssSnapshot g = par.Gnss->Snapshot();
        latitudine = g.StatoGPS.LatitSesDec;
        fuso = g.StatoGPS.Fuso;
    }
    const ConversioneKml conv = ConversioneDaStato(par.Datum, par.GPSSistema, par.GPSZona, fuso, latitudine);
    CreaKmlMancanti(c, [&](const fs::path& f) {
        TWork w;
        ContestoLettura ctx;
        ctx.AllData = false;
        if (!VKCaricaLavoro(w, f, ctx).Aperto)
            return false;
        std::string errore;
        const bool ok = VKSalvaLavKML(w, conv, c.DirLavKML, par.Codifica, par.DisabilitaFileKML, {}, &errore);
        if (!ok)
            VKSalvaLOGErrori("The KML companion of " + f.string() + " could not be written: " + errore);
        return ok;
    });
}

void Trad_LoadVKLavGest(Traduzioni& t)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTesti{{
        {"StrFindingJob...", "Finding jobs..."},
        {"StrJob", "Job"},
        {"StrDate", "Date"},
        {"StrTime", "Time"},
        {"StrMode", "Mode"},
        {"StrPhase", "Phase"},
        {"StrToolWidth", "Tool width"},
        {"StrArea", "Area"},
        {"StrAreaDone", "Worked area"},
        {"StrAreaTotal", "Total area"},
        {"StrDeleteJob%s?", "Delete job %s?"},
        {"StrLast5", "Keep only last 5 jobs"},
        {"StrSelectAJob", "Select a job"},
        {"StrJob%sIsAlreadyOpen", "Job %s is already open"},
        {"StrCloseCurrentJob%s?", "Close current job %s?"},
    }};
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
}

void CollegaDisegnoJobMan(TDrawDeps& d, ServiziProgramma& s)
{
    d.Livelli.DisegnaJobManFV = [&s](TDraw& t) {
        if (GestioneJobMan* g = s.Server.JobMan.get())
            g->Pagina().Con([&t](CJobManArea& a) { DisegnaJobManFV(t, a); });
    };
}

void CollegaShellJobMan(ShellHooks& hooks, ServiziProgramma& s)
{
    hooks.InterceptJobMan = [&s](int x, int y) {
        if (GestioneJobMan* g = s.Server.JobMan.get())
            g->Intercept(x, y);
    };
}

} // namespace velkor
