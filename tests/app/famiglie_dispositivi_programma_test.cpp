// labels: seams network
//
// The places where each device family plugs into the program, on the real
// start-up in process, with a test double family registered by the test
// the way a family's own step registers:
//  - the device set is published after the last device creation step, so a
//    manager put into it at place 32 is in the set the threads start with;
//    a tool commit's restart publishes it again through the same builder,
//    and a reader keeps the snapshot it had;
//  - the device panels over the map are drawn in their slots' order,
//    whatever order they were filled in;
//  - a panel that is not shown has its buttons hidden: a touch on them does
//    not answer;
//  - the exit asks every family first and then waits for all within one
//    deadline: a family that never stops is named in the log and the exit
//    reports it, and the section box still hears every section closed;
//  - the families' running checks and settings windows answer through the
//    families' registrations, and a family not in the program answers "not
//    fitted" and opens nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/famiglie_dispositivi.h"
#include "app/finestre_attrezzo_wiring.h"
#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/bottoni.h"
#include "core/dispositivo_in_uso.h"
#include "core/log_errori.h"
#include "core/servizi_dispositivi.h"
#include "core/sovrapposizioni_dispositivi.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "display/sovrapposizioni_dispositivi.h"
#include "peers/http_peer.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using test::OpzioniProva;

// A tiller board of Industry 4.0 as a family's manager: it counts its
// starts and stops, and when `bloccato` its worker never ends.
class FresaInProva final : public TIndFresaGen {
public:
    explicit FresaInProva(bool bloccato = false) : bloccato_(bloccato) {}
    bool ThreadAttivo() const override { return attivo_.load(); }
    void AttivaThread() override
    {
        attivo_.store(true);
        ++avvii;
    }
    void DisattThread() override { attivo_.store(bloccato_.load()); }
    void SegnalaArresto() override { ++richiesteArresto; }
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override
    {
        ++attese;
        if (bloccato_.load()) {
            // Never ends: it gives up at the exit's deadline.
            std::this_thread::sleep_until(scadenza);
            return false;
        }
        attivo_.store(false);
        return true;
    }
    bool AggancioAttivo() const override { return false; }
    // From now on its worker ends when asked.
    void Sblocca() { bloccato_.store(false); }

    std::atomic<int> avvii{0};
    std::atomic<int> richiesteArresto{0};
    std::atomic<int> attese{0};

private:
    std::atomic<bool> bloccato_;
    std::atomic<bool> attivo_{false};
};

// A grape-harvester laser that some later step adds.
class LaserInProva final : public DispositivoGen {
public:
    bool ThreadAttivo() const override { return false; }
    void AttivaThread() override {}
    void DisattThread() override {}
};

bool contiene(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::ptrdiff_t posizione(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) - v.begin();
}

std::vector<std::unique_ptr<TDatiAttrezzo>> unAttrezzo()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer 6 m";
    t->LargMax = 6.0;
    attrezzi.push_back(std::move(t));
    return attrezzi;
}

// The test's family: its step at place 32 puts the tiller into the set
// being built, as an Industry 4.0 family's step does.
OpzioniProva conFresa(std::shared_ptr<FresaInProva> fresa)
{
    OpzioniProva o;
    o.Passi = [fresa](RegistroSistema& r, ServiziProgramma& s) {
        PassoSistema p;
        p.Nome = "FresaInProva";
        p.Posto = PassoCreazione::Industria40;
        p.Crea = [&s, fresa](TApp&) { s.Dispositivi.Modifica([&](ServiziDispositivi& d) { d.IndFresaGen = fresa; }); };
        r.Registra(std::move(p));
    };
    return o;
}

TEST(FamiglieDispositiviProgramma, TheSetIsPublishedAfterTheLastCreationStepAndAgainOnlyThroughItsBuilder)
{
    auto fresa = std::make_shared<FresaInProva>();
    test::ServiziInProva prova("famiglie_insieme", 1, "", unAttrezzo(), conFresa(fresa));
    TApp& app = *prova.App;

    // Filled at place 32, published after it: the threads' start found it.
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme);
    EXPECT_EQ(insieme->IndFresaGen, fresa);
    EXPECT_EQ(fresa->avvii.load(), 1);
    const auto diario = app.Diario();
    EXPECT_LT(posizione(diario, "crea FresaInProva"), posizione(diario, "crea PubblicaDispositivi"));
    EXPECT_LT(posizione(diario, "crea PubblicaDispositivi"), posizione(diario, "avvia Industria40"));
    // The implement-side Industry 4.0 family now answers "running".
    EXPECT_TRUE(prova.S.Famiglie.Attiva(FamigliaDispositivi::Industria40Attrezzo));

    // A member added later is published by a tool commit's restart, through
    // the same builder; the reader's snapshot stays as it was.
    auto laser = std::make_shared<LaserInProva>();
    prova.S.Dispositivi.Modifica([&](ServiziDispositivi& d) { d.DspVendemmiatriceGen = laser; });
    EXPECT_EQ(serviziDispositivi(), insieme);
    RiavviaDispositiviProgramma(app, prova.S, true, true);
    const auto dopo = serviziDispositivi();
    EXPECT_NE(dopo, insieme);
    EXPECT_EQ(dopo->DspVendemmiatriceGen, laser);
    EXPECT_EQ(dopo->IndFresaGen, fresa);
    EXPECT_NE(insieme->DspVendemmiatriceGen, laser);
    EXPECT_EQ(fresa->avvii.load(), 2);

    // At exit the family is asked and waited for, and an empty set goes out.
    EXPECT_TRUE(prova.Termina());
    EXPECT_EQ(fresa->richiesteArresto.load(), 1);
    EXPECT_EQ(fresa->attese.load(), 1);
    ASSERT_TRUE(serviziDispositivi());
    EXPECT_EQ(serviziDispositivi()->IndFresaGen, nullptr);
}

// The panels write their slot's name when drawn, filled in reverse order.
TEST(FamiglieDispositiviProgramma, PanelsAreDrawnInTheirSlotsOrderWhateverOrderTheyWereFilledIn)
{
    std::vector<std::string> disegnati;
    const SovrapposizioneDispositivo slot[] = {
        SovrapposizioneDispositivo::DistanzePiantaPali,    SovrapposizioneDispositivo::AutomaticoPiantaPali,
        SovrapposizioneDispositivo::DspControlloSemi,      SovrapposizioneDispositivo::DspMappeDiResaMietitrebbia,
        SovrapposizioneDispositivo::DspMappeDiResaSensoreUmidita, SovrapposizioneDispositivo::DspScannerMietitrebbia,
        SovrapposizioneDispositivo::DspVendemmiatrice,     SovrapposizioneDispositivo::BarraEscavatore,
        SovrapposizioneDispositivo::BarraIndustria,        SovrapposizioneDispositivo::BarraAutomatico,
        SovrapposizioneDispositivo::BarraSezioni};
    static_assert(std::size(slot) == kNumeroSovrapposizioni);
    OpzioniProva o;
    o.Passi = [&](RegistroSistema& r, ServiziProgramma& s) {
        // Every second slot, last first, as families landing at different
        // times would fill them; at the last place, after the program's own
        // panels (the sections bar) took theirs.
        PassoSistema p;
        p.Nome = "PannelliInProva";
        p.Posto = PassoCreazione::GraphButton;
        p.Crea = [&](TApp&) {
            for (int i = static_cast<int>(std::size(slot)) - 1; i >= 0; i -= 2)
                s.Sovrapposizioni.Imposta(slot[i], {[&disegnati, i](TDraw&) {
                                                        disegnati.push_back("slot " + std::to_string(i));
                                                        return true;
                                                    },
                                                    {}});
        };
        r.Registra(std::move(p));
    };
    test::ServiziInProva prova("famiglie_pannelli", 1, "", unAttrezzo(), o);
    test::DisegnoInProva disegno(prova);
    prova.App->ViewPorta->FormVirtual = kPaginaMappa;
    ASSERT_TRUE(disegno.Frame());
    EXPECT_EQ(disegnati, (std::vector<std::string>{"slot 0", "slot 2", "slot 4", "slot 6", "slot 8", "slot 10"}));

    // On a page over the map no panel is drawn.
    disegnati.clear();
    prova.App->ViewPorta->FormVirtual = kPaginaSettaggi;
    disegno.Frame();
    EXPECT_TRUE(disegnati.empty());
}

// The sections bar's panel registers one key; a touch answers only in a
// frame the panel was shown.
TEST(FamiglieDispositiviProgramma, AHiddenPanelsCodesDoNotAnswerTouches)
{
    constexpr std::int32_t kTasto = 2101;
    const TRect area{480, 360, 540, 420}; // the middle of the map
    std::atomic<bool> mostra{true};
    std::atomic<TViewPorta*> vista{nullptr};
    OpzioniProva o;
    o.Passi = [&](RegistroSistema& r, ServiziProgramma& s) {
        // The panel registers its key while it draws, as the bars do; it
        // takes the slot after the program's own sections bar did.
        PassoSistema p;
        p.Nome = "PannelloInProva";
        p.Posto = PassoCreazione::GraphButton;
        p.Crea = [&](TApp&) {
            s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraSezioni,
                                      {[&](TDraw&) {
                                           if (!mostra.load())
                                               return false;
                                           if (TViewPorta* v = vista.load())
                                               v->BtnsGraf.ChkBtn(kTasto, area, kBtnNormale);
                                           return true;
                                       },
                                       {kTasto, kTasto + 1}});
        };
        r.Registra(std::move(p));
    };
    test::ServiziInProva prova("famiglie_nascosti", 1, "", unAttrezzo(), o);
    TViewPorta& vp = *prova.App->ViewPorta;
    vista.store(&vp);
    test::DisegnoInProva disegno(prova);
    const struct {
        const char* caso;
        bool mostrato;
        int pagina;
        std::int32_t atteso;
    } casi[] = {
        {"shown on the map", true, kPaginaMappa, kTasto},
        {"not shown", false, kPaginaMappa, 0},
        {"shown again", true, kPaginaMappa, kTasto},
        {"a page over the map", true, kPaginaSettaggi, 0},
    };
    for (const auto& c : casi) {
        mostra.store(c.mostrato);
        vp.FormVirtual = c.pagina;
        disegno.Frame();
        vp.BtnsGraf.LastPressed.store(0);
        // The window's touch on the map (MainShell::toccoMappa, step a).
        vp.BtnsGraf.ClickButtonByArea(510, 390, true);
        EXPECT_EQ(vp.BtnsGraf.LastPressed.load(), c.atteso) << c.caso;
    }
}

// The section box on the LAN and a tiller family whose worker never ends.
TEST(FamiglieDispositiviProgramma, AnExitWithAFamilyThatNeverStopsKeepsItsDeadlineAndNamesIt)
{
    testpeers::HttpPeer box;
    box.answerUnknown(true);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->DevAttrezzatura[0] = NomiControlloriSezioni()[4]; // sections box Ethernet
    t->LargMax = 6.0;
    t->LargSezStr = "1.00#1.00#1.00";
    t->Sections = 6;
    t->GestioneSezioniDev.Indir = "192.168.1.201";
    t->GestioneSezioniDev.MillisecSezAttesa = 100;
    attrezzi.push_back(std::move(t));
    auto fresa = std::make_shared<FresaInProva>(true);
    OpzioniProva o = conFresa(fresa);
    o.Lettera = 'A';

    {
        test::ServiziInProva prova("famiglie_uscita", 1, "[LanBoards]\r\n192.168.1.201=" + box.address() + "\r\n",
                                   std::move(attrezzi), o);
        ErrorLog::Options lo;
        lo.Directory = prova.Cartella();
        lo.DebugMode = true;
        lo.NoDebugLogSaveDirect = true; // the lines stay in memory
        auto log = std::make_shared<ErrorLog>(lo);
        installaLogErrori(log);
        ASSERT_TRUE(prova.S.GestioneSezioni);
        ASSERT_TRUE(prova.S.GestioneSezioni->ThreadAttivo());
        auto ricevuta = [&](const std::string& r, std::size_t da) {
            for (int i = 0; i < 1500; ++i) {
                const auto v = box.requests();
                if (std::find(v.begin() + static_cast<std::ptrdiff_t>(std::min(da, v.size())), v.end(), r) != v.end())
                    return true;
                std::this_thread::sleep_for(10ms);
            }
            return false;
        };
        // One section open on the box.
        CicloCalcoli ciclo;
        prova.S.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 2101, ciclo);
        ASSERT_TRUE(ricevuta("//leds.cgi?mot=100000", 0));
        const std::size_t primaDellUscita = box.requests().size();

        EXPECT_FALSE(prova.Termina(1000ms)) << "the exit reported success with a family still running";
        const auto diario = prova.App->Diario();
        EXPECT_TRUE(contiene(diario, "non fermo IndFresaGen"));
        EXPECT_TRUE(contiene(diario, "non fermo Industria40"));
        EXPECT_TRUE(contiene(diario, "fermo GestioneSezioniGen"));
        EXPECT_EQ(fresa->richiesteArresto.load(), 1);
        // Asked before anyone was waited for: the section link's stop ran
        // while the tiller was being waited for.
        EXPECT_LT(posizione(diario, "segnala GestioneSezioniGen"), posizione(diario, "non fermo Industria40"));
        // The other family's outputs went neutral: every section closed.
        EXPECT_TRUE(ricevuta("//leds.cgi?mot=000000", primaDellUscita));

        int nominato = 0, uscita = 0;
        for (const std::string& r : log->DebugSL()) {
            nominato += r.find("Industria40: IndFresaGen did not stop in time") != std::string::npos ? 1 : 0;
            uscita += r.find("VelkorTermina: Industria40 did not end in time") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(nominato, 1);
        EXPECT_EQ(uscita, 1);
        installaLogErrori(nullptr);
        // Nothing was freed; once the family has ended, the exit completes.
        fresa->Sblocca();
        EXPECT_TRUE(prova.Termina());
        EXPECT_TRUE(contiene(prova.App->Diario(), "libera PubblicaDispositivi"));
    }
}

// The families' running checks and windows as their steps registered
// them; the fitted-device check handed to core with the device names.
TEST(FamiglieDispositiviProgramma, FamiliesAnswerThroughTheirRegistrations)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi = unAttrezzo();
    attrezzi[0]->DevMacchina[0] = NomeGuidaAutomatica();
    test::ServiziInProva prova("famiglie_finestre", 2, "", std::move(attrezzi), OpzioniProva{'B', {}});
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;

    ContestoEdizione ctx{'B', 2, 0};
    EXPECT_TRUE(DispositivoMontato(*app.Attrezzo, ctx, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()));
    EXPECT_FALSE(DispositivoMontato(*app.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatGuidaAuto, NomeGuidaAutomatica()));

    // The autosteer's window opens through its registration (on the
    // window timer). The two device groups' slots open their running
    // devices' windows (app/dispositivi_seriali_wiring.cpp and
    // app/pandrel_wiring.cpp); the planter's two are
    // app/finestre_pianta_pali_wiring.cpp's, tested in
    // finestre_pianta_pali_programma_test.cpp; the two Industry 4.0 slots
    // open the boards' window (app/fin_industria40.cpp, tested in
    // industria40_programma_test.cpp).
    app.Programma.FinestraGuidaAuto.store(false);
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::GuidaAuto, nullptr));
    EXPECT_TRUE(app.Programma.FinestraGuidaAuto.load());

    // Running checks: the autosteer's answers its thread; a family not in
    // the program is "not fitted".
    EXPECT_EQ(s.Famiglie.Attiva(FamigliaDispositivi::GuidaAuto), s.GuidaAutomatica.Gen->ThreadAttivo());
    EXPECT_FALSE(s.Famiglie.Attiva(FamigliaDispositivi::DispositiviPP));
    EXPECT_FALSE(s.Famiglie.Attiva(FamigliaDispositivi::Dispositivi1));

    // After the exit the families and the check are gone (the same tool,
    // in a list of the test's own: the program's is freed).
    TAttrezzo lista;
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>(*app.Attrezzo->Corrente()));
        lista.Sostituisci(std::move(v), 0);
    }
    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(s.Famiglie.ApriFinestra(FinestraDispositivo::GuidaAuto, nullptr));
    EXPECT_FALSE(DispositivoMontato(lista, ctx, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()));
}

// A group's slot: its own opener first, then each device's window in the
// group's order whatever the order of registration; an entry that leaves
// opens nothing.
TEST(FamiglieDispositiviProgramma, AGroupsWindowsOpenInTheGroupsOrder)
{
    FamiglieDispositivi f;
    std::vector<std::string> aperte;
    EXPECT_FALSE(f.ApriFinestra(FinestraDispositivo::Dispositivi1, nullptr));
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Vendemmiatrice,
                             [&](QWidget*) { aperte.push_back("grape"); });
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Pandrel,
                             [&](QWidget*) { aperte.push_back("seeder"); });
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Caterpillar,
                             [&](QWidget*) { aperte.push_back("crawler"); });
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi2, posto_finestra::ControlloPiombo,
                             [&](QWidget*) { aperte.push_back("plumb"); });
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::kPosti, [&](QWidget*) {
        aperte.push_back("out of range");
    });
    EXPECT_TRUE(f.ApriFinestra(FinestraDispositivo::Dispositivi1, nullptr));
    EXPECT_EQ(aperte, (std::vector<std::string>{"crawler", "seeder", "grape"}));
    aperte.clear();
    f.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Pandrel, {});
    EXPECT_TRUE(f.ApriFinestra(FinestraDispositivo::Dispositivi1, nullptr));
    EXPECT_EQ(aperte, (std::vector<std::string>{"crawler", "grape"}));
}

} // namespace
} // namespace velkor
