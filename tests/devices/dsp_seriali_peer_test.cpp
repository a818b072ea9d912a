// labels: serial-devices threads yield
// The serial implement devices against their boards on pseudo-terminals of
// the port pool: the seed-flow board's requests, alarms and sounds, the
// laser meter's frames read whole however the line hands them on, two
// devices sharing one port through the turn queue, and stops and restarts
// that never leave two workers on a port.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/impostazioni.h"
#include "devices/dsp_caterpillar.h"
#include "devices/dsp_controllo_piombo.h"
#include "devices/dsp_controllo_semi.h"
#include "devices/dsp_distanziometro.h"
#include "devices/dsp_mappe_resa.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "core/lavoro_corrente.h"
#include "peers/attesa.h"
#include "peers/modbus_peer.h"
#include "devices/dsp_scanner_mietitrebbia.h"
#include "devices/dsp_vendemmiatrice.h"
#include "peers/dispositivi_seriali_peer.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::FrameDistanza;
using testpeers::PtyPair;
using testpeers::Ricevuto;
using testpeers::SchedaSerialePeer;

constexpr auto kPeriodo = 60ms;

using testpeers::attendi;

std::vector<Ricevuto> soloTesto(const std::vector<Ricevuto>& v, bool binario)
{
    std::vector<Ricevuto> out;
    for (const Ricevuto& r : v)
        if (r.binario == binario)
            out.push_back(r);
    return out;
}

class DispositiviSeriali : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_dsp_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_);
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM2", pty_.slavePath()}}, {}}));
    }
    void TearDown() override
    {
        semi_.reset();
        metro_.reset();
        peer_.stop();
        std::filesystem::remove_all(dir_);
    }

    DipendenzeDspSeriale base(std::string_view modello)
    {
        DipendenzeDspSeriale b;
        b.Porte = pool_.get();
        b.Montato = [modello](std::string_view m) { return m == modello; };
        b.Suona = [this](int s) {
            std::lock_guard l(m_);
            suoni_.push_back(s);
        };
        b.Periodo = kPeriodo;
        return b;
    }
    void creaSemi(std::int32_t numAlarms)
    {
        semiDev_.NumAlarms = numAlarms;
        TDspControlloSemi::Dipendenze d;
        d.Base = base(TDspControlloSemi::kModello050722);
        d.Impostazioni = [this] {
            std::lock_guard l(m_);
            return std::optional<TDspControlloSemiDev>(semiDev_);
        };
        semi_ = std::make_unique<TDspControlloSemi>(std::move(d));
    }
    void creaMetro(std::string chr)
    {
        metroDev_.Chr = std::move(chr);
        TDspDistanziometro::Dipendenze d;
        d.Base = base(TDspDistanziometro::kModello);
        d.Impostazioni = [this] {
            std::lock_guard l(m_);
            return std::optional<TDspDistanziometroDev>(metroDev_);
        };
        d.PausaMs = 20;
        metro_ = std::make_unique<TDspDistanziometro>(std::move(d));
    }
    std::vector<int> suoni()
    {
        std::lock_guard l(m_);
        return suoni_;
    }
    std::int32_t utenti()
    {
        const auto s = pool_->Slot("COM2");
        return s ? s->Utilizzo : 0;
    }

    PtyPair pty_;
    SchedaSerialePeer peer_{pty_};
    Impostazioni imp_;
    std::filesystem::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::mutex m_;
    TDspControlloSemiDev semiDev_;
    TDspDistanziometroDev metroDev_;
    std::vector<int> suoni_;
    std::unique_ptr<TDspControlloSemi> semi_;
    std::unique_ptr<TDspDistanziometro> metro_;
};

TEST_F(DispositiviSeriali, SeedBoardRaisesAndClearsItsAlarms)
{
    std::mutex mr;
    std::string risposta = "In1=ON\r\nIn2=OFF\r\nIn10=OFF\r\n";
    SchedaSerialePeer::Scollega scollega{peer_};
    peer_.risposta([&](const std::string&) {
        std::lock_guard l(mr);
        return risposta;
    });
    creaSemi(3);
    semi_->AttivaThread();
    ASSERT_TRUE(semi_->ThreadAttivo());
    EXPECT_TRUE(semi_->Mod050722());
    ASSERT_TRUE(attendi([&] { return semi_->AllarmeAttivo(); }));
    // A few more cycles of the same reply: no new sound.
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.size() >= 5; }));
    EXPECT_EQ(semi_->AllarmiAttivi(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(suoni(), std::vector<int>{600});

    {
        std::lock_guard l(mr);
        risposta.clear(); // the board goes quiet
    }
    ASSERT_TRUE(attendi([&] { return !semi_->AllarmeAttivo(); }));
    EXPECT_EQ(suoni(), (std::vector<int>{600, 101}));
    semi_->DisattThread();
    EXPECT_FALSE(semi_->ThreadAttivo());
    EXPECT_EQ(utenti(), 0);

    // Every request is the command and CR LF, one cycle per period at most.
    const std::vector<Ricevuto> righe = peer_.ricevuti();
    ASSERT_GE(righe.size(), 5u);
    for (std::size_t i = 0; i < righe.size(); ++i) {
        EXPECT_EQ(righe[i].testo, "01");
        if (i > 0) {
            EXPECT_GE(righe[i].quando - righe[i - 1].quando, kPeriodo * 9 / 10) << i;
        }
    }
}

TEST_F(DispositiviSeriali, NotFittedDoesNotStart)
{
    creaSemi(2);
    semiDev_.Porta = "COM2";
    TDspControlloSemi::Dipendenze d;
    d.Base = base("050 - 999");
    d.Impostazioni = [this] { return std::optional<TDspControlloSemiDev>(semiDev_); };
    TDspControlloSemi altro(std::move(d));
    altro.AttivaThread();
    EXPECT_FALSE(altro.ThreadAttivo());
    EXPECT_FALSE(altro.Mod050722());
    EXPECT_EQ(utenti(), 0);
}

// The readers of both boards see the same reply whether it arrives whole or
// in pieces.
TEST_F(DispositiviSeriali, RepliesReadWholeInAnyPieces)
{
    peer_.risposta([](const std::string&) { return std::string("In1=ON\r\nIn2=OFF\r\nIn3=ON\r\n"); });
    peer_.rispostaMetro([](std::uint8_t a) { return std::optional<std::string>(FrameDistanza(a, 1234)); });
    struct Pezzi {
        std::size_t pezzo;
        std::chrono::milliseconds pausa;
    };
    for (const Pezzi p : {Pezzi{0, 0ms}, Pezzi{1, 2ms}, Pezzi{7, 20ms}, Pezzi{5, 30ms}}) {
        SCOPED_TRACE(::testing::Message() << p.pezzo << " bytes every " << p.pausa.count() << " ms");
        peer_.pezzi(p.pezzo, p.pausa);
        creaSemi(3);
        creaMetro("01");
        semi_->AttivaThread();
        metro_->AttivaThread();
        // (The first cycle may read the tail of the previous case's last
        // reply, still on its way when that board stopped.)
        ASSERT_TRUE(attendi([&] {
            return metro_->DistOK() && semi_->AllarmiAttivi() == std::vector<bool>{true, false, true};
        }));
        EXPECT_DOUBLE_EQ(metro_->Distanza(), 1.234);
        semi_.reset();
        metro_.reset();
        EXPECT_EQ(utenti(), 0);
    }
}

TEST_F(DispositiviSeriali, MeterRejectsWhatIsNotItsFrame)
{
    struct Caso {
        const char* nome;
        std::function<std::optional<std::string>(std::uint8_t)> risposta;
    };
    const std::vector<Caso> casi = {
        {"another address", [](std::uint8_t) { return std::optional<std::string>(FrameDistanza(0, 1234)); }},
        {"14 bytes", [](std::uint8_t a) { return std::optional<std::string>(FrameDistanza(a, 1234) + "Z"); }},
        {"12 bytes", [](std::uint8_t a) { return std::optional<std::string>(FrameDistanza(a, 1234).substr(0, 12)); }},
        {"silence", [](std::uint8_t) { return std::optional<std::string>(); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A good measure first, so a rejection shows as a change.
        std::atomic<bool> buona{true};
        SchedaSerialePeer::Scollega scollega{peer_};
        peer_.rispostaMetro([&](std::uint8_t a) {
            return buona.load() ? std::optional<std::string>(FrameDistanza(a, 2500)) : c.risposta(a);
        });
        creaMetro("01");
        metro_->AttivaThread();
        ASSERT_TRUE(attendi([&] { return metro_->DistOK(); }));
        EXPECT_DOUBLE_EQ(metro_->Distanza(), 2.5);
        buona.store(false);
        ASSERT_TRUE(attendi([&] { return !metro_->DistOK(); }));
        EXPECT_EQ(metro_->Distanza(), 0.0);
        metro_.reset();
    }
    // Woken once per start, before its first request.
    EXPECT_EQ(peer_.risvegli(), static_cast<int>(casi.size()));
    const std::vector<Ricevuto> r = soloTesto(peer_.ricevuti(), true);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().testo, std::string("\xAA\x01\x00\x20\x00\x01\x00\x00\x22", 9));
}

TEST_F(DispositiviSeriali, TwoDevicesOnOnePortTakeTurns)
{
    peer_.risposta([](const std::string&) { return std::string("In1=ON\r\n"); });
    peer_.rispostaMetro([](std::uint8_t a) { return std::optional<std::string>(FrameDistanza(a, 700)); });
    creaSemi(1);
    creaMetro("00");
    semi_->AttivaThread();
    metro_->AttivaThread();
    EXPECT_EQ(utenti(), 2);
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return soloTesto(v, true).size() >= 4; }));
    // Between two measurements the seed board had its turn.
    const std::vector<Ricevuto> v = peer_.ricevuti();
    int misure = 0;
    bool semeInMezzo = true;
    for (const Ricevuto& r : v) {
        if (r.binario) {
            if (misure > 0) {
                EXPECT_TRUE(semeInMezzo) << "two measurements in a row";
            }
            ++misure;
            semeInMezzo = false;
        } else {
            semeInMezzo = true;
        }
    }
    EXPECT_DOUBLE_EQ(metro_->Distanza(), 0.7);

    // Closing one keeps the port open for the other.
    metro_->DisattThread();
    EXPECT_EQ(utenti(), 1);
    const std::size_t prima = peer_.ricevuti().size();
    ASSERT_TRUE(peer_.attendi([&](const auto& w) { return w.size() >= prima + 3; }));
    EXPECT_TRUE(semi_->AllarmeAttivo());
}

TEST_F(DispositiviSeriali, RestartNeverRunsTwoWorkers)
{
    peer_.risposta([](const std::string&) { return std::string("In1=OFF\r\n"); });
    creaSemi(1);
    semi_->AttivaThread();
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.size() >= 2; }));
    for (int i = 0; i < 3; ++i) {
        semi_->DisattThread();
        semi_->AttivaThread();
        EXPECT_EQ(utenti(), 1);
    }
    const std::size_t prima = peer_.ricevuti().size();
    ASSERT_TRUE(peer_.attendi([&](const auto& v) { return v.size() >= prima + 6; }));
    // One worker: its requests keep the period apart.
    const std::vector<Ricevuto> v = peer_.ricevuti();
    for (std::size_t i = prima + 1; i < v.size(); ++i)
        EXPECT_GE(v[i].quando - v[i - 1].quando, kPeriodo * 9 / 10) << i;

    // The exit's two steps: asked, then waited for within the deadline.
    semi_->SegnalaArresto();
    EXPECT_FALSE(semi_->ThreadAttivo());
    EXPECT_TRUE(semi_->AttendiArresto(std::chrono::steady_clock::now() + 2s));
    EXPECT_EQ(utenti(), 0);
    const std::size_t dopo = peer_.ricevuti().size();
    std::this_thread::sleep_for(kPeriodo * 3);
    EXPECT_EQ(peer_.ricevuti().size(), dopo);
}

// The lock's lines at the board: each change at once, the current state
// again after the repeat time, the release at the stop and after a cycle
// that failed.
TEST_F(DispositiviSeriali, PlumbLockLinesReachTheBoard)
{
    std::mutex mi;
    IngressiPiombo in{0.0, true, true, 0.65, 0.50, 0};
    bool guasto = false;
    TDspControlloPiomboDev dev;
    TDspControlloPiombo::Dipendenze d;
    d.Base = base(TDspControlloPiombo::kModello050327);
    d.Impostazioni = [&dev] { return std::optional<TDspControlloPiomboDev>(dev); };
    d.Ingressi = [&] {
        std::lock_guard l(mi);
        if (guasto)
            throw std::runtime_error("target not readable");
        return in;
    };
    d.Ripeti = 400ms;
    auto piombo = std::make_unique<TDspControlloPiombo>(std::move(d));
    auto righe = [&] {
        std::vector<std::string> v;
        for (const Ricevuto& r : peer_.ricevuti())
            v.push_back(r.testo);
        return v;
    };
    auto cambia = [&](auto f) {
        std::lock_guard l(mi);
        f();
    };
    piombo->AttivaThread();
    ASSERT_TRUE(piombo->Mod050327());
    ASSERT_TRUE(attendi([&] { return piombo->PiomboBloccato(); }));
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return !v.empty(); }));
    EXPECT_EQ(righe().front(), "01a1023");
    // Locked and unchanged: the same line again after the repeat time, not
    // at every cycle.
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.size() >= 2; }, 3s));
    EXPECT_EQ(righe()[1], "01a1023");
    const auto r = peer_.ricevuti();
    EXPECT_GE(r[1].quando - r[0].quando, 400ms * 9 / 10);

    cambia([&] { in.Distanza = 0.55; });
    ASSERT_TRUE(attendi([&] { return !piombo->PiomboBloccato(); }));
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.back().testo == "01a0"; }));

    cambia([&] { in.Distanza = 0.65; });
    ASSERT_TRUE(attendi([&] { return piombo->PiomboBloccato(); }));
    cambia([&] { guasto = true; });
    ASSERT_TRUE(attendi([&] { return !piombo->PiomboBloccato(); }));
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.back().testo == "01a0"; }));

    cambia([&] { guasto = false; });
    ASSERT_TRUE(attendi([&] { return piombo->PiomboBloccato(); }));
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.back().testo == "01a1023"; }));
    piombo->DisattThread();
    ASSERT_TRUE(peer_.attendi([](const auto& v) { return v.back().testo == "01a0"; }));
    EXPECT_FALSE(piombo->PiomboBloccato());
    EXPECT_EQ(utenti(), 0);
    for (const std::string& t : righe())
        EXPECT_TRUE(t == "01a0" || t == "01a1023") << t;
}

// The crawler board: automatic steering from the cross-track distance, the
// stop line when the demand ends, a button reply that presses only its own
// button, and the stop line after a failed cycle and at the stop.
TEST_F(DispositiviSeriali, CrawlerSteersAndStopsItsChannels)
{
    std::mutex mc;
    double distanza = 0.15;
    bool fase = true;
    bool guasto = false;
    std::string pulsanti = "In1=OFF\r\nIn2=OFF\r\nIn3=OFF\r\n";
    SchedaSerialePeer::Scollega scollega{peer_};
    peer_.risposta([&](const std::string& r) {
        std::lock_guard l(mc);
        return r == "01" ? pulsanti : std::string();
    });
    TDspCaterpillar::Dipendenze d;
    d.Base = base(TDspCaterpillar::kModello551344);
    d.Impostazioni = [] { return std::optional<TDspCaterpillarDev>(TDspCaterpillarDev{}); };
    d.FaseLavorazione = [&] {
        std::lock_guard l(mc);
        return fase;
    };
    d.Distanza = [&] {
        std::lock_guard l(mc);
        if (guasto)
            throw std::runtime_error("no passes");
        return distanza;
    };
    auto cingolato = std::make_unique<TDspCaterpillar>(std::move(d));
    auto cambia = [&](auto f) {
        std::lock_guard l(mc);
        f();
    };
    auto comandi = [&] {
        std::vector<std::string> v;
        for (const Ricevuto& r : peer_.ricevuti())
            if (r.testo != "01")
                v.push_back(r.testo);
        return v;
    };
    auto ultimoComando = [&](const std::string& atteso) {
        return peer_.attendi([&](const auto& v) {
            for (auto it = v.rbegin(); it != v.rend(); ++it)
                if (it->testo != "01")
                    return it->testo == atteso;
            return false;
        });
    };
    const std::string riposo = "01all=0A0B0C0D0E0F0G0H";

    cingolato->AttivaThread();
    ASSERT_TRUE(cingolato->Mod551344());
    EXPECT_FALSE(cingolato->Mod050328());
    // The working phase arms it; 6131 engages it.
    ASSERT_TRUE(attendi([&] { return cingolato->Automatico() == -1; }));
    EXPECT_TRUE(comandi().empty());
    cingolato->Commuta();
    EXPECT_EQ(cingolato->Automatico(), 1);
    ASSERT_TRUE(ultimoComando("01all=1023A500B0C0D0E0F0G0H"));
    EXPECT_EQ(cingolato->Stato().CnlSx.Canale, 500);

    // On the pass: one stop line, then nothing more.
    cambia([&] { distanza = 0.0; });
    ASSERT_TRUE(ultimoComando(riposo));
    const std::size_t n = comandi().size();
    const std::size_t richieste = peer_.ricevuti().size() - n;
    ASSERT_TRUE(peer_.attendi([&](const auto& v) { return v.size() >= n + richieste + 4; }));
    EXPECT_EQ(comandi().size(), n);

    // Only the left button's line: the others are not pressed, the
    // automatic state stays.
    cambia([&] { pulsanti = "In1=ON\r\n"; });
    ASSERT_TRUE(ultimoComando("01all=1023A1000B0C0D0E0F0G0H"));
    EXPECT_EQ(cingolato->Automatico(), 1);
    EXPECT_EQ(cingolato->Stato().BtnAuto.Premuto, 0);
    EXPECT_EQ(cingolato->Stato().BtnDx.Premuto, 0);

    // A failed cycle puts the channels at rest and releases the buttons.
    cambia([&] { guasto = true; });
    ASSERT_TRUE(ultimoComando(riposo));
    EXPECT_EQ(cingolato->Stato().BtnSx.Premuto, 0);
    cambia([&] {
        guasto = false;
        pulsanti = "In1=OFF\r\n";
        distanza = -0.40;
    });
    ASSERT_TRUE(ultimoComando("01all=0A0B1023C1000D0E0F0G0H"));
    // Leaving the working phase: off, and the demand ends.
    cambia([&] { fase = false; });
    ASSERT_TRUE(attendi([&] { return cingolato->Automatico() == 0; }));
    ASSERT_TRUE(ultimoComando(riposo));

    cambia([&] { fase = true; });
    ASSERT_TRUE(attendi([&] { return cingolato->Automatico() == -1; }));
    cingolato->Commuta();
    ASSERT_TRUE(ultimoComando("01all=0A0B1023C1000D0E0F0G0H"));
    cingolato->DisattThread();
    EXPECT_EQ(comandi().back(), riposo);
    EXPECT_EQ(utenti(), 0);
}

// The header scanner: its two requests per cycle, the running mean that
// restarts once the pass colouring has used it, the humidity values.
TEST_F(DispositiviSeriali, HeaderScannerAreaAndHumidity)
{
    std::mutex ms;
    std::vector<std::string> aree = {"B57,12", "B63,10"};
    std::size_t prossima = 0;
    SchedaSerialePeer::Scollega scollega{peer_};
    peer_.risposta([&](const std::string& r) {
        std::lock_guard l(ms);
        if (r == "02")
            return std::string("02=230|115\r\n");
        if (r == "BB" && prossima < aree.size())
            return aree[prossima++] + "\r\n";
        return std::string();
    });
    TDspScannerMietitrebbiaDev dev;
    dev.Utilizzati = 2;
    TDspScannerMietitrebbia::Dipendenze d;
    d.Base = base(TDspScannerMietitrebbia::kModello050716);
    d.Impostazioni = [&dev] { return std::optional<TDspScannerMietitrebbiaDev>(dev); };
    auto scanner = std::make_unique<TDspScannerMietitrebbia>(std::move(d));
    scanner->AttivaThread();
    ASSERT_TRUE(scanner->Mod050716());
    ASSERT_TRUE(attendi([&] { return scanner->AreaLetture() == 2 && scanner->UsaUmidita(); }));
    EXPECT_EQ(scanner->AreaTotale(), 60.0);
    EXPECT_EQ(scanner->SensUmid(), (std::vector<double>{10.0, 5.0}));
    const std::vector<Ricevuto> r = peer_.ricevuti();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].testo, "BB");
    EXPECT_EQ(r[1].testo, "02");

    // The colouring used the mean: the next reading starts a new one, and
    // the one after adds to it.
    scanner->AreaAzzera();
    {
        std::lock_guard l(ms);
        aree.push_back("B40,1");
        aree.push_back("B50,1");
    }
    ASSERT_TRUE(attendi([&] { return scanner->AreaLetture() == 2 && scanner->AreaTotale() == 45.0; }));
    scanner.reset();
    EXPECT_EQ(utenti(), 0);
}

// The grape harvester's two bin lasers on one line, each at its address:
// each bin's fill and volume from its own meter's distance, a silent meter
// leaving only its bin without a valid measurement, and the highest volume
// taken once.
TEST_F(DispositiviSeriali, GrapeBinLasersAnswerAtTheirAddresses)
{
    std::atomic<bool> destroMuto{false};
    SchedaSerialePeer::Scollega scollega{peer_};
    // Left "00" 0.9 m (0.6 m of grapes), right "01" 1.2 m (0.3 m).
    peer_.rispostaMetro([&](std::uint8_t a) -> std::optional<std::string> {
        if (a == 0)
            return FrameDistanza(0, 900);
        if (a == 1 && !destroMuto.load())
            return FrameDistanza(1, 1200);
        return std::nullopt;
    });
    TDspVendemmiatriceDev dev;
    dev.Porta = "COM2";
    for (double TDspVendemmiatriceDev::*h1 : {&TDspVendemmiatriceDev::MisH1Sx, &TDspVendemmiatriceDev::MisH1Dx})
        dev.*h1 = 1.2;
    dev.MisH2Sx = dev.MisH2Dx = 1.5;
    dev.MisL1Sx = dev.MisL1Dx = 1.6;
    dev.MisL2Sx = dev.MisL2Dx = 0.8;
    dev.MisL4Sx = dev.MisL4Dx = 2.0;
    TDspVendemmiatrice::Dipendenze d;
    d.Base = base(TDspVendemmiatrice::kModello);
    d.Impostazioni = [dev] { return std::optional<TDspVendemmiatriceDev>(dev); };
    d.PausaMs = 20;
    TDspVendemmiatrice laser(std::move(d));
    laser.AttivaThread();
    ASSERT_TRUE(laser.ThreadAttivo());
    ASSERT_TRUE(attendi([&] { return laser.MisOK(false) && laser.MisOK(true); }));
    EXPECT_NEAR(laser.Mis(false), 0.6, 1e-9);
    EXPECT_NEAR(laser.Vol(false), 1.2, 1e-9);
    EXPECT_NEAR(laser.Mis(true), 0.3, 1e-9);
    EXPECT_NEAR(laser.MisSch(true), 1.2, 1e-9);
    // Both addresses asked on the one line, after the wake-up byte.
    const auto bytes = [](const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); };
    const auto richieste = soloTesto(peer_.ricevuti(), true);
    bool sx = false;
    bool dx = false;
    for (const Ricevuto& r : richieste) {
        sx = sx || r.testo == bytes(RichiestaDistanza("00"));
        dx = dx || r.testo == bytes(RichiestaDistanza("01"));
    }
    EXPECT_TRUE(sx && dx);

    // The right meter goes silent: its bin loses its measurement, the left
    // one keeps being read.
    destroMuto.store(true);
    ASSERT_TRUE(attendi([&] { return !laser.MisOK(true); }));
    EXPECT_TRUE(laser.MisOK(false));
    EXPECT_NEAR(laser.PrendiVolMax(false), 1.2, 1e-9);
    laser.DisattThread();
    EXPECT_FALSE(laser.ThreadAttivo());
    EXPECT_EQ(utenti(), 0);
}

// The grain humidity probe and the yield map's level boards: Modbus RTU
// slaves on a pseudo-terminal of the port pool.
class MappeDiResa : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_resa_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_);
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM2", pty_.slavePath()}}, {}}));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    PtyPair pty_;
    Impostazioni imp_;
    std::filesystem::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
};

TEST_F(MappeDiResa, HumidityProbeReadsItsRegistersAndRefusesOtherReplies)
{
    testpeers::ModbusPeer probe(pty_, 1);
    probe.ImpostaRegistro(6, 2500);
    probe.ImpostaRegistro(7, 6000);
    std::mutex m;
    TDspMappeDiResaSensoreUmiditaDev dev;
    TDspMappeDiResaSensoreUmidita::Dipendenze d;
    d.Base.Porte = pool_.get();
    d.Base.Montato = [](std::string_view m) { return m == TDspMappeDiResaSensoreUmidita::kModello; };
    d.Base.Periodo = kPeriodo;
    d.Impostazioni = [&] {
        std::lock_guard l(m);
        return std::optional(dev);
    };
    TDspMappeDiResaSensoreUmidita sonda(std::move(d));
    sonda.AttivaThread();
    sonda.AttivaThread(); // one worker only
    ASSERT_TRUE(attendi([&] { return sonda.Umidita() == 60.0; }));
    EXPECT_DOUBLE_EQ(sonda.Temperatura(), 25.0);
    ASSERT_FALSE(probe.Richieste().empty());
    EXPECT_EQ(probe.Richieste().front(), (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x06, 0x00, 0x02, 0x24, 0x0A}));
    EXPECT_EQ(probe.Rifiutate(), 0);
    {
        std::lock_guard l(m);
        dev.FattMolt = 3;
    }
    ASSERT_TRUE(attendi([&] { return sonda.Umidita() == 156.0; }));

    // Replies of 8 and 10 bytes, and one of two registers: both values 0;
    // the right reply again gives them back.
    using R = std::vector<std::uint8_t>;
    const R buona = testpeers::ModbusPeer::ConCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0x17, 0x70});
    for (const R& risposta : {R(buona.begin(), buona.end() - 1), [&] { R r = buona; r.push_back(0); return r; }(),
                              testpeers::ModbusPeer::ConCrc({0x01, 0x03, 0x02, 0x09, 0xC4})}) {
        probe.ImpostaRisposta([risposta](const R&) { return risposta; });
        ASSERT_TRUE(attendi([&] { return sonda.Umidita() == 0.0 && sonda.Temperatura() == 0.0; }))
            << risposta.size();
        probe.ImpostaRisposta({});
        ASSERT_TRUE(attendi([&] { return sonda.Umidita() == 156.0; }));
    }
    // The reply handed on in pieces is read whole (the read ends only at a
    // silence longer than the line's pauses).
    struct Pezzi {
        std::size_t byte;
        std::chrono::milliseconds pausa;
    } pezzi[] = {{1, 2ms}, {3, 8ms}, {5, 6ms}};
    const R altra = testpeers::ModbusPeer::ConCrc({0x01, 0x03, 0x04, 0x0A, 0x28, 0x13, 0x88});
    for (const Pezzi& p : pezzi) {
        probe.ImpostaPezzi(p.byte, p.pausa);
        probe.ImpostaRisposta([altra](const R&) { return altra; });
        ASSERT_TRUE(attendi([&] { return sonda.Temperatura() == 26.0; })) << p.byte;
        const std::uint64_t cicli = sonda.Cicli();
        ASSERT_TRUE(attendi([&] { return sonda.Cicli() >= cicli + 3; }));
        EXPECT_DOUBLE_EQ(sonda.Temperatura(), 26.0) << p.byte << ": never cut short";
        probe.ImpostaRisposta({});
        ASSERT_TRUE(attendi([&] { return sonda.Temperatura() == 25.0; }));
    }
    probe.ImpostaPezzi(0, 0ms);

    sonda.DisattThread();
    EXPECT_FALSE(sonda.ThreadAttivo());
    EXPECT_FALSE(pool_->Slot("COM2").has_value());
    sonda.DisattThread(); // stopped: nothing to do
}

// A harvest replayed point by point: four level sensors on two boards,
// calibrated at 1000 .. 4000 m2, a tank of 40 q. Each rise of the grain to a
// further sensor writes the stretch since the previous mark, notes and
// colours in one exclusive hold; polls in between write nothing.
TEST_F(MappeDiResa, YieldStretchesGoIntoTheJobsPoints)
{
    testpeers::ModbusPeer schede(pty_, std::vector<int>{1, 2});
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(4, {});
    for (int i = 0; i < 4; ++i) {
        auto& s = dev.ListaSensori[static_cast<std::size_t>(i)];
        s.Indirizzo = 1 + i / 2;
        s.Numero = 1 + i % 2;
        s.AreaTot[0] = 1000.0 * (i + 1);
    }
    dev.NumSensori = 4;
    dev.TotQuintals = 40;
    LavoroCorrente lavoro;
    lavoro.Sostituisci(std::make_shared<TWork>());
    TDspMappeDiResaMietitrebbia::Dipendenze d;
    d.Base.Porte = pool_.get();
    d.Impostazioni = [&] { return std::optional(dev); };
    d.Lavoro = &lavoro;
    d.FaseLavorazione = [] { return true; };
    d.UnitaArea = [] { return 10000.0; };
    TDspMappeDiResaMietitrebbia mappa(std::move(d));
    mappa.PreparaGiri();
    pool_->ApriPorta("COM2", 9600);

    const auto livello = [&](int sensori) {
        for (int i = 0; i < 4; ++i)
            schede.ImpostaRegistro(1 + i / 2, static_cast<std::uint16_t>(0x81 + i % 2), i < sensori ? 1 : 0);
    };
    const auto punti = [&](int n, double area) {
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(lavoro.AccodaPunto(TPunti{}));
        auto w = lavoro.Scrivi();
        w->AreaFatta.store(area);
    };
    const auto note = [&] {
        std::vector<std::string> v;
        auto l = lavoro.Leggi();
        for (std::size_t k = 0; k < l->LPunti.size(); ++k)
            v.push_back(l->LPunti[k].Nota.str());
        return v;
    };
    const auto generazione = [&] { return lavoro.Leggi()->LPunti.Generazione(); };
    // Rounds until sensor `s` has been read (the cursor walks 0..3).
    const auto giri = [&](int n) {
        for (int k = 0; k < n; ++k)
            mappa.Giro("COM2");
    };

    livello(0);
    punti(4, 5000.0);
    giri(1); // first mark of the job: no earlier note
    EXPECT_EQ(note(), std::vector<std::string>(4, "MappeDiResa_5000.00_0.00_0"));
    const std::uint64_t g0 = generazione();
    giri(4);
    EXPECT_EQ(generazione(), g0) << "polls without a rise write nothing";

    // A save takes the points now; the grain reaches sensor 0 at 7500 m2:
    // 10 q over 0.25 ha.
    const auto salvataggio = lavoro.Leggi()->LPunti.Condividi();
    punti(3, 7500.0);
    livello(1);
    giri(4);
    auto v = note();
    ASSERT_EQ(v.size(), 7u);
    for (std::size_t k = 4; k < 7; ++k)
        EXPECT_EQ(v[k], "MappeDiResa_7500.00_10.00_40") << k;
    EXPECT_DOUBLE_EQ(mappa.QuintaliRiempiti(), 10.0);
    EXPECT_DOUBLE_EQ(mappa.QuintaliEttaro(), 40.0);
    {
        auto l = lavoro.Leggi();
        const auto giallo = static_cast<std::int32_t>(ColoreResa(0.0, 100.0, 1000.0));
        const auto colore = static_cast<std::int32_t>(ColoreResa(40.0, 100.0, 1000.0));
        EXPECT_EQ(l->LPunti[0].RunningColor, giallo);
        EXPECT_EQ(l->LPunti[6].RunningColor, colore);
        EXPECT_EQ(l->LPunti[6].FinalColor, colore);
    }
    EXPECT_EQ(salvataggio.N, 4u);
    EXPECT_EQ(salvataggio.Pezzi[0][3].Nota.str(), "MappeDiResa_5000.00_0.00_0") << "the save keeps what it took";
    {
        // The stretch's notes and colours are one change of the track, from
        // its first point: readers of the track (the coverage and its
        // tiles) read only that tail again.
        auto l = lavoro.Leggi();
        const auto cambio = l->LPunti.CambiatoDa(g0);
        EXPECT_EQ(cambio.Primo, 4u);
        EXPECT_EQ(cambio.Generazione, l->LPunti.Generazione());
    }

    // Up to sensor 1 (20 q) at 8000 m2, then the tank is emptied and the
    // grain reaches sensor 0 again at 12000 m2: that stretch keeps the last
    // yield (no false 0).
    punti(2, 8000.0);
    livello(2);
    giri(4);
    v = note();
    EXPECT_EQ(v.back(), "MappeDiResa_8000.00_20.00_200");
    livello(0);
    punti(2, 10000.0);
    giri(6);
    EXPECT_EQ(note().back(), "") << "no rise, no note";
    punti(2, 12000.0);
    livello(1);
    giri(6);
    v = note();
    EXPECT_EQ(v.back(), "MappeDiResa_12000.00_10.00_200");
    EXPECT_EQ(v[v.size() - 4], "MappeDiResa_12000.00_10.00_200");
    EXPECT_EQ(schede.Rifiutate(), 0);
    // Both boards were asked, each for its own inputs.
    bool uno = false, due = false;
    for (const auto& q : schede.Richieste()) {
        uno = uno || (q[0] == 1 && q[3] == 0x82);
        due = due || (q[0] == 2 && q[3] == 0x81);
    }
    EXPECT_TRUE(uno && due);
    pool_->ChiudiPorta("COM2");
}

} // namespace
} // namespace velkor
