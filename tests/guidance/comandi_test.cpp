// The command table: every code of the three button sets and every answer
// of the question bar reaches its effect or its owner's interface; codes
// that act on the job do nothing without one; the offset bar, pause, job end
// and the section and dosing buttons.
// labels: ab

#include "guidance/comandi.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "platform/clock.h"

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;

using Log = std::vector<std::string>;

struct PagineProva final : ServiziPagine {
    Log* log = nullptr;
    void Chiamato(std::string_view n) override { log->emplace_back(n); }
    std::string DxfManSelezionato() override
    {
        Chiamato("DxfManSelezionato");
        return "campo.dxf";
    }
};
struct LavoriProva final : ServiziLavori {
    Log* log = nullptr;
    int velocita = 1;
    bool creato = true;
    void Chiamato(std::string_view n) override { log->emplace_back(n); }
    bool VKCreaNuovoLavoro(bool) override
    {
        Chiamato("VKCreaNuovoLavoro");
        return creato;
    }
    int VelocitaDemo() const override { return velocita; }
    void ImpostaVelocitaDemo(int v) override { velocita = v; }
    std::optional<std::filesystem::path> FinestraCartellaDxf() override
    {
        Chiamato("FinestraCartellaDxf");
        return std::filesystem::path("/dati/dxf");
    }
    void AggiornaListaDxf(const std::optional<std::filesystem::path>& c) override
    {
        Chiamato(c ? "AggiornaListaDxf " + c->string() : std::string("AggiornaListaDxf none"));
    }
};
struct AltriProva final : ServiziAltriModi {
    Log* log = nullptr;
    bool passatePali = true;
    void Chiamato(std::string_view n) override { log->emplace_back(n); }
    bool VKPiantaPaliPassateAttive() const override { return passatePali; }
};
struct DispositiviProva final : ServiziDispositiviComandi {
    Log* log = nullptr;
    int automatico = 1;
    void Chiamato(std::string_view n) override { log->emplace_back(n); }
    int AutosterzoCommuta() override
    {
        Chiamato("AutosterzoCommuta");
        return automatico;
    }
};
struct SezioniProva final : ServiziSezioni {
    Log* log = nullptr;
    bool dosaggio = false, proporz = false, ugelli = false;
    int chiusaForzata = 0;
    bool ThreadAttivo() const override { return true; }
    bool SezioniDaScheda() const override { return true; }
    bool SezioneAperta(int) const override { return true; }
    bool SezioneChiusaForzata(int n) const override { return n == chiusaForzata; }
    void ApriChiudiSezione(int n, int s) override { log->push_back("ApriChiudiSezione " + std::to_string(n) + " " + std::to_string(s)); }
    void ApriChiudiSezioni(bool) override { log->push_back("ApriChiudiSezioni"); }
    void ForzaChiusuraSezione(int, bool) override {}
    void ForzaChiusuraSezioni(bool f) override { log->push_back(f ? "ForzaChiusuraSezioni(true)" : "ForzaChiusuraSezioni(false)"); }
    bool DosTestGeneral() const override { return dosaggio; }
    bool DosTestProporz() const override { return proporz; }
    void InvertiSezioneGenerale() override { log->push_back("InvertiSezioneGenerale"); }
    void ApriSezioneProporzionale(int q) override { log->push_back("ApriSezioneProporzionale " + std::to_string(q)); }
    bool ModUgelli() const override { return ugelli; }
    std::int32_t SezioneColore(int) const override { return kColoreSezioneVerde; }
};

struct Banco {
    platform::FakeClock clock{1'000'000};
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Impostazioni imp;
    TVkMainButtons barra{vista};
    SezioniPubblicate sezioniLive;
    CodaFinestre coda;
    Log log;
    std::vector<int> suoni;
    std::vector<RichiestaSalvataggio> salvataggi;
    PagineProva pagine;
    LavoriProva lavori;
    AltriProva altri;
    DispositiviProva dispositivi;
    SezioniProva sezioni;
    RegistroModalita modi;
    std::shared_ptr<ModoAB> ab;
    std::unique_ptr<Comandi> comandi;

    Banco()
    {
        pagine.log = lavori.log = altri.log = dispositivi.log = sezioni.log = &log;
        barra.SetSuonoClick([](int) {});
        vista.ImpostaDimensioniClient(1280, 800);
        ContestoAB c;
        c.Lavoro = &lavoro;
        c.Vista = &vista;
        c.Programma = &programma;
        c.Imp = &imp;
        c.Gnss = &gnss;
        c.Orologio = &clock;
        c.Barra = &barra;
        c.Sezioni = &sezioni;
        c.SezioniLive = &sezioniLive;
        c.Suona = [this](int s) { suoni.push_back(s); };
        c.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        c.Traduci = [](std::string_view s) { return std::string(s); };
        ab = RegistraModoAB(modi, c);
        DipendenzeComandi d;
        d.Lavoro = &lavoro;
        d.Vista = &vista;
        d.Programma = &programma;
        d.Imp = &imp;
        d.Gnss = &gnss;
        d.Barra = &barra;
        d.Modi = &modi;
        d.Rettilineo = ab.get();
        d.Sezioni = &sezioni;
        d.Pagine = &pagine;
        d.Lavori = &lavori;
        d.AltriModi = &altri;
        d.Dispositivi = &dispositivi;
        d.Finestre = &coda;
        d.AggancioManuale = [this] { log.push_back("AggancioManuale"); };
        d.TerminaFila = [this] { log.push_back("TerminaFila"); };
        d.Suona = [this](int s) { suoni.push_back(s); };
        d.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        d.ApplicaColori = [this] { log.push_back("ApplicaColori"); };
        comandi = std::make_unique<Comandi>(d);
    }
    // A straight job in guidance: A-B north along x = 0, passes 6 m apart.
    TWork& apri(int modalita = 1, int fase = 2)
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = modalita;
        w->Fase = fase;
        w->SubFase = 1;
        w->Campitor.LargMax = 6.0;
        w->ModPtA.Nord = 1;
        w->ModPtB.Nord = 101;
        w->LFile.push_back(CreaFilaAB(w->Campitor, kFilaRiferimento, 1, 0, 1, 0, 101));
        VKModPtABCreaFileNuove(*w, 3);
        w->FilaCorr = kFilaRiferimento;
        w->FilaUltimaFinita = kFilaRiferimento;
        w->FileFatte = 1;
        lavoro.Sostituisci(w);
        return *w;
    }
    void posizione(double E, double N, double gon)
    {
        gnss.Scrivi([&](GnssRecords& r) {
            TStatoGPS& s = r.Strumento.StatoGPS;
            s.EstLav = s.EstGPSCentro = E;
            s.NordLav = s.NordGPSCentro = N;
            s.Direz = gon;
            s.SetMoveStatus(kMoveAvanti);
        });
    }
    void esegui(InsiemeBottoni i, std::int32_t codice)
    {
        CicloCalcoli c;
        c.Adesso = clock.now();
        c.Lavoro = &lavoro;
        comandi->Esegui(i, codice, c);
    }
    void button(std::int32_t c) { esegui(InsiemeBottoni::Buttons, c); }
    void graf(std::int32_t c) { esegui(InsiemeBottoni::BtnsGraf, c); }
    void info(std::int32_t c) { esegui(InsiemeBottoni::BtnsInfo, c); }
    std::vector<TFile> passate() { return lavoro.Leggi()->LFile; }
    std::size_t oggettiOffset()
    {
        return vista.VKElGr.Leggi([](const CElemVK::Liste& l) {
            return static_cast<std::size_t>(std::count_if(l.LOgg.begin(), l.LOgg.end(),
                                                          [](const ROgg& o) { return o.Tipo == tipo_ogg::Offset; }));
        });
    }
};

TEST(Comandi, EveryCodeWithoutAJobIsHarmlessAndJobCodesDoNothing)
{
    for (const InsiemeBottoni set : {InsiemeBottoni::Buttons, InsiemeBottoni::BtnsGraf, InsiemeBottoni::BtnsInfo}) {
        Banco b;
        for (std::int32_t codice = 0; codice <= 7000; ++codice) {
            if (codice == 169)
                continue; // the folder window: see its own test
            b.log.clear();
            b.suoni.clear();
            b.esegui(set, codice);
            if (CodiceRichiedeLavoro(set, codice)) {
                EXPECT_TRUE(b.log.empty()) << codice;
                EXPECT_TRUE(b.suoni.empty()) << codice;
                EXPECT_TRUE(b.salvataggi.empty()) << codice;
                EXPECT_FALSE(b.vista.Disposizione().OffSet) << codice;
            }
        }
    }
}

// Code -> the calls its owners see, with a job of the given mode (0: none).
struct Riga {
    InsiemeBottoni set;
    std::int32_t codice;
    int modo;
    Log attese;
};

TEST(Comandi, CodesReachTheirOwners)
{
    using I = InsiemeBottoni;
    const std::vector<Riga> righe = {
        {I::Buttons, 21, 2, {"VKModCurvABIniziaAB"}},
        {I::Buttons, 22, 2, {"VKModCurvABCompletaAB"}},
        {I::Buttons, 31, 3, {"VKModDrittoContInitFase0"}},
        {I::Buttons, 32, 3, {"VKModDrittoContChiudiCont"}},
        {I::Buttons, 33, 3, {"VKModDrittoContAddNewCont"}},
        {I::Buttons, 34, 3, {"VKModDrittoCont_AskPoint(1)"}},
        {I::Buttons, 35, 3, {"VKModDrittoCont_AskPoint(2)"}},
        {I::Buttons, 36, 3, {"VKModDrittoContCalcolaPt"}},
        {I::Buttons, 37, 3, {"VKModDrittoFineSelezione"}},
        {I::Buttons, 38, 3, {"VKModDrittoContPuntoABDaPosizione(true)"}},
        {I::Buttons, 39, 3, {"VKModDrittoContPuntoABDaPosizione(false)"}},
        {I::Buttons, 41, 4, {"VKModFreeContInitFase0"}},
        {I::Buttons, 42, 4, {"VKModFreeContChiudiCont"}},
        {I::Buttons, 43, 4, {"VKModFreeContAddNewCont"}},
        {I::Buttons, 61, 6, {"VKModPiantaPaliIniziaAB"}},
        {I::Buttons, 62, 6, {"VKModPiantaPaliCompletaAB"}},
        {I::Buttons, 64, 6, {"VKModPiantaPaliPuntoTestata"}},
        {I::Buttons, 67, 6, {"VKModPiantaPaliPuntoTestata"}},
        {I::Buttons, 71, 7, {"VKModAutocadIniziaAB"}},
        {I::Buttons, 72, 7, {"VKModAutocadCompletaAB"}},
        {I::Buttons, 100, 0, {"MostraNewJobVF(false)"}},
        {I::Buttons, 102, 0, {"MostraJobManFV"}},
        {I::Buttons, 120, 0, {"ChiudiNewJobVF", "MostraDxfManFV"}},
        {I::Buttons, 121, 0, {"ChiudiNewJobVF"}},
        {I::Buttons, 122, 0, {"VKCreaNuovoLavoro", "ChiudiNewJobVF", "VKControlloConnessioneAssente"}},
        {I::Buttons, 140, 0, {"ChiudiSettaggiGenVF"}},
        {I::Buttons, 141, 0, {"GS_ChangeLan"}},
        {I::Buttons, 142, 0, {"RicostruisciSettaggi"}},
        {I::Buttons, 150, 0, {"ChiudiGPSInfoVF"}},
        {I::Buttons, 160, 0, {"ChiudiJobManFV"}},
        {I::Buttons, 161, 0, {"JMDelete_Ask"}},
        {I::Buttons, 162, 0, {"JMBackup_Vkw"}},
        {I::Buttons, 163, 0, {"JMReopen_Ask"}},
        {I::Buttons, 164, 0, {"JMDelete_Yes"}},
        {I::Buttons, 165, 0, {"JMDelete_No"}},
        {I::Buttons, 166, 0, {"JMReopen_Yes"}},
        {I::Buttons, 167, 0, {"JMReopen_No"}},
        {I::Buttons, 168, 0, {"JMServer_Dxf"}},
        {I::Buttons, 170, 0, {"JMServer_Vkw"}},
        {I::Buttons, 171, 0, {"JMDelete_Older"}},
        {I::Buttons, 180, 0, {"ChiudiDxfManFV"}},
        {I::Buttons, 181, 0,
         {"DxfManSelezionato", "ChiudiDxfManFV", "MostraNewJobVF(true)", "VKCreaNuovoLavoro", "ChiudiNewJobVF"}},
        {I::Buttons, 202, 1, {"AggancioManuale"}},
        {I::Buttons, 205, 3, {"VKModDrittoContCreaFile(preview)"}},
        {I::Buttons, 205, 6, {"VKModPiantaPaliRicalcolaFile(preview)"}},
        {I::Buttons, 208, 3, {"VKModDrittoContCreaFile(apply)"}},
        {I::Buttons, 208, 8, {"VKModPiantaPaliRicalcolaFile(apply)"}},
        {I::Buttons, 204, 4, {"VKModFreeContCommutaGuida"}},
        {I::Buttons, 204, 3, {"VKModDrittoContApriOffset"}},
        {I::Buttons, 204, 6, {"VKModPiantaPaliRicalcolaFile(preview)"}},
        {I::Buttons, 214, 1, {"PandrelRicalcolaFile(preview)"}},
        {I::Buttons, 218, 1, {"PandrelRicalcolaFile(apply)"}},
        {I::Buttons, 402, 2, {"VKModCurvABTerminaLavoro", "ForzaChiusuraSezioni(true)"}},
        {I::Buttons, 402, 3, {"VKModDrittoContTerminaLavoro", "ForzaChiusuraSezioni(true)"}},
        {I::Buttons, 402, 4, {"VKModFreeContTerminaLavoro", "ForzaChiusuraSezioni(true)"}},
        {I::Buttons, 402, 6, {"VKModPiantaPaliTerminaLavoro", "ForzaChiusuraSezioni(true)"}},
        {I::BtnsGraf, 1104, 0, {"MostraSettaggiGenVF"}},
        {I::BtnsGraf, 1105, 0, {"ApplicaColori"}},
        {I::BtnsGraf, 1110, 6, {"VKModPiantaPaliInvertiBloccoOffset", "VKModPiantaPaliRicalcolaFile(preview)"}},
        {I::BtnsGraf, 1111, 0, {"WebcamAttiva"}},
        {I::BtnsGraf, 2150, 0, {"ApriChiudiSezione 50 -1"}},
        {I::BtnsGraf, 2500, 0, {"ApriChiudiSezione 400 -1"}},
        {I::BtnsGraf, 4101, 0, {"EscavatoreInvertiPianta"}},
        {I::BtnsGraf, 4102, 0, {"EscavatoreCalibraBasePiombo"}},
        {I::BtnsGraf, 4103, 0, {"EscavatoreSpostaBasePiombo(-)"}},
        {I::BtnsGraf, 4104, 0, {"EscavatoreSpostaBasePiombo(+)"}},
        {I::BtnsGraf, 5201, 0, {"PiantaPaliInvertiAutomatico"}},
        {I::BtnsGraf, 5204, 0, {"PiantaPaliInvertiAutomatico"}},
        {I::BtnsGraf, 6101, 0, {"Industria40AzzeraFlussometro"}},
        {I::BtnsGraf, 6111, 1, {"AutosterzoCommuta", "AggancioManuale"}},
        {I::BtnsGraf, 6131, 0, {"CaterpillarCommuta"}},
        {I::BtnsGraf, 6132, 0, {"CaterpillarTest(left)"}},
        {I::BtnsGraf, 6133, 0, {"CaterpillarTest(right)"}},
        {I::BtnsGraf, 6141, 0, {"SeminatriceCommuta"}},
        {I::BtnsGraf, 6151, 0, {"Industria40AutoCommuta"}},
        {I::BtnsGraf, 6152, 0, {"Industria40AutoTest(left)"}},
        {I::BtnsGraf, 6153, 0, {"Industria40AutoTest(right)"}},
        {I::BtnsInfo, 3101, 0, {"MostraGPSInfoVF"}},
        {I::BtnsInfo, 6121, 0, {"FinestraPuntiSuKili"}},
    };
    for (const Riga& r : righe) {
        Banco b;
        if (r.modo != 0)
            b.apri(r.modo);
        b.esegui(r.set, r.codice);
        EXPECT_EQ(b.log, r.attese) << r.codice << " mode " << r.modo;
    }
}

TEST(Comandi, CodesWithTheirOwnEffect)
{
    {
        Banco b;
        b.apri();
        for (std::int32_t c : {13, 63, 73}) {
            b.programma.FinestraSceltaAngolo.store(false);
            b.button(c);
            EXPECT_TRUE(b.programma.FinestraSceltaAngolo.load()) << c;
        }
    }
    Banco b;
    b.button(101);
    EXPECT_TRUE(b.programma.FinestraCampitor.load());
    b.button(103);
    EXPECT_EQ(b.barra.Code(), "CLOSEAPPLICATION_ASK");
    b.button(401);
    EXPECT_FALSE(b.barra.Visible());
    b.apri();
    b.button(203);
    EXPECT_EQ(b.barra.Code(), "CLOSEWORK_ASK");
    b.button(403);
    EXPECT_FALSE(b.barra.Visible());
    b.button(400);
    EXPECT_EQ(b.programma.AppStatus.load(), 2);

    b.button(1000);
    EXPECT_TRUE(b.comandi->ScenaMappaSospesa());
    b.button(1000); // a second suspend holds once
    b.button(1001);
    EXPECT_FALSE(b.comandi->ScenaMappaSospesa());
    EXPECT_TRUE(b.lavoro.Lock().BeginFrame()); // the scene draws again
    b.lavoro.Lock().EndFrame(true);

    const double zoom = b.vista.Zoom_Tractor_Larg.load();
    b.graf(1101);
    EXPECT_LT(b.vista.Zoom_Tractor_Larg.load(), zoom);
    b.graf(1102);
    EXPECT_DOUBLE_EQ(b.vista.Zoom_Tractor_Larg.load(), zoom);
    b.graf(1105);
    EXPECT_EQ(b.vista.CombineColor.load(), 1);
    b.graf(1106);
    EXPECT_TRUE(b.programma.Draw_LineCircle.load());
    const bool fissa = b.imp.Draw_DirGraf.load();
    b.graf(1107);
    EXPECT_NE(b.imp.Draw_DirGraf.load(), fissa);
    b.posizione(3, 3, 50); // heading north-east: pi/4
    b.graf(1108);
    EXPECT_NEAR(b.programma.Draw_DirOffset.load(), kPi / 2 - kPi / 4, 1e-9);
    b.graf(1109);
    EXPECT_DOUBLE_EQ(b.programma.Draw_DirOffset.load(), 0.0);
    b.graf(2604);
    EXPECT_TRUE(b.programma.FinestraGestDosaggio.load());
    b.sezioni.ugelli = true;
    b.graf(2604);
    EXPECT_TRUE(b.programma.FinestraGestUgelli.load());
    b.graf(6112);
    EXPECT_TRUE(b.programma.FinestraGuidaAuto.load());

    b.gnss.Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.ContaKM = 1234; });
    b.suoni.clear();
    b.info(3102);
    EXPECT_DOUBLE_EQ(b.gnss.Snapshot().StatoGPS.ContaKM, 0.0);
    EXPECT_EQ(b.suoni, std::vector<int>{200});
    for (int atteso : {1, 2, 0}) {
        b.info(3103);
        EXPECT_EQ(b.vista.AreaInfoData.load(), atteso);
    }
}

TEST(Comandi, DemoSpeedCycles)
{
    Banco b;
    std::vector<int> visti;
    for (int k = 0; k < 5; ++k) {
        b.info(3104);
        visti.push_back(b.lavori.velocita);
    }
    EXPECT_EQ(visti, (std::vector<int>{2, 3, 4, 1, 2}));
    EXPECT_EQ(ProssimaVelocitaDemo(0), 1);
}

TEST(Comandi, HookButtonEndsAPassOrAnAttempt)
{
    for (int stato : {1, 50, 100}) {
        Banco b;
        b.apri().Agganciato = stato;
        b.button(202);
        EXPECT_EQ(b.log, Log{"TerminaFila"}) << stato;
    }
}

TEST(Comandi, SectionButtonForcedClosedDoesNothing)
{
    Banco b;
    b.sezioni.chiusaForzata = 7;
    b.graf(2107);
    EXPECT_TRUE(b.log.empty());
    EXPECT_TRUE(b.suoni.empty());
    b.graf(2108);
    EXPECT_EQ(b.log, Log{"ApriChiudiSezione 8 -1"});
    EXPECT_EQ(b.suoni, std::vector<int>{101});
}

TEST(Comandi, DosingButtonTogglesTheGeneralSectionOnlyWithoutAJob)
{
    {
        Banco b;
        b.sezioni.dosaggio = true;
        b.graf(2601);
        EXPECT_EQ(b.log, Log{"InvertiSezioneGenerale"});
    }
    {
        Banco b;
        b.sezioni.dosaggio = true; // the controller says so, but a job is open
        b.apri(1, 2);
        b.graf(2601);
        EXPECT_EQ(b.log, Log{"AggancioManuale"});
    }
    {
        Banco b;
        b.apri(1, 1); // outside the working phase
        b.graf(2601);
        EXPECT_TRUE(b.log.empty());
    }
    {
        Banco b;
        b.graf(2602);
        EXPECT_TRUE(b.log.empty());
        b.sezioni.proporz = true;
        b.graf(2603);
        EXPECT_EQ(b.log, Log{"ApriSezioneProporzionale 2"});
    }
}

TEST(Comandi, OffsetBarOpensWithTheMeasuredSignAndPreviews)
{
    Banco b;
    b.apri();
    // The reference pass lies 2 m right of the machine and runs its way.
    b.posizione(-2.0, 40, 0);
    b.button(204);
    EXPECT_TRUE(b.vista.Disposizione().OffSet);
    EXPECT_DOUBLE_EQ(b.imp.OffSetLarg.load(), 6.0);
    {
        auto l = b.lavoro.Leggi();
        EXPECT_NEAR(l->OffSetVal, -2.0, 1e-9);
        EXPECT_EQ(l->OffSetPass, kFilaRiferimento);
        EXPECT_EQ(l->LFile.size(), 7u); // a preview changes no pass
    }
    EXPECT_EQ(b.oggettiOffset(), 1u + 1u + 2u * 30u);
    b.button(204);
    EXPECT_FALSE(b.vista.Disposizione().OffSet);
    EXPECT_EQ(b.oggettiOffset(), 0u);
}

TEST(Comandi, HeldAdjustStepsThenApplySaves)
{
    Banco b;
    b.apri();
    b.posizione(-2.0, 40, 0);
    b.button(204);
    b.vista.ButtonTimeStart.store(b.clock.now());
    b.vista.ButtonTimeElab.store(b.clock.now() - 300);
    b.button(207);
    EXPECT_NEAR(b.imp.OffSetLarg.load(), 6.01, 1e-9);
    b.button(207); // within 250 ms: no step
    EXPECT_NEAR(b.imp.OffSetLarg.load(), 6.01, 1e-9);
    b.clock.advance(300);
    b.button(206);
    EXPECT_NEAR(b.imp.OffSetLarg.load(), 6.00, 1e-9);

    b.button(205); // the lock on: passes every 6 m from the reference pass
    EXPECT_TRUE(b.lavoro.Leggi()->OffSetBlock);
    b.button(208);
    EXPECT_FALSE(b.vista.Disposizione().OffSet);
    ASSERT_EQ(b.salvataggi.size(), 1u);
    EXPECT_TRUE(b.salvataggi[0].CopiaSuBuffer);
    // With the lock on the passes are laid every OffSetLarg from the
    // reference pass, the positive value to the right of the machine's
    // heading (north: east); none doubles the reference pass.
    int suRiferimento = 0, destra6 = 0, sinistra6 = 0;
    for (const TFile& f : b.passate()) {
        suRiferimento += std::fabs(f.PT1.Est) < 1e-9;
        destra6 += std::fabs(f.PT1.Est - 6.0) < 1e-9;
        sinistra6 += std::fabs(f.PT1.Est + 6.0) < 1e-9;
    }
    EXPECT_EQ(suRiferimento, 1);
    EXPECT_EQ(destra6, 1);
    EXPECT_EQ(sinistra6, 1);
}

TEST(Comandi, OffsetCodesNeverRelayCurvedPasses)
{
    for (int modo : {2, 12}) {
        Banco b;
        b.apri(modo);
        b.imp.OffSetLarg.store(1.5);
        const std::vector<TFile> prima = b.passate();
        for (std::int32_t c : {204, 205, 206, 207, 208})
            b.button(c);
        EXPECT_EQ(b.passate(), prima) << modo;
        EXPECT_EQ(b.oggettiOffset(), 0u);
        EXPECT_DOUBLE_EQ(b.imp.OffSetLarg.load(), 1.5);
        EXPECT_FALSE(b.vista.Disposizione().OffSet);
        EXPECT_TRUE(b.salvataggi.empty());
    }
}

TEST(Comandi, PauseToggle)
{
    Banco b;
    b.apri();
    b.vista.TipoCoord.store(1);
    b.posizione(5, 6, 100);
    b.button(201);
    {
        auto l = b.lavoro.Leggi();
        EXPECT_TRUE(l->InPausa);
        EXPECT_DOUBLE_EQ(l->PausaX, 5.0);
        EXPECT_DOUBLE_EQ(l->PausaLastY, 6.0);
        EXPECT_NEAR(l->PausaDir, 0.0, 1e-9);
        EXPECT_EQ(l->PausaLastTC, 1);
    }
    EXPECT_EQ(b.vista.TipoCoord.load(), 0);
    EXPECT_EQ(b.log, Log{"ForzaChiusuraSezioni(true)"});
    const auto conta = [&b](std::string_view tipo) {
        return b.vista.VKElGr.Leggi([tipo](const CElemVK::Liste& l) {
            return std::count_if(l.LOgg.begin(), l.LOgg.end(), [tipo](const ROgg& o) { return o.Tipo == tipo; });
        });
    };
    EXPECT_EQ(conta(tipo_ogg::PauseTrace), 1);
    EXPECT_EQ(conta(tipo_ogg::Pause), 1);
    b.button(201);
    EXPECT_FALSE(b.lavoro.Leggi()->InPausa);
    EXPECT_EQ(b.vista.TipoCoord.load(), 1);
    EXPECT_EQ(conta(tipo_ogg::PauseTrace), 0);
    EXPECT_EQ(conta(tipo_ogg::Pause), 1);
}

TEST(Comandi, JobEnd)
{
    {
        // Straight AB hooked: the pass ends, then the job.
        Banco b;
        TWork& w = b.apri();
        w.Agganciato = 100;
        w.FilaCorr = 1;
        b.button(402);
        auto l = b.lavoro.Leggi();
        EXPECT_EQ(l->Fase, 3);
        EXPECT_EQ(l->LFile[static_cast<std::size_t>(VKModPtABTrovaIndiceFila(*l, 1))].Fatta, 1);
        EXPECT_EQ(b.log, Log{"ForzaChiusuraSezioni(true)"});
    }
    {
        // DXF tracing: the first press only switches the tracing state.
        Banco b;
        b.apri(7).Agganciato = 100;
        b.button(402);
        EXPECT_TRUE(b.log.empty());
        EXPECT_EQ(b.lavoro.Leggi()->DXFTracciamento, 2);
        b.button(402);
        EXPECT_EQ(b.log, (Log{"VKModAutocadTerminaFila", "VKModAutocadTerminaLavoro", "ForzaChiusuraSezioni(true)"}));
    }
    {
        // Pile rows without passes: no pass end even when hooked.
        Banco b;
        b.altri.passatePali = false;
        b.apri(8).Agganciato = 100;
        b.button(402);
        EXPECT_EQ(b.log, (Log{"VKModPiantaPaliTerminaLavoro", "ForzaChiusuraSezioni(true)"}));
    }
}

TEST(Comandi, PointButtonsDriveTheStraightMode)
{
    Banco b;
    b.apri(1, 0).LFile.clear();
    b.posizione(10, 10, 0);
    b.button(11);
    EXPECT_EQ(b.lavoro.Leggi()->Fase, 1);
    EXPECT_TRUE(b.ab->AttesaInCorso());
    b.button(12); // refused while point A is pending
    EXPECT_EQ(b.lavoro.Leggi()->Fase, 1);
}

TEST(Comandi, DxfFolderWindowIsAskedOfTheWindowThread)
{
    Banco b;
    b.button(169);
    EXPECT_TRUE(b.comandi->AttesaCartellaDxf());
    EXPECT_EQ(b.suoni, std::vector<int>{200});
    EXPECT_TRUE(b.log.empty()); // nothing waits for the window
    b.button(169);              // asked once
    EXPECT_EQ(b.coda.InAttesa(), 1u);
    b.comandi->RisposteFinestre();
    EXPECT_TRUE(b.log.empty());

    b.coda.Esegui(); // the window thread opens it
    b.comandi->RisposteFinestre();
    EXPECT_EQ(b.log, (Log{"FinestraCartellaDxf", "AggiornaListaDxf /dati/dxf"}));
    EXPECT_EQ(b.suoni, (std::vector<int>{200, 200}));
    EXPECT_FALSE(b.comandi->AttesaCartellaDxf());

    // A queue closed at shut-down ends the wait without a folder.
    b.log.clear();
    b.coda.Chiudi();
    b.button(169);
    b.comandi->RisposteFinestre();
    EXPECT_EQ(b.log, Log{"AggiornaListaDxf none"});
}

} // namespace
} // namespace velkor
