// labels: shell
//
// The main window's logic driven tick by tick with a fake window and a fake
// clock: the touch routing per page and question, the start page timeout and
// the watchdog's first tick, /JUMPUNBLOCK, the save timer, the update
// hand-shake, the close query and the order of CloseApp, the wheel over the
// simulated steering wheel, the keys, the windows of TmrFinestra, the
// automatic job start and the first showing with no settings file.

#include "core/main_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/coda_finestre.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/lavoro.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/support/shell_finta.h"
#include "core/valori_derivati.h"
#include "platform/clock.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using test::FinestraFinta;
using test::Registro;
using test::ThreadFinto;

// Puts the process-wide shell state back to its start values. statoShell() outlives a single test,
// so a switch, exit code or stuck-thread count left by one test would otherwise leak into the
// next. The id "terminale" set here is the "id" that the caption checks expect.
void azzeraStatoShell()
{
    StatoShell& s = statoShell();
    s.Switch = {};
    s.FlagUscita = false;
    s.CodiceUscita = 0;
    s.ThreadNonFermati = 0;
    s.NomeLavoro.set("");
    s.GPS_Info_PrioritySat = 0;
    s.IdTerminale.set("id");
    codaFinestre().Riapri();
}

// Drives a real MainShell with a fake window, clock and threads. The fakes and hooks write into
// one Registro, so a test can compare the order of window, thread and hook actions as a single
// list of strings. Tests call the timer handlers directly; no event loop runs.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the tests within one process apart, so no two fixtures share a directory.
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_shell_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(dir_);
        azzeraStatoShell();
        p_.Directory = dir_;
        p_.DirLavori = dir_ / "Data";
        fs::create_directories(p_.DirLavori);
        s_.setFile(p_.fileImpostazioni());
        p_.VKModalita = 1;
        p_.VKLettera = 'A';
        p_.TitoloFinP.set("Orvalenzia A 10.00 (209)");
        // This has to come before the next lines: ViewPorta, GraphButton and the channel objects
        // the tests use do not exist in a bare TApp.
        VelkorInizializza(app_, registro_);
        app_.ViewPorta->ImpostaDimensioniClient(1024, 768);
        app_.ThrCalcoli = &calcoli_;
        app_.ThrGraf = &grafico_;
        // Both heartbeats start at the present clock value. The fake clock stands still unless a
        // test or a simulated pause moves it, so the watchdog sees live threads until a test lets
        // a heartbeat age.
        calcoli_.Battito = clock_.now();
        grafico_.Battito = clock_.now();
        // Touches are ignored while this is false, so the fixture begins with the start-up check
        // already ended.
        p_.Aggiorn_FineProcesso = true;
        // The tests see four values: 0 while starting, 1 while running, 2 once a close is
        // requested and 3 once CloseApp has run. The fixture begins at 1, because the tick counter
        // does not move at 0.
        p_.AppStatus = 1;
        nuovaShell();
    }
    // The error log is detached before the directory goes. The error_code overload keeps a failed
    // deletion from being thrown out of TearDown.
    void TearDown() override
    {
        installaLogErrori(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Builds the shell anew over the same app_, window and clock. Hooks are handed over at
    // construction, so a test that needs its own must first push a callback into extra_ and then
    // call this again; the shell made by SetUp does not see later additions.
    void nuovaShell(std::vector<std::string> argomenti = {})
    {
        ShellHooks h;
        h.Suona = [this](int c) { suoni_.push_back(c); };
        h.VKSalvaLavoroCorrente = [this] { r_("save job"); };
        h.VKCopiaLavoroSuBuffer = [this] { r_("copy job to buffer"); };
        h.ApriChiudiSezioni = [this](bool apri) { r_(apri ? "open sections" : "close sections"); };
        // Looks at the reader flags at the moment of the call and writes the answer into the log
        // line. That lets the CloseApp test prove that the readers were stopped before the
        // channels are closed, and not merely at some time during the close.
        h.VKChiudiComunicazione = [this](int c) {
            const bool lettoriFermi = !app_.ZRCommConf->GPS1.ThrAttiva && !app_.ZRCommConf->GPS2.ThrAttiva &&
                                      !app_.ZRCommConf->GPS3.ThrAttiva;
            r_("close channels " + std::to_string(c) + (lettoriFermi ? " (readers stopped)" : " (readers running)"));
        };
        h.ChiudiBluetooth = [this] { r_("close bluetooth"); };
        h.VelkorTermina = [this] {
            r_("VelkorTermina");
            return true;
        };
        h.ControlloCanali = [this](platform::Tick, bool mappa) { r_(mappa ? "repair check map" : "repair check"); };
        h.InterceptNewJob = [this](int x, int y) { r_("new job " + std::to_string(x) + "," + std::to_string(y)); };
        h.InterceptJobMan = [this](int x, int y) { r_("job man " + std::to_string(x) + "," + std::to_string(y)); };
        h.InterceptDxfMan = [this](int x, int y) { r_("dxf man " + std::to_string(x) + "," + std::to_string(y)); };
        h.InterceptSettaggi = [this](int x, int y) { r_("settings " + std::to_string(x) + "," + std::to_string(y)); };
        // Runs after the default hooks are set, so a callback can replace one of them as well as
        // add a new one.
        for (auto& f : extra_)
            f(h);
        shell_ = std::make_unique<MainShell>(app_, win_, clock_, std::move(h), "Orvalenzia A", std::move(argomenti));
    }

    // Installs a fresh job through Sostituisci instead of altering the present one, so nothing
    // carries over from the job of an earlier case. The defaults give an unhooked job in phase 0.
    void lavoro(int modalita, int fase = 0, int subFase = 0, int agganciato = 0)
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = modalita;
        w->Fase = fase;
        w->SubFase = subFase;
        w->Agganciato = agganciato;
        app_.Lavoro.Sostituisci(std::move(w));
    }

    // Shows a question with equally wide answers. The division is whole-number: two answers get 50
    // each, three get 33. The 1000 + i values match none of the codes expected by the tests, so a
    // result can only come from the question code and the answer's position.
    void domanda(const std::string& codice, int risposte)
    {
        TVkMainButtons& bar = *app_.GraphButton;
        bar.Clear();
        bar.SetDomanda(codice, "question");
        for (int i = 0; i < risposte; ++i)
            bar.Add("answer", -1, 100 / risposte, 1000 + i, kBtnNormale, 0xFFFFFF, 0);
    }

    // Works on a copy of the bar and takes the middle of the answer's rectangle. at() throws for
    // an index with no answer, so a wrong table row fails at once instead of touching a random
    // point.
    std::pair<int, int> centroRisposta(int i) const
    {
        const TRect a = app_.GraphButton->Copia().Btns.at(static_cast<std::size_t>(i)).Area;
        return {a.Left + a.Width() / 2, a.Top + a.Height() / 2};
    }

    // A point of the map outside the question bar.
    std::pair<int, int> fuoriBarra() const
    {
        const TRect mappa = app_.ViewPorta->Pannelli()->Pnl_Disegno.Area;
        const TRect bar = app_.GraphButton->Copia().AreaTot;
        // Prefers a point 10 pixels above the bar and goes below it when there are 20 pixels or
        // fewer of map above. With the map top at 0, a bar starting at 600 gives y = 590, while a
        // bar from 15 to 95 gives y = 105.
        const int y = bar.Top - mappa.Top > 20 ? bar.Top - 10 : bar.Bottom + 10;
        return {mappa.Left + mappa.Width() / 2, y};
    }

    // Calls the watchdog handler n times without moving the clock. Tick counts and heartbeat ages
    // are therefore independent here: twenty ticks do not make any thread stale.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            shell_->TmrSblocchiTimer();
    }

    fs::path dir_;
    ProgramState p_;
    Impostazioni s_;
    // Built from references to p_ and s_, so it must be declared after them. The window and the
    // fake threads depend on r_ in the same way.
    TApp app_{p_, s_};
    RegistroSistema registro_;
    // Starts well above zero, so a heartbeat can lie more than 10 seconds in the past without the
    // tick value going below zero.
    platform::FakeClock clock_{100000};
    Registro r_;
    FinestraFinta win_{r_};
    ThreadFinto calcoli_{"calcoli", r_};
    ThreadFinto grafico_{"grafico", r_};
    std::vector<int> suoni_;
    // The callbacks stored here usually capture locals of the test body. Those locals are gone
    // when TearDown runs, so the shell must not be driven from there.
    std::vector<std::function<void(ShellHooks&)>> extra_;
    // Declared last and so destroyed first, while the app, window, clock and log it refers to
    // still exist.
    std::unique_ptr<MainShell> shell_;
};

// ---------------------------------------------------------------------------
// Touch routing

struct CasoTocco {
    const char* nome;
    // The page counts as much as the question: the same delete question gives 164 on the job
    // manager and 0 on the map.
    int pagina;
    const char* domanda;  // "" for no question bar
    int risposte;
    int modalitaLavoro;  // 0: no job open
    int fase;
    int subFase;
    int tocco;  // answer index; -1 beside the answers; -2 any point of the map
    // The code expected in LastPressed after the touch, with 0 meaning that the touch gave no
    // command.
    std::int32_t atteso;
};

TEST_F(ShellTest, TouchRoutingPerPageQuestionAndJobMode)
{
    // Three rules run through the table. Close and information questions answer on different
    // pages. Delete and reopen belong to the job manager, where a touch beside the answers counts
    // as "no" (165 and 167). Mode questions need the map and a job of the matching mode:
    // STRAIGHTAB with the third answer gives 13 in mode 1 but 0 in mode 2. In the contour mode,
    // phase 2, a touch that hits no answer picks a point and gives 36.
    const std::vector<CasoTocco> casi{
        {"close: yes", kPaginaMappa, "CLOSEAPPLICATION_ASK", 2, 0, 0, 0, 0, 400},
        {"close: no", kPaginaMappa, "CLOSEAPPLICATION_ASK", 2, 0, 0, 0, 1, 401},
        {"close: beside the buttons", kPaginaMappa, "CLOSEAPPLICATION_ASK", 2, 0, 0, 0, -1, 0},
        {"close on the job manager", kPaginaJobManager, "CLOSEAPPLICATION_ASK", 2, 0, 0, 0, 0, 400},
        {"close job: yes", kPaginaSettaggi, "CLOSEWORK_ASK", 2, 1, 0, 0, 0, 402},
        {"close job: no", kPaginaMappa, "CLOSEWORK_ASK", 2, 1, 0, 0, 1, 403},
        {"information OK", kPaginaGPS, "NULL_COMMAND", 1, 0, 0, 0, 0, 401},
        {"delete: yes", kPaginaJobManager, "DELETEFILE_CONFIRM", 3, 0, 0, 0, 0, 164},
        {"delete: no", kPaginaJobManager, "DELETEFILE_CONFIRM", 3, 0, 0, 0, 1, 165},
        {"delete: keep last five", kPaginaJobManager, "DELETEFILE_CONFIRM", 3, 0, 0, 0, 2, 171},
        {"delete: beside the buttons is no", kPaginaJobManager, "DELETEFILE_CONFIRM", 3, 0, 0, 0, -1, 165},
        {"reopen: yes", kPaginaJobManager, "REOPEN_CONFIRM", 2, 0, 0, 0, 0, 166},
        {"reopen: no", kPaginaJobManager, "REOPEN_CONFIRM", 2, 0, 0, 0, 1, 167},
        {"reopen: beside is no", kPaginaJobManager, "REOPEN_CONFIRM", 2, 0, 0, 0, -1, 167},
        {"delete question on the map", kPaginaMappa, "DELETEFILE_CONFIRM", 3, 1, 0, 0, 0, 0},
        {"curved AB in mode 2", kPaginaMappa, "CURVEDAB_AB_START", 3, 2, 0, 0, 0, 21},
        {"curved AB other answer", kPaginaMappa, "CURVEDAB_AB_START", 3, 2, 0, 0, 2, 22},
        {"curved AB beside", kPaginaMappa, "CURVEDAB_AB_START", 3, 2, 0, 0, -1, 0},
        {"curved AB in mode 1", kPaginaMappa, "CURVEDAB_AB_START", 3, 1, 0, 0, 0, 0},
        {"straight AB in mode 1", kPaginaMappa, "STRAIGHTAB_AB_START", 3, 1, 0, 0, 2, 13},
        {"straight AB in mode 2", kPaginaMappa, "STRAIGHTAB_AB_START", 3, 2, 0, 0, 2, 0},
        {"mode question without a job", kPaginaMappa, "STRAIGHTAB_AB_START", 3, 0, 0, 0, 0, 0},
        {"mode question on the settings page", kPaginaSettaggi, "STRAIGHTAB_AB_START", 3, 1, 0, 0, 0, 0},
        {"pile rows", kPaginaMappa, "STRAIGHTPPALI_AB_START", 3, 8, 0, 0, 1, 62},
        {"DXF lines", kPaginaMappa, "STRAIGHTDXF_AB_END", 3, 7, 0, 0, 2, 73},
        {"contour: a point is picked", kPaginaMappa, "", 0, 3, 2, 1, -2, 36},
        {"contour: the question answers first", kPaginaMappa, "STRAIGHTCONT_SELECTAB[UP]", 3, 3, 2, 2, 1, 35},
        {"contour: beside the answers picks", kPaginaMappa, "STRAIGHTCONT_SELECTAB[UP]", 3, 3, 2, 1, -1, 36},
        {"contour in another phase", kPaginaMappa, "", 0, 3, 1, 1, -2, 0},
    };
    for (const CasoTocco& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases share one shell, so page buttons, question and job are removed first.
        // Otherwise a code or a job from the row before could decide the result of this one.
        app_.ViewPorta->Buttons.Clear();
        app_.GraphButton->Clear();
        app_.Lavoro.Sostituisci(nullptr);
        if (c.modalitaLavoro != 0)
            lavoro(c.modalitaLavoro, c.fase, c.subFase);
        app_.ViewPorta->FormVirtual = c.pagina;
        if (*c.domanda != '\0')
            domanda(c.domanda, c.risposte);
        // Both negative values lead to the same point outside the bar. They differ only in intent:
        // -1 goes with a visible question, -2 with rows that have none.
        const auto [x, y] = c.tocco >= 0 ? centroRisposta(c.tocco) : fuoriBarra();
        shell_->DisegnoMouseDown(x, y);
        EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), c.atteso);
        if (*c.domanda != '\0') {
            EXPECT_TRUE(app_.GraphButton->Visible());  // the computation thread removes it
        }
    }
}

// Tries the two touches that normally always work, an answer to the close question and the one
// that leaves the start page. Neither may have an effect, and ButtonHold must stay false so that
// no press is taken as begun.
TEST_F(ShellTest, NothingHappensBeforeTheStartUpCheckHasEnded)
{
    p_.Aggiorn_FineProcesso = false;
    domanda("CLOSEAPPLICATION_ASK", 2);
    const auto [x, y] = centroRisposta(0);
    shell_->DisegnoMouseDown(x, y);
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    shell_->DisegnoMouseDown(x, y);
    EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), 0);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    EXPECT_FALSE(app_.ViewPorta->ButtonHold.load());
}

TEST_F(ShellTest, APageButtonTouchedDuringAModeQuestionTakesTheQuestionAway)
{
    lavoro(1);
    domanda("STRAIGHTAB_AB_START", 3);
    const auto [x, y] = fuoriBarra();
    // A square of 10 pixels around a point outside the bar, so the touch lands on the page button
    // and on no answer. The question fits the job mode, which makes it a live question and not an
    // ignored one.
    const TRect tasto{x - 5, y - 5, x + 5, y + 5};
    const int i = app_.ViewPorta->Buttons.ChkBtn(555, tasto, kBtnDisabilitato);
    shell_->DisegnoMouseDown(x, y);
    EXPECT_FALSE(app_.ViewPorta->ClearGraphButton.load());  // disabled: no answer, no clearing
    EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), 0);

    app_.ViewPorta->Buttons.SetStatus(i, kBtnNormale);
    shell_->DisegnoMouseDown(x, y);
    EXPECT_TRUE(app_.ViewPorta->ClearGraphButton.load());
    EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), 555);
    EXPECT_TRUE(app_.ViewPorta->ButtonHold.load());
    // The press time comes from the injected clock, so it can be compared exactly. Releasing ends
    // the hold but the code 555 has already been given on the way down.
    EXPECT_EQ(app_.ViewPorta->ButtonTimeStart.load(), clock_.now());
    shell_->DisegnoMouseUp();
    EXPECT_FALSE(app_.ViewPorta->ButtonHold.load());
}

// On these four pages the shell does not interpret the touch itself but passes the coordinates
// unchanged to the page's hook. Comparing the whole log also proves that no second hook is called.
TEST_F(ShellTest, PagesThatTakeTheirOwnTouches)
{
    struct Caso {
        int pagina;
        const char* atteso;
    };
    for (const Caso& c : {Caso{kPaginaNuovoLavoro, "new job 10,20"}, Caso{kPaginaJobManager, "job man 10,20"},
                          Caso{kPaginaDxfManager, "dxf man 10,20"}, Caso{kPaginaSettaggi, "settings 10,20"}}) {
        r_.voci.clear();
        app_.ViewPorta->FormVirtual = c.pagina;
        shell_->DisegnoMouseDown(10, 20);
        EXPECT_EQ(r_.voci, std::vector<std::string>{c.atteso});
    }
}

TEST_F(ShellTest, TheStartPageLeavesAtTheFirstTouch)
{
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    shell_->DisegnoMouseDown(100, 100);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaMappa);
}

// The first touch, inside the information panel, leaves the view alone; the next two, at (10, 10),
// switch it on and off again. The click sound comes with the first touch too, hence three entries.
TEST_F(ShellTest, TheGnssPageTogglesItsSatelliteViewOutsideItsPanels)
{
    app_.ViewPorta->FormVirtual = kPaginaGPS;
    const auto pannelli = app_.ViewPorta->Pannelli();
    const TRect info = pannelli->Pnl_Info.Area;
    shell_->DisegnoMouseDown(info.Left + 2, info.Top + 2);
    EXPECT_EQ(statoShell().GPS_Info_PrioritySat.load(), 0);
    shell_->DisegnoMouseDown(10, 10);
    EXPECT_EQ(statoShell().GPS_Info_PrioritySat.load(), 1);
    shell_->DisegnoMouseDown(10, 10);
    EXPECT_EQ(statoShell().GPS_Info_PrioritySat.load(), 0);
    EXPECT_EQ(suoni_, (std::vector<int>{101, 101, 101}));
}

TEST_F(ShellTest, PileEditionsWithoutAJobTakeATestPointNearTheMapCentre)
{
    p_.VKModalita = 6;
    const TRect m = app_.ViewPorta->Pannelli()->Pnl_Disegno.Area;
    // The expected values are computed with the same view that the shell uses, so the test fixes
    // which pixel is converted and not the scale itself.
    app_.ViewPorta->ImpostaPG_Disegno(TParamGraf{1000, 5000, 0, 1100, 5100, 0, 0.1});
    const int cx = m.Left + m.Width() / 2;
    const int cy = m.Top + m.Height() / 2;
    shell_->DisegnoMouseDown(cx + 3, cy - 4);
    const TVista v = app_.ViewPorta->Vista();
    EXPECT_DOUBLE_EQ(p_.TestX_ABPPali.load(), v.PXReale(cx + 3));
    EXPECT_DOUBLE_EQ(p_.TestY_ABPPali.load(), v.PYReale(cy - 4));

    // Clearing the value first makes the second touch meaningful: had the corner been accepted,
    // the real coordinate there would have replaced the zero.
    p_.TestX_ABPPali = 0;
    shell_->DisegnoMouseDown(m.Left + 1, m.Top + 1);  // outside the square
    EXPECT_EQ(p_.TestX_ABPPali.load(), 0.0);
}

// ---------------------------------------------------------------------------
// Wheel and keys

class VolanteFinto final : public SimulatoreVolante {
public:
    bool InSimulazione() const override { return attivo; }
    // Centre (500, 300) and radius 50 give a square from 450 to 550 across and from 250 to 350
    // down. The wheel and touch tests below choose their points on and just inside these edges.
    int PosX() const override { return 500; }
    int PosY() const override { return 300; }
    int Raggio() const override { return 50; }
    void Raddrizza() override { angolo = 0; }
    double Angolo() const override { return angolo; }
    void ImpostaAngolo(double a) override { angolo = a; }
    bool attivo = true;
    double angolo = 0;
};

TEST_F(ShellTest, WheelTurnsTheSimulatedSteeringWheelOneDegreeANotchUpToNinety)
{
    VolanteFinto v;
    // The hook keeps a plain pointer to the local v, so the shell must not be used after this test
    // body ends.
    extra_.push_back([&](ShellHooks& h) { h.Volante = &v; });
    nuovaShell();
    constexpr double kGrado = std::numbers::pi / 180;
    shell_->FormMouseWheel(500, 300, 120);
    shell_->FormMouseWheel(520, 310, 240);  // one degree whatever the delta
    EXPECT_NEAR(v.angolo, 2 * kGrado, 1e-12);
    shell_->FormMouseWheel(450, 250, -120);  // left and top edges belong to the wheel
    EXPECT_NEAR(v.angolo, kGrado, 1e-12);
    // Starts at 89.5 degrees. The first notch would reach 90.5 and is cut to 90, and the second
    // must leave it at exactly 90.
    v.angolo = std::numbers::pi / 2 - 0.5 * kGrado;
    shell_->FormMouseWheel(500, 300, 120);
    shell_->FormMouseWheel(500, 300, 120);
    EXPECT_DOUBLE_EQ(v.angolo, std::numbers::pi / 2);

    // Right and bottom edges do not: the map zooms instead.
    const double larghezza = app_.ViewPorta->Zoom_Tractor_Larg.load();
    shell_->FormMouseWheel(550, 300, 120);
    EXPECT_DOUBLE_EQ(v.angolo, std::numbers::pi / 2);
    EXPECT_LT(app_.ViewPorta->Zoom_Tractor_Larg.load(), larghezza);

    // A touch strictly inside straightens it.
    shell_->DisegnoMouseDown(549, 300);
    EXPECT_EQ(v.angolo, 0.0);
}

// A positive delta zooms in and makes the shown width smaller, as the test above checks; a
// negative one makes it larger. Over the information panel the wheel must not change the width at
// all.
TEST_F(ShellTest, WheelZoomsOnlyInsideTheMap)
{
    const double larghezza = app_.ViewPorta->Zoom_Tractor_Larg.load();
    const TRect info = app_.ViewPorta->Pannelli()->Pnl_Info.Area;
    shell_->FormMouseWheel(info.Left + 5, info.Top + 5, 120);
    EXPECT_EQ(app_.ViewPorta->Zoom_Tractor_Larg.load(), larghezza);
    shell_->FormMouseWheel(100, 100, -120);
    EXPECT_GT(app_.ViewPorta->Zoom_Tractor_Larg.load(), larghezza);
}

// Each accepted key sounds once. The three sounds are F12 twice and F1 once, which shows that F2
// outside translation mode is silent as well as without effect.
TEST_F(ShellTest, KeysToggleTheModesAndRenewTheCaption)
{
    shell_->FormKeyDown(MainShell::Tasto::F12);
    EXPECT_TRUE(p_.VKExtendedMode.load());
    EXPECT_EQ(win_.Titolo, "Orvalenzia A 10.00 (209) (Extended Mode) - id");
    EXPECT_EQ(app_.ViewPorta->Messaggi().Flash_Txt, "Mode Extended");
    shell_->FormKeyDown(MainShell::Tasto::F12);
    EXPECT_EQ(app_.ViewPorta->Messaggi().Flash_Txt, "Mode Normal");
    EXPECT_EQ(win_.Titolo, "Orvalenzia A 10.00 (209) - id");
    shell_->FormKeyDown(MainShell::Tasto::F1);
    EXPECT_TRUE(p_.VKViewInfoMode.load());
    // F2 only in translation mode.
    shell_->FormKeyDown(MainShell::Tasto::F2);
    EXPECT_FALSE(r_.ha("translation file dialog"));
    EXPECT_EQ(suoni_, (std::vector<int>{101, 101, 101}));
    statoShell().Switch.DebugTranslate = true;
    // The path that the fake window returns from its file dialog. F2 must then really create a
    // file there.
    win_.FileTrad = dir_ / "VELKOR_NEW.LAN";
    shell_->FormKeyDown(MainShell::Tasto::F2);
    EXPECT_TRUE(fs::exists(dir_ / "VELKOR_NEW.LAN"));
}

// The caption is built from the title, the terminal id and, with a job open, its work type,
// machine and implement, joined by " - ". Without a job it ends after the id, as the key test
// shows.
TEST_F(ShellTest, TheCaptionNamesTheOpenJob)
{
    auto w = std::make_shared<TWork>();
    w->TipoLav = "Seeding";
    w->Campitor.Macchina = "Tractor";
    w->Campitor.Attrezzatura = "Drill";
    app_.Lavoro.Sostituisci(std::move(w));
    shell_->MostraTitoloProg();
    EXPECT_EQ(win_.Titolo, "Orvalenzia A 10.00 (209) - id - Seeding - Tractor - Drill");
}

// ---------------------------------------------------------------------------
// The watchdog timer

TEST_F(ShellTest, StartPageLeavesAtTick11AndTheWatchdogActsFromTick21)
{
    // The limits count ticks of this shell and not elapsed time. Ten ticks keep the page, the 11th
    // leaves it, nine more make 20 with no restart, and the 21st is the first on which the
    // watchdog acts.
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    clock_.set(50000);
    // At clock 50000 this heartbeat is far more than 10000 old from the first tick on. Only the
    // waiting period holds the restart back, while the fresh drawing thread shows that each thread
    // is judged by its own heartbeat.
    calcoli_.Battito = 0;  // stale from the start
    grafico_.Battito = clock_.now();
    tick(10);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    tick(1);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaMappa);
    tick(9);
    EXPECT_EQ(calcoli_.Inizi, 0);
    EXPECT_FALSE(r_.ha("repair check map"));
    tick(1);  // the 21st
    EXPECT_EQ(calcoli_.Inizi, 1);
    EXPECT_EQ(app_.StatoGen->SbloccoThrCalcoli.load(), 1);
    EXPECT_EQ(grafico_.Inizi, 0);
}

TEST_F(ShellTest, WatchdogRestartsAStaleThreadOnceAndCountsIt)
{
    // Uses up the 20 ticks in which the watchdog does not act, so the next tick is the first that
    // can restart a thread.
    tick(20);
    clock_.advance(10001);
    grafico_.Battito = clock_.now();  // the drawing thread beats
    // The restarted thread beats as soon as it starts. Without this its heartbeat would stay old
    // and the following ticks would restart it again, spoiling the check that there is only one
    // start.
    calcoli_.AllInizio = [&] { calcoli_.Battito = clock_.now(); };
    r_.voci.clear();
    const platform::Tick prima = clock_.now();
    tick(1);
    // The timer is switched off around the restart so that no tick can fall into the wait. The old
    // thread is signalled and joined before the new one starts, so two never run together, and the
    // repair check follows when the timer is back on.
    EXPECT_EQ(r_.voci, (std::vector<std::string>{"TmrSblocchi off", "signal calcoli", "join calcoli", "start calcoli",
                                                 "TmrSblocchi on", "repair check map"}));
    EXPECT_EQ(clock_.now() - prima, 100u);  // the pause between stop and start
    EXPECT_EQ(app_.StatoGen->SbloccoThrCalcoli.load(), 1);
    EXPECT_EQ(app_.StatoGen->SbloccoThrGraf.load(), 0);
    tick(5);
    EXPECT_EQ(calcoli_.Inizi, 1);
    // A heartbeat exactly 10 s old is not stale yet.
    clock_.set(calcoli_.Battito + 10000);
    grafico_.Battito = clock_.now();
    tick(1);
    EXPECT_EQ(calcoli_.Inizi, 1);
}

TEST_F(ShellTest, AThreadThatDoesNotStopClosesTheProgramInOrderWithAnErrorCode)
{
    tick(20);
    // Both heartbeats are stale now, but the computation thread is handled first and refuses to
    // stop. The drawing thread must then be left alone, because the program is going to close.
    clock_.advance(20000);
    calcoli_.SiFerma = false;
    r_.voci.clear();
    tick(1);
    EXPECT_EQ(calcoli_.Inizi, 0);
    EXPECT_EQ(grafico_.Inizi, 0);  // no more restarts
    EXPECT_EQ(statoShell().ThreadNonFermati.load(), 1);
    EXPECT_EQ(statoShell().CodiceUscita.load(), MainShell::kUscitaThreadBloccato);
    EXPECT_EQ(p_.AppStatus.load(), 2);
    // The timer has to be on again after the failed restart: the close is only requested here, and
    // it is the next tick that carries it out.
    EXPECT_TRUE(win_.Timer(TimerShell::Sblocchi).first);
    tick(1);  // the close runs
    EXPECT_TRUE(r_.ha("save job") || !app_.Lavoro.Leggi());
    EXPECT_TRUE(r_.ha("VelkorTermina"));
    EXPECT_EQ(p_.AppStatus.load(), 3);
}

TEST_F(ShellTest, JumpUnblockKeepsTheStartPageAndNeverRestartsOrRepairs)
{
    // Set after SetUp has built the shell, so the switch has to be read while ticking and not
    // stored at construction. Tag() stays at 0, and with it the start page, whose timeout depends
    // on the counted ticks.
    statoShell().Switch.DebugModeSaltaSblocchi = true;
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    calcoli_.Battito = 0;
    clock_.set(90000);
    tick(40);
    EXPECT_EQ(shell_->Tag(), 0);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    EXPECT_EQ(calcoli_.Inizi, 0);
    EXPECT_FALSE(r_.ha("repair check map"));
    EXPECT_FALSE(r_.ha("repair check"));
    shell_->DisegnoMouseDown(10, 10);  // a touch still leaves it
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaMappa);
}

// The 21st tick falls on the settings page and the 22nd on the map. The exact comparison also
// shows that the first 20 ticks made no repair check.
TEST_F(ShellTest, RepairChecksTellWhetherTheMapIsShown)
{
    tick(20);
    app_.ViewPorta->FormVirtual = kPaginaSettaggi;
    tick(1);
    app_.ViewPorta->FormVirtual = kPaginaMappa;
    tick(1);
    EXPECT_EQ(r_.voci, (std::vector<std::string>{"repair check", "repair check map"}));
}

// In status 0 ticks are not counted, so 30 of them neither leave the start page nor use up the
// watchdog's waiting period. The hand-shake must still run, because the start-up check may be
// waiting for its answer.
TEST_F(ShellTest, WhileStartingTheWatchdogOnlyDoesTheUpdateHandShake)
{
    p_.AppStatus = 0;
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    tick(30);
    EXPECT_EQ(shell_->Tag(), 0);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    // The request is raised with no F_ChiediAggiornamento hook installed. The shell treats that as
    // a refusal and ends the process, which would otherwise stay open and keep blocking touches.
    p_.Aggiorn_FaiRichiesta = true;
    p_.Aggiorn_FineProcesso = false;
    tick(1);
    EXPECT_TRUE(p_.Aggiorn_FineProcesso.load());  // no update window yet: refused
    EXPECT_FALSE(p_.Aggiorn_FaiRichiesta.load());
}

TEST_F(ShellTest, UpdateQuestionAcceptedAsksForTheDownloadAndTheTimerIsNotReentered)
{
    int domande = 0;
    extra_.push_back([&](ShellHooks& h) {
        h.F_ChiediAggiornamento = [&] {
            ++domande;
            // The modal question runs an event loop in which the timer fires.
            shell_->TmrSblocchiTimer();
            return true;
        };
    });
    nuovaShell();
    p_.Aggiorn_FaiRichiesta = true;
    p_.Aggiorn_FineProcesso = false;
    tick(1);
    // The nested tick inside the question must return without asking again. Without that guard the
    // hook would call itself through the timer without end.
    EXPECT_EQ(domande, 1);
    EXPECT_TRUE(p_.Aggiorn_FaiDownload.load());
    // Accepting starts the download but does not end the update process. It stays open until
    // Aggiorn_ChiudiApp is set, and the tick after that runs the whole close.
    EXPECT_FALSE(p_.Aggiorn_FineProcesso.load());
    EXPECT_EQ(shell_->Tag(), 0);  // the tick ended after the question
    p_.Aggiorn_ChiudiApp = true;
    tick(1);
    EXPECT_EQ(p_.AppStatus.load(), 3);
    EXPECT_TRUE(r_.ha("VelkorTermina"));
}

// ---------------------------------------------------------------------------
// Save timer

TEST_F(ShellTest, SaveTimerIntervalComesFromTheSettingsEachTick)
{
    struct Caso {
        std::int32_t secondi;
        bool attivo;
        std::uint32_t ms;
    };
    // The setting is in seconds and is read again on each tick. Zero switches the timer off, and
    // the sign is dropped, so -30 gives 30000 ms just as 30 would.
    for (const Caso& c : {Caso{60, true, 60000}, Caso{-30, true, 30000}, Caso{0, false, 0}, Caso{1, true, 1000}}) {
        s_.SalvaLavoroOgniSec = c.secondi;
        shell_->TmrSalvaTimer();
        EXPECT_EQ(win_.Timer(TimerShell::Salva), (std::pair<bool, std::uint32_t>{c.attivo, c.ms})) << c.secondi;
    }
}

TEST_F(ShellTest, TheJobIsSavedOnlyHookedAndInItsWorkingPhase)
{
    struct Caso {
        int modalita, fase, agganciato;
        bool salva;
    };
    // The working phase depends on the mode: 2 for modes 1 and 7, 3 for mode 3 and 1 for mode 4.
    // Any hooked value tried here counts, from 1 up to 100, and only 0 prevents the save. The
    // buffer copy goes together with the save.
    const std::vector<Caso> casi{
        {1, 2, 100, true}, {1, 2, 0, false}, {1, 1, 100, false}, {3, 3, 1, true}, {3, 2, 100, false},
        {4, 1, 99, true},  {4, 2, 100, false}, {7, 2, 98, true},
    };
    for (const Caso& c : casi) {
        r_.voci.clear();
        lavoro(c.modalita, c.fase, 0, c.agganciato);
        shell_->TmrSalvaTimer();
        EXPECT_EQ(r_.ha("save job"), c.salva) << c.modalita << " " << c.fase << " " << c.agganciato;
        EXPECT_EQ(r_.ha("copy job to buffer"), c.salva);
    }
    app_.Lavoro.Sostituisci(nullptr);
    r_.voci.clear();
    shell_->TmrSalvaTimer();
    EXPECT_FALSE(r_.ha("save job"));
}

// ---------------------------------------------------------------------------
// Close

TEST_F(ShellTest, CloseQueryAsksForAnOrderlyClose)
{
    // The first query refuses and only raises the status to 2, so the window stays alive while the
    // next tick closes the program in order. Only at status 3 does the query agree, and FormClose
    // then sets the exit flag.
    EXPECT_FALSE(shell_->FormCloseQuery());
    EXPECT_EQ(p_.AppStatus.load(), 2);
    tick(1);
    EXPECT_EQ(p_.AppStatus.load(), 3);
    EXPECT_TRUE(shell_->FormCloseQuery());
    shell_->FormClose();
    EXPECT_TRUE(statoShell().FlagUscita.load());
}

// The request may arrive before the start has finished, so 0 turns into 2 and is not lost. Once
// the status is 3 it must not go back to 2, or the close would be asked for a second time.
TEST_F(ShellTest, AnOutsideCloseRequestDuringTheStartIsKept)
{
    p_.AppStatus = 0;
    shell_->RichiestaChiusura();
    EXPECT_EQ(p_.AppStatus.load(), 2);
    p_.AppStatus = 3;
    shell_->RichiestaChiusura();  // already closing
    EXPECT_EQ(p_.AppStatus.load(), 3);
}

TEST_F(ShellTest, CloseAppRunsItsStepsInOrder)
{
    lavoro(1, 2, 100);
    // Marks the three readers as running. CloseApp has to clear these flags itself before the
    // channel hook runs, which the "(readers stopped)" text in the list below confirms.
    for (TZRCanalCom* c : {&app_.ZRCommConf->GPS1, &app_.ZRCommConf->GPS2, &app_.ZRCommConf->GPS3})
        c->ThrAttiva = true;
    win_.ImpostaTimer(TimerShell::Sblocchi, true, 1000);
    r_.voci.clear();
    const platform::Tick prima = clock_.now();
    shell_->CloseApp();
    // Timers stop first so that no tick interferes. Both threads are signalled before either is
    // joined, so they wind down together. The job is saved only after the joins, when neither
    // thread can still change it. The window is not closed here but by TmrChiudi, started as the
    // last step.
    const std::vector<std::string> atteso{
        "TmrSblocchi off",  "TmrFinestra off",  "TmrSalva off",
        "signal calcoli",   "signal grafico",   "hourglass",
        "join calcoli",     "join grafico",     "save job",
        "close sections",   "close channels 0 (readers stopped)",
        "close bluetooth",  "VelkorTermina",    "TmrChiudi on",
    };
    EXPECT_EQ(r_.voci, atteso);
    EXPECT_EQ(suoni_, std::vector<int>{101});
    EXPECT_EQ(p_.AppStatus.load(), 3);
    // The pauses of the close add up to 2000 ms on the fake clock, so the test itself does not
    // wait.
    EXPECT_EQ(clock_.now() - prima, 2000u);
    EXPECT_EQ(statoShell().CodiceUscita.load(), 0);
    // Touches and keys are ignored from now on.
    app_.ViewPorta->FormVirtual = kPaginaPresentazione;
    shell_->DisegnoMouseDown(10, 10);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);

    r_.voci.clear();
    shell_->TmrChiudiTimer();
    EXPECT_EQ(r_.voci, (std::vector<std::string>{"cursor", "TmrChiudi off", "window closed"}));
}

// A stuck thread does not cut the close short: VelkorTermina still runs, and the failure is left
// for the caller in the exit code.
TEST_F(ShellTest, CloseAppWithAThreadThatDoesNotEndReportsIt)
{
    grafico_.SiFerma = false;
    shell_->CloseApp();
    EXPECT_FALSE(r_.ha("save job"));  // no job open
    EXPECT_TRUE(r_.ha("VelkorTermina"));
    EXPECT_EQ(statoShell().CodiceUscita.load(), MainShell::kUscitaThreadBloccato);
}

// ---------------------------------------------------------------------------
// TmrFinestra

TEST_F(ShellTest, AutosteerWarningRefusedAcceptedOrSkipped)
{
    // A request is the value 1. The handler answers it with 0 when the warning is refused and with
    // -1 when it is accepted, and only a refusal calls the hook. With DebugModeIgnoreAccept the
    // answer is -1 without any window, even though the fake would refuse.
    int rifiuti = 0;
    extra_.push_back([&](ShellHooks& h) { h.AvvertenzeRifiutate = [&] { ++rifiuti; }; });
    nuovaShell();
    p_.FinestraAvvertenze = 1;
    shell_->TmrFinestraTimer();
    EXPECT_EQ(p_.FinestraAvvertenze.load(), 0);
    EXPECT_EQ(rifiuti, 1);
    EXPECT_TRUE(r_.ha("warning window"));

    win_.AccettaAvvertenze = true;
    p_.FinestraAvvertenze = 1;
    shell_->TmrFinestraTimer();
    EXPECT_EQ(p_.FinestraAvvertenze.load(), -1);
    EXPECT_EQ(rifiuti, 1);

    r_.voci.clear();
    statoShell().Switch.DebugModeIgnoreAccept = true;
    win_.AccettaAvvertenze = false;
    p_.FinestraAvvertenze = 1;
    shell_->TmrFinestraTimer();
    EXPECT_EQ(p_.FinestraAvvertenze.load(), -1);
    EXPECT_FALSE(r_.ha("warning window"));
}

TEST_F(ShellTest, PointBByDirectionGivesTheConfirmCodeOfTheJobMode)
{
    bool fatto = true;
    bool chiesto = false;
    extra_.push_back([&](ShellHooks& h) {
        h.F_LavListPuntoB = [&] { return fatto; };
        h.PrendiRichiestaPuntiSuKili = [&] {
            chiesto = true;
            return false;
        };
    });
    nuovaShell();
    // The code follows the mode of the open job: 12 for mode 1, 62 for modes 6 and 8, and 72 for
    // mode 7. The request flag is set again in each round because the handler clears it.
    for (auto [modalita, codice] : {std::pair{1, 12}, std::pair{6, 62}, std::pair{8, 62}, std::pair{7, 72}}) {
        lavoro(modalita);
        p_.FinestraSceltaAngolo = true;
        shell_->TmrFinestraTimer();
        EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), codice);
        EXPECT_FALSE(p_.FinestraSceltaAngolo.load());
    }
    // Cancelled: the rest of the tick is skipped.
    fatto = false;
    // Both values still hold the results of the rounds above, true and 72, so they are reset;
    // otherwise the checks after the cancelled choice would prove nothing.
    chiesto = false;
    app_.ViewPorta->Buttons.LastPressed = 0;
    p_.FinestraSceltaAngolo = true;
    shell_->TmrFinestraTimer();
    EXPECT_EQ(app_.ViewPorta->Buttons.LastPressed.load(), 0);
    EXPECT_FALSE(chiesto);
}

TEST_F(ShellTest, PointsPerKiloOpenTheValueEditor)
{
    double valore = 3.5;
    extra_.push_back([&](ShellHooks& h) {
        h.PrendiRichiestaPuntiSuKili = [] { return true; };
        h.LeggiPuntiSuKili = [&] { return valore; };
        h.ScriviPuntiSuKili = [&](double v) { valore = v; };
    });
    nuovaShell();
    // The editor opens on the current value, 3.5, and the fake user answers 7.25, which must
    // arrive through the write hook. The checks below fix the range from 0.01 to 100 and the three
    // step sizes.
    win_.RispostaValore = 7.25;
    shell_->TmrFinestraTimer();
    EXPECT_EQ(valore, 7.25);
    const ParametriValore& v = win_.UltimoValore;
    EXPECT_EQ(v.Valore, 3.5);
    EXPECT_EQ(v.Min, 0.01);
    EXPECT_EQ(v.Max, 100);
    EXPECT_EQ(v.Small, 0.01);
    EXPECT_EQ(v.Medium, 0.1);
    EXPECT_EQ(v.Big, 1);
    EXPECT_EQ(v.Decimali, 2);
    EXPECT_FALSE(v.Zero);
    EXPECT_FALSE(v.Reverse);
    EXPECT_TRUE(v.Trasp);
}

// The box has no event of its own for page changes: each tick compares it with the current page,
// so it appears and disappears one tick after the page does.
TEST_F(ShellTest, TheNameBoxShowsWithTheNewJobPage)
{
    shell_->TmrFinestraTimer();
    EXPECT_FALSE(win_.NomeVisibile);
    app_.ViewPorta->FormVirtual = kPaginaNuovoLavoro;
    shell_->TmrFinestraTimer();
    EXPECT_TRUE(win_.NomeVisibile);
    shell_->NomeLavoroCambiato("field 7");
    EXPECT_EQ(statoShell().NomeLavoro.get(), "field 7");
    app_.ViewPorta->FormVirtual = kPaginaMappa;
    shell_->TmrFinestraTimer();
    EXPECT_FALSE(win_.NomeVisibile);
}

// ---------------------------------------------------------------------------
// Automatic job start

TEST_F(ShellTest, AutomaticStartReopensTodaysJobOrCreatesIt)
{
    std::vector<std::string> chiamate;
    bool demo = false;
    extra_.push_back([&](ShellHooks& h) {
        h.UltimoLavoroDemo = [&demo] { return demo; };
        // A fixed local time. Months count from 0, so 2 is March, and tm_isdst = -1 lets mktime
        // settle daylight saving. The job name built from it is 2026_03_05_07_09, with the parts
        // padded to two digits.
        h.OraLocale = [] {
            std::tm t{};
            t.tm_year = 2026 - 1900;
            t.tm_mon = 2;
            t.tm_mday = 5;
            t.tm_hour = 7;
            t.tm_min = 9;
            t.tm_isdst = -1;
            return std::mktime(&t);
        };
        h.VKWorkContinua = [&](int m) { chiamate.push_back("continue " + std::to_string(m)); };
        h.VKCreaNuovoLavoro = [&](bool check) {
            chiamate.push_back(std::string("new ") + (check ? "checked" : "unchecked"));
            return true;
        };
    });
    nuovaShell();
    s_.AutoStart = true;
    shell_->VKGestioneInizioAutomatico();
    EXPECT_EQ(chiamate, std::vector<std::string>{"new unchecked"});
    EXPECT_EQ(statoShell().NomeLavoro.get(), "2026_03_05_07_09");

    // The existence of this file is what turns "create" into "continue" on the next call. Its
    // content does not matter here, since the hook only records the call.
    std::ofstream(p_.DirLavori / "2026_03_05_07_09.vkw") << "x";
    // Text that is not a number must give a distance of 0 and must not stop the automatic start.
    s_.PrecDistAggancioStr.set("abc");
    shell_->VKGestioneInizioAutomatico();
    EXPECT_EQ(chiamate.back(), "continue 2");
    EXPECT_EQ(s_.VKUltimoLavoroUsato(), "2026_03_05_07_09");
    EXPECT_EQ(valoriDerivati().PrecDistAggancio.load(), 0.0);
    // The derived values are shared beyond this test, so they are computed again from default
    // settings before the broken text can affect others.
    VKCalcolaPrecDistAggancio(Impostazioni{});

    // A demo job left as the last one is resumed instead of today's job,
    // and stays the last one.
    chiamate.clear();
    demo = true;
    s_.VKImpostaUltimoLavoroUsato("Demo_field");
    shell_->VKGestioneInizioAutomatico();
    EXPECT_EQ(chiamate, std::vector<std::string>{"continue 2"});
    EXPECT_EQ(s_.VKUltimoLavoroUsato(), "Demo_field");
    // With the demo mark gone, the same call goes back to today's job and records it as the last
    // one used.
    demo = false;
    shell_->VKGestioneInizioAutomatico();
    EXPECT_EQ(s_.VKUltimoLavoroUsato(), "2026_03_05_07_09");

    // The pile and DXF editions never start a job by themselves.
    chiamate.clear();
    // In this edition the call also clears AutoStart, so the setting itself changes and not only
    // this one start.
    p_.VKModalita = 7;
    shell_->VKGestioneInizioAutomatico();
    EXPECT_TRUE(chiamate.empty());
    EXPECT_FALSE(s_.AutoStart.load());
}

// ---------------------------------------------------------------------------
// The first showing

class PrimaMostraTest : public ShellTest {
protected:
    // Keeps the base fixture for its directory, window, clock and log, and adds a second, still
    // empty program. Its directory lies inside dir_, so the base TearDown removes it too.
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fresh program object: the first showing creates everything.
        app2_ = std::make_unique<TApp>(p2_, s2_);
        p2_.Directory = dir_ / "prog";
        fs::create_directories(p2_.Directory);
    }
    // The initialisation is passed as a hook and not run beforehand, so the objects of app2_
    // appear only while FormShow is running. Calls are recorded in the same log as the window's
    // actions.
    std::unique_ptr<MainShell> shell2(std::string titolo, std::vector<std::string> argomenti = {})
    {
        ShellHooks h;
        h.Suona = [this](int c) { suoni_.push_back(c); };
        h.VelkorInizializza = [this] { VelkorInizializza(*app2_, registro_); };
        h.PaginaIniziale = [this] { r_("start page"); };
        return std::make_unique<MainShell>(*app2_, win_, clock_, std::move(h), std::move(titolo), std::move(argomenti));
    }
    // app2_ holds references to p2_ and s2_. Being declared after them, it is destroyed before
    // them.
    ProgramState p2_;
    Impostazioni s2_;
    std::unique_ptr<TApp> app2_;
};

TEST_F(PrimaMostraTest, AStartWithNoSettingsFileReachesTheStartPageWithEveryDefault)
{
    auto sh = shell2("Orvalenzia A");
    sh->FormCreate();
    EXPECT_EQ(p2_.AppStatus.load(), 0);
    // Drops what FormCreate has logged, so the ordered list below covers FormShow alone.
    r_.voci.clear();
    ASSERT_TRUE(sh->FormShow());
    EXPECT_EQ(p2_.AppStatus.load(), 1);
    EXPECT_EQ(app2_->ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    EXPECT_EQ(p2_.VKLettera, 'A');
    EXPECT_EQ(p2_.VKModalita, 1);
    EXPECT_EQ(p2_.VKSubModalita, 0);
    EXPECT_EQ(p2_.TitoloFinP.get(), "Orvalenzia A 10.00 (209)");
    EXPECT_EQ(win_.Titolo, "Orvalenzia A 10.00 (209) - id");
    EXPECT_EQ(s2_.Lingua.load(), 1);
    EXPECT_EQ(s2_.SalvaLavoroOgniSec.load(), 60);
    EXPECT_TRUE(s2_.AutoHook.load());
    EXPECT_EQ(p2_.StrPause.get(), "Pause");
    EXPECT_FALSE(statoShell().TestoAvviso.get().empty());
    for (const fs::path& d : {p2_.DirLavori, p2_.DirLavBuffer, p2_.DirLavKML, p2_.DirLavDemo, p2_.DirDrv, p2_.DirDXF,
                              p2_.DirPictures, p2_.DirSupport, p2_.DirTmp})
        EXPECT_TRUE(fs::is_directory(d)) << d;
    EXPECT_EQ(p2_.DirLavKML, (p2_.Directory / "Data/KML/").lexically_normal());
    EXPECT_FALSE(app2_->GraphButton->Visible());
    EXPECT_TRUE(suoni_.empty());
    // Order: fade to invisible, splash, placement, timers, ..., opaque, start page.
    const std::vector<std::string> atteso{"alpha 0",    "splash",       "place beside task bar",
                                          "TmrSblocchi on", "TmrFinestra on", "TmrSalva on",
                                          "alpha 255",  "start page"};
    EXPECT_EQ(r_.voci, atteso);
    // The panels follow the client size.
    EXPECT_EQ(app2_->ViewPorta->Pannelli()->ClientW, 1024);
}

TEST_F(PrimaMostraTest, SwitchesDecideSplashPlacementAndFades)
{
    auto sh = shell2("Orvalenzia G", {"/USVGA", "/NOTRANSP", "/EXTENDEDMODE"});
    // Written before FormShow, which reads it. The letter G of the title together with Pro=1 leads
    // to sub-mode 17.
    std::ofstream(p2_.Directory / "VELKOR.INI") << "[GENERAL]\r\nPro=1\r\n";
    r_.voci.clear();
    ASSERT_TRUE(sh->FormShow());
    EXPECT_EQ(p2_.VKSubModalita, 17);
    EXPECT_TRUE(p2_.VideoMode.load());
    EXPECT_FALSE(r_.ha("splash"));
    EXPECT_TRUE(r_.ha("place 1024x768"));
    // With /NOTRANSP no opacity is ever set, so there is neither a fade out nor a fade in.
    EXPECT_TRUE(win_.Opacita.empty());
    EXPECT_EQ(win_.Titolo, "Orvalenzia G 10.00 (209) (Extended Mode) - id");
}

TEST_F(PrimaMostraTest, MoreThanAHundredJobsAreWarnedAbout)
{
    fs::create_directories(p2_.Directory / "Data");
    // 101 files are the smallest number above the limit. Their extension is in upper case, while
    // the automatic start test uses lower case.
    for (int i = 0; i < 101; ++i)
        std::ofstream(p2_.Directory / "Data" / ("j" + std::to_string(i) + ".VKW")) << "x";
    auto sh = shell2("Orvalenzia B");
    ASSERT_TRUE(sh->FormShow());
    const TBarraDomanda bar = app2_->GraphButton->Copia();
    EXPECT_TRUE(bar.Visible);
    EXPECT_EQ(bar.Code, "NULL_COMMAND");
    EXPECT_EQ(bar.Title, "Found 101 jobs: Delete old jobs");
    ASSERT_EQ(bar.Btns.size(), 1u);
    EXPECT_EQ(bar.Btns[0].Text, "OK");
    EXPECT_EQ(bar.Btns[0].PercDim, 100);
    EXPECT_EQ(bar.Btns[0].ColorBtn, 0x00FFFFu);
    EXPECT_EQ(bar.Btns[0].ColorTxt, 0u);
    EXPECT_EQ(suoni_, std::vector<int>{200});
}

TEST_F(PrimaMostraTest, ACancelledLetterQuestionEndsTheProgram)
{
    auto sh = shell2("Orvalenzia E");
    // The fake answers the edition letter question with no value, which stands for a cancel.
    // FormShow must then give up before anything is created: the status is still 0 and ViewPorta
    // is still empty.
    win_.Lettere = {std::nullopt};
    EXPECT_FALSE(sh->FormShow());
    EXPECT_EQ(p2_.AppStatus.load(), 0);
    EXPECT_FALSE(app2_->ViewPorta);
}

TEST_F(PrimaMostraTest, ACloseAskedDuringTheStartSurvivesIt)
{
    auto sh = shell2("Orvalenzia C");
    // Sends the close request from inside FormShow, while the status is 0. The end of the start
    // normally sets 1, and the check makes sure that it does not overwrite the 2 already there.
    win_.AllaSplash = [&] { sh->RichiestaChiusura(); };
    ASSERT_TRUE(sh->FormShow());
    EXPECT_EQ(p2_.AppStatus.load(), 2);
}

} // namespace
} // namespace velkor
