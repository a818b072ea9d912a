// labels: autosteer serial threads
// The autosteer controller: the control law against worked cases, the
// target choice, the wheel scaling, the calibration, the command text, a
// closed loop with a bicycle-model vehicle, and the thread against a
// libmodbus motor driver and angle sensor on pseudo-terminals: engagement,
// and the stop frame on every way the steering ends.
#include "guidance/guida_automatica.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/gruppi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/program_state.h"
#include "guidance/guida_automatica_protocollo.h"
#include "peers/modbus_peer.h"
#include "peers/pty_peer.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::ModbusPeer;
using testpeers::PtyPair;
constexpr double kPi = std::numbers::pi;

// The pass along the x axis, eastward; the vehicle 0.30 m right of it.
IngressiComando esempio()
{
    IngressiComando in;
    in.Lavoro = true;
    in.Automatico = 1;
    in.H = -0.05; // heading away from the line
    in.TX = 50.0;
    in.TY = -0.30;
    in.Speed = 2.0;
    in.AX = 0.0;
    in.AY = 0.0;
    in.BX = 100.0;
    in.BY = 0.0;
    return in;
}

TGuidaAutomaticaDev regole()
{
    TGuidaAutomaticaDev dev;
    dev.ComMinimo = 100;
    dev.ComMassimo = 500;
    return dev;
}

TEST(LeggeDiControllo, WorkedCases)
{
    struct Caso {
        const char* nome;
        void (*prepara)(IngressiComando&, TGuidaAutomaticaDev&, StatoComando&);
        const char* atteso;
    } casi[] = {
        {"0.30 m off, heading away, at the lowest speed: 100 + round(0.25/0.45 x 400)",
         [](IngressiComando&, TGuidaAutomaticaDev&, StatoComando&) {}, "322"},
        {"at ComRidSpeedMax the command keeps 10 %",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.Speed = 20.0; }, "32"},
        {"motor direction inverted",
         [](IngressiComando&, TGuidaAutomaticaDev& d, StatoComando&) { d.ComInverti = true; }, "-322"},
        {"equal band bounds give 0",
         [](IngressiComando&, TGuidaAutomaticaDev& d, StatoComando&) { d.VicinanzaMin = d.VicinanzaMax = 0.5; }, "0"},
        {"below the speed gate (0.25 km/h) the command is 0",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.Speed = 0.2; }, "0"},
        {"heading towards the line: ComMinimo",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.H = 0.05; }, "100"},
        {"wheels beyond the limit: the last magnitude, turned back",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando& s) {
             in.AngRuota = 0.2;
             s.LastComando = 400;
         },
         "-400"},
        {"wheels beyond the limit to the right: turned back left",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando& s) {
             in.AngRuota = -0.2;
             s.LastComando = 400;
         },
         "400"},
        {"left of the line: the sign turns",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) {
             in.TY = 0.30;
             in.H = 0.05;
         },
         "-322"},
        {"disengaged: nothing", [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.Automatico = -1; }, ""},
        {"no job: nothing", [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.Lavoro = false; }, ""},
        {"no target: 0 is not even sent",
         [](IngressiComando& in, TGuidaAutomaticaDev&, StatoComando&) { in.BX = 0.0; }, ""},
    };
    for (const Caso& c : casi) {
        IngressiComando in = esempio();
        TGuidaAutomaticaDev dev = regole();
        StatoComando s;
        c.prepara(in, dev, s);
        CalcolaComando(in, dev, s);
        EXPECT_EQ(s.SendComando, c.atteso) << c.nome;
    }

    // The fields of the 322 step.
    StatoComando s;
    CalcolaComando(esempio(), regole(), s);
    EXPECT_NEAR(s.DistTracPerp, 0.30, 1e-9);
    EXPECT_TRUE(s.TracDestra);
    EXPECT_TRUE(s.MusoDestra);
    EXPECT_EQ(s.LastComando, 322);
    EXPECT_DOUBLE_EQ(s.DistFilaMin, 0.05);
    EXPECT_DOUBLE_EQ(s.DistFilaMax, 0.5);
    EXPECT_NEAR(s.DistFilaDir, 0.25 / 0.45 * 10.0 * kPi / 200.0, 1e-12);
}

TEST(LeggeDiControllo, WheelScalingAndCommandText)
{
    TGuidaAutomaticaDev dev; // type A: 400 .. 1600 .. 2800
    EXPECT_NEAR(VolanteToAngolo(2800, dev), kPi / 4, 1e-12);
    EXPECT_NEAR(VolanteToAngolo(400, dev), -kPi / 4, 1e-12);
    EXPECT_EQ(VolanteToAngolo(0, dev), 0.0);
    EXPECT_EQ(AngoloToVolante(kPi / 4, dev), 2800);
    EXPECT_EQ(AngoloToVolante(kPi / 4 + 2 * kPi, dev), 2800);
    dev.VolInverti = true;
    EXPECT_NEAR(VolanteToAngolo(2800, dev), -kPi / 4, 1e-12);
    EXPECT_EQ(AngoloToVolante(-kPi / 4, dev), 2800);
    dev.VolUsbMinimo[0] = dev.VolUsbMassimo[0];
    EXPECT_EQ(VolanteToAngolo(2800, dev), 0.0);
    EXPECT_NEAR(SistemaAngolo(3 * kPi / 2), -kPi / 2, 1e-12);

    TGuidaAutomaticaDev m = regole();
    EXPECT_EQ(MessaggioComando("322", 55, m), " 55(ms.) 322<-");
    EXPECT_EQ(MessaggioComando("-5", 5000, m), "999(ms.)   5->");
    EXPECT_EQ(MessaggioComando("0", 5, m), "");
    m.ComInverti = true;
    EXPECT_EQ(MessaggioComando("322", 55, m), " 55(ms.) 322->");
}

TEST(LeggeDiControllo, CalibrationFinishAfter5And12Metres)
{
    auto guida = [](double metri, int& forz, RecordGuidaCalibrazione& c, bool& finita) {
        std::optional<std::int32_t> d;
        for (int i = 0; i <= static_cast<int>(metri / 1.5); ++i)
            d = CalibraVolante(forz, c, i * 1.5, 0.0, 1700 + (i % 2) * 20, 1600, finita);
        return d;
    };
    int forz = 1;
    RecordGuidaCalibrazione c;
    bool finita = false;
    guida(5.0, forz, c, finita);
    forz = 2; // finish pressed at 5 m: refused, sampling goes on
    EXPECT_FALSE(CalibraVolante(forz, c, 7.5, 0.0, 1710, 1600, finita));
    EXPECT_FALSE(finita);
    EXPECT_EQ(forz, 1);

    forz = 1;
    c = {};
    guida(12.0, forz, c, finita);
    forz = 2; // at 12 m: applied at once
    const auto d = CalibraVolante(forz, c, 13.5, 0.0, 1710, 1600, finita);
    EXPECT_TRUE(finita);
    EXPECT_EQ(forz, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, 109); // mean 1709 of ten samples
    EXPECT_EQ(c.Cont, 0);

    forz = 3; // cancel: nothing applied
    EXPECT_FALSE(CalibraVolante(forz, c, 0.0, 0.0, 1700, 1600, finita));
    EXPECT_TRUE(finita);
}

TFile passata(int num, double y, double lunghezza = 100.0)
{
    TFile f;
    f.Num = num;
    f.PT1.Est = 0.0;
    f.PT1.Nord = y;
    f.PT2.Est = lunghezza;
    f.PT2.Nord = y;
    return f;
}

TEST(Bersaglio, HookedPassNearestPassAndPieces)
{
    TWork w;
    w.Modalita = 1;
    w.LFile = {passata(1, 0.0), passata(2, 3.0), passata(3, 6.0)};
    // Not hooked: the nearest pass whose line the heading meets.
    const double h = 0.01;
    EXPECT_EQ(CalcoloVicinanza(&w, 50.0, 3.4, h).NumFila, 1);
    // Exactly parallel lines never meet: skipped.
    EXPECT_EQ(CalcoloVicinanza(&w, 50.0, 3.4, 0.0).NumFila, -1);
    // Hooked: the current pass, however far.
    w.Agganciato = 100;
    w.FilaCorr = 3;
    EXPECT_EQ(CalcoloVicinanza(&w, 50.0, 3.4, h).NumFila, 2);
    EXPECT_EQ(CalcoloVicinanza(nullptr, 0, 0, 0), Bersaglio{});

    // A curved pass: the nearest piece of its projected points.
    w.Modalita = 2;
    TFile& f = w.LFile[2];
    for (int i = 0; i <= 4; ++i) {
        TPunti p;
        p.Est = i * 25.0;
        p.Nord = 6.0 + (i == 2 ? 1.0 : 0.0);
        f.LPtPrg.push_back(p);
    }
    const Bersaglio b = CalcoloVicinanza(&w, 60.0, 6.5, h);
    EXPECT_EQ(b.NumFila, 2);
    EXPECT_EQ(b.NumPezzoFila, 2);
    double ax, ay, bx, by;
    ASSERT_TRUE(SegmentoBersaglio(w, b, ax, ay, bx, by));
    EXPECT_EQ(ax, 50.0);
    EXPECT_EQ(bx, 75.0);

    // Mode 3: a drawn headland curve nearer than the pass.
    w.Modalita = 3;
    CCurva cv;
    cv.Disegna = true;
    for (int i = 0; i < 3; ++i) {
        TPunti p;
        p.Est = 40.0 + i * 20.0;
        p.Nord = 10.0 + i;
        cv.LPtCurva.push_back(p);
    }
    w.Curve.push_back(cv);
    const Bersaglio bc = CalcoloVicinanza(&w, 55.0, 10.5, 0.3);
    EXPECT_EQ(bc.NumCurva, 0);
    EXPECT_EQ(bc.NumPezzoCurva, 0);
}

// A bicycle-model vehicle on the autosteer: wheelbase 2.5 m, 8 km/h, the
// motor turning the wheels by the simulator's rule (|c| / ComMassimo
// degrees per command, 10 commands a second), ComMinimo 500, ComMassimo
// 1000, the default band 0.05..0.50 m and approach angle 10. From 1 m off
// the line it must come into the band and settle within 0.10 m.
TEST(LeggeDiControllo, ClosedLoopSettlesOntoThePass)
{
    TGuidaAutomaticaDev dev;
    dev.ComMinimo = 500;
    dev.ComMassimo = 1000;
    const double dt = 0.1;
    const double v = 8.0 / 3.6;
    const double passo = 2.5;
    double x = 0.0, y = -1.0, h = 0.0, ruota = 0.0;
    StatoComando s;
    double massimoDopo = 0.0;
    double ingresso = -1.0;
    double ultimoFuori = 0.0; // last time beyond 0.10 m
    for (int i = 0; i < 600; ++i) {
        IngressiComando in;
        in.Lavoro = true;
        in.Automatico = 1;
        in.H = h;
        in.TX = x;
        in.TY = y;
        in.Speed = 8.0;
        in.AngRuota = ruota;
        in.DistAsseSterzo = passo;
        in.AX = -10.0;
        in.BX = 1000.0;
        CalcolaComando(in, dev, s);
        const int c = std::stoi(s.SendComando);
        ruota = std::clamp(ruota + c / static_cast<double>(dev.ComMassimo) * kPi / 180.0, -0.6, 0.6);
        h += v / passo * std::tan(ruota) * dt;
        x += v * std::cos(h) * dt;
        y += v * std::sin(h) * dt;
        const double t = (i + 1) * dt;
        if (ingresso < 0 && std::fabs(y) < dev.VicinanzaMax)
            ingresso = t;
        if (std::fabs(y) > 0.10)
            ultimoFuori = t;
        if (t >= 40.0)
            massimoDopo = std::max(massimoDopo, std::fabs(y));
    }
    std::printf("closed loop from 1 m: inside 0.50 m after %.1f s, within 0.10 m for good after %.1f s, "
                "largest offset after 40 s %.3f m\n",
                ingresso, ultimoFuori, massimoDopo);
    EXPECT_GE(ingresso, 0.0);
    EXPECT_LT(ultimoFuori, 40.0);
    EXPECT_LT(massimoDopo, 0.10);
}

// ---- The thread against the Modbus peers -----------------------------------

class ThreadGuida : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("velkor_guida_" + std::to_string(rd()));
        fs::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_, DeviceIoHooks{});
        pool_ = std::make_unique<TPorteUsate>(
            *env_, platform::PortResolver({{{"COM2", motore_.slavePath()}, {"COM3", sensore_.slavePath()}}, {}}));
        auto t = std::make_unique<TDatiAttrezzo>();
        TGuidaAutomaticaDev& g = t->GuidaAutomaticaDev;
        g.TypeSensAng = 1;
        g.BaudRate = 115200;
        g.BaudRateSensAng = {115200, 115200};
        g.VolUsbCanale[1] = 0;
        g.ComMinimo = 100;
        g.ComMassimo = 500;
        attrezzo_.Aggiungi(std::move(t));
        peerSensore_.ImpostaRegistro(0, 70000 / 256);

        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = FaseDiLavoro(1);
        w->LFile = {passata(1, 0.0)};
        w->FilaCorr = 1;
        w->Agganciato = 100;
        lavoro_.Sostituisci(w);
        orologio_.set(1000);
        fix(true);

        TGuidaAutomaticaGen::Dipendenze d;
        d.Porte = pool_.get();
        d.Attrezzo = &attrezzo_;
        d.Gnss = &gnss_;
        d.Lavoro = &lavoro_;
        d.Programma = &programma_;
        d.Orologio = &orologio_;
        d.Presente = [] { return true; };
        d.RicevitoreRTK = [this] { return rtk_.load(); };
        d.Avviso = [this](CausaDisinserimento c) {
            std::lock_guard l(m_);
            avvisi_.push_back(c);
        };
        d.PausaMinima = std::chrono::milliseconds(2);
        guida_ = std::make_unique<TGuidaAutomaticaGen>(std::move(d));
    }
    void TearDown() override
    {
        guida_.reset();
        pool_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A fresh RTK fixed position 0.30 m right of the pass, heading away.
    void fix(bool fresco)
    {
        gnss_.Scrivi([&](GnssRecords& r) {
            r.Strumento.StatoGPS.EstGPSCentro = 50.0;
            r.Strumento.StatoGPS.NordGPSCentro = -0.30;
            r.Strumento.StatoGPS.Direz = 100.0 + 0.05 * 200.0 / kPi; // gon: slightly south of east
            r.Strumento.StatoGPS.Speed = velocita_;
            r.Strumento.Precisione.NavValid = 4;
            r.Strumento.Precisione.IsFixed = true;
            if (fresco)
                r.Strumento.ChkCom1_LastValidMessage = orologio_.now();
        });
    }
    // Lets `n` whole cycles run, the clock 60 ms on each (the fix kept
    // fresh when asked).
    void cicli(int n, bool fresco = true)
    {
        for (int i = 0; i < n; ++i) {
            orologio_.advance(60);
            if (fresco)
                fix(true);
            const auto prima = guida_->Stato().Cicli;
            ASSERT_TRUE(peerMotore_.Attendi([&] { return guida_->Stato().Cicli >= prima + 2; }));
        }
    }
    std::vector<CausaDisinserimento> avvisi()
    {
        std::lock_guard l(m_);
        return avvisi_;
    }
    int stop() const { return peerMotore_.Scritture(kRegControllo, kStop); }

    PtyPair motore_, sensore_;
    ModbusPeer peerMotore_{motore_};
    ModbusPeer peerSensore_{sensore_};
    Impostazioni imp_;
    fs::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    TAttrezzo attrezzo_;
    GnssState gnss_;
    LavoroCorrente lavoro_;
    ProgramState programma_;
    platform::FakeClock orologio_;
    std::atomic<bool> rtk_{true};
    double velocita_ = 2.0; // km/h
    std::mutex m_;
    std::vector<CausaDisinserimento> avvisi_;
    std::unique_ptr<TGuidaAutomaticaGen> guida_;
};

TEST_F(ThreadGuida, EngagedItSteersAndALostFixStopsTheMotor)
{
    guida_->AttivaThread();
    ASSERT_TRUE(guida_->ThreadAttivo());
    EXPECT_EQ(programma_.FinestraAvvertenze.load(), 1); // the warning is asked for
    cicli(2);
    EXPECT_EQ(guida_->Automatico(), -1); // available in the working phase
    EXPECT_EQ(guida_->Commuta(), 1);
    cicli(3);
    // Armed, then steered along path 0 (right of the line, heading away).
    EXPECT_EQ(peerMotore_.Registro(kRegModoPercorso0), 0x41);
    EXPECT_EQ(peerMotore_.Registro(kRegCorrente), 40);
    EXPECT_GE(peerMotore_.Scritture(kRegControllo, kAvvioPercorso0), 1);
    EXPECT_EQ(peerMotore_.Registro(0x6203), 322);
    EXPECT_EQ(peerMotore_.Rifiutate(), 0);
    EXPECT_EQ(guida_->PosVolante(), 70000 / 256 * 256);
    ASSERT_TRUE(guida_->DistanzaBarra());
    EXPECT_NEAR(*guida_->DistanzaBarra(), -0.30, 1e-9);
    const int prima = stop();

    // The receiver falls silent: after a second the autosteer lets go.
    cicli(20, false);
    EXPECT_EQ(guida_->Automatico(), -1);
    EXPECT_EQ(stop(), prima + 1);
    EXPECT_EQ(avvisi(), std::vector<CausaDisinserimento>{CausaDisinserimento::Posizione});
    EXPECT_FALSE(guida_->DistanzaBarra());
    guida_->DisattThread();
    EXPECT_EQ(stop(), prima + 1); // nothing was moving any more
}

TEST_F(ThreadGuida, StopFrameOnFloatFixStaleSensorAndShutdown)
{
    guida_->AttivaThread();
    cicli(2);
    guida_->Commuta();
    cicli(3);
    int n = stop();
    // A float solution disengages.
    gnss_.Scrivi([](GnssRecords& r) { r.Strumento.Precisione.IsFixed = false; });
    orologio_.advance(60);
    ASSERT_TRUE(peerMotore_.Attendi([&] { return stop() == n + 1; }));
    EXPECT_EQ(guida_->Automatico(), -1);

    // Engaged again; the sensor's replies go bad: after a second, stop.
    fix(true);
    cicli(1);
    guida_->Commuta();
    cicli(3);
    n = stop();
    peerSensore_.ImpostaRisposta([](const std::vector<std::uint8_t>&) {
        return std::vector<std::uint8_t>{1, 3, 2, 0, 0, 0, 0};
    });
    cicli(20);
    EXPECT_EQ(guida_->Automatico(), -1);
    EXPECT_EQ(stop(), n + 1);

    // Engaged once more; the thread is stopped while steering.
    peerSensore_.ImpostaRisposta({});
    cicli(2);
    guida_->Commuta();
    cicli(3);
    EXPECT_EQ(guida_->Automatico(), 1);
    n = stop();
    guida_->DisattThread();
    EXPECT_EQ(stop(), n + 1);
    EXPECT_FALSE(guida_->ThreadAttivo());
    const auto a = avvisi();
    EXPECT_EQ(a, (std::vector<CausaDisinserimento>{CausaDisinserimento::Posizione, CausaDisinserimento::Sensore}));
}

TEST_F(ThreadGuida, NoRtkNoWorkingPhaseAndLostPort)
{
    guida_->AttivaThread();
    cicli(2);
    // A receiver without RTK: engaging is undone before any frame goes out.
    rtk_.store(false);
    const std::size_t frames = peerMotore_.Accettate(); // the stop frame of 0 -> -1
    guida_->Commuta();
    cicli(3);
    EXPECT_EQ(guida_->Automatico(), -1);
    EXPECT_EQ(peerMotore_.Accettate(), frames);

    // Engaged, then the job leaves its working phase: 0 and the stop frame.
    rtk_.store(true);
    guida_->Commuta();
    cicli(3);
    ASSERT_EQ(guida_->Automatico(), 1);
    int n = stop();
    lavoro_.Scrivi()->Fase = 0;
    cicli(2);
    EXPECT_EQ(guida_->Automatico(), 0);
    EXPECT_EQ(stop(), n + 1);

    // Engaged, then the motor port goes away: disengaged.
    lavoro_.Scrivi()->Fase = FaseDiLavoro(1);
    cicli(2);
    guida_->Commuta();
    cicli(3);
    ASSERT_EQ(guida_->Automatico(), 1);
    pool_->ChiudiPorta("COM2");
    cicli(2);
    EXPECT_EQ(guida_->Automatico(), -1);
    EXPECT_EQ(avvisi(), std::vector<CausaDisinserimento>{CausaDisinserimento::Porta});
}

TEST_F(ThreadGuida, MotorTestsOnlyWithTheMachineStill)
{
    velocita_ = 0.5;
    guida_->AttivaThread();
    cicli(2);
    guida_->ImpostaTestComando("-500");
    cicli(2);
    EXPECT_TRUE(guida_->TestComando().empty());
    EXPECT_EQ(peerMotore_.Registro(0x620B), 500);
    EXPECT_EQ(peerMotore_.Scritture(kRegControllo, kAvvioPercorso1), 1);
    EXPECT_EQ(guida_->Stato().MsgTest.substr(0, 17), "01 06 62 0B 01 F4");

    velocita_ = 3.0;
    guida_->ImpostaTestComando("500");
    cicli(2);
    EXPECT_EQ(peerMotore_.Scritture(kRegControllo, kAvvioPercorso0), 0);
    EXPECT_EQ(avvisi(), std::vector<CausaDisinserimento>{CausaDisinserimento::TestInMoto});
    // The test moved the motor: the stop at shutdown.
    const int n = stop();
    guida_->DisattThread();
    EXPECT_EQ(stop(), n + 1);
}

} // namespace
} // namespace velkor
