// labels: trialplots threads
//
// (And the layout editor's rules: keypad, rows, counters, save.)
// The trial-plot seeder: its grid from an A-B line (separators, passes and
// their numbering, the position queries, the [PANDREL] lines), its pulse
// sequence over hand-driven rounds, and the running seeder against an HTTP
// relay board on 127.0.0.1 while a replayed track crosses the plot
// separators.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/lavoro_corrente.h"
#include "core/segnale_cambio.h"
#include "devices/pandrel.h"
#include "devices/pandrel_griglia.h"
#include "devices/pandrel_layout.h"
#include "peers/http_peer.h"
#include "positioning/schede_lan.h"
#include "positioning/simulazione_scheda.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::HttpPeer;

// Three-metre passes four to a group, ten-metre plots five to a group.
TDspPandrelDev layout(std::int32_t ripetiSx = 0)
{
    TDspPandrelDev d;
    d.ListaBlocchi = {{3.0, 4}};
    d.ListaParcelle = {{10.0, 5}};
    d.RipetiSx = ripetiSx;
    d.RipetiDx = 1;
    d.RipetiUp = 1;
    d.RipetiDn = 0;
    return d;
}

TEST(GrigliaPandrel, LaidFromANorthboundLine)
{
    GrigliaPandrel g;
    g.Nuova(layout(), 0, 0, 0, 100);
    ASSERT_EQ(g.Blocchi.size(), 5u);
    const double est[] = {-1.5, 1.5, 4.5, 7.5, 10.5};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(g.Blocchi[i].Est1, est[i], 1e-9);
        EXPECT_NEAR(g.Blocchi[i].Est2, est[i], 1e-9);
        EXPECT_NEAR(g.Blocchi[i].Nord1, 0.0, 1e-9);
        EXPECT_NEAR(g.Blocchi[i].Nord2, 50.0, 1e-9);
    }
    ASSERT_EQ(g.Parcelle.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(g.Parcelle[i].Nord1, 10.0 * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(g.Parcelle[i].Nord2, 10.0 * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(g.Parcelle[i].Est1, -1.5, 1e-9);
        EXPECT_NEAR(g.Parcelle[i].Est2, 10.5, 1e-9);
    }
    // Repeats behind A and ahead of it, with A-B pointing east.
    TDspPandrelDev d = layout();
    d.RipetiDn = 1;
    g.Nuova(d, 100, 200, 150, 200);
    EXPECT_NEAR(g.Blocchi.front().Est1, 50.0, 1e-9);
    EXPECT_NEAR(g.Blocchi.front().Est2, 150.0, 1e-9);
    EXPECT_NEAR(g.Blocchi.front().Nord1, 201.5, 1e-9);
    EXPECT_NEAR(g.Blocchi.back().Nord1, 189.5, 1e-9);
    EXPECT_EQ(g.Parcelle.size(), 11u);
}

TEST(GrigliaPandrel, PassesAreNumberedFromTheOneHoldingAB)
{
    struct Caso {
        std::int32_t ripetiSx;
        double primoEst;
        std::vector<std::int32_t> numeri;
    };
    const Caso casi[] = {
        {0, -1.5, {-100000, 1, 2, 3}},
        {1, -13.5, {-4, -3, -2, -1, -100000, 1, 2, 3}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.ripetiSx);
        GrigliaPandrel g;
        const TDspPandrelDev d = layout(c.ripetiSx);
        g.Nuova(d, 0, 0, 0, 100);
        EXPECT_NEAR(g.Blocchi.front().Est1, c.primoEst, 1e-9);
        const std::vector<PassataPandrel> p = g.Passate(d);
        ASSERT_EQ(p.size(), c.numeri.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].Num, c.numeri[i]);
            EXPECT_EQ(p[i].Fatta, c.numeri[i] == -100000);
            if (p[i].Num == -100000) {
                EXPECT_NEAR(p[i].AEst, 0.0, 1e-9);
                EXPECT_NEAR(p[i].BNord, 50.0, 1e-9);
            }
        }
    }
}

TEST(GrigliaPandrel, EmptyAndHugeLayouts)
{
    GrigliaPandrel g;
    g.Nuova(TDspPandrelDev{.ListaBlocchi = {}, .ListaParcelle = {}}, 0, 0, 0, 100);
    EXPECT_EQ(g.Blocchi.size(), 1u);
    EXPECT_EQ(g.Parcelle.size(), 1u);
    EXPECT_TRUE(g.Passate(TDspPandrelDev{}).empty());
    EXPECT_FALSE(g.LarghezzaPassata(0, 0));
    EXPECT_EQ(g.Blocco(0, 0), "");
    EXPECT_EQ(g.Parcella(0, 0), 0);
    // A thousand passes repeated 99 times would be 99,000 lines: the list
    // stops where the served flags end.
    TDspPandrelDev d;
    d.ListaBlocchi = {{1.0, 1000}};
    d.RipetiDx = 99;
    d.ListaParcelle = {{1.0, 1000}};
    d.RipetiUp = 500; // the editor's counters stop at 99
    g.Nuova(d, 0, 0, 0, 100);
    EXPECT_EQ(g.Blocchi.size(), static_cast<std::size_t>(kFileFattePandrel) + 1);
    EXPECT_EQ(g.Parcelle.size(), static_cast<std::size_t>(kFileFattePandrel) + 1);
}

TEST(GrigliaPandrel, WhereTheMachineStands)
{
    GrigliaPandrel g;
    g.Nuova(layout(), 0, 0, 0, 100);
    const auto larghezza = g.LarghezzaPassata(3.0, 25.0);
    ASSERT_TRUE(larghezza);
    EXPECT_NEAR(*larghezza, 3.0, 1e-9);
    EXPECT_EQ(g.Blocco(3.0, 25.0), "B");
    EXPECT_EQ(g.Blocco(9.0, 25.0), "D");
    EXPECT_EQ(g.Parcella(3.0, 25.0), 3);
    EXPECT_EQ(g.Parcella(3.0, 1.0), 1);
    EXPECT_EQ(g.SeparatoreParcelleVicino(3.0, 26.0), 3);
    EXPECT_EQ(g.SeparatoreParcelleVicino(3.0, 500.0), 5);

    struct Etichetta {
        std::int64_t i;
        const char* testo;
    };
    for (const Etichetta e : {Etichetta{0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"},
                              {702, "ZZ"}, {703, "AAA"}}) {
        SCOPED_TRACE(e.i);
        EXPECT_EQ(EtichettaPandrel(e.i), e.testo);
    }
}

TEST(GrigliaPandrel, DistanceToTheNextSeparatorAhead)
{
    GrigliaPandrel g;
    g.Nuova(layout(), 0, 0, 0, 100); // separators at North 0, 10, ... 50
    const double nord = std::numbers::pi / 2;
    EXPECT_NEAR(g.DistanzaParcellaSuccessiva(3.0, 12.0, nord), 8.0, 1e-6);
    EXPECT_NEAR(g.DistanzaParcellaSuccessiva(3.0, 12.0, nord + std::numbers::pi), 2.0, 1e-6);
    EXPECT_GT(g.DistanzaParcellaSuccessiva(3.0, 60.0, nord), 1e300); // past the grid
    EXPECT_GT(g.DistanzaParcellaSuccessiva(30.0, 12.0, nord), 1e300); // beside it

    // Heading east, just either side of the 0 / 2 pi seam: the separators
    // (now north-south lines) ahead are the same.
    g.Nuova(layout(), 0, 0, 100, 0);
    for (const double d : {0.01, 2 * std::numbers::pi - 0.01, -0.01}) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(g.DistanzaParcellaSuccessiva(15.0, -3.0, d), 5.0, 0.01);
    }
}

TEST(GrigliaPandrel, ServedFlagsStayWithinTheirArray)
{
    GrigliaPandrel g;
    g.Nuova(layout(), 0, 0, 0, 100);
    EXPECT_TRUE(g.SegnaFatta(1, 3));
    EXPECT_TRUE(g.SegnaFatta(5, kFileFattePandrel - 1));
    EXPECT_FALSE(g.SegnaFatta(1, kFileFattePandrel));
    EXPECT_FALSE(g.SegnaFatta(1, -1));
    EXPECT_FALSE(g.SegnaFatta(6, 0));
    EXPECT_FALSE(g.SegnaFatta(-1, 0));
    EXPECT_EQ(g.CelleFatte(), 2);
}

TEST(GrigliaPandrel, JobFileLinesRoundTrip)
{
    GrigliaPandrel g;
    g.Nuova(layout(), 0, 0, 0, 100);
    g.SegnaFatta(1, 3);
    g.SegnaFatta(1, 4);
    const std::vector<std::string> righe = g.Salva();
    ASSERT_EQ(righe.size(), 5u + 2u * 6u);
    EXPECT_EQ(righe[0], "BLOCCO1=-1.500|0.000|-1.500|50.000");
    EXPECT_EQ(righe[5], "PARCELLA1=-1.500|0.000|10.500|0.000");
    EXPECT_EQ(righe[6], "PARCELLA1_OK=");
    EXPECT_EQ(righe[7], "PARCELLA2=-1.500|10.000|10.500|10.000");
    EXPECT_EQ(righe[8], "PARCELLA2_OK=3|4|");

    GrigliaPandrel letta;
    letta.Carica("PARCELLA1_OK", "1|"); // before any separator: nothing to mark
    for (const std::string& r : righe) {
        const auto uguale = r.find('=');
        letta.Carica(r.substr(0, uguale), r.substr(uguale + 1));
    }
    EXPECT_EQ(letta.Salva(), righe);

    // A second load replaces the grid; indices outside the flags, text and
    // the part after the last "|" are left out; a short line reads as 0.
    letta.Carica("BLOCCO1", "1.5|x");
    letta.Carica("PARCELLA1", "0|0|12|0");
    letta.Carica("PARCELLA1_OK", "0|7|4095|4096|-1|abc|9");
    ASSERT_EQ(letta.Blocchi.size(), 1u);
    EXPECT_EQ(letta.Blocchi[0].Est1, 1.5);
    EXPECT_EQ(letta.Blocchi[0].Nord1, 0.0);
    EXPECT_EQ(letta.Blocchi[0].Nord2, 0.0);
    ASSERT_EQ(letta.Parcelle.size(), 1u);
    EXPECT_EQ(letta.Parcelle[0].FileFatte.count(), 3u);
    EXPECT_TRUE(letta.Parcelle[0].FileFatte.test(0));
    EXPECT_TRUE(letta.Parcelle[0].FileFatte.test(7));
    EXPECT_TRUE(letta.Parcelle[0].FileFatte.test(4095));
}

TEST(SeminatricePandrel, PulseCodes)
{
    struct Caso {
        std::int32_t canale;
        bool nuova;
        const char* codice;
    };
    for (const Caso c : {Caso{-3, false, "9"}, {0, false, "9"}, {1, false, "9"}, {2, false, "10"}, {4, false, "12"},
                         {7, false, "12"}, {0, true, "4000"}, {2, true, "0400"}, {3, true, "0040"}, {7, true, "0004"}}) {
        SCOPED_TRACE(c.canale);
        EXPECT_EQ(ComandoImpulsoPandrel(c.canale, c.nuova), c.codice);
    }
}

// A straight A-B job going north from (0, 0), in its working phase, hooked
// onto the pass that holds A-B, with the seeder's grid laid.
class Campo : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev_ = layout();
        dev_.DoppioImpulso = true;
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = 2;
        w->ModPtB.Nord = 100.0;
        w->Campitor.LargMax = 3.0;
        lavoro_.Sostituisci(w);
    }

    TDspPandrel::Dipendenze dipendenze(bool montato)
    {
        TDspPandrel::Dipendenze d;
        d.Lavoro = &lavoro_;
        d.Gnss = &gnss_;
        d.Elementi = &elementi_;
        d.Lan = lan_.get();
        d.Impostazioni = [this] {
            std::lock_guard l(m_);
            return std::optional<TDspPandrelDev>(dev_);
        };
        d.Montato = [montato] { return montato; };
        d.IntervalRecord = &imp_.IntervalRecord;
        d.Avviso = [this](const std::string& c) {
            std::lock_guard l(m_);
            avvisi_.push_back(c);
        };
        return d;
    }

    void collegaScheda(const HttpPeer& scheda)
    {
        OpzioniLan o;
        o.connectTimeout = 200ms;
        o.totalTimeout = 300ms;
        o.indirizzi["192.168.1.201"] = scheda.address();
        lan_ = std::make_unique<TSchedeLan>(env_, o);
    }

    void aggancia()
    {
        auto w = lavoro_.Scrivi();
        w->Agganciato = 100;
        w->FilaCorr = -100000;
    }

    // A fix at (est, nord) heading north, with its recorded point.
    void fix(double est, double nord)
    {
        TPunti p;
        p.Est = est;
        p.Nord = nord;
        lavoro_.AccodaPunto(p);
        gnss_.Scrivi([&](GnssRecords& r) {
            r.Strumento.StatoGPS.EstLav = est;
            r.Strumento.StatoGPS.NordLav = nord;
            r.Strumento.StatoGPS.Direz = 0.0;
        });
    }

    // Two rounds after the fix, and the queue of pulses empty.
    static void attendiGiri(const TDspPandrel& s)
    {
        const std::uint64_t g = s.Giri();
        const auto fine = std::chrono::steady_clock::now() + 10s;
        while ((s.Giri() < g + 2 || s.ImpulsiInAttesa() > 0) && std::chrono::steady_clock::now() < fine) {
            segnaleDisegno().Notifica(); // the next round at once
            std::this_thread::sleep_for(1ms);
        }
    }

    std::mutex m_;
    TDspPandrelDev dev_;
    std::vector<std::string> avvisi_;
    Impostazioni imp_;
    DeviceIoEnv env_{imp_, std::filesystem::temp_directory_path()};
    std::unique_ptr<TSchedeLan> lan_;
    LavoroCorrente lavoro_;
    GnssState gnss_;
    CElemVK elementi_;
};

TEST_F(Campo, NewGridLaysThePassesAndTheMapLines)
{
    TDspPandrel s(dipendenze(false));
    // A job resumed without a grid in its file keeps its passes.
    lavoro_.Scrivi()->LFile.resize(2);
    s.CreaFile();
    EXPECT_EQ(lavoro_.Leggi()->LFile.size(), 2u);
    s.NuovoProgetto();
    {
        const auto w = lavoro_.Leggi();
        ASSERT_EQ(w->LFile.size(), 4u);
        EXPECT_EQ(w->LFile[0].Num, -100000);
        EXPECT_EQ(w->LFile[0].Fatta, 1);
        EXPECT_EQ(w->LFile[3].Num, 3);
        EXPECT_NEAR(w->LFile[3].PT1.Est, 9.0, 1e-9);
    }
    s.DisegnaProgetto();
    s.DisegnaProgetto();
    int linee = 0;
    elementi_.Leggi([&](const CElemVK::Liste& l) {
        for (const ROgg& o : l.LOgg)
            if (o.Tipo == tipo_ogg::Pandrel) {
                ++linee;
                EXPECT_EQ(o.ColIn, tipo_ogg::ColPandrel);
            }
    });
    EXPECT_EQ(linee, 5 + 6);

    // Standing at East 3 the pass is 3 m wide, pass "B", plot row 3.
    gnss_.Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = 3.0;
        r.Strumento.StatoGPS.NordLav = 25.0;
    });
    lavoro_.Scrivi()->Campitor.LargMax = 6.0;
    s.RicalcolaLarghezzaSezione();
    EXPECT_NEAR(lavoro_.Leggi()->Campitor.LargMax, 3.0, 1e-9);
    EXPECT_EQ(lavoro_.Leggi()->Campitor.LargSezStr, "3.000");
    EXPECT_EQ(s.TrattoreSuBlocco(), "B");
    EXPECT_EQ(s.TrattoreSuParcella(), 3);

    // The preview shows the grid moved to the machine; applying moves it.
    s.RicalcolaFile(true);
    EXPECT_NEAR(s.Griglia().Blocchi[0].Est1, -1.5, 1e-9);
    int anteprima = 0;
    elementi_.Leggi([&](const CElemVK::Liste& l) {
        for (const ROgg& o : l.LOgg)
            anteprima += o.Tipo == tipo_ogg::Offset ? 1 : 0;
    });
    EXPECT_EQ(anteprima, 11);
    s.RicalcolaFile(false);
    EXPECT_NEAR(s.Griglia().Blocchi[0].Est1, 1.5, 1e-9);
    EXPECT_NEAR(s.Griglia().Parcelle[0].Nord1, 25.0, 1e-9);
    EXPECT_NEAR(lavoro_.Leggi()->LFile[0].PT1.Est, 3.0, 1e-9);
}

// The sequence over rounds driven by hand (no worker, so no pulse leaves).
TEST_F(Campo, SequenceAndTheWorkingPhase)
{
    TDspPandrel s(dipendenze(false));
    s.NuovoProgetto();
    aggancia();
    fix(0, 4.5); // the first step is from where the seeder started
    s.Giro();
    fix(0, 5.5);
    s.Giro();
    EXPECT_EQ(s.Automatico(), -1); // in the working phase, not armed
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 0);
    s.ImpostaAutomatico(1);
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 1);
    EXPECT_EQ(s.StatoCorrente().LastFilaOriz, 1);
    EXPECT_TRUE(s.Griglia().Parcelle[1].FileFatte.test(0));

    // The operator's button disarms and arms again.
    s.Commuta();
    EXPECT_EQ(s.Automatico(), -1);
    s.Commuta();
    EXPECT_EQ(s.Automatico(), 1);

    for (double n = 6.5; n < 9.0; n += 1.0) {
        fix(0, n);
        s.Giro();
        EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 1) << n;
    }
    fix(0, 9.5); // the separator is less than a step ahead
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 2);
    EXPECT_GE(s.StatoCorrente().PuntiPrecedenti, 0);
    // Leaving the working phase in state 2: the sequence still ends after
    // the next recorded point.
    lavoro_.Scrivi()->Fase = 3;
    s.Giro();
    EXPECT_EQ(s.Automatico(), 0);
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 2);
    fix(0, 10.5);
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, -1);
    EXPECT_EQ(s.StatoCorrente().PuntiPrecedenti, -1);
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 0);

    // Leaving it in state 1 ends the sequence in the same round.
    lavoro_.Scrivi()->Fase = 2;
    s.Giro();
    s.ImpostaAutomatico(1);
    fix(0, 14.5);
    s.Giro();
    fix(0, 15.5);
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 1);
    lavoro_.Scrivi()->Fase = 1;
    s.Giro();
    EXPECT_EQ(s.Automatico(), 0);
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 0);

    // No job: the round does nothing.
    lavoro_.Sostituisci(nullptr);
    s.Giro();
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, 0);
}

TEST_F(Campo, BoundaryTintBetweenThePulses)
{
    TDspPandrel s(dipendenze(false));
    EXPECT_EQ(s.SchemaColorePunti(2), -1); // the plots colour themselves
    dev_.Colorazione = false;
    EXPECT_EQ(s.SchemaColorePunti(2), 2);
    s.NuovoProgetto();
    aggancia();
    s.ImpostaAutomatico(1);
    for (double n = 0.5; n < 10.0; n += 1.0) {
        fix(0, n);
        s.Giro();
    }
    ASSERT_EQ(s.StatoCorrente().FilaInEsecuzione, 2);
    struct Caso {
        int strColor, schema;
    };
    for (const Caso c : {Caso{0, 4}, {3, 7}, {4, 0}, {5, 1}, {7, 3}})
        EXPECT_EQ(s.SchemaColorePunti(c.strColor), c.schema) << c.strColor;
}

TEST_F(Campo, StartStopAndTheRecordingInterval)
{
    imp_.IntervalRecord.store(5);
    {
        TDspPandrel s(dipendenze(false));
        s.AttivaThread();
        EXPECT_FALSE(s.ThreadAttivo()); // not fitted: nothing runs
    }
    dev_.Indirizzo = "192.168.1.203";
    TDspPandrel s(dipendenze(true));
    s.AttivaThread();
    EXPECT_TRUE(s.ThreadAttivo());
    EXPECT_EQ(s.Indirizzo(), "192.168.1.203");
    EXPECT_EQ(s.DefaultIntervalRecord(), 0);
    EXPECT_EQ(imp_.IntervalRecord.load(), 5); // it colours the plots
    s.AttivaThread(); // running: nothing more starts
    s.DisattThread();
    EXPECT_FALSE(s.ThreadAttivo());
    const std::uint64_t giri = s.Giri();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(s.Giri(), giri); // the worker has ended

    dev_.Colorazione = false;
    s.AttivaThread();
    EXPECT_EQ(s.DefaultIntervalRecord(), 1);
    EXPECT_EQ(imp_.IntervalRecord.load(), 1);
    s.DisattThread();
    EXPECT_FALSE(s.ThreadAttivo());
}

// The keypad on one cell: the keys pressed in turn, the cell after them.
TEST(LayoutPandrel, KeypadRulesPerColumn)
{
    struct Caso {
        int colonna;
        std::string tasti;
        std::string cella;
    };
    const Caso casi[] = {
        {1, "1..5", "1.5"},     // a second point is refused
        {1, ".5", "5"},         // no point on an empty size
        {1, "00.5", "0.5"},     // no second zero after a lone zero
        {1, "12C3", "13"},      // C takes the last character back
        {1, "CC", ""},
        {2, "0", ""},           // no zero on an empty count
        {2, "10", "10"},
        {2, "1.5", "15"},       // no point in a count
        {2, "x7", "7"},         // not a key
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasti);
        TDspPandrelDev dev;
        LayoutPandrel l(dev, true, false);
        l.Seleziona(0, c.colonna);
        for (char t : c.tasti)
            (void)l.Tasto(t);
        const LayoutPandrel::Riga& r = l.Righe()[0];
        EXPECT_EQ(c.colonna == 2 ? r.Numero : r.Misura, c.cella);
    }
}

TEST(LayoutPandrel, RowsCountersAndSave)
{
    TDspPandrelDev dev;
    dev.ListaParcelle = {{10.0, 5}, {0.5, 2}};
    dev.RipetiUp = 150; // shown within 0 .. 99
    LayoutPandrel l(dev, false, false);
    ASSERT_EQ(l.Righe().size(), 2u);
    EXPECT_EQ(l.Righe()[0].Misura, "10.000");
    EXPECT_EQ(l.Righe()[0].Numero, "5");
    EXPECT_EQ(l.Contatore(1), 99);
    // Up to six rows with the limit; one always stays.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(l.Aggiungi());
    EXPECT_FALSE(l.Aggiungi());
    EXPECT_EQ(l.Righe().size(), 6u);
    EXPECT_EQ(l.Righe()[5].Misura, "1.000");
    // The last row: count emptied; the one before it: count 0 ... typed as
    // a huge number.
    l.Seleziona(5, 2);
    l.Tasto('C');
    l.Seleziona(4, 2);
    l.Tasto('C');
    for (char t : std::string("99999999999"))
        l.Tasto(t);
    l.Cambia(1, +1);
    l.Cambia(2, -1);
    l.Cambia(2, +1);
    ASSERT_TRUE(l.Salva(dev));
    ASSERT_EQ(dev.ListaParcelle.size(), 6u);
    EXPECT_EQ(dev.ListaParcelle[0], (RPandrelFile{10.0, 5}));
    EXPECT_EQ(dev.ListaParcelle[1], (RPandrelFile{1.0, 2})); // 0.5 m becomes 1.0
    EXPECT_EQ(dev.ListaParcelle[4].Numero, 1000);
    EXPECT_EQ(dev.ListaParcelle[5].Numero, 1);
    EXPECT_EQ(dev.RipetiUp, 99);
    EXPECT_EQ(dev.RipetiDn, 1);
    while (l.Elimina()) {
    }
    EXPECT_EQ(l.Righe().size(), 1u);

    // Without the limit, and for the passes: an empty list shows one row.
    TDspPandrelDev libero;
    libero.LimiteGruppi = false;
    LayoutPandrel b(libero, true, false);
    EXPECT_EQ(b.Righe().size(), 1u);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(b.Aggiungi());
    EXPECT_EQ(b.Righe().size(), 11u);
}

TEST(LayoutPandrel, ReadOnlyChangesNothing)
{
    TDspPandrelDev dev;
    dev.ListaBlocchi = {{3.0, 4}};
    dev.RipetiSx = 2;
    const TDspPandrelDev prima = dev;
    LayoutPandrel l(dev, true, true);
    l.Seleziona(0, 1);
    EXPECT_FALSE(l.Tasto('5'));
    EXPECT_FALSE(l.Tasto('C'));
    EXPECT_FALSE(l.Aggiungi());
    EXPECT_FALSE(l.Elimina());
    l.Cambia(2, +1);
    EXPECT_EQ(l.Contatore(2), 2);
    EXPECT_FALSE(l.Salva(dev));
    EXPECT_EQ(dev, prima);
}

// A replayed track at 1 m per fix along the pass holding A-B: the board
// hears the first pulse in the round where the next separator is less than
// a step ahead, and the second after the next recorded point; each fix is
// given only once the rounds after the previous one are done, so a pulse is
// heard within one fix (1 m) of its separator.
TEST_F(Campo, PulsesReachTheBoardAtEachPlotSeparator)
{
    HttpPeer scheda;
    scheda.answerUnknown(true);
    collegaScheda(scheda);
    TDspPandrel s(dipendenze(true));
    s.NuovoProgetto();
    aggancia();
    s.AttivaThread();
    ASSERT_TRUE(s.ThreadAttivo());
    s.ImpostaAutomatico(1);

    struct Sentito {
        double nord;
        std::string richiesta;
    };
    std::vector<Sentito> sentiti;
    std::size_t visti = 0;
    for (double n = 0.5; n < 50.0; n += 1.0) {
        fix(0, n);
        attendiGiri(s);
        const std::vector<std::string> r = scheda.requests();
        for (; visti < r.size(); ++visti)
            sentiti.push_back({n, r[visti]});
    }
    const std::vector<Sentito> attesi = {
        {9.5, "/leds.cgi?led=9"},  {10.5, "/leds.cgi?led=10"}, {19.5, "/leds.cgi?led=9"}, {20.5, "/leds.cgi?led=10"},
        {29.5, "/leds.cgi?led=9"}, {30.5, "/leds.cgi?led=10"}, {39.5, "/leds.cgi?led=9"}, {40.5, "/leds.cgi?led=10"},
        {49.5, "/leds.cgi?led=9"},
    };
    ASSERT_EQ(sentiti.size(), attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sentiti[i].nord, attesi[i].nord);
        EXPECT_EQ(sentiti[i].richiesta, attesi[i].richiesta);
    }
    EXPECT_EQ(s.ImpulsiConsegnati(), attesi.size());
    EXPECT_EQ(s.ImpulsiFalliti(), 0u);
    const GrigliaPandrel g = s.Griglia();
    for (std::size_t o = 0; o < g.Parcelle.size(); ++o) {
        SCOPED_TRACE(o);
        EXPECT_TRUE(g.Parcelle[o].FileFatte.test(0));
        EXPECT_EQ(g.Parcelle[o].ImpulsoConsegnato.test(0), o >= 1);
    }
    dev_.NumFileAttivo = true;
    EXPECT_EQ(s.SegmentiLavorati(), 6);
    s.DisattThread();
    EXPECT_FALSE(s.ThreadAttivo());
}

// A board that refuses the pulse, and one that never answers: the pulse is
// reported and not marked delivered, and the rounds go on meanwhile.
TEST_F(Campo, AFailedPulseIsReportedNotDelivered)
{
    HttpPeer rifiuta; // 404 for every command
    collegaScheda(rifiuta);
    {
        TDspPandrel s(dipendenze(true));
        s.NuovoProgetto();
        aggancia();
        s.AttivaThread();
        s.ImpostaAutomatico(1);
        for (double n = 0.5; n < 10.0; n += 1.0) {
            fix(0, n);
            attendiGiri(s);
        }
        EXPECT_EQ(s.ImpulsiFalliti(), 1u);
        EXPECT_EQ(s.ImpulsiConsegnati(), 0u);
        const GrigliaPandrel g = s.Griglia();
        EXPECT_TRUE(g.Parcelle[1].FileFatte.test(0));
        EXPECT_FALSE(g.Parcelle[1].ImpulsoConsegnato.test(0));
        std::lock_guard l(m_);
        EXPECT_EQ(avvisi_, std::vector<std::string>{"9"});
    }

    HttpPeer muta({}, true);
    collegaScheda(muta);
    // The second seeder starts where the first did.
    gnss_.Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = 0.0;
        r.Strumento.StatoGPS.NordLav = 0.0;
    });
    TDspPandrel s(dipendenze(true));
    s.NuovoProgetto();
    aggancia();
    s.AttivaThread();
    s.ImpostaAutomatico(1);
    for (double n = 0.5; n < 10.0; n += 1.0) {
        fix(0, n);
        const std::uint64_t g = s.Giri();
        const auto fine = std::chrono::steady_clock::now() + 10s;
        while (s.Giri() < g + 2 && std::chrono::steady_clock::now() < fine) {
            segnaleDisegno().Notifica();
            std::this_thread::sleep_for(1ms);
        }
    }
    // The pulse waits on the silent board while the worker keeps deciding.
    ASSERT_EQ(s.ImpulsiInAttesa(), 1u);
    fix(0, 10.5);
    const std::uint64_t g = s.Giri();
    const auto fine = std::chrono::steady_clock::now() + 10s;
    while (s.Giri() < g + 2 && std::chrono::steady_clock::now() < fine) {
        segnaleDisegno().Notifica();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(s.StatoCorrente().FilaInEsecuzione, -1);
    EXPECT_TRUE(s.AttendiArresto(std::chrono::steady_clock::now() + 5s));
    EXPECT_FALSE(s.ThreadAttivo());
    EXPECT_EQ(s.ImpulsiConsegnati(), 0u);
}

} // namespace
} // namespace velkor
