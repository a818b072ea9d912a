// labels: excavator threads
// The pile driver's indicator boards and the excavator.
// Boards: the centring letters for the target's offsets and the dual
// antenna, the clear-then-code rule, the plumb bar with its blink beyond the
// range, and the two boards on a pseudo-terminal receiving their commands,
// each with its own last code, switched off at the stop; a dead plumb sensor
// never shows level.
// Excavator: its kind from the implement name and the edition, the working
// point, cabin point and plumb height against hand-computed values for level
// and tilted tools, the cabin-less calibration and its trim, the click and
// the proximity tone's length.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/impostazioni.h"
#include "peers/dispositivi_seriali_peer.h"
#include "peers/inclinometri_peer.h"
#include "piledriver/escavatore.h"
#include "piledriver/indicatori_pianta_pali.h"
#include "positioning/geometria_macchina.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::PtyPair;
using testpeers::Ricevuto;
using testpeers::SchedaSerialePeer;

// ---------------------------------------------------------------- codes

TEST(IndicatoriPianta, CentringLetters)
{
    struct Caso {
        IngressiCentramento in;
        const char* codice;
    };
    const Caso casi[] = {
        {{.X = 0.5, .Y = 1.0}, "HQ"},
        {{.X = 0.2, .Y = 1.0, .BX = true}, "IQ"},
        {{.X = -0.5, .Y = -1.0}, "NP"},
        {{.X = -0.1, .Y = -0.1, .BX = true, .BY = true}, "MO"},
        {{.X = 0.1, .Y = 0.2, .BX = true, .BY = true}, "IR"},
        // Both under a centimetre: one letter; only X: its L wins.
        {{.X = 0.005, .Y = -0.009, .BX = true, .BY = true}, "L"},
        {{.X = 0.005, .Y = 2.0, .BX = true}, "LQ"},
        {{.X = 2.0, .Y = 0.0}, "HL"},
        // The height difference of the two antennas while that solution runs.
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = true, .Dislivello = 0.2}, "HQE"},
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = true, .Dislivello = -0.2}, "HQA"},
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = true, .DoppioPreciso = true, .Dislivello = 0.2}, "HQF"},
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = true, .DoppioPreciso = true, .Dislivello = -0.2}, "HQB"},
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = true, .DoppioPreciso = true, .Dislivello = -0.005}, "HQG"},
        {{.X = 0.5, .Y = 1.0, .DoppioAttivo = false, .DoppioPreciso = true, .Dislivello = 0.2}, "HQ"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        EXPECT_EQ(CodiceCentramento(c.in), c.codice);
    }
}

TEST(IndicatoriPianta, CentringClearsBeforeEveryNewCode)
{
    std::string ultimo;
    std::vector<std::string> inviati;
    const auto passo = [&](const std::string& codice, bool spegni = false) {
        if (const auto c = InvioCentramento(ultimo, codice, spegni))
            inviati.push_back(*c);
    };
    passo("HQ"); // first: clear
    passo("HQ"); // then the code
    passo("HQ"); // unchanged: nothing
    passo("IQ"); // X to 0.2: clear, then IQ
    passo("IQ");
    passo("IQ", true); // stop: clear, even though IQ shows
    EXPECT_EQ(inviati, (std::vector<std::string>{"Z", "HQ", "Z", "IQ", "Z"}));
}

TEST(IndicatoriPianta, PlumbBarAndItsBlinkBeyondTheRange)
{
    int fuori = 0;
    EXPECT_EQ(CodicePiombo(-5.5, 1, 20, fuori), "0MAZI"); // 4.5/19 → bar 2
    EXPECT_EQ(CodicePiombo(5.5, 1, 20, fuori), "0MAZO");
    EXPECT_EQ(CodicePiombo(0.5, 1, 20, fuori), "0MAZ"); // within the dead band
    EXPECT_EQ(CodicePiombo(19.0, 1, 20, fuori), "0MAZV"); // bar 9
    EXPECT_EQ(fuori, 0);
    // A missing tilt is no level: the board goes dark.
    EXPECT_EQ(CodicePiombo(std::nullopt, 1, 20, fuori), "0");
    EXPECT_EQ(CodicePiombo(std::nan(""), 1, 20, fuori), "0");
    // Beyond the range (25°): the end light blinks 9 updates off, 9 on.
    std::vector<std::string> seq;
    for (int i = 0; i < 36; ++i)
        seq.push_back(CodicePiombo(25.0, 1, 20, fuori));
    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seq[static_cast<std::size_t>(i)], (i / 9) % 2 == 0 ? "0MA" : "0MAZ");
    }
    fuori = 0;
    EXPECT_EQ(CodicePiombo(-25.0, 1, 20, fuori), "0MZ");
    // Back within the range: the counter starts again.
    EXPECT_EQ(CodicePiombo(-5.5, 1, 20, fuori), "0MAZI");
    EXPECT_EQ(fuori, 0);
    // A range of nothing does not divide by zero.
    EXPECT_EQ(CodicePiombo(3.0, 5, 5, fuori), "0MAZ");
}

// ------------------------------------------------- boards on a pty

class IndicatoriSuPorta : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_ind_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_);
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM2", pty_.slavePath()}}, {}}));
    }
    void TearDown() override
    {
        gen_.reset();
        peer_.stop();
        std::filesystem::remove_all(dir_);
    }
    void crea(bool centramento, bool piombo)
    {
        TPiantaPaliDeviceGen::Dipendenze d;
        d.Porte = pool_.get();
        d.Settaggi = [] { return std::optional<TPiantaPaliDeviceDev>(TPiantaPaliDeviceDev{}); };
        d.Montato = [centramento, piombo](std::string_view n) {
            return (centramento && n == kSchedaCentramento) || (piombo && n == kScheda050237);
        };
        d.Centramento = [this] {
            std::lock_guard l(m_);
            return centr_;
        };
        d.InclinazioneY = [this] {
            std::lock_guard l(m_);
            return tilt_;
        };
        d.PiomboAssente = [this] { assente_.fetch_add(1); };
        d.Periodo = 40ms;
        gen_ = std::make_unique<TPiantaPaliDeviceGen>(std::move(d));
    }
    void imposta(IngressiCentramento c, std::optional<double> t)
    {
        std::lock_guard l(m_);
        centr_ = c;
        tilt_ = t;
    }
    std::vector<std::string> righe(std::string_view prefisso) const
    {
        std::vector<std::string> v;
        for (const Ricevuto& r : peer_.ricevuti())
            if (!r.binario && r.testo.starts_with(prefisso))
                v.push_back(r.testo);
        return v;
    }
    bool attendiRighe(std::string_view prefisso, std::size_t n)
    {
        const auto fine = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < fine) {
            if (righe(prefisso).size() >= n)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    Impostazioni imp_;
    std::filesystem::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    PtyPair pty_;
    SchedaSerialePeer peer_{pty_};
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TPiantaPaliDeviceGen> gen_;
    std::mutex m_;
    IngressiCentramento centr_;
    std::optional<double> tilt_;
    std::atomic<int> assente_{0};
};

// Both boards on one port: each keeps its own last code, so the centring
// board settles on its letters while the plumb board shows its bar; the stop
// clears the first and darkens the second.
TEST_F(IndicatoriSuPorta, BothBoardsReceiveTheirCodesAndAreSwitchedOff)
{
    imposta({.X = 0.5, .Y = 1.0}, -5.5);
    crea(true, true);
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    // Centring prefix "111", plumb prefix "1": the plumb lines are the
    // two-character ones.
    ASSERT_TRUE(attendiRighe("111", 2));
    const auto piombo = [&] {
        std::vector<std::string> v;
        for (const std::string& r : righe("1"))
            if (r.size() == 2)
                v.push_back(r);
        return v;
    };
    ASSERT_TRUE(attendiRighe("1", 7));
    EXPECT_EQ(righe("111"), (std::vector<std::string>{"111Z", "111HQ"}));
    EXPECT_EQ(piombo(), (std::vector<std::string>{"10", "1M", "1A", "1Z", "1I"}));
    // Steady: nothing more for a few updates.
    const auto n = gen_->Aggiornamenti();
    while (gen_->Aggiornamenti() < n + 4)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(righe("111").size(), 2u);
    EXPECT_EQ(piombo().size(), 5u);
    // X to 0.2 m inside the circle: a clear, then IQ.
    imposta({.X = 0.2, .Y = 1.0, .BX = true}, -5.5);
    ASSERT_TRUE(attendiRighe("111", 4));
    EXPECT_EQ(righe("111"), (std::vector<std::string>{"111Z", "111HQ", "111Z", "111IQ"}));
    EXPECT_EQ(gen_->Stato().CmdCentramento, "111IQ");
    EXPECT_EQ(gen_->Stato().CmdPiombo, "10MAZI");

    gen_->DisattThread();
    EXPECT_FALSE(gen_->ThreadAttivo());
    ASSERT_TRUE(attendiRighe("111", 5));
    ASSERT_TRUE(attendiRighe("1", 11));
    EXPECT_EQ(righe("111").back(), "111Z");
    EXPECT_EQ(piombo().back(), "10");
    EXPECT_FALSE(pool_->Slot("COM2").has_value());
}

// A plumb sensor that stops answering darkens the bar and says so once; the
// bar comes back with the reading. Only the plumb board is fitted: no
// centring lines at all.
TEST_F(IndicatoriSuPorta, ADeadPlumbSensorIsNeverLevel)
{
    imposta({}, 0.5);
    crea(false, true);
    gen_->AttivaThread();
    ASSERT_TRUE(attendiRighe("1", 4));
    EXPECT_EQ(righe("1"), (std::vector<std::string>{"10", "1M", "1A", "1Z"}));
    imposta({}, std::nullopt);
    ASSERT_TRUE(attendiRighe("1", 5));
    EXPECT_EQ(righe("1").back(), "10");
    const auto n = gen_->Aggiornamenti();
    while (gen_->Aggiornamenti() < n + 3)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(assente_.load(), 1);
    imposta({}, -5.5);
    ASSERT_TRUE(attendiRighe("1", 10));
    gen_->DisattThread();
    EXPECT_TRUE(righe("111").empty());
}

TEST_F(IndicatoriSuPorta, NothingFittedNothingStarts)
{
    crea(false, false);
    gen_->AttivaThread();
    EXPECT_FALSE(gen_->ThreadAttivo());
    EXPECT_FALSE(pool_->Slot("COM2").has_value());
}

// The bubble on the board's line: read at every update, its offset and
// inversion applied for the tool tilt, its raw angles for the calibration
// page; the board's codes share the line.
TEST(IndicatoriBolla, BubbleReadOnTheBoardsLine)
{
    PtyPair pty;
    testpeers::BusVG50 bus(pty);
    bus.Imposta(0, 2.0, -6.5);
    Impostazioni imp;
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_ind_bolla_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        DeviceIoEnv env(imp, dir);
        TPorteUsate pool(env, platform::PortResolver({{{"COM2", pty.slavePath()}}, {}}));
        TGestioneInclinazione incl(pool);
        TPiantaPaliDeviceDev set;
        set.BollaAttiva = true;
        set.BollaDblDY = 1.0;
        set.InvBollaDY = true;
        TPiantaPaliDeviceGen::Dipendenze d;
        d.Porte = &pool;
        d.GestIncl = &incl;
        d.Settaggi = [set] { return std::optional<TPiantaPaliDeviceDev>(set); };
        d.Montato = [](std::string_view n) { return n == kScheda050237; };
        d.InclinazioneY = [] { return std::optional<double>(-5.5); };
        d.Periodo = 40ms;
        TPiantaPaliDeviceGen gen(std::move(d));
        EXPECT_TRUE(gen.LettureBolla().X.Valore == 0.0 && !gen.LettureBolla().X.Ok);
        gen.AttivaThread();
        ASSERT_TRUE(testpeers::attendi([&] { return gen.Stato().Bolla.InclinOKDY; }));
        EXPECT_TRUE(gen.InclinazioneBolla());
        const StatoIndicatori st = gen.Stato();
        EXPECT_NEAR(st.Bolla.GradiDX, 2.0, 1e-9);
        EXPECT_NEAR(st.Bolla.GradiDY, 7.5, 1e-9);
        const LettureAssi l = gen.LettureBolla();
        EXPECT_TRUE(l.X.Ok && l.Y.Ok);
        EXPECT_NEAR(l.Y.Valore, -6.5, 1e-9);
        ASSERT_TRUE(testpeers::attendi([&] {
            return testpeers::comeTesto(bus.Ricevuti()).find("1I\r\n") != std::string::npos;
        }));
        EXPECT_GT(bus.Richieste(), 0);
        gen.DisattThread();
    }
    std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------ excavator

constexpr double kPi = 3.14159265358979323846;

struct Banco {
    TEscavatoreSet set;
    std::vector<int> suoni;
    std::vector<std::pair<int, int>> toni;
    std::int64_t ms = 5000;
    std::optional<double> distanza;
    std::unique_ptr<TEscavatoreMcn> e;

    explicit Banco(const char* nome, int modalita = 6)
    {
        DipendenzeEscavatore d;
        d.Set = [this] { return set; };
        d.ModificaSet = [this](const std::function<void(TEscavatoreSet&)>& f) { f(set); };
        d.DistanzaBersaglio = [this](double, double) { return distanza; };
        d.Suona = [this](int c) { suoni.push_back(c); };
        d.Tono = [this](int f, int l) { toni.emplace_back(f, l); };
        d.Millisecondi = [this] { return ms; };
        e = std::make_unique<TEscavatoreMcn>(std::move(d));
        e->Abilitazione(modalita, nome);
        set.AltezzaPunta = 1.5;
        set.LunghezzaPunta = 1.5;
        set.DistPianta1 = 0.5;
        set.DistPianta2 = 1.0;
    }
};

// Heading north (machine and tractor), every offset of the receivers 0.
ContestoGeometria contesto(TEscavatoreMcn& e)
{
    ContestoGeometria c;
    c.VKModalita = 6;
    c.DirezioneTrattore = [](const GnssRecords&, bool) { return kPi / 2.0; };
    c.DirezioneCorrente = [](const GnssRecords&, bool) { return kPi / 2.0; };
    e.Contesto(c.Escavatore);
    return c;
}

struct Punti {
    double lav[3] = {0, 0, 0};
    double cen[3] = {0, 0, 0};
    bool fatto = false;
};

Punti calcola(TEscavatoreMcn& e, const ContestoGeometria& c, const GnssRecords& r)
{
    Punti p;
    p.fatto = e.CalcoloPosizioni(r, c, p.lav[0], p.lav[1], p.lav[2], p.cen[0], p.cen[1], p.cen[2]);
    e.GestioneSuoni();
    return p;
}

GnssRecords dueAntenne(double quotaBraccio)
{
    GnssRecords r;
    r.Strumento.StatoGPS.EstGPSLat = 0.0; // the cabin antenna on the ground
    r.Strumento.StatoGPS.NordGPSLat = 0.0;
    r.Strumento.StatoGPS.Quota = 0.0;
    r.DoppioGPS.Attivo = true;
    r.DoppioGPS.Est = 10.0; // the arm antenna
    r.DoppioGPS.Nord = 20.0;
    r.DoppioGPS.Quota = quotaBraccio;
    return r;
}

TEST(Escavatore, KindFromTheImplementNameInEditionF)
{
    struct Caso {
        const char* nome;
        int modalita;
        bool attivo, martello, fissa, snodo, suCabina, doppia, tripla;
    };
    const Caso casi[] = {
        {"Escavatore Martello", 6, true, true, false, false, false, false, true},
        {"ESCAVATORE PUNTA FISSA", 6, true, false, true, false, true, true, false},
        {"escavatore punta snodo", 6, true, false, false, true, true, true, false},
        {"escavatore punta snodo", 2, false, false, false, false, false, false, false},
        {"Zantrel Pali", 6, false, false, false, false, false, false, false},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::string(k.nome) + " " + std::to_string(k.modalita));
        Banco b(k.nome, k.modalita);
        EXPECT_EQ(b.e->Attivo(), k.attivo);
        EXPECT_EQ(b.e->ModMartello(), k.martello);
        EXPECT_EQ(b.e->ModPuntaFissa(), k.fissa);
        EXPECT_EQ(b.e->ModPuntaSnodo(), k.snodo);
        EXPECT_EQ(b.e->ModAntennaSuCabina(), k.suCabina);
        EXPECT_EQ(b.e->ModDoppiaAntenna(), k.doppia);
        EXPECT_EQ(b.e->ModTriplaAntenna(), k.tripla);
        EXPECT_EQ(b.e->PiantaAbilitata(), k.attivo ? -1 : 0);
    }
}

// Level machine, tool base 1.8 m over the ground with a 1.5 m tip: plumb
// 0.3 m, high, the work point on the planting axis (cabin known); lowered by
// 0.4 m: −0.1, low, one click, the work point on the tool axis. A tool
// tilted 30° forward meets the ground 3.3 / cos 30° along its axis.
TEST(Escavatore, WorkingPointAndPlumbOfTheArticulatedTip)
{
    Banco b("Escavatore Punta snodo");
    ContestoGeometria c = contesto(*b.e);
    ASSERT_TRUE(Posizione_Trattore(c));
    ASSERT_TRUE(DoppioGPSAttivo(c));

    Punti p = calcola(*b.e, c, dueAntenne(3.3));
    ASSERT_TRUE(p.fatto);
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), 0.3, 1e-9);
    EXPECT_TRUE(b.e->PiomboInAlto());
    EXPECT_FALSE(b.e->CabinaAssente());
    EXPECT_EQ(b.e->PosizioneTerra(), 1);
    EXPECT_NEAR(p.lav[0], 9.5, 1e-9);
    EXPECT_NEAR(p.lav[1], 21.0, 1e-9);
    EXPECT_NEAR(p.lav[2], 0.0, 1e-9);
    EXPECT_NEAR(p.cen[0], 0.0, 1e-9);
    EXPECT_NEAR(p.cen[1], 0.0, 1e-9);
    // The first fix crossed from "low" (the state at start): one click.
    EXPECT_EQ(b.suoni, (std::vector<int>{101}));
    b.suoni.clear();

    p = calcola(*b.e, c, dueAntenne(2.9));
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), -0.1, 1e-9);
    EXPECT_FALSE(b.e->PiomboInAlto());
    EXPECT_EQ(b.e->PosizioneTerra(), -1);
    EXPECT_NEAR(p.lav[0], 10.0, 1e-9);
    EXPECT_NEAR(p.lav[1], 20.0, 1e-9);
    EXPECT_EQ(b.suoni, (std::vector<int>{101}));
    calcola(*b.e, c, dueAntenne(2.8));
    EXPECT_EQ(b.suoni, (std::vector<int>{101})); // no crossing: no click

    // The plant function on, plumb high: the planting axis's ground point.
    b.e->InvertiPianta();
    EXPECT_EQ(b.e->PiantaAbilitata(), 1);
    p = calcola(*b.e, c, dueAntenne(3.3));
    EXPECT_NEAR(p.lav[0], 9.5, 1e-9);

    // Tilted 30° forward (the tool's inclinometer): along the axis.
    c.PiantaPaliDevice.Attiva = true;
    c.PiantaPaliDevice.Y = {true, 30.0, true};
    p = calcola(*b.e, c, dueAntenne(3.3));
    const double lungoAsse = 3.3 / std::cos(30.0 * kPi / 180.0);
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), lungoAsse - 3.0, 1e-9);
    // The tool's ground point lies back along the tilted axis (its Y moves
    // by 3.3 tan 30°); the planting point moves the same way.
    EXPECT_NEAR(p.lav[2], 0.0, 1e-9);
    EXPECT_NEAR(p.lav[1], 21.0 + 3.3 * std::tan(30.0 * kPi / 180.0), 1e-9);

    // The tool's base below the ground by more than the tip: negative (an
    // unsigned distance would read "above").
    c.PiantaPaliDevice.Attiva = false;
    calcola(*b.e, c, dueAntenne(-0.5));
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), -3.5, 1e-9);
    EXPECT_FALSE(b.e->PiomboInAlto());
}

// The geometry of each fix hands its points to the excavator while it is
// enabled, and keeps its own lever arm while the tool cannot be known.
TEST(Escavatore, TheFixGeometryTakesItsPoints)
{
    Banco b("Escavatore Punta snodo");
    ContestoGeometria c = contesto(*b.e);
    GeometriaMacchina g;
    GnssRecords r = dueAntenne(3.3);
    g.VKCalcolaMovimento_AsseGPSCentrale(r, c, 1000);
    const auto& s = r.Strumento.StatoGPS;
    EXPECT_NEAR(s.EstLav, 9.5, 1e-9);
    EXPECT_NEAR(s.NordLav, 21.0, 1e-9);
    EXPECT_NEAR(s.EstGPSCentro, 0.0, 1e-9);
    // The second antenna lost: the lever arm from the cabin antenna (all
    // offsets 0).
    r.DoppioGPS.Attivo = false;
    g.VKCalcolaMovimento_AsseGPSCentrale(r, c, 2000);
    EXPECT_NEAR(r.Strumento.StatoGPS.EstLav, 0.0, 1e-9);
    EXPECT_FALSE(b.e->Abilitato());
}

// The fixed tip takes the cabin's lateral tilt; the articulated one its
// own (0 here). Cabin tilted 10°: the ground plane through the cabin point
// tilts with it.
TEST(Escavatore, FixedTipFollowsTheCabinTilt)
{
    const double s = std::sin(10.0 * kPi / 180.0);
    const double co = std::cos(10.0 * kPi / 180.0);
    struct Caso {
        const char* nome;
        double altezza;
    };
    const Caso casi[] = {
        // Axis along the plane's normal: the distance to the plane.
        {"Escavatore Punta fissa", (-s * 10.0 + co * 5.3) - 3.0},
        // Vertical axis: down to the plane's height under the antenna.
        {"Escavatore Punta snodo", (5.3 - s * 10.0 / co) - 3.0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        Banco b(k.nome);
        ContestoGeometria c = contesto(*b.e);
        c.PiantaPaliTrac.Attiva = true;
        c.PiantaPaliTrac.X = {true, 10.0, true};
        calcola(*b.e, c, dueAntenne(5.3));
        EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), k.altezza, 1e-9);
    }
}

// The hammer kind carries its receiver on the arm; without a second
// antenna the cabin's ground comes from the arm antenna and the cabin
// offsets, until a calibration gives it the work point's height; the trim
// moves it by centimetres.
TEST(Escavatore, CabinLessGroundFromTheCalibration)
{
    Banco b("Escavatore Martello");
    ContestoGeometria c = contesto(*b.e);
    c.Antenne.GPSAltezzaAnt = 2.0;
    ASSERT_TRUE(Posizione_Attrezzo(c));
    GnssRecords r;
    r.Strumento.StatoGPS.EstGPSLat = 10.0;
    r.Strumento.StatoGPS.NordGPSLat = 20.0;
    r.Strumento.StatoGPS.Quota = 3.3;
    Punti p = calcola(*b.e, c, r);
    ASSERT_TRUE(p.fatto);
    EXPECT_TRUE(b.e->Abilitato());
    EXPECT_TRUE(b.e->CabinaAssente());
    EXPECT_NEAR(p.cen[2], 1.3, 1e-9);
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), -1.0, 1e-9);
    // Plant off and no cabin: the tool's end is the work point.
    EXPECT_EQ(b.e->PosizioneTerra(), 0);
    EXPECT_NEAR(p.lav[2], 0.3, 1e-9);

    b.e->CalibraBasePiombo(p.lav[2]);
    EXPECT_TRUE(b.set.FattaCalibBasePiombo);
    p = calcola(*b.e, c, r);
    EXPECT_NEAR(p.cen[2], 0.3, 1e-9);
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), 0.0, 1e-9);
    for (int i = 0; i < 3; ++i)
        b.e->SpostaBasePiombo(0.01);
    EXPECT_DOUBLE_EQ(b.set.DislCalibBasePiombo, 0.03);
    p = calcola(*b.e, c, r);
    EXPECT_NEAR(p.cen[2], 0.33, 1e-9);
    b.e->SpostaBasePiombo(-0.01);
    b.e->SpostaBasePiombo(-0.01);
    EXPECT_DOUBLE_EQ(b.set.DislCalibBasePiombo, 0.01);
    // A new calibration starts the trim again.
    b.e->CalibraBasePiombo(0.5);
    EXPECT_DOUBLE_EQ(b.set.DislCalibBasePiombo, 0.0);

    // The hammer uses the third antenna, not the second; once a second
    // antenna solution runs, the cabin is known again: its ground point
    // comes from that antenna with its own height over the cabin's ground
    // (2 m; the antenna 1 m lower than the arm's), the calibration no longer
    // counts, and the plumb is high or low from the cabin's ground.
    EXPECT_TRUE(TriploGPSAttivo(c));
    EXPECT_FALSE(DoppioGPSAttivo(c));
    c.Antenne.GPS2AltezzaAnt = 2.0;
    r.DoppioGPS.Attivo = true;
    r.DoppioGPS.Est = 6.0;
    r.DoppioGPS.Nord = 20.0;
    r.DoppioGPS.Quota = 2.3;
    p = calcola(*b.e, c, r);
    EXPECT_FALSE(b.e->CabinaAssente());
    EXPECT_NEAR(p.cen[0], 6.0, 1e-9);
    EXPECT_NEAR(p.cen[2], 0.3, 1e-9);
    EXPECT_NEAR(b.e->AltezzaPiomboDaTerra(), 0.0, 1e-9);
    EXPECT_EQ(b.e->PosizioneTerra(), -1); // at the ground: the tool's ground point
    EXPECT_NEAR(p.lav[0], 10.0, 1e-9);
    EXPECT_NEAR(p.lav[2], 0.3, 1e-9);
    r.DoppioGPS.Attivo = false;

    // The tip kinds with their receiver on the cabin and no second
    // antenna: the tool cannot be known, the lever arm serves the fix.
    Banco s("Escavatore Punta fissa");
    ContestoGeometria cs = contesto(*s.e);
    r.DoppioGPS.Attivo = false;
    EXPECT_FALSE(calcola(*s.e, cs, r).fatto);
    EXPECT_TRUE(s.e->PuntaAssente());
    EXPECT_FALSE(s.e->Abilitato());
}

TEST(Escavatore, ProximityToneLengthAtMostOnceASecond)
{
    struct Caso {
        double distanza;
        int ms;
    };
    for (const Caso& k : {Caso{0.0, 1000}, Caso{0.15, 500}, Caso{0.2999, 0}, Caso{0.3, 0}, Caso{1.0, 0},
                          Caso{0.1, 667}}) {
        SCOPED_TRACE(k.distanza);
        EXPECT_EQ(DurataTonoProssimita(k.distanza), k.ms);
    }
    Banco b("Escavatore Punta snodo");
    b.e->ImpostaSuoni(true, false);
    ContestoGeometria c = contesto(*b.e);
    b.distanza = 0.15;
    calcola(*b.e, c, dueAntenne(3.3));
    b.ms = 5600; // within the second: none
    calcola(*b.e, c, dueAntenne(3.3));
    b.ms = 6100;
    calcola(*b.e, c, dueAntenne(3.3));
    b.ms = 7200;
    b.distanza = 0.3;
    calcola(*b.e, c, dueAntenne(3.3));
    b.ms = 8300;
    b.distanza.reset(); // no target
    calcola(*b.e, c, dueAntenne(3.3));
    EXPECT_EQ(b.toni, (std::vector<std::pair<int, int>>{{1000, 500}, {1000, 500}}));
    EXPECT_TRUE(b.suoni.empty()); // plumb click off
}

} // namespace
} // namespace velkor
