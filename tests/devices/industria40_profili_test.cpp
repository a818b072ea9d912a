// labels: industry40 profiles threads
// The Industry 4.0 implement profiles: the planter's switches, marks and
// plant file, the fruit picker's bin, the baler's waits, the grape
// harvester's side checks, the tiller's activity and the piston flags,
// first as tables of steps with an injected clock, then each profile's
// worker end to end against a LAN board on an HTTP peer on 127.0.0.1
// (behind a [LanBoards]-style redirect) with a replayed track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/elementi_mappa.h"
#include "core/impostazioni.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "devices/profili_industria40.h"
#include "peers/attesa.h"
#include "peers/http_peer.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using namespace testpeers;

std::string leggi(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------------------
// Tables of steps

TEST(ProfiliIndustria40, SwitchOffsetsSpreadAcrossTheBar)
{
    struct Caso {
        int k, n;
        double barra, atteso;
    };
    const Caso casi[] = {
        {1, 4, 8.0, -4.0}, {2, 4, 8.0, -4.0 / 3}, {3, 4, 8.0, 4.0 / 3}, {4, 4, 8.0, 4.0},
        {1, 2, 6.0, -3.0}, {2, 2, 6.0, 3.0},
        // One visible switch lies at the work point (the formula's 0/0).
        {1, 1, 8.0, 0.0},
    };
    for (const Caso& c : casi)
        EXPECT_NEAR(OffsetPressostato(c.k, c.n, c.barra), c.atteso, 1e-9) << c.k << "/" << c.n;
}

// The bin through tare, lift, loaded bin and lowering, a sample a second.
TEST(ProfiliIndustria40, BinGoesThroughLiftWeighingAndLowering)
{
    TIndRaccogliFruttaDev dev; // DiffValoriPeso 400, RapportoAree 0.6
    CarrelloRaccogliFrutta c;
    std::uint32_t timer = 0, attesa = 1000;
    struct Passo {
        std::uint32_t ms;
        std::int32_t campione; // bottom-side reading less 600 (rod side 1000)
        std::int32_t fase, lastFase, lordo, tara;
        const char* su;
    };
    const Passo passi[] = {
        {10000, 5000, 0, 0, 0, 0, ""},
        {11000, 5000, 0, 0, 0, 0, ""},
        {12000, 5000, 0, 0, 5000, 5000, ""}, // three samples: the tare
        {13000, 9000, 3, 0, 5000, 5000, ""}, // a jump up: lifting
        {14000, 9000, 3, 3, 5000, 5000, "Up"}, // 3 s before the next sample
        {16000, 9000, 3, 3, 5000, 5000, "Up"},
        {17000, 9000, 3, 3, 5000, 5000, "Up"},
        {18000, 9000, 1, 3, 9000, 5000, "Up"}, // third equal sample: loaded
        {19000, 9000, 1, 1, 9000, 5000, ""},
        {20000, 5100, 2, 1, 9000, 5000, ""}, // a jump down: lowering
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.ms);
        GestioneCarrelloPasso(c, timer, attesa, p.ms, p.campione + 600, 1000, dev);
        EXPECT_EQ(c.Fase, p.fase);
        EXPECT_EQ(c.LastFase, p.lastFase);
        EXPECT_EQ(c.Lordo, p.lordo);
        EXPECT_EQ(c.Tara, p.tara);
        EXPECT_EQ(c.Testo[0], p.su);
    }
    // 4000 net at 8 points per kilo, less (4000 - 1600) / 800: 11 points.
    EXPECT_NEAR(c.Kili, 4000.0 / 11.0, 1e-9);
    // A missing reading gives a 0 sample: the history stops there.
    GestioneCarrelloPasso(c, timer, attesa, 30000, 0, 1000, dev);
    EXPECT_EQ(c.Peso[0], 0);
    // The pace runs on the time of day: the first sample after midnight is
    // taken at once.
    timer = 86399900;
    GestioneCarrelloPasso(c, timer, attesa, 100, 7000 + 600, 1000, dev);
    EXPECT_EQ(c.Peso[0], 7000);
}

TEST(ProfiliIndustria40, JumpAboveFiveThousandIsAThreshold)
{
    struct Caso {
        std::int32_t q, p;
        bool salto;
    };
    const Caso casi[] = {{5000, 7000, true}, {7000, 7500, false}, {7000, 5000, true}, {3000, 5900, false}};
    for (const Caso& k : casi) {
        TIndRaccogliFruttaDev dev;
        dev.DiffValoriPeso = 6000;
        CarrelloRaccogliFrutta c;
        std::uint32_t timer = 0, attesa = 1000;
        GestioneCarrelloPasso(c, timer, attesa, 1000, k.q + 600, 1000, dev);
        GestioneCarrelloPasso(c, timer, attesa, 2000, k.p + 600, 1000, dev);
        EXPECT_EQ(c.Fase != 0, k.salto) << k.q << " -> " << k.p;
    }
}

TEST(ProfiliIndustria40, LoadedBinWithFullHistoryKeepsItsWeight)
{
    TIndRaccogliFruttaDev dev;
    CarrelloRaccogliFrutta c;
    c.Fase = 3; // lifting
    std::uint32_t timer = 0, attesa = 1000, ms = 0;
    for (int i = 0; i < 9; ++i)
        GestioneCarrelloPasso(c, timer, attesa, ms += 1000, 9000 + 600, 1000, dev);
    EXPECT_EQ(c.Fase, 1);
    EXPECT_EQ(c.Lordo, 9000);
    // The tenth and later samples drift (within the jump): the weight stays.
    GestioneCarrelloPasso(c, timer, attesa, ms += 1000, 9300 + 600, 1000, dev);
    GestioneCarrelloPasso(c, timer, attesa, ms += 1000, 9300 + 600, 1000, dev);
    EXPECT_EQ(c.Lordo, 9000);
    EXPECT_EQ(c.Fase, 1);
}

TEST(ProfiliIndustria40, KiloFactorEdges)
{
    struct Caso {
        double puntiSuKili;
        std::int32_t variaz;
        std::int32_t netto;
        double atteso; // -1: unchanged
    };
    const Caso casi[] = {
        {8.0, 0, 4000, 500.0},  // the factor alone
        {-8.0, 0, 4000, 500.0}, // its size
        {0.0, 0, 4000, -1},     // no factor: unchanged
        {1.0, 800, 400, -1},    // 1 + (400 - 1600) / 800 < 0: unchanged
        {8.0, -800, 2400, 2400.0 / 9.0},
    };
    for (const Caso& k : casi) {
        TIndRaccogliFruttaDev dev;
        dev.PuntiSuKili = k.puntiSuKili;
        dev.VariazNetto = k.variaz;
        CarrelloRaccogliFrutta c;
        c.Kili = 123.0;
        c.Fase = 3;
        std::uint32_t timer = 0, attesa = 1000, ms = 0;
        for (int i = 0; i < 3; ++i)
            GestioneCarrelloPasso(c, timer, attesa, ms += 1000, k.netto + 600, 1000, dev);
        // Tare 0: the net is the mean; the bin is loaded (above 200).
        ASSERT_EQ(c.Netto, k.netto) << k.puntiSuKili;
        if (k.atteso < 0)
            EXPECT_EQ(c.Kili, 123.0) << k.puntiSuKili << " " << k.variaz;
        else
            EXPECT_NEAR(c.Kili, k.atteso, 1e-9) << k.puntiSuKili << " " << k.variaz;
    }
}

TEST(ProfiliIndustria40, WaitCountdownInWholeSeconds)
{
    struct Caso {
        double attesa;
        std::uint32_t trascorsi;
        std::int32_t atteso;
    };
    const Caso casi[] = {{5, 0, 6},    {5, 999, 5},   {5, 1000, 5}, {5, 4999, 1},
                         {5, 5000, 1}, {5, 5001, 0},  {0, 0, 1},    {0, 1, 0},
                         {2, 2001, 0}, {2.5, 3000, 0}};
    for (const Caso& c : casi)
        EXPECT_EQ(SecondiAttesa(c.attesa, 50000 + c.trascorsi, 50000), c.atteso) << c.attesa << " " << c.trascorsi;
}

TEST(ProfiliIndustria40, SideCheckConfirmsOnceAfterItsWait)
{
    struct Passo {
        std::uint32_t ms;
        bool b;
        bool controllo, conferma;
    };
    struct Caso {
        const char* nome;
        double attesa;
        std::vector<Passo> passi;
    };
    const Caso casi[] = {
        {"2 s held: one confirmation",
         2.0,
         {{1000, true, true, false},
          {2500, true, true, false},
          {3000, true, false, true},
          {3500, true, false, false},
          {9000, true, false, false}}},
        {"off at 1.5 s: none; on again restarts",
         2.0,
         {{1000, true, true, false},
          {2500, false, false, false},
          {2700, true, true, false},
          {4000, true, true, false},
          {4700, true, false, true}}},
        {"no wait: the next cycle", 0.0, {{1000, true, true, false}, {1100, true, false, true}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PallinoVendemmiatrice p;
        for (const Passo& s : c.passi) {
            GestionePallinoPasso(p, s.b, c.attesa, s.ms);
            EXPECT_EQ(p.Controllo, s.controllo) << s.ms;
            EXPECT_EQ(p.Conferma, s.conferma) << s.ms;
            EXPECT_EQ(p.Colore, s.b ? kColoreVerde : kColoreArancio);
        }
    }
}

TEST(ProfiliIndustria40, TillerWorksWhileItsCounterMoves)
{
    struct Passo {
        std::uint32_t ms;
        std::int64_t a;
        bool attivo;
    };
    struct Caso {
        const char* nome;
        bool azzeratoDaScheda;
        std::vector<Passo> passi;
    };
    const Caso casi[] = {
        {"a changing counter, 1 s inclusive",
         false,
         {{10000, 5, true}, {10500, 9, true}, {11500, 9, true}, {11501, 9, false}, {12000, 12, true}}},
        {"a steady counter drops", false, {{10000, 5, true}, {10800, 5, true}, {11200, 5, false}}},
        // A board that resets its counter at every read reports the same
        // count while the rotor turns steadily: still working.
        {"board-reset count above 0 is activity",
         true,
         {{10000, 7, true}, {11000, 7, true}, {12000, 7, true}, {12500, 0, true}, {13001, 0, false}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AggancioFresa r;
        for (const Passo& p : c.passi) {
            GestioneAggancioFresa(r, p.a, c.azzeratoDaScheda, p.ms, 1.0);
            EXPECT_EQ(r.Attivo, p.attivo) << p.ms;
        }
    }
}

TEST(ProfiliIndustria40, MarkIndexFollowsTheListIncrementally)
{
    IndiceMarchi indice([](const ROgg& o) -> std::optional<std::string> {
        if (o.Tipo == "X")
            return o.Testo;
        return std::nullopt;
    });
    std::vector<ROgg> l;
    auto ogg = [](const char* tipo, const char* testo, double x, double y) {
        ROgg o;
        o.Tipo = tipo;
        o.Testo = testo;
        o.X1 = x;
        o.Y1 = y;
        return o;
    };
    for (int i = 0; i < 1000; ++i)
        l.push_back(ogg(i % 2 ? "X" : "Y", "1", i * 0.05, 0));
    indice.Allinea(l);
    EXPECT_EQ(indice.Conta("1"), 500);
    EXPECT_TRUE(indice.Vicino("1", 0.05 + 0.09, 0.0));
    EXPECT_FALSE(indice.Vicino("2", 0.05, 0.0));
    EXPECT_FALSE(indice.Vicino("1", 10.0, 1.0));
    // Boundary: exactly 0.1 m is not "less than".
    l.push_back(ogg("X", "2", 100.0, 100.0));
    indice.Allinea(l);
    EXPECT_FALSE(indice.Vicino("2", 100.11, 100.0));
    EXPECT_TRUE(indice.Vicino("2", 100.0, 99.95));
    // Later additions are looked at once.
    l.push_back(ogg("X", "1", 200.0, 0));
    indice.Allinea(l);
    indice.Allinea(l);
    EXPECT_EQ(indice.Esaminati(), 1002u);
    EXPECT_EQ(indice.Conta("1"), 501);
    // A reloaded list (another job) is indexed anew.
    l.clear();
    l.push_back(ogg("X", "2", 1, 1));
    indice.Allinea(l);
    EXPECT_EQ(indice.Conta("1"), 0);
    EXPECT_EQ(indice.Conta("2"), 1);
}

TEST(ProfiliIndustria40, PlantFileTextAndPath)
{
    std::vector<ROgg> l;
    auto ogg = [&l](std::string tipo, double x, double y) {
        ROgg o;
        o.Tipo = std::move(tipo);
        o.X1 = x;
        o.Y1 = y;
        l.push_back(o);
    };
    ogg("PIANTATRICE_WARNING_LINE_36000000", 1.0, 2.0);
    ogg("PIANTATRICE_WARNING_POINTS", 500123.4567, 4500000.1);
    ogg("_START", 9, 9);
    ogg("PIANTATRICE_WARNING_LINE_36000500", -1.25, 0.0005);
    ogg("PIANTATRICE_WARNING_POINTS", 3.0, 4.0);
    EXPECT_EQ(TestoFilePiante(l, kGraficaPiantatrice),
              "500123.457,4500000.100,POINTS\r\n"
              "3.000,4.000,POINTS\r\n"
              "1.000,2.000,LINE_36000000\r\n"
              "-1.250,0.001,LINE_36000500\r\n");

    const auto cartella = std::filesystem::temp_directory_path() / ("velkor_piante_" + std::to_string(::getpid()));
    std::filesystem::create_directories(cartella);
    const auto buono = PercorsoFilePiante(cartella, "Vigna nord", kGraficaPiantatrice);
    ASSERT_TRUE(buono);
    EXPECT_EQ(buono->filename(), "Vigna nord_PIANTATRICE.TXT");
    EXPECT_EQ(buono->parent_path(), std::filesystem::weakly_canonical(cartella));
    for (const char* nome : {"", ".", "..", "../fuori", "a/b", "a\\b", "riga\nnuova", "tab\tx", "del\x7f"})
        EXPECT_FALSE(PercorsoFilePiante(cartella, nome, kGraficaPiantatrice)) << nome;
    std::filesystem::remove_all(cartella);
}

// ---------------------------------------------------------------------------
// The profiles' workers against a LAN board

class ProfiloSuPeer : public ::testing::Test {
protected:
    static constexpr const char* kScheda = "192.168.1.201";

    ProfiloSuPeer()
        : env_(imp_, std::filesystem::temp_directory_path()), pool_(env_, platform::PortResolver({{}, {}})),
          lan_(env_, opzioni()), gest_(pool_)
    {
        cartella_ = std::filesystem::temp_directory_path() /
                    ("velkor_profili_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(cartella_);
        auto t = std::make_unique<TDatiAttrezzo>();
        TIndustria40Dev& d = t->Industria40Dev[0];
        d.ModComunicaz = 1;
        d.Indirizzo1 = kScheda;
        d.Attesa1 = 5;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);
        pagina("<response></response>");
        TIndustria40::Dipendenze id;
        id.Porte = &pool_;
        id.Lan = &lan_;
        id.GestIncl = &gest_;
        id.Attrezzo = &attrezzo_;
        id.FileImpostazioni = cartella_ / "VELKOR.INI";
        id.DispositivoUtilizzato = [](int) { return std::string(); };
        id.Agganciato = [this] {
            std::lock_guard lock(m_);
            return lavoro_.Agganciato > 0;
        };
        ind_ = std::make_unique<TIndustria40>(std::move(id));
        ind_->Inizializza();
        lavoro_.Aperto = true;
        lavoro_.FaseLavorazione = true;
        lavoro_.Agganciato = 1;
        lavoro_.Nome = "Campo 7";
    }
    ~ProfiloSuPeer() override
    {
        std::error_code ec;
        std::filesystem::remove_all(cartella_, ec);
    }

    OpzioniLan opzioni()
    {
        OpzioniLan o;
        o.connectTimeout = 300ms;
        o.totalTimeout = 600ms;
        o.indirizzi[kScheda] = http_.address();
        return o;
    }
    void pagina(const std::string& corpo) { http_.setPage("/status.xml", corpo); }
    // The board's page with these elements.
    static std::string elementi(const std::vector<std::pair<std::string, std::string>>& v)
    {
        std::string s = "<response>";
        for (const auto& [k, x] : v)
            s += "<" + k + ">" + x + "</" + k + ">";
        return s + "</response>";
    }
    // Waits until the board has been asked `n` more times: the profile has
    // gone through at least n - 1 whole cycles on the page set before.
    void cicli(std::size_t n = 3)
    {
        const std::size_t prima = http_.requests().size();
        ASSERT_TRUE(attendi([&] { return http_.requests().size() >= prima + n; }));
    }

    DipendenzeProfilo40 dipendenze(std::vector<std::string> montati)
    {
        DipendenzeProfilo40 d;
        d.Ind = ind_.get();
        d.Montato = [montati](std::string_view nome) {
            return std::find(montati.begin(), montati.end(), nome) != montati.end();
        };
        d.Attrezzo = [this] { return attrezzo_.Corrente(); };
        d.OraDelGiorno = [this] { return ora_.load(); };
        d.Posizione = [this] {
            std::lock_guard lock(m_);
            return pos_;
        };
        d.Lavoro = [this] {
            std::lock_guard lock(m_);
            return lavoro_;
        };
        d.Oggetti = &oggetti_;
        d.Pausa = 2ms;
        return d;
    }
    void posizione(double e, double n, double dir)
    {
        std::lock_guard lock(m_);
        pos_.Est = e;
        pos_.Nord = n;
        pos_.Dir = dir;
        pos_.DirezGon = 100.0 - dir * 200.0 / M_PI;
    }
    void lavoro(const std::function<void(LavoroProfilo&)>& f)
    {
        std::lock_guard lock(m_);
        f(lavoro_);
    }
    std::vector<ROgg> oggetti(std::string_view tipo) const
    {
        std::vector<ROgg> v;
        oggetti_.Leggi([&](const CElemVK::Liste& l) {
            for (const ROgg& o : l.LOgg)
                if (o.Tipo.rfind(tipo, 0) == 0)
                    v.push_back(o);
        });
        return v;
    }

    HttpPeer http_;
    Impostazioni imp_;
    DeviceIoEnv env_;
    TPorteUsate pool_;
    TSchedeLan lan_;
    TGestioneInclinazione gest_;
    TAttrezzo attrezzo_;
    std::unique_ptr<TIndustria40> ind_;
    CElemVK oggetti_;
    std::filesystem::path cartella_;
    std::atomic<std::uint32_t> ora_{36000000};
    mutable std::mutex m_;
    PosizioneProfilo pos_;
    LavoroProfilo lavoro_;
};

// The planter: points where switches rise, each at its unit's place across
// the bar; a line while any is on; nothing while paused; the plant file at
// the stop.
TEST_F(ProfiloSuPeer, PlanterMarksPlantsAndWritesItsFileAtStop)
{
    TIndustria40Auto::Dipendenze ad;
    ad.Leggi = [this](std::string_view p, std::string_view s) { return lan_.LetturaDaLan(p, s); };
    ad.Scrivi = [this](std::string_view p, std::string_view c) { return lan_.ScritturaSuLan(p, c); };
    TIndustria40Auto automatico(std::move(ad));
    automatico.Inizializza();
    TIndPiantatrice::Extra e;
    e.Auto = &automatico;
    e.DirLavori = [this] { return cartella_; };
    TIndPiantatrice p(dipendenze({"PIANTATRICE - VARTELMO"}), std::move(e));
    auto interruttori = [](int a, int b, int c, int d) {
        return elementi({{"pot1", std::to_string(a)},
                         {"pot2", std::to_string(b)},
                         {"pot3", std::to_string(c)},
                         {"pot4", std::to_string(d)},
                         {"btn6", "up"}});
    };
    // Travelling north (direction pi/2): right of travel is east.
    posizione(1000.0, 2000.0, M_PI / 2);
    pagina(interruttori(0, 0, 0, 0));
    p.AttivaThread();
    ASSERT_TRUE(p.ThreadAttivo());
    EXPECT_EQ(automatico.Canali().size(), 5u); // element 0 and led1..4
    ASSERT_TRUE(attendi([&] { return p.Pianta().Val == "0000"; }));
    EXPECT_FALSE(p.Pianta().OK);

    // Switches 2 and 4 rise together, 4 exactly at the minimum (48).
    pagina(interruttori(0, 300, 10, 48));
    ASSERT_TRUE(attendi([&] { return p.Pianta().Totale == 2; }));
    auto punti = oggetti("PIANTATRICE_WARNING_POINTS");
    ASSERT_EQ(punti.size(), 2u);
    EXPECT_NEAR(punti[0].X1, 1000.0 - 4.0 / 3, 1e-6);
    EXPECT_NEAR(punti[0].Y1, 2000.0, 1e-6);
    EXPECT_NEAR(punti[1].X1, 1004.0, 1e-6);
    EXPECT_EQ(punti[0].ColIn, tipo_ogg::ColPuntiEventi);
    EXPECT_EQ(p.Pianta().Val, "0101");
    EXPECT_EQ(p.Pianta().Colore, kColoreVerde);
    const std::uint32_t linea = p.WarningTimer();
    EXPECT_EQ(linea, 36000000u);
    // The line gets a point whenever the work point has moved 0.1 m.
    for (int i = 1; i <= 3; ++i) {
        posizione(1000.0, 2000.0 + i * 0.5, M_PI / 2);
        ASSERT_TRUE(attendi([&] {
            return oggetti("PIANTATRICE_WARNING_LINE_" + std::to_string(linea)).size() == static_cast<std::size_t>(i + 1);
        }));
    }
    // A switch that stays on adds nothing; a stop within 0.1 m neither.
    cicli();
    EXPECT_EQ(p.Pianta().Totale, 2);

    // All off: the line ends; switch 1 rises within 0.1 m of nothing.
    pagina(interruttori(0, 0, 0, 0));
    ASSERT_TRUE(attendi([&] { return p.WarningTimer() == 0; }));
    // Paused, or outside the working phase: no point and no line point.
    ora_ = 36005000;
    for (const bool pausa : {true, false}) {
        SCOPED_TRACE(pausa ? "paused" : "outside the working phase");
        lavoro([pausa](LavoroProfilo& w) {
            w.InPausa = pausa;
            w.FaseLavorazione = pausa;
        });
        pagina(interruttori(100, 0, 0, 0));
        ASSERT_TRUE(attendi([&] { return p.Pianta().Val == "1000"; }));
        cicli();
        EXPECT_EQ(p.Pianta().Totale, 2);
        EXPECT_EQ(p.WarningTimer(), 0u);
        pagina(interruttori(0, 0, 0, 0));
        ASSERT_TRUE(attendi([&] { return p.Pianta().Val == "0000"; }));
    }
    // Back to work: switch 1 rises again 4 m left of travel.
    lavoro([](LavoroProfilo& w) {
        w.InPausa = false;
        w.FaseLavorazione = true;
    });
    pagina(interruttori(100, 0, 0, 0));
    ASSERT_TRUE(attendi([&] { return p.Pianta().Totale == 3; }));
    EXPECT_NEAR(oggetti("PIANTATRICE_WARNING_POINTS").back().X1, 996.0, 1e-6);
    ASSERT_TRUE(attendi([&] { return p.WarningTimer() == 36005000u; }));

    p.DisattThread();
    EXPECT_FALSE(p.ThreadAttivo());
    const std::string testo = leggi(cartella_ / "Campo 7_PIANTATRICE.TXT");
    std::vector<ROgg> tutti;
    oggetti_.Leggi([&](const CElemVK::Liste& l) { tutti = l.LOgg; });
    EXPECT_EQ(testo, TestoFilePiante(tutti, kGraficaPiantatrice));
    EXPECT_EQ(testo.rfind("998.667,2000.000,POINTS\r\n1004.000,2000.000,POINTS\r\n996.000,", 0), 0u) << testo;
    EXPECT_NE(testo.find(",LINE_36000000\r\n"), std::string::npos);
    EXPECT_NE(testo.find(",LINE_36005000\r\n"), std::string::npos);
}

// With no plant object the stop leaves an existing file as it was; a job
// name that is not a plain file name writes nothing.
TEST_F(ProfiloSuPeer, PlanterLeavesTheFileAloneWithoutPlantsOrWithABadName)
{
    const auto file = cartella_ / "Campo 7_PIANTATRICE.TXT";
    {
        std::ofstream(file, std::ios::binary) << "old\r\n";
    }
    std::vector<std::string> note;
    TIndPiantatrice::Extra e;
    e.DirLavori = [this] { return cartella_; };
    e.Annota = [&note](const std::string& t) { note.push_back(t); };
    TIndPiantatrice p(dipendenze({"PIANTATRICE - VARTELMO"}), e);
    EXPECT_FALSE(p.SalvaWarning());
    EXPECT_EQ(leggi(file), "old\r\n");
    oggetti_.AddObj("PIANTATRICE_WARNING_POINTS", 1, 2, 0, 0, 1, 1, 0, 0, 0, "");
    lavoro([](LavoroProfilo& w) { w.Nome = "../Campo 7"; });
    EXPECT_FALSE(p.SalvaWarning());
    EXPECT_EQ(leggi(file), "old\r\n");
    EXPECT_EQ(note.size(), 1u);
    lavoro([](LavoroProfilo& w) { w.Nome = "Campo 7"; });
    EXPECT_TRUE(p.SalvaWarning());
    EXPECT_EQ(leggi(file), "1.000,2.000,POINTS\r\n");
}

// The fruit picker: a bin lifted and weighed leaves its weight on the map;
// code 6121's request is taken once, only while it runs.
TEST_F(ProfiloSuPeer, FruitPickerWeighsABinAndMarksIt)
{
    TIndRaccogliFrutta::Extra e;
    e.PrecPtDistMin = [] { return 0.2; };
    TIndRaccogliFrutta f(dipendenze({"RACCOGLIFRUTTA - QUENZO"}), e);
    f.RichiediFinestraPuntiSuKili();
    EXPECT_FALSE(f.PrendiRichiestaPuntiSuKili()); // not running
    auto carico = [this](int campione) {
        pagina(elementi({{"pot5", std::to_string(campione + 600)}, {"pot6", "1000"}, {"tem1", "20"}}));
    };
    carico(5000);
    posizione(10.0, 20.0, 0.0);
    {
        std::lock_guard lock(m_);
        pos_.Speed = 3.5;
    }
    f.AttivaThread();
    ASSERT_TRUE(f.ThreadAttivo());
    ASSERT_TRUE(attendi([&] { return f.Carrello().Fondello == 5600; }));
    EXPECT_TRUE(f.Velocita().OK);
    EXPECT_EQ(ind_->Pictures(), "QUENZO");
    // Samples a second apart (the first one at the start): the tare, a
    // lift, three samples loaded.
    auto campioni = [&f] {
        const auto c = f.Carrello();
        int n = 0;
        while (n < 10 && c.Peso[static_cast<std::size_t>(n)] != 0)
            ++n;
        return n;
    };
    EXPECT_EQ(campioni(), 1);
    ora_ = 36001000;
    ASSERT_TRUE(attendi([&] { return campioni() == 2; }));
    ora_ = 36002000;
    ASSERT_TRUE(attendi([&] { return campioni() == 3; }));
    EXPECT_EQ(f.Carrello().Tara, 5000);
    carico(9000);
    ASSERT_TRUE(attendi([&] { return ind_->Sensori()->Pressostato[1].Valore == "9600"; }));
    ora_ = 36003000;
    ASSERT_TRUE(attendi([&] { return f.Carrello().Fase == 3; }));
    ASSERT_TRUE(attendi([&] { return f.Carrello().Testo[0] == "Up"; }));
    ora_ = 36005000; // within the 3 s after the lift: no sample
    cicli();
    EXPECT_EQ(campioni(), 0);
    EXPECT_TRUE(oggetti("RACCOGLIFRUTTA").empty());
    ora_ = 36006000;
    ASSERT_TRUE(attendi([&] { return campioni() == 1; }));
    ora_ = 36007000;
    ASSERT_TRUE(attendi([&] { return campioni() == 2; }));
    ora_ = 36008000;
    ASSERT_TRUE(attendi([&] { return f.Carrello().Fase == 1; }));
    ASSERT_TRUE(attendi([&] { return oggetti("RACCOGLIFRUTTA").size() == 1; }));
    const ROgg o = oggetti("RACCOGLIFRUTTA").front();
    EXPECT_EQ(o.Tipo, "RACCOGLIFRUTTA_WARNING_363.64");
    EXPECT_DOUBLE_EQ(o.X1, 10.0);
    EXPECT_DOUBLE_EQ(o.Y1, 20.0);
    EXPECT_EQ(o.ColIn, kColoreRosso);
    EXPECT_NEAR(f.Kili(), 4000.0 / 11.0, 1e-9);
    const CelleRaccogliFrutta c = f.Celle();
    EXPECT_TRUE(c.Visibili);
    EXPECT_EQ(c.Tara, 5000);
    EXPECT_EQ(c.Lordo, 9000);
    EXPECT_EQ(c.Netto, 4000);
    EXPECT_DOUBLE_EQ(c.PuntiSuKili, 8.0);
    // The pass colours follow the gross load; a bin in the air blinks.
    std::int32_t r = 0, fin = 0;
    f.GestioneColorePassate(r, fin);
    EXPECT_EQ(r, ind_->ValoreToVerde(6000, 12000, 9000));
    EXPECT_EQ(fin, r);
    EXPECT_EQ(f.Carrello().Colore, kColoreGiallo);
    f.GestioneColorePassate(r, fin);
    EXPECT_EQ(f.Carrello().Colore, kColoreArancio);

    f.RichiediFinestraPuntiSuKili();
    EXPECT_TRUE(f.PrendiRichiestaPuntiSuKili());
    EXPECT_FALSE(f.PrendiRichiestaPuntiSuKili());
    f.DisattThread();
    EXPECT_FALSE(f.ThreadAttivo());
}

// The baler: a bale where the sensor comes on, the sensor unseen during the
// waits, no wait and no point while unhooked, none within 0.1 m.
TEST_F(ProfiloSuPeer, BalerCountsBalesBetweenItsWaits)
{
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) {
        t.IndRotopressaDev.SecAttesa1 = 5;
        t.IndRotopressaDev.SecAttesa2 = 2;
    });
    TIndRotopressa b(dipendenze({"ROTOPRESSA - MASCAR"}));
    auto sensore = [this](bool on) { pagina(elementi({{"pot1", on ? "ON" : "OFF"}, {"pot2", "OFF"}})); };
    auto visto = [this](bool on) {
        return attendi([&] {
            const auto l = ind_->Sensori();
            return l->Prossimetro.size() > 1 && l->Prossimetro[1].OK == on;
        });
    };
    sensore(false);
    posizione(50.0, 60.0, 0.3);
    b.AttivaThread();
    ASSERT_TRUE(b.ThreadAttivo());
    EXPECT_EQ(ind_->Pictures(), "MASCAR");
    ASSERT_TRUE(attendi([&] { return b.ContSec().OK; }));

    sensore(true);
    ASSERT_TRUE(attendi([&] { return b.Balla().Totale == 1; }));
    ASSERT_TRUE(attendi([&] { return b.ContSec().Conteggio == "6"; }));
    // Off after 3 s: not seen until the wait has run out.
    sensore(false);
    ASSERT_TRUE(visto(false));
    ora_ = ora_ + 3000;
    ASSERT_TRUE(attendi([&] { return b.ContSec().Conteggio == "3"; }));
    cicli();
    EXPECT_TRUE(b.Balla().OK);
    ora_ = ora_ + 2001;
    ASSERT_TRUE(attendi([&] { return !b.Balla().OK; }));
    // The 2 s wait after going off.
    ASSERT_TRUE(attendi([&] { return b.ContSec().Conteggio == "3"; }));
    // On again within 0.1 m of the first bale: a wait, but no new point.
    ora_ = ora_ + 2001;
    posizione(50.05, 60.0, 0.3);
    sensore(true);
    ASSERT_TRUE(attendi([&] { return b.Balla().OK; }));
    ASSERT_TRUE(attendi([&] { return b.ContSec().Conteggio == "6"; }));
    EXPECT_EQ(b.Balla().Totale, 1);
    // Unhooked: edges seen, no wait and no point.
    ora_ = ora_ + 5001;
    lavoro([](LavoroProfilo& w) { w.Agganciato = 0; });
    posizione(70.0, 60.0, 0.3);
    sensore(false);
    ASSERT_TRUE(attendi([&] { return !b.Balla().OK; }));
    sensore(true);
    ASSERT_TRUE(attendi([&] { return b.Balla().OK; }));
    EXPECT_TRUE(b.ContSec().OK);
    EXPECT_EQ(b.Balla().Totale, 1);
    // Hooked again, a new place: the second bale.
    sensore(false);
    ASSERT_TRUE(attendi([&] { return !b.Balla().OK; }));
    lavoro([](LavoroProfilo& w) { w.Agganciato = 1; });
    sensore(true);
    ASSERT_TRUE(attendi([&] { return b.Balla().Totale == 2; }));
    const auto balle = oggetti("ROTOPRESSA_WARNING");
    ASSERT_EQ(balle.size(), 2u);
    EXPECT_DOUBLE_EQ(balle[1].X1, 70.0);
    EXPECT_DOUBLE_EQ(balle[1].Dir1, 0.3);
    EXPECT_EQ(balle[1].ColIn, kColoreRosso);
    b.DisattThread();
}

TEST_F(ProfiloSuPeer, BalerModelsDeclareTheirBoardsFields)
{
    TIndRotopressa b(dipendenze({}));
    TIndRotopressa::Flag f{};
    f[static_cast<std::size_t>(ModelloRotopressa::ModKrone1)] = true;
    ind_->OttieniPorte1();
    b.SettaggioScheda(f, kScheda);
    b.SettaggioScheda(f, "COM3 - 01");
    std::vector<std::string> lan, ser;
    for (const SensoreIndustria40* s : ind_->Sensori()->Reali())
        (s->Porta == kScheda ? lan : ser).push_back(s->Stringa);
    EXPECT_EQ(lan, (std::vector<std::string>{"pot2", "pot1", "tem3", "tem4", "tem5", "tem6", "tem7", "tem8"}));
    EXPECT_EQ(ser, (std::vector<std::string>{"Analog", "Prox", "Temp1", "Temp2", "Temp3", "Temp4", "Temp5", "Temp6"}));
    EXPECT_EQ(b.SettaggioImmagine(f), "KRONE");
    f[static_cast<std::size_t>(ModelloRotopressa::ModVicon1)] = true;
    EXPECT_EQ(b.SettaggioImmagine(f), "VICON 1");
}

// The grape harvester: a side held for its wait leaves one point 1 m to
// that side with the side and the laser's largest volume, taken once.
TEST_F(ProfiloSuPeer, GrapeHarvesterMarksEachSideAfterItsWait)
{
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) {
        t.IndVendemmiatriceDev.SecAttesa1 = 2;
        t.IndVendemmiatriceDev.SecAttesa2 = 0;
    });
    std::atomic<int> prese{0};
    TIndVendemmiatrice::Extra e;
    e.PrendiVolMax = [&prese](bool destro) -> std::optional<double> {
        ++prese;
        return destro ? 3.256 : 1.5;
    };
    TIndVendemmiatrice v(dipendenze({"VENDEMMIATRICE - PELLENC 1"}), e);
    // Angles from the board: in range between 10000 and 50000.
    auto lati = [this](bool sx, bool dx) {
        pagina(elementi({{"pot1", sx ? "20000" : "0"}, {"pot2", dx ? "20000" : "0"}}));
    };
    lati(false, false);
    posizione(100.0, 200.0, 0.0); // travelling east: left is north
    v.AttivaThread();
    ASSERT_TRUE(v.ThreadAttivo());
    EXPECT_EQ(ind_->Pictures(), "PELLENC");
    ASSERT_TRUE(attendi([&] { return v.Pallino(1).Colore == kColoreArancio; }));

    lati(true, false);
    ASSERT_TRUE(attendi([&] { return v.Pallino(1).Controllo; }));
    ora_ = ora_ + 1500;
    cicli();
    EXPECT_TRUE(oggetti("VENDEMMIATRICE").empty());
    ora_ = ora_ + 500;
    ASSERT_TRUE(attendi([&] { return v.Pallino(1).Totale == 1; }));
    auto punti = oggetti("VENDEMMIATRICE");
    ASSERT_EQ(punti.size(), 1u);
    EXPECT_NEAR(punti[0].X1, 100.0, 1e-9);
    EXPECT_NEAR(punti[0].Y1, 201.0, 1e-9);
    EXPECT_EQ(punti[0].Testo, "1_1.50");
    EXPECT_EQ(punti[0].ColIn, kColoreArancio);
    cicli();
    EXPECT_EQ(v.Pallino(1).Totale, 1);
    EXPECT_EQ(prese.load(), 1);

    // Right side, no wait; unhooked: the confirmation pulses, nothing placed
    // and the volume is not taken.
    lavoro([](LavoroProfilo& w) { w.Agganciato = 0; });
    lati(true, true);
    ASSERT_TRUE(attendi([&] { return v.Pallino(2).OK; }));
    cicli();
    EXPECT_EQ(v.Pallino(2).Totale, 0);
    EXPECT_EQ(prese.load(), 1);
    lavoro([](LavoroProfilo& w) { w.Agganciato = 1; });
    lati(true, false);
    ASSERT_TRUE(attendi([&] { return !v.Pallino(2).OK; }));
    lati(true, true);
    ASSERT_TRUE(attendi([&] { return v.Pallino(2).Totale == 1; }));
    punti = oggetti("VENDEMMIATRICE");
    ASSERT_EQ(punti.size(), 2u);
    EXPECT_NEAR(punti[1].Y1, 199.0, 1e-9);
    EXPECT_EQ(punti[1].Testo, "2_3.26");
    EXPECT_EQ(punti[1].ColIn, tipo_ogg::ColCiano);
    EXPECT_EQ(v.Pallino(1).Totale, 1);
    v.DisattThread();
}

// The tiller's activity and the piston board's flags through their workers.
TEST_F(ProfiloSuPeer, TillerAndPistonBoardReadTheirCounters)
{
    // Piston board 2: the first two counters feed the flags.
    {
        TIndSchedaPistone s(dipendenze({"SCHEDA PISTONE 2"}));
        pagina(elementi({{"countTOT1", "3"}, {"countTOT2", "0"}}));
        s.AttivaThread();
        ASSERT_TRUE(s.ThreadAttivo());
        ASSERT_TRUE(attendi([&] { return s.FlagsPistone() && s.FlagsPistone()->RientraPistone; }));
        EXPECT_FALSE(s.FlagsPistone()->FermaPistone);
        pagina(elementi({{"countTOT1", "3"}, {"countTOT2", "1"}}));
        ASSERT_TRUE(attendi([&] { return s.FlagsPistone()->FermaPistone; }));
        EXPECT_TRUE(s.FlagsPistone()->RientraPistone);
        pagina(elementi({{"countTOT1", "0"}, {"countTOT2", "0"}}));
        ASSERT_TRUE(attendi([&] { return !s.FlagsPistone()->FermaPistone && !s.FlagsPistone()->RientraPistone; }));
        s.DisattThread();
    }
    // Counters the board resets itself never feed the flags: the pile
    // driver keeps its own sensor.
    {
        ind_->Inizializza();
        ind_->ImpostaModi(1, false, true);
        ind_->OttieniPorte1();
        ind_->NewSensore(TipoSensore::Contatore, kScheda, "c1", 0, "");
        ind_->SetAzzeraContAutomatico(kScheda, true);
        EXPECT_FALSE(FlagsDaContatori(*ind_, *ind_->Sensori()));
        ind_->SetAzzeraContAutomatico(kScheda, false);
        EXPECT_TRUE(FlagsDaContatori(*ind_, *ind_->Sensori()));
    }
    // The tiller (its first counter on board 1).
    {
        ind_->Inizializza();
        // The tiller keeps the layer's modes: a LAN board here.
        ind_->ImpostaModi(1, false, true);
        TIndFresa f(dipendenze({"FRESA - MASCHIO 050-186"}));
        // Its table declares no counter on a LAN board: one from the tests.
        f.AttivaThread();
        ASSERT_TRUE(f.ThreadAttivo());
        ind_->NewSensore(TipoSensore::Contatore, kScheda, "Counter", 0, "");
        pagina(elementi({{"Counter", "10"}}));
        ASSERT_TRUE(attendi([&] { return f.Aggancio().Valore == 10; }));
        EXPECT_TRUE(f.AggancioAttivo());
        ora_ = ora_ + 1000;
        cicli();
        EXPECT_TRUE(f.AggancioAttivo()); // 1 s inclusive
        ora_ = ora_ + 1;
        ASSERT_TRUE(attendi([&] { return !f.AggancioAttivo(); }));
        pagina(elementi({{"Counter", "11"}}));
        ASSERT_TRUE(attendi([&] { return f.AggancioAttivo(); }));
        f.DisattThread();
        EXPECT_EQ(ind_->Pictures(), "MASCHIO 050-186");
    }
}

// The tractor box reads its one configured board in slot 3.
TEST_F(ProfiloSuPeer, TractorBoxWithOneBoard)
{
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) {
        TIndustria40Dev& d = t.Industria40Dev[1];
        d.ModComunicaz = 1;
        d.Indirizzo1 = kScheda;
        d.Attesa1 = 5;
    });
    TIndBoxTrattore40 b(dipendenze({"BOX TRATTORE 4.0 (278)"}));
    pagina(elementi({{"pot1", "3000"}, {"temp5", "40"}}));
    b.AttivaThread();
    ASSERT_TRUE(b.ThreadAttivo());
    EXPECT_EQ(b.Porte().first, kScheda);
    EXPECT_TRUE(b.Porte().second.empty());
    ASSERT_TRUE(attendi([&] {
        const auto l = ind_->Sensori();
        return l->Temperatura.size() == 5 && l->Temperatura[1].Valore == "40";
    }));
    const auto l = ind_->Sensori();
    EXPECT_EQ(l->Voltaggio[1].Tag, 1);
    EXPECT_EQ(l->Voltaggio[1].Stringa, "pot1");
    b.DisattThread();
    EXPECT_FALSE(b.ThreadAttivo());
}

} // namespace
} // namespace velkor
