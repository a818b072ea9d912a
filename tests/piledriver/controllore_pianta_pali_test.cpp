// labels: planter threads
// The pile driver's controller against board peers: a LAN board behind the
// LAN redirect on 127.0.0.1 and a serial board on a pseudo-terminal of the
// port pool. A replayed track drives the centring towards a target pile, the
// bubble drives the plumb, and every way the worker can stop or fail
// (stop, a board that goes quiet, an iteration that throws) leaves every
// output neutral on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/impostazioni.h"
#include "guidance/bersaglio_pali.h"
#include "peers/attesa.h"
#include "peers/pianta_pali_peer.h"
#include "piledriver/pianta_pali.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::CanalePeer;
using testpeers::DecodificaTutti;
using testpeers::TuttiNeutri;

using testpeers::attendi;

class PiantaPaliPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_pp_peer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_);
    }
    void TearDown() override
    {
        io_.store(nullptr);
        gen_.reset();
        std::filesystem::remove_all(dir_);
    }

    void crea(ConfigPali c, platform::PortResolver porte = {}, OpzioniLan lan = {})
    {
        pool_ = std::make_unique<TPorteUsate>(*env_, std::move(porte));
        lan_ = std::make_unique<TSchedeLan>(*env_, std::move(lan));
        TPiantaPali::Dipendenze d;
        d.Porte = pool_.get();
        d.Lan = lan_.get();
        if (gestIncl_) {
            incl_ = std::make_unique<TGestioneInclinazione>(*pool_);
            d.GestIncl = incl_.get();
        }
        d.Settaggi = [this] {
            std::lock_guard lock(m_);
            return std::optional<TPiantaPaliDev>(dev_);
        };
        const std::string nome(NomeConfigPali(c));
        d.Dispositivi = [nome] { return std::array<std::string, 4>{nome, "", "", ""}; };
        d.Montato = [nome](std::string_view n) { return n == nome; };
        d.FileMappa = [this] { return dir_ / "PIANTAPALI.INF"; };
        d.OraDelGiorno = [] { return 4242u; };
        d.Bersaglio = [this] {
            std::lock_guard lock(m_);
            if (guasto_)
                throw std::runtime_error("target not readable");
            return bersaglio_;
        };
        d.Inclinazioni = [this] {
            // The bubble is the machine's tool tilt (as the geometry hands
            // it out while the bubble is in use).
            InclinazioniCiclo i;
            if (TPiantaPali* g = io_.load()) {
                const StatoControllorePali s = g->Stato();
                i.ToolX = s.InclinOKDX ? s.GradiDX : 0.0;
                i.ToolY = s.InclinOKDY ? s.GradiDY : 0.0;
            }
            return i;
        };
        d.Suona = [this](int n) {
            std::lock_guard lock(m_);
            suoni_.push_back(n);
        };
        d.PeriodoMinimo = 10ms;
        gen_ = std::make_unique<TPiantaPali>(std::move(d));
        io_.store(gen_.get());
    }

    // The work point at (E, N) on a row running East through the pile.
    void posizione(double E, double N, bool lavoro = true)
    {
        BersaglioPalo p;
        p.Numero = 7;
        p.X = 100.0;
        p.Y = 50.0;
        p.Valido = lavoro;
        const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(p, E, N, 0.0, 0.0, 0.0);
        std::lock_guard lock(m_);
        bersaglio_.Valido = lavoro;
        bersaglio_.LavoroAperto = lavoro;
        bersaglio_.N = o.N;
        bersaglio_.X = o.X;
        bersaglio_.Y = o.Y;
        bersaglio_.BX = o.BX;
        bersaglio_.BY = o.BY;
    }
    void guasto(bool g)
    {
        std::lock_guard lock(m_);
        guasto_ = g;
    }
    std::size_t clic()
    {
        std::lock_guard lock(m_);
        return suoni_.size();
    }

    Impostazioni imp_;
    std::filesystem::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TSchedeLan> lan_;
    bool gestIncl_ = false;
    std::unique_ptr<TGestioneInclinazione> incl_;
    std::unique_ptr<TPiantaPali> gen_;
    std::atomic<TPiantaPali*> io_{nullptr};
    std::mutex m_;
    TPiantaPaliDev dev_;
    BersaglioCiclo bersaglio_;
    bool guasto_ = false;
    std::vector<int> suoni_;
};

OpzioniLan versoPeer(std::map<std::string, std::string> indirizzi, std::chrono::milliseconds totale = 2000ms)
{
    OpzioniLan o;
    o.connectTimeout = std::min(totale, std::chrono::milliseconds(1000));
    o.totalTimeout = totale;
    o.indirizzi = std::move(indirizzi);
    return o;
}

// The channels of the last "all=" command.
std::vector<CanalePeer> ultimo(const testpeers::SchedaLanPeer& p)
{
    const auto c = p.Comandi();
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        if (auto v = DecodificaTutti(*it))
            return *v;
    return {};
}

TEST_F(PiantaPaliPeer, ReplayedTrackCentresOnThePileAndTheStopLeavesNeutral)
{
    testpeers::SchedaLanPeer scheda;
    dev_.SchedaProporzionale = true; // ZANTREL on proportional boards (type 3)
    crea(ConfigPali::Zantrel, {}, versoPeer({{"192.168.1.201", scheda.address()}}));
    posizione(90.0, 50.12);
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    EXPECT_EQ(gen_->Stato().Cfg.ThreadAttivo, true);

    // The map's 5201 switches the centring on (the command table clicks).
    gen_->PiantaPaliInvertiAutomatico(1);
    EXPECT_TRUE(gen_->Automatico(GruppoAuto::Pos));
    EXPECT_EQ(clic(), 0u);

    // The track: far from the pile nothing moves (the automatic shows as
    // "1" on every idle channel); inside the circle the side shift and the
    // fore-and-aft shift take the offsets.
    struct Punto {
        double E, N;
    };
    const CanalePeer idle{1, 1};
    const std::vector<Punto> traccia = {{90.0, 50.12}, {99.9, 50.12}, {100.1, 49.9}, {110.0, 49.9}};
    for (const Punto& p : traccia) {
        SCOPED_TRACE(p.E);
        posizione(p.E, p.N);
        BersaglioCiclo b;
        {
            std::lock_guard lock(m_);
            b = bersaglio_;
        }
        const bool vicino = b.BX && b.BY;
        EXPECT_EQ(vicino, p.E > 99.0 && p.E < 101.0);
        auto atteso = [&](const std::vector<CanalePeer>& c) {
            if (c.size() != 4)
                return false;
            if (!vicino)
                return c == std::vector<CanalePeer>(4, idle);
            // Proportional: the value, then 100; the other side idle.
            const CanalePeer& lato = b.X > 0 ? c[0] : c[1];
            const CanalePeer& altro = b.X > 0 ? c[1] : c[0];
            const CanalePeer& av = -b.Y > 0 ? c[2] : c[3];
            return lato.S1 > 1 && lato.S2 == 100 && altro == idle && av.S1 > 1 && av.S2 == 100;
        };
        EXPECT_TRUE(attendi([&] { return atteso(ultimo(scheda)); })) << scheda.Comandi().back();
    }

    // The exit: the last command puts every channel at rest.
    gen_->DisattThread();
    EXPECT_FALSE(gen_->ThreadAttivo());
    ASSERT_FALSE(scheda.Comandi().empty());
    EXPECT_TRUE(TuttiNeutri(scheda.Comandi().back())) << scheda.Comandi().back();
    EXPECT_EQ(scheda.Comandi().back().substr(scheda.Comandi().back().rfind('&')), "&4242");
}

TEST_F(PiantaPaliPeer, ButtonsAndSwitchesOfALanBoard)
{
    testpeers::SchedaLanPeer scheda;
    crea(ConfigPali::Zantrel, {}, versoPeer({{"192.168.1.201", scheda.address()}}));
    posizione(50.0, 50.0, false); // no job: nothing automatic moves
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());

    // The auto button held over many polls toggles once.
    scheda.Pulsante(5, true);
    const std::size_t letture = scheda.Letture();
    ASSERT_TRUE(attendi([&] { return scheda.Letture() >= letture + 4; }));
    EXPECT_TRUE(gen_->Automatico(GruppoAuto::Pos));
    EXPECT_EQ(clic(), 1u);
    scheda.Pulsante(5, false);
    ASSERT_TRUE(attendi([&] { return scheda.Letture() >= letture + 8; }));
    EXPECT_TRUE(gen_->Automatico(GruppoAuto::Pos));

    // Without a job the centring stays still even with the automatic on.
    EXPECT_EQ(ultimo(scheda), (std::vector<CanalePeer>(4, CanalePeer{1, 1})));

    // A jog button: full force on its channel (type 2, on-off: 600 and the
    // top of the range, 30).
    scheda.Pulsante(1, true);
    EXPECT_TRUE(attendi([&] {
        const auto c = ultimo(scheda);
        return c.size() == 4 && c[0] == CanalePeer{600, 30} && c[1] == CanalePeer{1, 1};
    }));
    scheda.Pulsante(1, false);
    EXPECT_TRUE(attendi([&] { return ultimo(scheda) == std::vector<CanalePeer>(4, CanalePeer{1, 1}); }));

    // Without a btn5 element the AUTO/MAN switch rules: MAN holds the
    // automatic off even after the map's 5201.
    scheda.http().setPage("/status.xml", "<automan12>MAN</automan12>");
    EXPECT_TRUE(attendi([&] { return !gen_->Automatico(GruppoAuto::Pos); }));
    gen_->PiantaPaliInvertiAutomatico(1);
    const std::size_t dopo = scheda.Letture();
    ASSERT_TRUE(attendi([&] { return scheda.Letture() >= dopo + 3; }));
    EXPECT_FALSE(gen_->Automatico(GruppoAuto::Pos));
    // AUTO switches on once and then leaves it to the operator.
    scheda.http().setPage("/status.xml", "<automan12>AUTO</automan12>");
    EXPECT_TRUE(attendi([&] { return gen_->Automatico(GruppoAuto::Pos); }));
    gen_->PiantaPaliInvertiAutomatico(1);
    const std::size_t dopo2 = scheda.Letture();
    ASSERT_TRUE(attendi([&] { return scheda.Letture() >= dopo2 + 3; }));
    EXPECT_FALSE(gen_->Automatico(GruppoAuto::Pos));
}

TEST_F(PiantaPaliPeer, QuietBoardFailedIterationAndRefusedCommandsLeaveOutputsNeutral)
{
    testpeers::SchedaLanPeer scheda;
    crea(ConfigPali::Zantrel, {}, versoPeer({{"192.168.1.201", scheda.address()}}));
    posizione(100.0, 50.12);
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    scheda.Pulsante(1, true); // a jog held
    ASSERT_TRUE(attendi([&] {
        const auto c = ultimo(scheda);
        return c.size() == 4 && c[0] == CanalePeer{600, 30};
    }));
    EXPECT_TRUE(attendi([&] { return gen_->Stato().Mappa.StatoCanale(AzCnl::CnlPosSx) == 30; }));

    // The board goes quiet: the held jog counts as released, every output
    // goes to rest.
    scheda.Muto(true);
    EXPECT_TRUE(attendi([&] { return TuttiNeutri(scheda.Comandi().back()); }));
    scheda.Muto(false);
    ASSERT_TRUE(attendi([&] { return ultimo(scheda).size() == 4 && ultimo(scheda)[0] == CanalePeer{600, 30}; }));

    // An iteration that fails sends every output to rest too.
    guasto(true);
    EXPECT_TRUE(attendi([&] { return TuttiNeutri(scheda.Comandi().back()); }));
    guasto(false);
    ASSERT_TRUE(attendi([&] { return ultimo(scheda).size() == 4 && ultimo(scheda)[0] == CanalePeer{600, 30}; }));

    // A board that refuses (status 500): nothing counts as delivered, the
    // channels show their rest values.
    scheda.http().setStatus(500);
    EXPECT_TRUE(attendi([&] { return gen_->Stato().Mappa.StatoCanale(AzCnl::CnlPosSx) == 0; }));
    scheda.http().setStatus(200);

    gen_->DisattThread();
    EXPECT_TRUE(TuttiNeutri(scheda.Comandi().back()));
}

TEST_F(PiantaPaliPeer, HungBoardNeverBlocksTheStop)
{
    testpeers::HttpPeer muto({}, true); // accepts and never answers
    crea(ConfigPali::Zantrel, {}, versoPeer({{"192.168.1.201", muto.address()}}, 300ms));
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    std::this_thread::sleep_for(100ms);
    gen_->SegnalaArresto();
    // The stop's last exchange is bounded by the transport's time-outs.
    EXPECT_TRUE(gen_->AttendiArresto(std::chrono::steady_clock::now() + 2000ms));
}

TEST_F(PiantaPaliPeer, BubbleDrivesThePlumb)
{
    testpeers::SchedaLanPeer scheda1, scheda2;
    dev_.IndirBolla = dev_.Indirizzo1;
    dev_.Indirizzo2 = "192.168.1.202";
    crea(ConfigPali::Pervosk, {},
         versoPeer({{"192.168.1.201", scheda1.address()}, {"192.168.1.202", scheda2.address()}}));
    scheda1.Pot(1, 26000); // +3.6 degrees across
    scheda1.Pot(2, 25000);
    posizione(50.0, 50.0, false);
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    ASSERT_TRUE(attendi([&] { return gen_->Stato().InclinOKDX; }));
    EXPECT_NEAR(gen_->Stato().GradiDX, 3.6, 1e-9);
    // What the calibration pages of the implement bubble read.
    const LettureAssi grezze = gen_->LettureBolla(false, false);
    EXPECT_TRUE(grezze.X.Ok && grezze.Y.Ok);
    EXPECT_EQ(grezze.X.Valore, 26000.0);
    EXPECT_NEAR(gen_->LettureBolla(false, true).X.Valore, 3.6, 1e-9);
    EXPECT_FALSE(gen_->LettureBolla(true, false).X.Ok); // no tractor bubble on this machine
    // Plumb on: the inclination X group on board 1 (CnlInclSx channel 3)
    // drives towards level: (3.6 - 0.1) / 4.9 of the type-2 range 0..30.
    gen_->PiantaPaliInvertiAutomatico(2);
    EXPECT_TRUE(attendi([&] {
        const auto c = ultimo(scheda1);
        return c.size() == 4 && c[2] == CanalePeer{600, 21} && c[3] == CanalePeer{1, 1};
    })) << scheda1.Comandi().back();
    // A reading outside the bubble's range: no tilt, no demand.
    scheda1.Pot(1, 40000);
    EXPECT_TRUE(attendi([&] { return !gen_->Stato().InclinOKDX; }));
    EXPECT_TRUE(attendi([&] { return ultimo(scheda1) == std::vector<CanalePeer>(4, CanalePeer{1, 1}); }));
    gen_->DisattThread();
    EXPECT_TRUE(TuttiNeutri(scheda1.Comandi().back()));
    EXPECT_TRUE(TuttiNeutri(scheda2.Comandi().back()));
}

// The serial board on a pseudo-terminal: ORPELT with 12 buttons and its
// auto button on In10 (an operator's map), so In1 and In10 both exist.
class PiantaPaliSeriale : public PiantaPaliPeer {
protected:
    void avvia(testpeers::SchedaSerialePeer& scheda)
    {
        std::ofstream(dir_ / "PIANTAPALI.INF") << "[ORPELT]\r\nBox1Pulsanti=12\r\nBtnInclAuto=10\r\n";
        crea(ConfigPali::Orpelt, platform::PortResolver({{{"COM2", scheda.slavePath()}}, {}}));
        posizione(50.0, 50.0, false);
        gen_->AttivaThread();
        ASSERT_TRUE(gen_->ThreadAttivo());
    }
    static std::vector<CanalePeer> ultimoSeriale(const testpeers::SchedaSerialePeer& s)
    {
        const auto c = s.Comandi();
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            if (auto v = DecodificaTutti(*it))
                return *v;
        return {};
    }
};

TEST_F(PiantaPaliSeriale, RepliesInAnyPiecesAndWholeButtonNumbers)
{
    testpeers::SchedaSerialePeer scheda("01");
    avvia(scheda);
    // In10 (the auto button) alone: the automatic toggles, In1's jog does
    // not move.
    scheda.Ingresso("In10", true);
    EXPECT_TRUE(attendi([&] { return gen_->Automatico(GruppoAuto::Incl); }));
    const std::size_t n = scheda.Comandi().size();
    ASSERT_TRUE(attendi([&] { return scheda.Comandi().size() > n; }));
    EXPECT_EQ(ultimoSeriale(scheda), (std::vector<CanalePeer>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(gen_->Automatico(GruppoAuto::Incl)); // toggled once

    // In1 up jog: full force on channel 1 (type 6: the value, then 1000),
    // whatever pieces the reply comes in.
    struct Pezzi {
        std::size_t n;
        std::chrono::milliseconds pausa;
    };
    for (const Pezzi& p : {Pezzi{0, 0ms}, Pezzi{1, 1ms}, Pezzi{7, 30ms}}) {
        SCOPED_TRACE(p.n);
        scheda.Pezzi(p.n, p.pausa);
        scheda.Ingresso("In1", true);
        EXPECT_TRUE(attendi([&] { return ultimoSeriale(scheda) == std::vector<CanalePeer>{{1023, 1000}, {0, 0}}; }));
        scheda.Ingresso("In1", false);
        EXPECT_TRUE(attendi([&] { return ultimoSeriale(scheda) == std::vector<CanalePeer>{{0, 0}, {0, 0}}; }));
    }
    gen_->DisattThread();
    ASSERT_FALSE(scheda.Comandi().empty());
    EXPECT_EQ(scheda.Comandi().back(), "all=0A0B0C0D");
}

TEST_F(PiantaPaliSeriale, VG50BubbleOnTheBoardsLine)
{
    // DREVANTO 2: a serial machine whose bubble answers VG50 frames on the
    // board's own line, after the board's reply.
    testpeers::SchedaSerialePeer scheda("01");
    scheda.Bolla(1.5, -0.75);
    dev_.IndirBolla = "COM2 - 01";
    gestIncl_ = true;
    crea(ConfigPali::Drevanto2, platform::PortResolver({{{"COM2", scheda.slavePath()}}, {}}));
    posizione(50.0, 50.0, false);
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    EXPECT_TRUE(attendi([&] { return gen_->Stato().InclinOKDX && gen_->Stato().InclinOKDY; }));
    const StatoControllorePali st = gen_->Stato();
    EXPECT_NEAR(st.GradiDX, 1.5, 1e-9);
    EXPECT_NEAR(st.GradiDY, -0.75, 1e-9);
    EXPECT_EQ(st.InclinazioneToolDX, "1.50");
    gen_->DisattThread();
}

TEST_F(PiantaPaliSeriale, AnotherBoardsReplyIsNotTaken)
{
    testpeers::SchedaSerialePeer scheda("01");
    scheda.RispondeCome("02"); // a late answer of board 02 on the line
    scheda.Ingresso("In1", true);
    avvia(scheda);
    const std::size_t n = scheda.Comandi().size();
    ASSERT_TRUE(attendi([&] { return scheda.Comandi().size() >= n + 5; }));
    for (const std::string& c : scheda.Comandi())
        EXPECT_EQ(c, "all=0A0B0C0D");
    gen_->DisattThread();
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// A board link that lets the worker run one iteration at a time: the poll
// of the first board waits for the test's step, and a step ends once the
// last board's last command of that iteration has been recorded.
class LinkPasso final : public TrasportoSchede {
public:
    explicit LinkPasso(std::string ultima, std::string fine) : ultima_(std::move(ultima)), fine_(std::move(fine)) {}

    std::string Ricevi(const BoxScheda& b, bool) override
    {
        std::unique_lock lock(m_);
        if (b.Indirizzo == primo_) {
            cv_.wait(lock, [this] { return permessi_ > 0 || chiuso_; });
            if (permessi_ > 0)
                --permessi_;
        }
        auto it = risposte_.find(b.Indirizzo);
        return it != risposte_.end() ? it->second : std::string();
    }
    bool Invia(const BoxScheda& b, bool, std::string_view c) override
    {
        std::lock_guard lock(m_);
        comandi_.emplace_back(b.Indirizzo, std::string(c));
        if (b.Indirizzo == ultima_ && c.find(fine_) != std::string_view::npos) {
            ++fatti_;
            cv_.notify_all();
        }
        return true;
    }
    std::string RiceviInclinazioni(std::string_view, std::string_view, std::string_view, std::string_view,
                                   std::string_view) override
    {
        return {};
    }

    void Primo(std::string a) { primo_ = std::move(a); }
    void Risposta(const std::string& indirizzo, std::string testo)
    {
        std::lock_guard lock(m_);
        risposte_[indirizzo] = std::move(testo);
    }
    // One iteration; its commands.
    std::vector<std::pair<std::string, std::string>> Passo()
    {
        std::unique_lock lock(m_);
        const std::size_t da = comandi_.size();
        const int prima = fatti_;
        ++permessi_;
        cv_.notify_all();
        EXPECT_TRUE(cv_.wait_for(lock, 5s, [&] { return fatti_ > prima; }));
        return {comandi_.begin() + static_cast<std::ptrdiff_t>(da), comandi_.end()};
    }
    void Chiudi()
    {
        std::lock_guard lock(m_);
        chiuso_ = true;
        cv_.notify_all();
    }
    std::vector<std::pair<std::string, std::string>> Comandi()
    {
        std::lock_guard lock(m_);
        return comandi_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string primo_ = "192.168.1.201";
    std::string ultima_, fine_;
    int permessi_ = 0, fatti_ = 0;
    bool chiuso_ = false;
    std::map<std::string, std::string> risposte_;
    std::vector<std::pair<std::string, std::string>> comandi_;
};

// The controller over a stepping link, with a fake clock.
class PiantaPaliPassi : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (link_)
            link_->Chiudi();
        gen_.reset();
        std::filesystem::remove_all(dir_);
    }
    void crea(ConfigPali c, std::shared_ptr<LinkPasso> link)
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_pp_passi_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        link_ = link;
        TPiantaPali::Dipendenze d;
        d.Trasporto = link;
        d.Settaggi = [this] {
            std::lock_guard lock(m_);
            return std::optional<TPiantaPaliDev>(dev_);
        };
        const std::string nome(NomeConfigPali(c));
        d.Dispositivi = [nome] { return std::array<std::string, 4>{nome, "", "", ""}; };
        d.Montato = [nome](std::string_view n) { return n == nome; };
        d.FileMappa = [this] { return dir_ / "PIANTAPALI.INF"; };
        d.Orologio = &clock_;
        d.OraDelGiorno = [] { return 1u; };
        d.Bersaglio = [this] {
            std::lock_guard lock(m_);
            return bersaglio_;
        };
        d.DoppioGps = [this] {
            std::lock_guard lock(m_);
            return doppio_;
        };
        d.PeriodoMinimo = 0ms;
        gen_ = std::make_unique<TPiantaPali>(std::move(d));
        gen_->AttivaThread();
        ASSERT_TRUE(gen_->ThreadAttivo());
    }
    void bersaglio(double X, double Y, bool vicino)
    {
        std::lock_guard lock(m_);
        bersaglio_ = {true, true, 7, X, Y, vicino, vicino};
    }

    std::filesystem::path dir_;
    platform::FakeClock clock_{1000};
    std::mutex m_;
    TPiantaPaliDev dev_;
    BersaglioCiclo bersaglio_;
    DoppioGpsCiclo doppio_;
    std::shared_ptr<LinkPasso> link_;
    std::unique_ptr<TPiantaPali> gen_;
};

// TRUNMEL's channels 5..8 as "PWM1=<value>&led=<16+i (+100 when 0)>".
std::map<int, int> trunmel(const std::vector<std::pair<std::string, std::string>>& comandi)
{
    std::map<int, int> v;
    for (const auto& [a, c] : comandi) {
        const std::size_t p = c.find("PWM1=");
        const std::size_t l = c.find("&led=");
        if (p == std::string::npos || l == std::string::npos)
            continue;
        const int led = std::stoi(c.substr(l + 5));
        v[(led % 100) - 16] = std::stoi(c.substr(p + 5, 3));
    }
    return v;
}

TEST_F(PiantaPaliPassi, ShiftGroupsTakeTurnsInsideTheCircleOnly)
{
    dev_.SchedaProporzionale = true;
    auto link = std::make_shared<LinkPasso>("192.168.1.201", "led=124");
    link->Risposta("192.168.1.201", "<response></response>");
    crea(ConfigPali::Trunmel, link);
    gen_->PiantaPaliInvertiAutomatico(1);
    // Channels 5 Sx, 6 Dx, 7 Up, 8 Dn. Inside the circle: X 0.1 on the
    // side shift, -Y = 0.2 on the fore-and-aft shift, one group per
    // iteration.
    bersaglio(0.1, -0.2, true);
    link->Passo(); // the turns start both on
    std::vector<std::map<int, int>> visti;
    for (int i = 0; i < 4; ++i)
        visti.push_back(trunmel(link->Passo()));
    const std::map<int, int> lato{{5, 193}, {6, 0}, {7, 0}, {8, 0}};
    const std::map<int, int> avanti{{5, 0}, {6, 0}, {7, 397}, {8, 0}};
    EXPECT_TRUE((visti[0] == lato && visti[1] == avanti) || (visti[0] == avanti && visti[1] == lato));
    EXPECT_EQ(visti[2], visti[0]);
    EXPECT_EQ(visti[3], visti[1]);
    // Outside the circle only the side shift centres (the auger centres
    // away from the pile too), every iteration.
    bersaglio(0.1, -2.0, false);
    link->Passo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trunmel(link->Passo()), lato);
    link->Chiudi();
    gen_->DisattThread();
    const auto fine = link->Comandi();
    EXPECT_EQ(trunmel({fine.end() - 4, fine.end()}), (std::map<int, int>{{5, 0}, {6, 0}, {7, 0}, {8, 0}}));
}

TEST_F(PiantaPaliPassi, JogButtonsInversionAndBothPressed)
{
    dev_.SchedaProporzionale = true;
    auto link = std::make_shared<LinkPasso>("192.168.1.201", "all=");
    crea(ConfigPali::Zantrel, link);
    bersaglio(-0.1, 0.0, true);
    gen_->PiantaPaliInvertiAutomatico(1);
    auto canali = [&] {
        const auto c = link->Passo();
        return DecodificaTutti(c.back().second).value_or(std::vector<CanalePeer>{});
    };
    struct Caso {
        const char* stato;
        bool inverti;
        CanalePeer sx, dx;
    };
    // The side shift's limit 30 cm gives the full range (600) on a jog;
    // both buttons leave the automatic's demand (X -0.1 m: on Dx, 193).
    for (const Caso& k : {Caso{"<btn1>dn</btn1><btn2>up</btn2>", false, {600, 100}, {1, 1}},
                          Caso{"<btn1>dn</btn1><btn2>up</btn2>", true, {1, 1}, {600, 100}},
                          Caso{"<btn1>dn</btn1><btn2>dn</btn2>", false, {1, 1}, {193, 100}},
                          Caso{"<btn1>up</btn1><btn2>dn</btn2>", false, {1, 1}, {600, 100}}}) {
        SCOPED_TRACE(std::string(k.stato) + (k.inverti ? " inverted" : ""));
        {
            std::lock_guard lock(m_);
            dev_.InvertiPosDX = k.inverti;
        }
        link->Risposta("192.168.1.201", k.stato);
        canali();
        const auto c = canali();
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[0], k.sx);
        EXPECT_EQ(c[1], k.dx);
    }
}

TEST_F(PiantaPaliPassi, ReturnCentringFollowsForTwentyIterationsOrUntilTheSignChanges)
{
    auto link = std::make_shared<LinkPasso>("192.168.1.202", "all=");
    dev_.Indirizzo2 = "192.168.1.202";
    link->Risposta("192.168.1.201", "<response></response>");
    link->Risposta("192.168.1.202", "<response></response>");
    {
        std::lock_guard lock(m_);
        doppio_ = {1.0, 0.05}; // 1 m above the 40 cm limit: a = -0.05 m
    }
    crea(ConfigPali::Kolmira2, link);
    bersaglio(0.0, 5.0, false);
    auto dx = [&] {
        const auto c = link->Passo();
        for (const auto& [a, t] : c)
            if (a == "192.168.1.201")
                return DecodificaTutti(t).value_or(std::vector<CanalePeer>(4))[1];
        return CanalePeer{};
    };
    gen_->PiantaPaliInvertiAutomatico(1);
    dx();
    gen_->PiantaPaliInvertiAutomatico(1); // off: the return-centring starts
    int mossi = 0;
    for (int i = 0; i < 25; ++i)
        mossi += dx().S1 > 1 ? 1 : 0;
    EXPECT_EQ(mossi, 20);

    // Again, now the offset changes sign after 3 iterations.
    gen_->PiantaPaliInvertiAutomatico(1);
    dx();
    gen_->PiantaPaliInvertiAutomatico(1);
    mossi = 0;
    for (int i = 0; i < 10; ++i) {
        if (i == 3) {
            std::lock_guard lock(m_);
            doppio_.DistDX = -0.05;
        }
        mossi += dx().S1 > 0 ? 1 : 0;
    }
    EXPECT_EQ(mossi, 3);
}

TEST_F(PiantaPaliPassi, OutputTestDrivesForOneSecondAndIgnoresTheButtons)
{
    dev_.SchedaProporzionale = true;
    auto link = std::make_shared<LinkPasso>("192.168.1.201", "all=");
    link->Risposta("192.168.1.201", "<btn2>dn</btn2>"); // Dx held on the board
    crea(ConfigPali::Zantrel, link);
    auto canali = [&] { return DecodificaTutti(link->Passo().back().second).value_or(std::vector<CanalePeer>{}); };
    canali();
    EXPECT_EQ(canali()[1], (CanalePeer{600, 100}));
    gen_->ImpostaFaseTest(true);
    gen_->AssegnaTest("PosUp");
    EXPECT_EQ(gen_->StatoTest(), "PosUp");
    canali(); // the worker waiting for its poll read the test state before
    const auto c = canali();
    EXPECT_EQ(c[1], (CanalePeer{0, 0})); // the board's buttons count for nothing
    EXPECT_EQ(c[2], (CanalePeer{600, 100}));
    clock_.advance(1001);
    canali();
    EXPECT_EQ(canali(), std::vector<CanalePeer>(4, CanalePeer{0, 0}));
    EXPECT_EQ(gen_->StatoTest(), "");
    gen_->ImpostaFaseTest(false);
    canali();
    EXPECT_EQ(canali()[1], (CanalePeer{600, 100}));
}

} // namespace
} // namespace velkor
