// labels: tilt
//
// The calibration pages' arithmetic, one table per page: the raw-value page
// (steps, clamping, set level, channel), the degree page (bubble range,
// cyclic choosers, values not in the list), the steering-angle sensor page
// (the straight value dragging its limits, capture, save and cancel), and
// what each page stores in the tool configuration.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/attrezzo.h"
#include "positioning/fin_settaggi_inclin_gradi.h"
#include "positioning/fin_settaggi_inclinometri.h"
#include "positioning/fin_settaggi_sensore_angolare.h"

namespace velkor {
namespace {

class Attrezzo : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    const TDatiAttrezzo& cfg() { return *(corrente_ = attrezzo_.Corrente()); }
    SorgenteLetture letture(double x, bool okX, double y = 0.0, bool okY = false)
    {
        return [=] { return LettureAssi{{x, okX}, {y, okY}}; };
    }

    TAttrezzo attrezzo_;
    std::shared_ptr<const TDatiAttrezzo> corrente_;
};

// ---- Raw-value page -----------------------------------------------------------

using V = TFinSettaggiInclinometri::Valore;

TEST_F(Attrezzo, RawStepsKeepEachValueInItsRange)
{
    struct Caso {
        const char* nome;
        V valore;
        std::int32_t passo;
        AsseGrezzo prima;
        AsseGrezzo dopo;
    };
    const Caso casi[] = {
        {"BubbleUp", V::Bolla, 1000, {true, false, 25000, 12500, 37500}, {true, false, 26000, 12500, 37500}},
        {"BubblePastTheMaximum", V::Bolla, 1000, {true, false, 37000, 12500, 37500}, {true, false, 37500, 12500, 37500}},
        {"BubbleBelowTheMinimum", V::Bolla, -100, {true, false, 12550, 12500, 37500}, {true, false, 12500, 12500, 37500}},
        {"MinimumBelowZero", V::Min, -1000, {true, false, 25000, 500, 37500}, {true, false, 25000, 0, 37500}},
        {"MinimumPastTheBubble", V::Min, 1000, {true, false, 25000, 24500, 37500}, {true, false, 25000, 25000, 37500}},
        {"MaximumBelowTheBubble", V::Max, -1000, {true, false, 25000, 12500, 25500}, {true, false, 25000, 12500, 25000}},
        {"MaximumPastTheTop", V::Max, 1000, {true, false, 25000, 12500, 99500}, {true, false, 25000, 12500, 100000}},
        {"SmallStep", V::Max, -10, {true, false, 25000, 12500, 37500}, {true, false, 25000, 12500, 37490}},
    };
    for (const Caso& c : casi) {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            t.InclinometroDev.BollaDX = c.prima.Bolla;
            t.InclinometroDev.MinBollaDX = c.prima.Min;
            t.InclinometroDev.MaxBollaDX = c.prima.Max;
        });
        TFinSettaggiInclinometri p(attrezzo_, 11, {});
        p.Passo(0, c.valore, c.passo);
        EXPECT_EQ(p.Asse(0), c.dopo) << c.nome;
        // Stored at once.
        EXPECT_EQ(cfg().InclinometroDev.BollaDX, c.dopo.Bolla) << c.nome;
        EXPECT_EQ(cfg().InclinometroDev.MinBollaDX, c.dopo.Min) << c.nome;
        EXPECT_EQ(cfg().InclinometroDev.MaxBollaDX, c.dopo.Max) << c.nome;
    }
}

TEST_F(Attrezzo, RawReadoutAndSetLevel)
{
    struct Caso {
        const char* nome;
        double lettura;
        bool presente;
        const char* etichetta;
        bool livello;
        AsseGrezzo dopo;
    };
    const Caso casi[] = {
        {"WithinTheLimits", 26000, true, "1000", true, {true, false, 26000, 13500, 38500}},
        {"Below", 24000, true, "-1000", true, {true, false, 24000, 11500, 36500}},
        {"AtTheMaximum", 37500, true, "???", false, {true, false, 25000, 12500, 37500}},
        {"AtTheMinimum", 12500, true, "???", false, {true, false, 25000, 12500, 37500}},
        {"NoReading", 26000, false, "???", false, {true, false, 25000, 12500, 37500}},
    };
    for (const Caso& c : casi) {
        attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.InclinometroDev = TInclinometroDev{}; });
        TFinSettaggiInclinometri p(attrezzo_, 11, letture(c.lettura, c.presente));
        p.Aggiorna();
        EXPECT_EQ(p.Etichetta(0), c.etichetta) << c.nome;
        EXPECT_EQ(p.Titolo().find("Bubble Manager") == 0, c.livello) << c.nome;
        EXPECT_EQ(p.ImpostaLivello(0), c.livello) << c.nome;
        EXPECT_EQ(p.Asse(0), c.dopo) << c.nome;
        EXPECT_EQ(cfg().InclinometroDev.BollaDX, c.dopo.Bolla) << c.nome;
    }
    TFinSettaggiInclinometri nessuna(attrezzo_, 11, {});
    nessuna.Aggiorna();
    EXPECT_EQ(nessuna.Titolo(), "Inclination: No Device data detected");
}

TEST_F(Attrezzo, RawPagesByTipo)
{
    struct Caso {
        int tipo;
        bool dueAssi;
        int assi;
        bool usa;
        bool canale;
        bool riga;
    };
    for (const Caso c : {Caso{11, false, 2, true, false, true}, Caso{31, false, 2, true, true, true},
                         Caso{32, false, 1, false, true, true}, Caso{51, false, 1, false, false, false},
                         Caso{52, true, 2, false, false, true}, Caso{22, false, 0, false, false, false}}) {
        TFinSettaggiInclinometri p(attrezzo_, c.tipo, {}, c.dueAssi);
        EXPECT_EQ(p.NumeroAssi(), c.assi) << c.tipo;
        EXPECT_EQ(p.Valido(), c.assi > 0) << c.tipo;
        EXPECT_EQ(p.MostraUsa(), c.usa) << c.tipo;
        EXPECT_EQ(p.MostraCanale(), c.canale) << c.tipo;
        EXPECT_EQ(p.MostraRigaAsse(), c.riga) << c.tipo;
    }

    // The pile driver's tractor channel goes back to 0 after 4.
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.PiantaPaliDev.NumBollaTracDX = 3; });
    TFinSettaggiInclinometri trattore(attrezzo_, 32, {});
    trattore.CambiaCanale(0);
    EXPECT_EQ(cfg().PiantaPaliDev.NumBollaTracDX, 4);
    trattore.CambiaCanale(0);
    EXPECT_EQ(cfg().PiantaPaliDev.NumBollaTracDX, 0);

    // The Industry 4.0 board's values of its communication mode.
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.Industria40Dev[1].ModComunicaz = 1; });
    TFinSettaggiInclinometri scheda(attrezzo_, 52, {}, true);
    EXPECT_EQ(scheda.Asse(1).Bolla, 25000);
    scheda.Passo(1, V::Bolla, -100);
    EXPECT_EQ(cfg().Industria40Dev[1].BollaDY[1], 24900);
    EXPECT_EQ(cfg().Industria40Dev[1].BollaDY[0], 500);

    // A use switch off hides its panel and is stored.
    TFinSettaggiInclinometri attrezzo(attrezzo_, 11, {});
    EXPECT_TRUE(attrezzo.PannelloVisibile(0));
    attrezzo.CambiaUsa(0);
    EXPECT_FALSE(attrezzo.PannelloVisibile(0));
    EXPECT_FALSE(cfg().InclinometroDev.UsaBollaDX);
    attrezzo.CambiaInv(1);
    EXPECT_TRUE(cfg().InclinometroDev.InvBollaDY);
}

// ---- Degree page ---------------------------------------------------------------

const std::vector<std::string> kIndirizzi{"0", "1", "2", "3", "4", "5"};
const std::vector<std::string> kAssi{"", "X", "Y"};

TEST_F(Attrezzo, DegreeBubbleStaysWithinNinety)
{
    struct Caso {
        double prima;
        double passo;
        const char* dopo;
    };
    for (const Caso c : {Caso{89.5, 1.0, "90.00"}, Caso{-89.95, -0.1, "-90.00"}, Caso{0.0, 0.01, "0.01"},
                         Caso{1.0, -0.1, "0.90"}, Caso{90.0, 0.01, "90.00"}}) {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { t.InclinometroDev.BollaDblDY = c.prima; });
        TFinSettaggiInclinGradi p(attrezzo_, 11, 0, kIndirizzi, kAssi, {});
        p.Passo(1, c.passo);
        EXPECT_EQ(TFinSettaggiInclinGradi::Formato(p.Asse(1).Bolla), c.dopo) << c.prima << " " << c.passo;
        EXPECT_EQ(TFinSettaggiInclinGradi::Formato(cfg().InclinometroDev.BollaDblDY), c.dopo);
    }
}

TEST_F(Attrezzo, DegreeChoosersAreCyclicOverTheCallersLists)
{
    struct Caso {
        const char* nome;
        const char* salvato;
        bool destra;
        bool su;
        const char* mostrato;
        const char* dopo;
    };
    const Caso casi[] = {
        {"PastTheLastIsTheFirst", "Y", true, true, "Y", ""},
        {"BeforeTheFirstIsTheLast", "", true, false, "", "Y"},
        {"AddressUp", "2", false, true, "2", "3"},
        {"AddressNotInTheListShowsTheFirst", "7", false, true, "0", "1"},
    };
    for (const Caso& c : casi) {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            (c.destra ? t.InclinometroDev.AsxBollaDX : t.InclinometroDev.ChrBollaDX) = c.salvato;
        });
        TFinSettaggiInclinGradi p(attrezzo_, 11, 0, kIndirizzi, kAssi, {});
        EXPECT_EQ(c.destra ? p.Asse(0).Dx : p.Asse(0).Sx, c.mostrato) << c.nome;
        EXPECT_EQ(c.destra ? cfg().InclinometroDev.AsxBollaDX : cfg().InclinometroDev.ChrBollaDX, c.salvato)
            << c.nome << ": nothing is stored before a change";
        p.Scelta(0, c.destra, c.su);
        EXPECT_EQ(c.destra ? cfg().InclinometroDev.AsxBollaDX : cfg().InclinometroDev.ChrBollaDX, c.dopo) << c.nome;
    }
    // An empty list keeps the stored value; the RS485 letters are their own
    // fields.
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.InclinometroDev.LtrSxBollaDY = "Q"; });
    TFinSettaggiInclinGradi vuote(attrezzo_, 11, 1, {}, {}, {});
    EXPECT_EQ(vuote.Asse(1).Sx, "Q");
    vuote.Scelta(1, false, true);
    EXPECT_EQ(cfg().InclinometroDev.LtrSxBollaDY, "Q");
    EXPECT_FALSE(vuote.MostraNA());
}

TEST_F(Attrezzo, DegreeSetLevelOnlyWithAValidReading)
{
    TFinSettaggiInclinGradi spento(attrezzo_, 12, 0, kIndirizzi, kAssi, letture(3.25, false));
    spento.Aggiorna();
    EXPECT_EQ(spento.Etichetta(0), "???");
    EXPECT_FALSE(spento.ImpostaLivello(0));
    EXPECT_DOUBLE_EQ(cfg().InclinometroDev.BollaDbl2DX, 0.0);

    TFinSettaggiInclinGradi acceso(attrezzo_, 12, 0, kIndirizzi, kAssi, letture(3.25, true, -1.5, true));
    acceso.Aggiorna();
    EXPECT_EQ(acceso.Etichetta(0), "3.25");
    EXPECT_EQ(acceso.Etichetta(1), "-1.50");
    EXPECT_TRUE(acceso.ImpostaLivello(0));
    EXPECT_DOUBLE_EQ(cfg().InclinometroDev.BollaDbl2DX, 3.25);
    EXPECT_EQ(acceso.Etichetta(0), "0.00");
    EXPECT_TRUE(acceso.MostraNA());
}

TEST_F(Attrezzo, DegreePagesByTipo)
{
    struct Caso {
        int tipo;
        bool dueAssi;
        int assi;
        bool usa;
        bool scelte;
    };
    for (const Caso c : {Caso{11, false, 2, true, true}, Caso{12, false, 2, true, true}, Caso{22, false, 2, true, true},
                         Caso{31, false, 2, true, true}, Caso{32, false, 1, false, true},
                         Caso{41, false, 2, true, true}, Caso{51, false, 1, false, false},
                         Caso{52, true, 2, false, false}, Caso{99, false, 0, false, true}}) {
        TFinSettaggiInclinGradi p(attrezzo_, c.tipo, 0, kIndirizzi, kAssi, {}, c.dueAssi);
        EXPECT_EQ(p.NumeroAssi(), c.assi) << c.tipo;
        EXPECT_EQ(p.MostraUsa(), c.usa) << c.tipo;
        EXPECT_EQ(p.MostraScelte(), c.scelte) << c.tipo;
    }
    TFinSettaggiInclinGradi autosterzo(attrezzo_, 22, 0, kIndirizzi, kAssi, {});
    autosterzo.CambiaInv(1);
    autosterzo.Passo(0, 0.1);
    EXPECT_TRUE(cfg().GuidaAutomaticaDev.InvBollaDY);
    EXPECT_DOUBLE_EQ(cfg().GuidaAutomaticaDev.BollaDblDX, 0.1);
    TFinSettaggiInclinGradi trattore(attrezzo_, 32, 0, kIndirizzi, kAssi, {});
    trattore.Scelta(0, false, true);
    EXPECT_EQ(cfg().PiantaPaliDev.ChrBollaTracDX, "2");
}

// ---- Steering-angle sensor page -------------------------------------------------

TEST_F(Attrezzo, SensorStepsAndCaptures)
{
    struct Caso {
        const char* nome;
        std::int32_t rot, min, max;
        void (*azione)(TFinSettaggiSensoreAngolare&);
        std::int32_t rotDopo, minDopo, maxDopo;
    };
    const Caso casi[] = {
        {"StraightBigUpDragsTheLimits", 1600, 400, 2800, [](TFinSettaggiSensoreAngolare& p) { p.PassoRot(100); },
         1700, 500, 2900},
        {"StraightHeldAtTheOldMinimum", 1600, 1600, 2800, [](TFinSettaggiSensoreAngolare& p) { p.PassoRot(-1); },
         1600, 1599, 2799},
        {"MinimumAtMostTheStraight", 1600, 1590, 2800, [](TFinSettaggiSensoreAngolare& p) { p.PassoMin(100); }, 1600,
         1600, 2800},
        {"MinimumNotBelowZero", 1600, 50, 2800, [](TFinSettaggiSensoreAngolare& p) { p.PassoMin(-100); }, 1600, 0,
         2800},
        {"MaximumAtLeastTheStraight", 1600, 400, 1650, [](TFinSettaggiSensoreAngolare& p) { p.PassoMax(-100); }, 1600,
         400, 1600},
        {"CaptureMinimumAboveTheStraight", 1600, 400, 2800,
         [](TFinSettaggiSensoreAngolare& p) { EXPECT_FALSE(p.CatturaMin()); }, 1600, 400, 2800},
        {"CaptureMaximum", 1600, 400, 2800, [](TFinSettaggiSensoreAngolare& p) { EXPECT_TRUE(p.CatturaMax()); }, 1600,
         400, 1700},
    };
    for (const Caso& c : casi) {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            t.GuidaAutomaticaDev.VolUsbMedio[1] = c.rot;
            t.GuidaAutomaticaDev.VolUsbMinimo[1] = c.min;
            t.GuidaAutomaticaDev.VolUsbMassimo[1] = c.max;
        });
        TFinSettaggiSensoreAngolare p(attrezzo_, 1, [] { return 1700; });
        p.Aggiorna();
        c.azione(p);
        EXPECT_EQ(p.SensAngRot(), c.rotDopo) << c.nome;
        EXPECT_EQ(p.SensAngMin(), c.minDopo) << c.nome;
        EXPECT_EQ(p.SensAngMax(), c.maxDopo) << c.nome;
        EXPECT_EQ(cfg().GuidaAutomaticaDev.VolUsbMedio[1], c.rot) << c.nome << ": nothing stored before Save";
    }
}

TEST_F(Attrezzo, SensorChannelReadingAndSave)
{
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.GuidaAutomaticaDev.VolUsbCanale[0] = 8; });
    std::int32_t lettura = 0;
    TFinSettaggiSensoreAngolare p(attrezzo_, 0, [&] { return lettura; });
    p.PassoCanale(1);
    EXPECT_EQ(p.SensAngCnl(), 8);
    for (int i = 0; i < 10; ++i)
        p.PassoCanale(-1);
    EXPECT_EQ(p.SensAngCnl(), 0);
    p.Aggiorna();
    EXPECT_EQ(p.LbAngle(), "???");
    lettura = 1234;
    p.Aggiorna();
    EXPECT_EQ(p.LbAngle(), "1234");
    p.PassoRot(10);
    EXPECT_TRUE(p.Salva());
    const TGuidaAutomaticaDev& g = cfg().GuidaAutomaticaDev;
    EXPECT_EQ(g.VolUsbMedio[0], 1610);
    EXPECT_EQ(g.VolUsbMinimo[0], 410);
    EXPECT_EQ(g.VolUsbMassimo[0], 2810);
    EXPECT_EQ(g.VolUsbCanale[0], 0);
    EXPECT_EQ(g.VolUsbMedio[1], TGuidaAutomaticaDev{}.VolUsbMedio[1]) << "the other element stays";
}

} // namespace
} // namespace velkor
