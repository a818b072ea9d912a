// labels: serial-devices
// The serial implement devices on the program's real start-up (in
// process): a tool whose device slot names the seed-flow board, its board
// on a pseudo-terminal behind [SerialPorts]. The board is started with the
// device threads, polled, its alarm turns the pass colour to the alarm
// scheme, and the exit stops it within the deadline and releases the port.
// A crawler board on its tool: code 6132 through the command table presses
// its left button for a second, and the exit leaves its channels at rest.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_controllo_semi.h"
#include "guidance/thread_calcoli.h"
#include "peers/dispositivi_seriali_peer.h"
#include "positioning/porte_usate.h"
#include "positioning/trasporto_dispositivi.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

bool attendi(const std::function<bool()>& f, std::chrono::milliseconds limite = 10s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

std::vector<std::unique_ptr<TDatiAttrezzo>> controlloSemi()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Controllo Semi";
    t->DevAttrezzatura[1] = "050 - 722";
    t->DspControlloSemiDev.Porta = "COM2";
    t->DspControlloSemiDev.NumAlarms = 3;
    tutti.push_back(std::move(t));
    return tutti;
}

TEST(DispositiviSerialiProgramma, SeedBoardStartsColoursThePassAndStopsAtExit)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer scheda(pty);
    std::atomic<bool> allarme{false};
    testpeers::SchedaSerialePeer::Scollega scollega{scheda};
    scheda.risposta([&](const std::string&) {
        return std::string(allarme.load() ? "In1=OFF\r\nIn2=ON\r\n" : "In1=OFF\r\nIn2=OFF\r\n");
    });
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>("dsp_semi", 1, "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n",
                                                        controlloSemi(), o);

    // In the published set, started with the device threads; the meter is
    // there too, idle (not on this tool).
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspControlloSemiGen && insieme->DspDistanziometroGen);
    TDspControlloSemiGen& semi = *insieme->DspControlloSemiGen;
    ASSERT_TRUE(attendi([&] { return semi.ThreadAttivo(); }));
    EXPECT_FALSE(insieme->DspDistanziometroGen->ThreadAttivo());
    EXPECT_TRUE(Dispositivi1Attivo(*insieme));
    ASSERT_TRUE(scheda.attendi([](const auto& v) { return v.size() >= 2; }));
    EXPECT_EQ(scheda.ricevuti().front().testo, "01");
    EXPECT_FALSE(semi.AllarmeAttivo());

    // Without an alarm the pass keeps the operator's scheme; with one, the
    // alarm scheme.
    ASSERT_TRUE(AbilitaColorePassate(*insieme));
    std::vector<int> schemi;
    const ImpostaSchemaColore registra = [&](int schema, std::int32_t&, std::int32_t&) { schemi.push_back(schema); };
    std::int32_t running = 0;
    std::int32_t finished = 0;
    GestioneColorePassate(*insieme, 2, registra, running, finished);
    allarme.store(true);
    ASSERT_TRUE(attendi([&] { return semi.AllarmeAttivo(); }));
    EXPECT_EQ(semi.AllarmiAttivi(), (std::vector<bool>{false, true, false}));
    GestioneColorePassate(*insieme, 2, registra, running, finished);
    EXPECT_EQ(schemi, (std::vector<int>{2, SchemaAllarmeSemi(2)}));

    // The exit: stopped within the deadline, the port released, no more
    // requests.
    EXPECT_TRUE(prova->Termina());
    EXPECT_FALSE(PorteUsate().Slot("COM2").has_value());
    const std::size_t dopo = scheda.ricevuti().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(scheda.ricevuti().size(), dopo);
}

TEST(DispositiviSerialiProgramma, CrawlerAnswersItsCodesAndRestsAtExit)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer scheda(pty);
    scheda.risposta([](const std::string&) { return std::string("In1=OFF\r\nIn2=OFF\r\nIn3=OFF\r\n"); });
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Caterpillar";
    t->DevAttrezzatura[0] = "050 - 328";
    t->DspCaterpillarDev.Porta = "COM2";
    tutti.push_back(std::move(t));
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "dsp_caterpillar", 1, "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n", std::move(tutti), o);
    ServiziProgramma& s = prova->S;
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspCaterpillarGen);
    auto* cingolato = dynamic_cast<TDspCaterpillarGen*>(insieme->DspCaterpillarGen.get());
    ASSERT_NE(cingolato, nullptr);
    ASSERT_TRUE(attendi([&] { return cingolato->ThreadAttivo(); }));
    ASSERT_TRUE(scheda.attendi([](const auto& v) { return !v.empty(); }));

    // 6132 through the command table: the left button steers fully.
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6132, ciclo);
    ASSERT_TRUE(scheda.attendi(
        [](const auto& v) { return !v.empty() && v.back().testo == "01all=1023A1000B0C0D0E0F0G0H"; }));
    // Not in the working phase (no job): 6131 leaves the automatic off.
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6131, ciclo);
    EXPECT_EQ(cingolato->Automatico(), 0);

    EXPECT_TRUE(prova->Termina());
    ASSERT_FALSE(scheda.ricevuti().empty());
    EXPECT_EQ(scheda.ricevuti().back().testo, "01all=0A0B0C0D0E0F0G0H");
}

} // namespace
} // namespace velkor
