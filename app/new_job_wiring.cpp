#include "app/new_job_wiring.h"
#include "app/fin_pandrel.h"
#include "app/pandrel_wiring.h"
#include "app/industria40_wiring.h"

#include <array>
#include <utility>

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include "app/modo_pianta_pali_wiring.h"
#include "app/servizi_programma.h"
#include "core/qt/aspetto_qt.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/titolo_tastiera.h"
#include "tools/qt/fin_file_di_testo_dialog.h"
#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "core/traduzioni.h"
#include "display/draw_thread.h"
#include "display/new_job_disegno.h"
#include "jobs/crea_lavoro.h"
#include "platform/file_system.h"
#include "tools/pick_lists.h"

namespace velkor {

namespace {

template <class V>
std::vector<std::string> nomiLista(const V& v)
{
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& e : v)
        out.push_back(e.Nome);
    return out;
}

} // namespace

GestioneNewJob::GestioneNewJob(TApp& app, ServiziProgramma& s) : app_(app), s_(s) {}

ContestoNewJob GestioneNewJob::Contesto() const
{
    ContestoNewJob c;
    c.VKModalita = app_.Programma.VKModalita;
    c.EasyMode = app_.Settings.EasyMode.load();
    if (const auto l = ListePick().Liste()) {
        c.Lavori = nomiLista(l->ListaFileLavori);
        c.Materiali = nomiLista(l->ListaFileMateriali);
        c.Colture = nomiLista(l->ListaFileColture);
        c.Aziende = nomiLista(l->ListaFileAziende);
        c.Campi = nomiLista(l->ListaFileCampi);
    }
    if (app_.Attrezzo)
        if (const auto lista = app_.Attrezzo->Stato())
            for (const auto& t : lista->ListaAttrezzi)
                c.Attrezzi.push_back(t ? t->Macchina + " " + t->Attrezzatura : std::string());
    // The pile rows' options.
    const StatoPiantaPali pali = StatoPiantaPaliProgramma(app_);
    c.VKPiantaPaliTestata = VKPiantaPaliTestata(pali);
    c.VKPiantaPaliQuotaPali = VKPiantaPaliQuotaPali(pali);
    c.VKPiantaPaliNumCampi = VKPiantaPaliNumCampi(pali);
    c.VKPiantaPaliDistCampi = VKPiantaPaliDistCampi(pali);
    c.Industria40Attivo = Industria40AttivoProgramma();
    // The plot seeder's layout rows while it runs.
    c.PandrelAttivo = PandrelAttivoProgramma();
    c.Industria40FaiContorno = Industria40FaiContornoProgramma();
    // The trial-plot seeder adds its rows
    // once they are in the program.
    return c;
}

void GestioneNewJob::ricostruisci()
{
    if (!app_.ViewPorta)
        return;
    const TRect pannello = app_.ViewPorta->Pannelli()->Pnl_Disegno.Area;
    pagina_.Pubblica(std::make_shared<const CNewJobArea>(
        CNewJobArea::Create(pannello, Contesto(), app_.Programma, app_.Settings, PosBarraLavoro.load())));
}

void GestioneNewJob::MostraNewJobVF(bool conDxf)
{
    if (!app_.ViewPorta)
        return;
    ProgramState& p = app_.Programma;
    const std::time_t ora = OraLocale ? OraLocale() : std::time(nullptr);
    if (p.VKModalita == 7) {
        if (!conDxf) {
            s_.Pagine.MostraDxfManFV();
            return;
        }
        std::tm t{};
        localtime_r(&ora, &t);
        const std::string nome = NomeLavoroDxf(p.FileDXFDisegnato.get(), t, [&p](const std::string& n) {
            return platform::findFileIgnoringCase(p.DirLavori, n + ".VKW").has_value();
        });
        if (nome.empty())
            return;
        statoShell().NomeLavoro.set(nome);
    } else if (!conDxf) {
        statoShell().NomeLavoro.set(NomeLavoroAutomatico(ora));
    }
    ricostruisci();
    TViewPorta& vp = *app_.ViewPorta;
    vp.FormVirtual.store(kPaginaNuovoLavoro);
    vp.Buttons.Clear();
    vp.FlashMsg(" ", 0, 1);
}

void GestioneNewJob::ChiudiNewJobVF()
{
    if (app_.ViewPorta) {
        app_.ViewPorta->FormVirtual.store(kPaginaMappa);
        app_.ViewPorta->Buttons.Clear();
    }
    // A frame still drawing keeps the page it took.
    pagina_.Chiudi();
}

void GestioneNewJob::Intercept(int x, int y)
{
    const auto attuale = pagina_.Pagina();
    if (!attuale)
        return;
    auto nuova = std::make_shared<CNewJobArea>(*attuale);
    const ToccoNewJob t = nuova->Intercept(x, y);
    using A = ToccoNewJob::Azione;
    if (t.Cosa == A::Scorri) {
        PosBarraLavoro.store(nuova->PosBarraLavoro);
        pagina_.Pubblica(std::move(nuova));
        return;
    }
    if (t.Riga < 0)
        return;
    CNJRiga& r = nuova->LstRiga[static_cast<std::size_t>(t.Riga)];
    bool cambiata = false;
    bool ricostruire = false;
    switch (t.Cosa) {
    case A::Meno:
    case A::Piu:
        cambiata = ModificaValore(r, t.Cosa == A::Piu);
        break;
    case A::Valore:
        cambiata = CliccaggioValore(r);
        break;
    case A::Modifica: {
        const EditazioneNJ e = EditazioneValore(r);
        if (e.Cosa == EditazioneNJ::Tipo::Lista) {
            if (FileDiTesto)
                FileDiTesto(e.Codice);
            MostraNewJobVF(true);
            return;
        }
        if (e.Cosa == EditazioneNJ::Tipo::Pandrel) {
            if (LayoutPandrel)
                LayoutPandrel(r.Tipo == TipoRigaNJ::NJ_PANDREL_BLOCCHI);
            MostraNewJobVF(true);
            return;
        }
        if ((e.Cosa == EditazioneNJ::Tipo::Intero || e.Cosa == EditazioneNJ::Tipo::Reale) && AggiornaValore) {
            ParametriValore v;
            v.Valore = FVal(r.ValoreStr);
            v.Min = e.Min;
            v.Max = e.Max;
            v.Small = e.Small;
            v.Medium = e.Medium;
            v.Big = e.Big;
            v.Decimali = e.Decimali;
            v.Zero = e.Zero;
            ImpostaValore(r, AggiornaValore(v));
            cambiata = true;
            ricostruire = e.Ricostruisci;
        }
        break;
    }
    default:
        break;
    }
    if (!cambiata)
        return;
    VKSuona(101);
    ricostruire = Salvataggio(r, app_.Programma, app_.Settings) || ricostruire;
    if (ricostruire)
        ricostruisci();
    else
        pagina_.Pubblica(std::move(nuova));
}

void Trad_LoadVKLavNew(Traduzioni& t)
{
    Trad_LoadCreaLavoro(t);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kColtureLavorazioni{{
        {"Culture1", "Maize"},        {"Culture2", "Grain"},
        {"Culture3", "Barley"},       {"Culture4", "Wheat"},
        {"Culture5", "Soya"},         {"Culture6", "Herb"},
        {"Culture7", "Rape"},         {"Culture8", "Sunflower"},
        {"Culture9", "Beet"},         {"Culture10", "Chicory"},
        {"Culture11", "Beans"},       {"Culture12", "Tomatoes"},
        {"Culture13", "Shrub"},       {"Culture14", "Weed"},
        {"Till1", "Mucking"},         {"Till2", "Fertilization"},
        {"Till3", "Weeding type A"},  {"Till4", "Weeding type B"},
        {"Till5", "Parasiticide weeding"}, {"Till6", "Weed weeding"},
        {"Till7", "Graminaceous weeding"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTesti{{
        {"StrName", "Name"},
        {"StrCulture", "Culture"},
        {"StrProcess", "Works"},
        {"StrMaterials", "Materials"},
        {"StrCompany", "Company"},
        {"StrField", "Field"},
        {"StrInvalidJobName%s", "Invalid job name: %s!"},
        {"StrNoContour", "Draw contour's"},
        {"StrReferencePass", "Reference pass"},
        {"StrFirst", "First"},
        {"StrLast", "Last"},
        {"StrCircle", "Circle"},
        {"StrLineNumber", "Lines"},
        {"StrPassExtensionMethod", "Pass extension method"},
        {"StrAbTestata", "Draw contour's line"},
        {"StrPassDistFile", "File distance"},
        {"StrPassDistPali", "Picket/Plant distance"},
        {"StrPassQuotaPali", "Picket/Plant in height"},
        {"StrPassFileSx", "File left"},
        {"StrPassFileDx", "File right"},
        {"StrPassPaliAv", "Picket/Plant front"},
        {"StrPassPaliIn", "Picket/Plant behind"},
        {"StrPassNumCampi", "Fields number"},
        {"StrPassDistCampi", "Fields distance"},
    }};
    for (const auto& [codice, testo] : kColtureLavorazioni)
        t.Trad_AddVoice(codice, testo);
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
}

void MostraTastieraProgramma(const Impostazioni& st)
{
    MostraTastiera(st.KeyBoard.get(), [](const std::filesystem::path& programma, const std::vector<std::string>& args) {
        QStringList lista;
        for (const std::string& a : args)
            lista << testoQt(a);
        return QProcess::startDetached(testoQt(programma.string()), lista);
    });
}

void RegistraNewJob(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "NewJob";
    passo.Posto = PassoCreazione::GraphButton;
    passo.Crea = [&s](TApp& a) {
        auto g = std::make_unique<GestioneNewJob>(a, s);
        // The windows of the rows need the window system (the program's,
        // not a test's without one).
        g->FileDiTesto = [&a](const std::string& codice) {
            if (QApplication::instance() != nullptr)
                F_FileDiTesto(codice, a.Programma.DirDrv, [&a] { MostraTastieraProgramma(a.Settings); });
        };
        g->AggiornaValore = [](const ParametriValore& v) {
            if (QApplication::instance() == nullptr)
                return v.Valore;
            return F_AggiornaValoreDouble(v.Valore, v.Min, v.Max, v.Small, v.Medium, v.Big, v.Decimali, v.Zero,
                                          v.Reverse, v.Trasp);
        };
        g->LayoutPandrel = [&a](bool blocco) {
            if (QApplication::instance() != nullptr && a.Attrezzo)
                F_PandrelFinestraAttrezzo(*a.Attrezzo, blocco, false);
        };
        g->OraLocale = OraLocaleProgramma;
        s.Pagine.ImpostaNewJob(g.get());
        s.NewJob = std::move(g);
    };
    passo.Libera = [&s](TApp&) {
        s.Pagine.ImpostaNewJob(nullptr);
        s.NewJob.reset();
    };
    r.Registra(std::move(passo));
}

void CollegaDisegnoNewJob(TDrawDeps& d, ServiziProgramma& s)
{
    d.Livelli.DisegnaNewJobFV = [&s](TDraw& t) {
        if (GestioneNewJob* g = s.NewJob.get())
            if (const auto a = g->Pagina())
                DisegnaNewJobFV(t, *a, statoShell().NomeLavoro.get());
    };
}

void CollegaShellNewJob(ShellHooks& hooks, ServiziProgramma& s)
{
    hooks.InterceptNewJob = [&s](int x, int y) {
        if (GestioneNewJob* g = s.NewJob.get())
            g->Intercept(x, y);
    };
}

} // namespace velkor
