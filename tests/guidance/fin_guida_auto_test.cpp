// labels: autosteer
// The autosteer settings window's logic without widgets: the port
// replacement rule, the motor test commands, the continuous test and its
// stop on leaving the page, the number fields' ranges and formats, and the
// driving calibration panel.
#include "guidance/fin_guida_auto.h"

#include <gtest/gtest.h>

#include "core/attrezzo.h"
#include "guidance/guida_automatica.h"

namespace velkor {
namespace {

TEST(FinGuidaAuto, PortThatIsGoneIsReplaced)
{
    // COM7 is configured; the machine has COM1 and COM3: COM3. Only COM1: COM1.
    const std::vector<std::string> due{"COM1: - Serial port", "COM3: - Serial port"};
    EXPECT_EQ(NomePortaDaVoce(due[static_cast<std::size_t>(RigaPortaSostitutiva(due))]), "COM3");
    const std::vector<std::string> uno{"COM1: - Serial port"};
    EXPECT_EQ(NomePortaDaVoce(uno[static_cast<std::size_t>(RigaPortaSostitutiva(uno))]), "COM1");
    const std::vector<std::string> altro{"COM4: - Serial port", "COM3: - Serial port"};
    EXPECT_EQ(RigaPortaSostitutiva(altro), 0);
    EXPECT_EQ(RigaPortaSostitutiva({}), -1);
}

TEST(FinGuidaAuto, SingleTestCommandSign)
{
    struct Caso {
        bool inverti, destra, massimo;
        const char* atteso;
    } casi[] = {
        {false, false, false, "100"}, {false, false, true, "500"},  {false, true, false, "-100"},
        {false, true, true, "-500"},  {true, false, false, "-100"}, {true, false, true, "-500"},
        {true, true, false, "100"},   {true, true, true, "500"},
    };
    TGuidaAutomaticaDev dev;
    dev.ComMinimo = 100;
    dev.ComMassimo = 500;
    for (const Caso& c : casi) {
        dev.ComInverti = c.inverti;
        EXPECT_EQ(ComandoTestMotore(dev, c.destra, c.massimo), c.atteso)
            << c.inverti << c.destra << c.massimo;
    }
}

TEST(FinGuidaAuto, FieldsRangesAndFormats)
{
    TGuidaAutomaticaDev dev;
    EXPECT_EQ(CampiGuida(dev).size(), 14u);
    ImpostaCampo(dev, "VicinanzaMax", 0.0);
    EXPECT_DOUBLE_EQ(dev.VicinanzaMax, 0.06) << "never below VicinanzaMin + 0.01";
    ImpostaCampo(dev, "VicinanzaMin", 1.0);
    EXPECT_DOUBLE_EQ(dev.VicinanzaMin, 0.05);
    ImpostaCampo(dev, "MillisecAttesa", 5000);
    EXPECT_EQ(dev.MillisecAttesa, 1000);
    ImpostaCampo(dev, "ComRidSpeedMax", 1.0);
    EXPECT_DOUBLE_EQ(dev.ComRidSpeedMax, 2.0) << "not below ComRidSpeedMin";
    struct Caso {
        const char* nome;
        const char* testo;
    } casi[] = {{"VicinanzaMin", "0.05 m."},       {"VicinanzaDir", "10.0 gon"}, {"ComAccelerate", "20%"},
                {"ComRidSpeedMin", "2.0 km/h"},     {"MillisecAttesa", "1000"}, {"LimiteGradi", "10.0°"}};
    for (const Caso& c : casi)
        EXPECT_EQ(TestoCampo(dev, c.nome), c.testo) << c.nome;
}

class FinGuidaAutoModello : public ::testing::Test {
protected:
    FinGuidaAutoModello()
    {
        auto t = std::make_unique<TDatiAttrezzo>();
        t->GuidaAutomaticaDev.ComMinimo = 100;
        t->GuidaAutomaticaDev.ComMassimo = 500;
        attrezzo_.Aggiungi(std::move(t));
    }
    TAttrezzo attrezzo_;
    TGuidaAutomaticaGen gen_{TGuidaAutomaticaGen::Dipendenze{}}; // no ports: no thread
    TFinGuidaAuto fin_{attrezzo_, gen_, SorgentePorte{}};
};

TEST_F(FinGuidaAutoModello, ContinuousTestAlternatesAndStops)
{
    fin_.VaiAPagina(PaginaGuida::ForzaMotore1);
    fin_.TestTimer(1);
    EXPECT_EQ(fin_.ActiveTest(), 1);
    EXPECT_TRUE(gen_.TestContinuo.load());
    EXPECT_TRUE(gen_.Inizializzazione.load());
    EXPECT_EQ(fin_.TickInvio(), 50);
    EXPECT_EQ(gen_.TestComando(), "-100");
    fin_.TickInvio(); // not taken yet: nothing new
    EXPECT_EQ(gen_.TestComando(), "-100");
    gen_.ImpostaTestComando(""); // the thread took it
    fin_.TickInvio();
    EXPECT_EQ(gen_.TestComando(), "100");

    // The maximum timer while the minimum test runs: the maximum test.
    fin_.TestTimer(2);
    EXPECT_EQ(fin_.ActiveTest(), 2);
    // Pressed again: stopped.
    fin_.TestTimer(2);
    EXPECT_EQ(fin_.ActiveTest(), 0);
    EXPECT_FALSE(gen_.TestContinuo.load());
    EXPECT_TRUE(gen_.Finalizzazione.load());

    // Leaving the page stops the test at the next tick.
    fin_.TestTimer(1);
    fin_.PaginaSuccessiva();
    gen_.ImpostaTestComando("");
    fin_.TickInvio();
    EXPECT_EQ(fin_.ActiveTest(), 0);
    EXPECT_TRUE(gen_.TestComando().empty());
    EXPECT_FALSE(gen_.TestContinuo.load());

    // Closing the window stops a running test too.
    fin_.VaiAPagina(PaginaGuida::ForzaMotore1);
    fin_.TestTimer(2);
    fin_.Chiudi();
    EXPECT_EQ(fin_.ActiveTest(), 0);
}

TEST_F(FinGuidaAutoModello, PagesValuesAndCalibrationPanel)
{
    fin_.PaginaPrecedente();
    EXPECT_EQ(fin_.Pagina(), PaginaGuida::SensoreAngolare2);
    fin_.PaginaSuccessiva();
    EXPECT_EQ(fin_.Pagina(), PaginaGuida::Porte);

    fin_.ImpostaValore("ComMassimo", 700);
    fin_.CommutaInverti(false);
    EXPECT_EQ(attrezzo_.Corrente()->GuidaAutomaticaDev.ComMassimo, 700);
    EXPECT_TRUE(attrezzo_.Corrente()->GuidaAutomaticaDev.ComInverti);
    fin_.TestSingolo(true, true);
    EXPECT_EQ(gen_.TestComando(), "700");

    fin_.IniziaTaratura();
    EXPECT_EQ(gen_.ForzTaratura.load(), 1);
    EXPECT_TRUE(fin_.PannelloTaratura());
    EXPECT_EQ(fin_.TestoTaratura1(), "1600");
    gen_.ForzTaratura.store(0); // the thread ended it
    EXPECT_FALSE(fin_.PannelloTaratura());
    fin_.IniziaTaratura();
    fin_.AnnullaTaratura();
    EXPECT_EQ(gen_.ForzTaratura.load(), 3);
    EXPECT_FALSE(fin_.PannelloTaratura());

    fin_.OK();
    EXPECT_EQ(gen_.ForzTaratura.load(), 0);
    EXPECT_TRUE(gen_.Inizializzazione.load());
}

} // namespace
} // namespace velkor
