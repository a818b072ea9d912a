// labels: serial-devices yield
// The serial implement devices' rules without a line: the seed board's
// reply lines and alarms, and the laser meters' frames; the grain
// humidity probe's and the yield map's Modbus frames, sensor bar file,
// polling cursor, tank fill, stretch yield and calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/caterpillar_regole.h"
#include "devices/dsp_controllo_piombo.h"
#include "devices/dsp_controllo_semi.h"
#include "devices/dsp_scanner_mietitrebbia.h"
#include "devices/dsp_vendemmiatrice.h"
#include "devices/gestione_distanza.h"
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "core/servizi_dispositivi.h"
#include "devices/dsp_mappe_resa.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "guidance/guida_automatica_protocollo.h"
#include "positioning/checksum_dispositivi.h"

namespace velkor {
namespace {

using Allarmi = std::vector<RecordDspControlloSemiAllarme>;

TEST(SeedBoardReply, KeysAreWholeNumbersAtTheStartOfALine)
{
    // Each line of the reply tests one rule. Spaces around the key and the value are dropped, so "
    // In3 = OFF " gives 3 and "OFF". The first value of a repeated key stays, so In2 is "on". A
    // prefix ("xIn4"), a leading zero ("In01"), a missing "=" ("In5ON"), too many digits or no
    // digits make the line count for nothing. "In6=" is a valid key with an empty value.
    const std::map<std::int32_t, std::string> r =
        RigheIngressi("In10=ON\r\nIn12=ON\r\n  In3 = OFF \r\nIn2=on\nIn2=ON\r\nxIn4=ON\r\nIn01=ON\r\nIn5ON\r\n"
                      "In1234567=ON\r\nIn=ON\r\nIn6=\r\n");
    const std::map<std::int32_t, std::string> atteso{{10, "ON"}, {12, "ON"}, {3, "OFF"}, {2, "on"}, {6, ""}};
    EXPECT_EQ(r, atteso);
    EXPECT_EQ(r.count(1), 0u); // "In1" is not inside "In10" nor "In12"
}

TEST(SeedBoardReply, AlarmsFollowTheReply)
{
    // prima holds the states before the reply, dopo those expected after it, and suono the warning
    // code expected from the new states.
    struct Caso {
        const char* nome;
        Allarmi prima;
        std::string risposta;
        Allarmi dopo;
        int suono;
    };
    // The first flag is the alarm itself, the second marks the cycle in which it starts and the
    // third the cycle in which it ends. An alarm that goes on is therefore {true, false, false},
    // without an edge.
    const RecordDspControlloSemiAllarme off{};
    const RecordDspControlloSemiAllarme on{true, false, false};
    const RecordDspControlloSemiAllarme acceso{true, true, false};
    const RecordDspControlloSemiAllarme spento{false, false, true};
    // The code is 600 when an alarm starts, 101 when one ends and none starts, and 0 when nothing
    // changes. An empty reply ends every running alarm, while a reply that has other keys but
    // lacks In3 leaves sensor 3 as it was. Only the exact text "ON" counts, so "On" or "ONE" ends
    // an alarm.
    const std::vector<Caso> casi = {
        {"ON and OFF", {off, off}, "In1=ON\r\nIn2=OFF\r\n", {acceso, off}, 600},
        {"the same reply again", {on, off}, "In1=ON\r\nIn2=OFF\r\n", {on, off}, 0},
        {"empty reply after an alarm", {on, off, on}, "", {spento, off, spento}, 101},
        {"a missing key keeps the state", {off, off, on}, "In1=OFF\r\nIn2=OFF\r\n", {off, off, on}, 0},
        {"only ON is an alarm", {off, off, on}, "In1=On\r\nIn2=on\r\nIn3=ONE\r\n", {off, off, spento}, 101},
        {"In1 missing while In10 is on", {off}, "In10=ON\r\nIn12=ON\r\n", {off}, 0},
        {"a start wins over an end", {on, off}, "In1=OFF\r\nIn2=ON\r\n", {spento, acceso}, 600},
        {"no sensors", {}, "In1=ON\r\n", {}, 0},
        {"no sensors, empty reply", {}, "", {}, 0},
        {"line ends of one kind", {off, on}, "In1=ON\nIn2=OFF\n", {acceso, spento}, 600},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Allarmi a = c.prima;
        // The states are updated in place and must be updated first, because the warning code is
        // worked out from the start and end flags this call leaves behind.
        GestioneAllarmi(a, c.risposta);
        EXPECT_EQ(a, c.dopo);
        EXPECT_EQ(GestioneWarning(a), c.suono);
    }
}

TEST(SeedBoardReply, WholeAfterALineEnd)
{
    EXPECT_FALSE(RispostaIngressiIntera(""));
    // A carriage return alone is not the end of a line: the reply counts as complete once the line
    // feed has arrived.
    EXPECT_FALSE(RispostaIngressiIntera("In1=ON\r"));
    EXPECT_TRUE(RispostaIngressiIntera("In1=ON\r\n"));
}

TEST(DistanceMeter, RequestPerAddress)
{
    struct Caso {
        const char* indirizzo;
        std::vector<std::uint8_t> richiesta;
    };
    // The second byte is the address read as a decimal number, and the last is the low byte of the
    // sum of the bytes after 0xAA. For "7" that is 0x07 + 0x20 + 0x01 = 0x28; for "255" it is 0xFF
    // + 0x20 + 0x01 = 0x120, cut to 0x20. Text that is not a number gives address 0, but an empty
    // address gives no request at all.
    const std::vector<Caso> casi = {
        {"00", {0xAA, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x21}},
        {"01", {0xAA, 0x01, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x22}},
        {"7", {0xAA, 0x07, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x28}},
        {"AB", {0xAA, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x21}},
        {"255", {0xAA, 0xFF, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x20}}, // the sum wraps
        {"", {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.indirizzo);
        EXPECT_EQ(RichiestaDistanza(c.indirizzo), c.richiesta);
    }
    // With nothing after the start byte there is nothing to sum, so no checksum is appended.
    EXPECT_EQ(CheckSumDistanza({0xAA}), (std::vector<std::uint8_t>{0xAA}));
}

TEST(DistanceMeter, ReplyDecoding)
{
    // Bytes 6 to 9 are the distance in millimetres, high byte first: 0x000004D2 is 1234, so 1.234
    // m. Byte 1 is the address that must match the one asked for.
    const std::vector<std::uint8_t> r1234 = {0xAA, 0x01, 0x00, 0x22, 0x00, 0x03, 0x00, 0x00, 0x04, 0xD2, 0x11, 0x22, 0x33};
    // Gives a copy of the good frame with one byte changed, so that each case fails, or passes,
    // because of that byte alone.
    auto con = [&](std::size_t i, std::uint8_t v) {
        auto r = r1234;
        r[i] = v;
        return r;
    };
    auto lunga = r1234;
    lunga.push_back(0);
    struct Caso {
        const char* nome;
        std::vector<std::uint8_t> risposta;
        const char* indirizzo;
        bool ok;
        double dist;
    };
    // The length must be exactly 13 bytes; a shorter or longer frame is refused. The distance is
    // unsigned: four 0xFF bytes are 4294967295 mm and must not turn negative.
    const std::vector<Caso> casi = {
        {"1.234 m", r1234, "01", true, 1.234},
        {"another address", r1234, "00", false, 0.0},
        {"no address", r1234, "", false, 0.0},
        {"12 bytes", std::vector<std::uint8_t>(r1234.begin(), r1234.end() - 1), "01", false, 0.0},
        {"14 bytes", lunga, "01", false, 0.0},
        {"wrong start", con(0, 0xAB), "01", false, 0.0},
        {"wrong kind", con(3, 0x20), "01", false, 0.0},
        {"wrong length byte", con(5, 0x01), "01", false, 0.0},
        {"checksum not looked at", con(12, 0xFF), "01", true, 1.234},
        {"largest distance",
         {0xAA, 0x00, 0x00, 0x22, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
         "00",
         true,
         4294967.295},
        {"nothing", {}, "01", false, 0.0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A refused frame must also report a distance of 0, so each case checks the value as well
        // as the flag.
        const MisuraDistanza m = DecodificaDistanza(c.risposta, c.indirizzo);
        EXPECT_EQ(m.OK, c.ok);
        EXPECT_DOUBLE_EQ(m.Dist, c.dist);
    }
}

TEST(PlumbLock, DecisionAndLine)
{
    // prima is the lock state before the decision. It matters where no valid distance is
    // available, since the earlier state can then survive.
    struct Caso {
        const char* nome;
        IngressiPiombo in;
        bool prima;
        bool dopo;
    };
    // The inputs are speed, meter present, distance valid, measured distance, reference distance
    // and limit in centimetres. (0.65 - 0.50) m is 15 cm, above the limit of 10, so it locks. The
    // limit case uses 0.5 and 0.25 because both are exact in binary: the difference is exactly 25
    // cm, which is not above 25. With the reference at -0.50, an invalid reading of 0.0 would look
    // like 50 cm and lock if it were used.
    const std::vector<Caso> casi = {
        {"tip 15 cm below, limit 10: locked", {0.0, true, true, 0.65, 0.50, 10}, false, true},
        {"tip 5 cm below: released", {0.0, true, true, 0.55, 0.50, 10}, true, false},
        {"exactly at the limit: not locked", {0.0, true, true, 0.5, 0.25, 25}, false, false},
        {"moving at 0.6 km/h releases", {0.6, true, true, 0.65, 0.50, 10}, true, false},
        {"0.5 km/h is moving", {0.5, true, true, 0.65, 0.50, 10}, false, false},
        {"no meter: never locked", {0.0, false, true, 0.65, 0.50, 10}, true, false},
        {"no valid distance keeps a lock", {0.0, true, false, 0.0, 0.50, 10}, true, true},
        {"no valid distance does not lock", {0.0, true, false, 0.0, -0.50, 10}, false, false},
        {"no valid distance, moving: released", {1.0, true, false, 0.0, 0.50, 10}, true, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DecisioneBloccoPiombo(c.in, c.prima), c.dopo);
    }
    // The address prefix is sent in lower case, followed by 1023 to lock or 0 to release.
    EXPECT_EQ(ComandoPiombo("01A", true), "01a1023");
    EXPECT_EQ(ComandoPiombo("01A", false), "01a0");
}

// One cycle of the crawler board's rules: buttons, automatic state, demand,
// mapping, line.
struct CicloCaterpillar {
    // The automatic state is returned beside the line because the helper works on its own copy; a
    // test that runs several cycles has to pass the result back in.
    RigaCaterpillar riga;
    std::int32_t automatico;
};
CicloCaterpillar cicloCaterpillar(StatoCaterpillar& s, const TDspCaterpillarDev& dev, std::int32_t automatico,
                                  double distanza, std::string_view risposta = "", std::int32_t btnTest = 0)
{
    // The order matters: the buttons are read first because they can change the automatic state
    // and override the demand, and the demand must be in the channels before it is mapped to
    // commands and written as text.
    ElaboraPulsanti(s, risposta, btnTest);
    GestioneAutomatico(s, dev, automatico, distanza);
    ValoreToComando(s, dev);
    return {ElaboraComando(s, dev), automatico};
}

TEST(CrawlerBoard, CommandLines)
{
    struct Caso {
        const char* nome;
        bool prop;
        bool inverti;
        double minPos;
        double distanza;
        const char* riga; // "" when nothing is sent
        std::int32_t canaleSx;
        std::int32_t canaleDx;
    };
    // The line carries eight values, each followed by its letter from A to H. One direction uses
    // the A and B values and the other C and D. With a timer the first value is fixed at 1023 and
    // the second is the demand; in proportional mode the first carries the demand, 511.5 rounded
    // up to 512, and the second is 1000. 0.15 m gives half of the full 1000, and 0.40 m is held at
    // 1000.
    const std::vector<Caso> casi = {
        {"0.15 m right, timer", false, false, 0, 0.15, "01all=1023A500B0C0D0E0F0G0H", 500, 0},
        {"0.15 m right, proportional", true, false, 0, 0.15, "01all=512A1000B0C0D0E0F0G0H", 512, 0},
        {"0.40 m left saturates", false, false, 0, -0.40, "01all=0A0B1023C1000D0E0F0G0H", 0, 1000},
        {"inverted", false, true, 0, 0.15, "01all=0A0B1023C500D0E0F0G0H", 0, 500},
        {"on the pass", false, false, 0, 0.0, "", 0, 0},
        {"inside the dead band", false, false, 5, 0.03, "", 0, 0},
        {"just past the dead band rounds up", false, false, 5, 0.0500001, "01all=1023A1B0C0D0E0F0G0H", 1, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TDspCaterpillarDev dev;
        dev.PropPos = c.prop;
        dev.InvertiPos = c.inverti;
        dev.LimiteMinPos = c.minPos;
        // A fresh state for each case keeps button and channel values of the case before from
        // leaking in.
        StatoCaterpillar s;
        const CicloCaterpillar r = cicloCaterpillar(s, dev, 1, c.distanza);
        EXPECT_EQ(r.riga.Attiva, *c.riga != '\0');
        // The text is compared only when a line is due; for the idle cases the inactive flag is
        // what counts.
        if (r.riga.Attiva)
            EXPECT_EQ(r.riga.Testo, c.riga);
        EXPECT_EQ(s.CnlSx.Canale, c.canaleSx);
        EXPECT_EQ(s.CnlDx.Canale, c.canaleDx);
    }
    // A dead band with a proportional minimum: the channel idles at it.
    TDspCaterpillarDev dev;
    // The dead band is in centimetres, so 0.03 m lies inside 5. The channel then rests at the
    // timer minimum of 100 instead of 0, and still no line is sent.
    dev.LimiteMinPos = 5;
    dev.LimiteTimerMinPos = 100;
    StatoCaterpillar s;
    const CicloCaterpillar r = cicloCaterpillar(s, dev, 1, 0.03);
    EXPECT_FALSE(r.riga.Attiva);
    EXPECT_EQ(s.CnlSx.Comando, 100);
    EXPECT_EQ(s.CnlSx.Canale, 100);
    // The rest line sets all eight values to 0, unlike an idle cycle, which sends nothing.
    EXPECT_EQ(RigaRiposoCaterpillar("01"), "01all=0A0B0C0D0E0F0G0H");
}

TEST(CrawlerBoard, ButtonsAndAutomaticState)
{
    TDspCaterpillarDev dev;
    StatoCaterpillar s;
    // The left button held three cycles: 1, -1, -1, full demand whatever the
    // automatic state.
    std::vector<std::int32_t> premuto;
    // The same state goes through all three cycles, because the change from 1 to -1 depends on the
    // press of the cycle before. The distance of -0.2 would steer to the other side, so the
    // expected A and B values also show that the button wins over the guidance.
    for (std::int32_t automatico : {0, -1, 1}) {
        const CicloCaterpillar r = cicloCaterpillar(s, dev, automatico, -0.2, "In1=ON\r\nIn2=OFF\r\n");
        premuto.push_back(s.BtnSx.Premuto);
        EXPECT_EQ(r.riga.Testo, "01all=1023A1000B0C0D0E0F0G0H");
    }
    EXPECT_EQ(premuto, (std::vector<std::int32_t>{1, -1, -1}));

    // Keys are whole numbers; a missing key is not pressed (never the
    // reply's first line).
    StatoCaterpillar t;
    cicloCaterpillar(t, dev, 0, 0.0, "In1=ON\r\n");
    EXPECT_EQ(t.BtnSx.Premuto, 1);
    EXPECT_EQ(t.BtnDx.Premuto, 0);
    EXPECT_EQ(t.BtnAuto.Premuto, 0);
    // The state still holds the press of the cycle before, so this shows a release as well: In10
    // and In30 must not keep buttons 1 and 3 pressed.
    cicloCaterpillar(t, dev, 0, 0.0, "In10=ON\r\nIn30=ON\r\n");
    EXPECT_EQ(t.BtnSx.Premuto, 0);
    EXPECT_EQ(t.BtnAuto.Premuto, 0);

    // The automatic button held: the state toggles once, on the first cycle.
    StatoCaterpillar u;
    // The toggle is a change of sign. The first cycle turns -1 into 1; in the next two the button
    // reads as held, so the state stays at 1 instead of flipping back.
    std::int32_t automatico = -1;
    for (int i = 0; i < 3; ++i)
        automatico = cicloCaterpillar(u, dev, automatico, 0.0, "In3=ON\r\n").automatico;
    EXPECT_EQ(automatico, 1);
    // Negating 0 changes nothing.
    StatoCaterpillar v;
    // 0 means automatic steering is not available, and the button must not switch it on from
    // there.
    EXPECT_EQ(cicloCaterpillar(v, dev, 0, 0.0, "In3=ON\r\n").automatico, 0);

    // A simulated press counts like the board's.
    StatoCaterpillar w;
    // With an empty reply the test value 2 stands in for the right button, hence the full demand
    // in the C and D values.
    EXPECT_EQ(cicloCaterpillar(w, dev, 0, 0.0, "", 2).riga.Testo, "01all=0A0B1023C1000D0E0F0G0H");

    // The working phase: 0 -> -1 on entering, -1/+1 -> 0 on leaving.
    EXPECT_EQ(AutomaticoFase(0, true), -1);
    // A state already set within the working phase is kept; only 0 is replaced on entry. Otherwise
    // an engaged state would be lost at each cycle of the phase.
    EXPECT_EQ(AutomaticoFase(-1, true), -1);
    EXPECT_EQ(AutomaticoFase(1, true), 1);
    EXPECT_EQ(AutomaticoFase(1, false), 0);
    EXPECT_EQ(AutomaticoFase(-1, false), 0);
    EXPECT_EQ(AutomaticoFase(0, false), 0);
}

TEST(HeaderScanner, RunningMeanOfTheArea)
{
    // AreaTotale holds the mean, not a sum: after 57 and 63 it is (57 + 63) / 2 = 60, with two
    // readings. The number is taken from the text before the comma.
    MediaArea m;
    EXPECT_TRUE(ElaborazioneScanner(m, "BB", "B57,12\r\n", false));
    EXPECT_EQ(m.AreaTotale, 57);
    EXPECT_TRUE(ElaborazioneScanner(m, "BB", "B63,10\r\n", false));
    EXPECT_EQ(m.AreaTotale, 60);
    EXPECT_EQ(m.AreaLetture, 2);
    // A foreign first character or nothing: ignored.
    for (const char* r : {"X57,12\r\n", ""}) {
        // The restart flag is set here on purpose: a reading that is refused must not clear the
        // mean, even when a restart is asked for.
        EXPECT_FALSE(ElaborazioneScanner(m, "BB", r, true));
        EXPECT_EQ(m.AreaTotale, 60);
    }
    // The restart: the mean starts again from this reading.
    EXPECT_TRUE(ElaborazioneScanner(m, "BB", "B40,1\r\n", true));
    EXPECT_EQ(m.AreaTotale, 40);
    EXPECT_EQ(m.AreaLetture, 1);
    // Every occurrence of the character goes ("B4B5" is 45).
    EXPECT_TRUE(ElaborazioneScanner(m, "BB", "B4B5,0", true));
    EXPECT_EQ(m.AreaTotale, 45);
    // An empty second argument is different from a bad reply: it returns false and also clears the
    // mean and the count.
    EXPECT_FALSE(ElaborazioneScanner(m, "", "B57,12", false));
    EXPECT_EQ(m.AreaTotale, 0);
    EXPECT_EQ(m.AreaLetture, 0);
}

TEST(HeaderScanner, HumidityValues)
{
    // sensori fixes the length of the result, whatever the number of values in the reply, and
    // tensione is the divisor.
    struct Caso {
        const char* risposta;
        std::size_t sensori;
        std::int32_t tensione;
        std::optional<std::vector<double>> valori;
    };
    // The values lie between the first and the second "=", split at "|", and each is divided by
    // the voltage: 230 / 23 = 10. A voltage of 0 leaves them undivided. In "02=46|x|23=99|1" the
    // part read is "46|x|23", giving 2, 0 and 1; the fourth sensor has no value and gets 0. A
    // reply without "=" gives zeros, while an empty one gives no result.
    const std::vector<Caso> casi = {
        {"02=230|115\r\n", 2, 23, std::vector<double>{10.0, 5.0}},
        {"02=230|115\r\n", 2, 0, std::vector<double>{230.0, 115.0}},
        {"02=230\r\n", 3, 23, std::vector<double>{10.0, 0.0, 0.0}},
        {"02=46|x|23=99|1\r\n", 4, 23, std::vector<double>{2.0, 0.0, 1.0, 0.0}},
        {"nothing useful", 1, 23, std::vector<double>{0.0}},
        {"", 2, 23, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta);
        EXPECT_EQ(ElaborazioneSensUmid(c.risposta, c.sensori, c.tensione), c.valori);
    }
    // The sensor count is held between 0 and 4, so a negative setting cannot become a huge
    // unsigned size.
    EXPECT_EQ(NumeroSensUmid(6), 4u);
    EXPECT_EQ(NumeroSensUmid(0), 0u);
    EXPECT_EQ(NumeroSensUmid(-3), 0u);
    EXPECT_EQ(NumeroSensUmid(2), 2u);
}

TEST(GrapeBinLaser, FillAndVolume)
{
    // The values are the bin height H1 of 1.2, the laser height H2 of 1.5 above the bottom, the
    // top width 1.6, the bottom width 0.8 and the length 2.0.
    const GeometriaCassone g{1.2, 1.5, 1.6, 0.8, 2.0};
    struct Caso {
        const char* nome;
        GeometriaCassone g;
        bool lettura;
        double d;
        bool ok;
        double mis;
        double vol;
    };
    // The fill is H2 - d = 1.5 - 0.9 = 0.6, half the bin height, where the width is 1.2. The mean
    // width from the bottom up is (0.8 + 1.2) / 2 = 1.0, so the volume is 0.6 * 1.0 * 2.0 = 1.2. A
    // fill of exactly 0 or exactly H1 is refused, as both ends of the range are excluded.
    const std::vector<Caso> casi = {
        {"0.9 m: 0.6 m of grapes, 1.2 m3", g, true, 0.9, true, 0.6, 1.2},
        {"empty bin (d = H2)", g, true, 1.5, false, 0.0, 0.0},
        {"full to the brim (d = H2 - H1)", g, true, 0.3, false, 0.0, 0.0},
        {"rejected reading", g, false, 0.9, false, 0.0, 0.0},
        {"bin not set up", GeometriaCassone{}, true, 0.0, false, 0.0, 0.0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const MisuraCassone m = MisuraVendemmiatrice(c.g, c.lettura, c.d);
        EXPECT_EQ(m.OK, c.ok);
        EXPECT_NEAR(m.Mis, c.mis, 1e-12);
        EXPECT_NEAR(m.Vol, c.vol, 1e-12);
    }
    // A height of 1e-7 or less gives a fill but no volume.
    const MisuraCassone m = MisuraVendemmiatrice({0.00000005, 1.0, 1.0, 1.0, 1.0}, true, 0.99999999);
    EXPECT_TRUE(m.OK);
    EXPECT_FALSE(m.ConVolume);
}

// The settings window's bin geometry: a value set on one side only is
// copied to the other, the height follows from the trapezoid, and a side
// too short for the widths is refused.
TEST(GrapeBinLaser, SettingsCopyAndBinHeight)
{
    TDspVendemmiatriceDev dev;
    dev.MisL1Sx = 1.6;
    // The second argument names the side that was changed: false is the left one, true the right
    // one, and no value means that the window is just opening.
    ASSERT_TRUE(RicalcoloCassoni(dev, false));
    EXPECT_DOUBLE_EQ(dev.MisL1Dx, 1.6);
    // A later right value leaves the left one as it is.
    dev.MisL1Dx = 1.8;
    ASSERT_TRUE(RicalcoloCassoni(dev, true));
    EXPECT_DOUBLE_EQ(dev.MisL1Sx, 1.6);
    EXPECT_DOUBLE_EQ(dev.MisL1Dx, 1.8);
    // A value set on the other side only is not copied from it when this
    // side changed (the copy goes from the changed side).
    dev.MisL4Dx = 2.0;
    ASSERT_TRUE(RicalcoloCassoni(dev, false));
    EXPECT_DOUBLE_EQ(dev.MisL4Sx, 0.0);

    // Top 1.6, bottom 0.8, side 1.0: height sqrt(1.0 - 0.16).
    dev.MisL2Sx = 0.8;
    dev.MisL3Sx = 1.0;
    // The right top width is already 1.8 and stays, while the right bottom and side are still 0
    // and take the left values. The height uses half the difference of the widths: (1.6 - 0.8) / 2
    // = 0.4, squared 0.16, so sqrt(0.84) is about 0.9165.
    ASSERT_TRUE(RicalcoloCassoni(dev, false));
    EXPECT_NEAR(dev.MisH1Sx, 0.9165, 1e-4);
    // The right bin took the bottom and side too; its top is 1.8.
    EXPECT_NEAR(dev.MisH1Dx, std::sqrt(1.0 - 0.25), 1e-12);
    // On opening only the heights are worked out.
    TDspVendemmiatriceDev aperto;
    aperto.MisL1Sx = 1.6;
    aperto.MisL2Sx = 0.8;
    aperto.MisL3Sx = 1.0;
    ASSERT_TRUE(RicalcoloCassoni(aperto, std::nullopt));
    EXPECT_NEAR(aperto.MisH1Sx, 0.9165, 1e-4);
    // Without a changed side nothing is copied, so opening the window does not alter stored
    // settings of the other bin.
    EXPECT_EQ(aperto.MisL1Dx, 0.0);

    // A side of 0.3 with widths 1.6 and 0.8 has no real height: refused,
    // nothing changed.
    TDspVendemmiatriceDev corto = dev;
    // Half the difference of the widths is 0.4, longer than the side of 0.3, so the root would be
    // taken of 0.09 - 0.16, a negative number.
    corto.MisL3Sx = 0.3;
    const TDspVendemmiatriceDev prima = corto;
    EXPECT_FALSE(RicalcoloCassoni(corto, false));
    // The whole record is compared, so a refusal must leave the right bin untouched too.
    EXPECT_EQ(corto, prima);
}

using Bytes = std::vector<std::uint8_t>;

// Appends the CRC, so that the tests below can write frames without their last two bytes.
Bytes conCrc(Bytes b) { return ConCRC(b); }

TEST(ModbusRtu, CrcVectorsAndRequests)
{
    EXPECT_EQ(conCrc(RichiestaUmidita()), (Bytes{0x01, 0x03, 0x00, 0x06, 0x00, 0x02, 0x24, 0x0A}));
    RMappeDiResaMietitrebbiaSensore s;
    s.Indirizzo = 1;
    s.Numero = 1;
    // The register is 0x80 plus the input number, here 0x81 for input 1.
    EXPECT_EQ(conCrc(RichiestaSensore(s)), (Bytes{0x01, 0x03, 0x00, 0x81, 0x00, 0x01, 0xD4, 0x22}));
    const std::string cat = "123456789";
    // 0x4B37 is the well-known check value of the Modbus CRC for this text; it ties the
    // calculation to the standard rather than to frames built by the same code.
    EXPECT_EQ(CRC16Modbus(reinterpret_cast<const std::uint8_t*>(cat.data()), cat.size()), 0x4B37);
    // An address above a byte keeps its low byte; input 200 wraps.
    s.Indirizzo = 0x114;
    s.Numero = 200;
    // 0x80 + 200 is 0x148, of which only 0x48 is sent, with the high register byte still 0.
    // Address 0x114 is cut to 0x14 in the same way.
    EXPECT_EQ(RichiestaSensore(s), (Bytes{0x14, 0x03, 0x00, 0x48, 0x00, 0x01}));
}

TEST(GrainHumidity, RepliesAndCorrection)
{
    // The two data words are hundredths, high byte first: 0x09C4 is 2500, so 25.00 degrees, and
    // 0x1770 is 6000, so 60.00 %.
    const Bytes buona = conCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0x17, 0x70});
    Bytes crcErrato = buona;
    crcErrato.back() ^= 0xFF;
    Bytes lunga = buona;
    lunga.push_back(0x00);
    struct Caso {
        const char* nome;
        Bytes risposta;
        std::int32_t fattMolt;
        // A refused frame is expected to give 0 for both values. Factors of 1, 0 and -1 leave the
        // humidity as read; factor 3 lifts 60 to 156, so the corrected value is not held to 100.
        // The word 0xFFFF is read as unsigned, giving 655.35 and not a negative temperature.
        double t, u;
    } casi[] = {
        {"valid", buona, 1, 25.0, 60.0},
        {"factor 3", buona, 3, 25.0, 156.0},
        {"factor 0", buona, 0, 25.0, 60.0},
        {"factor -1", buona, -1, 25.0, 60.0},
        {"8 bytes", Bytes(buona.begin(), buona.end() - 1), 1, 0.0, 0.0},
        {"10 bytes", lunga, 1, 0.0, 0.0},
        {"two data bytes", conCrc({0x01, 0x03, 0x02, 0x09, 0xC4}), 1, 0.0, 0.0},
        {"CRC wrong", crcErrato, 1, 0.0, 0.0},
        {"other slave", conCrc({0x02, 0x03, 0x04, 0x09, 0xC4, 0x17, 0x70}), 1, 0.0, 0.0},
        {"exception", conCrc({0x01, 0x83, 0x02}), 1, 0.0, 0.0},
        {"nothing", {}, 1, 0.0, 0.0},
        {"word above 32767", conCrc({0x01, 0x03, 0x04, 0xFF, 0xFF, 0x00, 0x00}), 1, 655.35, 0.0},
    };
    for (const Caso& c : casi) {
        const LetturaUmidita l = DecodificaUmidita(c.risposta, c.fattMolt);
        EXPECT_DOUBLE_EQ(l.Temperatura, c.t) << c.nome;
        EXPECT_DOUBLE_EQ(l.Umidita, c.u) << c.nome;
    }
    // Above 100 % the correction adds nothing (k is not below 0).
    EXPECT_DOUBLE_EQ(CorrezioneUmidita(120.0, 3), 120.0);
}

TEST(YieldMap, LevelSensorReplies)
{
    RMappeDiResaMietitrebbiaSensore s;
    s.Indirizzo = 4;
    s.Numero = 2;
    // Builds a valid reply with one register, whose low byte is v; the CRC is right, so the
    // decoder decides on address and value.
    const auto r = [](std::uint8_t a, std::uint8_t v) { return conCrc({a, 0x03, 0x02, 0x00, v}); };
    EXPECT_TRUE(DecodificaSensore(r(4, 1), s));
    EXPECT_FALSE(DecodificaSensore(r(4, 0), s));
    EXPECT_FALSE(DecodificaSensore(r(4, 2), s));
    EXPECT_FALSE(DecodificaSensore(r(5, 1), s)) << "another board's reply";
    // The whole 16-bit word is compared: 0x0101 is 257, not 1, even though its low byte is 1.
    EXPECT_FALSE(DecodificaSensore(conCrc({4, 0x03, 0x02, 0x01, 0x01}), s));
    Bytes rotta = r(4, 1);
    rotta[4] ^= 1;
    EXPECT_FALSE(DecodificaSensore(rotta, s)) << "CRC checked";
    s.Inverti = true;
    // Inversion swaps the meaning of 0 and 1, for sensors that report grain with the opposite
    // level.
    EXPECT_FALSE(DecodificaSensore(r(4, 1), s));
    EXPECT_TRUE(DecodificaSensore(r(4, 0), s));
    // Inversion does not apply to a missing reply; otherwise a silent board would be taken for a
    // covered sensor.
    EXPECT_FALSE(DecodificaSensore({}, s));
}

TEST(YieldMap, SensorBarFile)
{
    // The address and the inversion flag belong to the board and pass to each sensor listed inside
    // it, so the second board gives two inverted sensors at address 20.
    const std::string barra = "<Barra>\r\n"
                              "\t<Scheda>\r\n"
                              "\t\tIndirizzo=1\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=1\r\n\t\t</Sensore>\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=2\r\n\t\t</Sensore>\r\n"
                              "\t</Scheda>\r\n"
                              "\t<Scheda>\r\n"
                              "\t\tIndirizzo=20\r\n"
                              "\t\tInverti=SI\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=8\r\n\t\t</Sensore>\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=x\r\n\t\t</Sensore>\r\n"
                              "\t</Scheda>\r\n"
                              "</Barra>\r\n";
    // Two sensors known (the second calibrated): the file brings four.
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.NumSensori = 2;
    dev.ListaSensori.resize(2);
    // This value marks the second sensor, to tell whether reading the file keeps the record or
    // builds it anew.
    dev.ListaSensori[1].AreaTot[0] = 700.0;
    ASSERT_TRUE(LeggiBarraSensori(barra, dev));
    ASSERT_EQ(dev.NumSensori, 4);
    ASSERT_EQ(dev.ListaSensori.size(), 4u);
    EXPECT_EQ(dev.ListaSensori[0].Indirizzo, 1);
    EXPECT_EQ(dev.ListaSensori[1].Numero, 2);
    EXPECT_DOUBLE_EQ(dev.ListaSensori[1].AreaTot[0], 700.0) << "a known sensor keeps its calibration";
    EXPECT_FALSE(dev.ListaSensori[1].Inverti);
    EXPECT_EQ(dev.ListaSensori[2].Indirizzo, 20);
    EXPECT_EQ(dev.ListaSensori[2].Numero, 8);
    EXPECT_TRUE(dev.ListaSensori[2].Inverti);
    // A number that cannot be read becomes 0, but the sensor keeps its place, so the order of the
    // sensors along the bar is not shifted.
    EXPECT_EQ(dev.ListaSensori[3].Numero, 0);
    // The standard 60 sensors cut to the file's four.
    TDspMappeDiResaMietitrebbiaDev predefinito;
    ASSERT_TRUE(LeggiBarraSensori(barra, predefinito));
    EXPECT_EQ(predefinito.NumSensori, 4);
    EXPECT_EQ(predefinito.ListaSensori.size(), 4u);
    // No sensor: nothing changes.
    const TDspMappeDiResaMietitrebbiaDev prima = dev;
    // A board without sensors does not count as a bar, and the address read from it must not reach
    // the settings.
    EXPECT_FALSE(LeggiBarraSensori("<Barra>\n<Scheda>\nIndirizzo=3\n</Scheda>\n</Barra>\n", dev));
    EXPECT_EQ(dev, prima);

    // The folder: a file without sensors stays; a good one is consumed with
    // every other ".xml" file, and nothing else is touched.
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_barra_" + std::to_string(::getpid()));
    // The process number keeps parallel runs apart, and removing the folder first clears what a
    // stopped run with the same number may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto scrivi = [&](const char* nome, const std::string& testo) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the folder is read. Binary mode keeps the line ends as written.
        std::ofstream(dir / nome, std::ios::binary) << testo;
    };
    scrivi("a.xml", "<Barra>\n</Barra>\n");
    scrivi("note.txt", "keep");
    TDspMappeDiResaMietitrebbiaDev d2;
    EXPECT_FALSE(SettaggiDaFile(dir, d2));
    EXPECT_TRUE(std::filesystem::exists(dir / "a.xml"));
    std::filesystem::remove(dir / "a.xml");
    scrivi("a.xml", barra);
    // The upper-case extension checks that case is ignored when the files are consumed.
    scrivi("b.XML", "old");
    EXPECT_TRUE(SettaggiDaFile(dir, d2));
    EXPECT_EQ(d2.NumSensori, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.XML"));
    EXPECT_TRUE(std::filesystem::exists(dir / "note.txt"));
    // A folder that does not exist is an ordinary false, not an exception.
    EXPECT_FALSE(SettaggiDaFile(dir / "missing", d2));
    std::filesystem::remove_all(dir);
}

TEST(YieldMap, PollingCursor)
{
    // No sensor covered, range 3: sensors 0 to 3 over and over.
    RecordMapResaContatore c;
    std::vector<std::int32_t> letti;
    for (int k = 0; k < 9; ++k) {
        // The cursor is checked against the bar size before its position is used, and moved on
        // only after the read, since the next step depends on whether that sensor was covered.
        VerificaContatore(c, 10);
        letti.push_back(c.Pos);
        GestioneContatore(c, false, 10, 3);
    }
    EXPECT_EQ(letti, (std::vector<std::int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));

    // Grain up to sensor 5: the cursor climbs to 5 + 3 and starts again at
    // the highest covered one (5); found free there (an unload), it steps
    // down one sensor per round.
    int livello = 5;
    c = {};
    letti.clear();
    for (int k = 0; k < 14; ++k) {
        VerificaContatore(c, 10);
        letti.push_back(c.Pos);
        // The level drops while the cursor is at sensor 9, after the climb. The return to 5
        // therefore finds it free, and the next reads go down to 4, 3 and 2.
        if (k == 9)
            livello = -1; // unloaded
        GestioneContatore(c, c.Pos <= livello, 10, 3);
    }
    EXPECT_EQ(letti, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 4, 3, 2}));
    // Last sensor covered: wraps to the highest covered one.
    c = {};
    // Position 9 is the last index of a bar of 10. One more step would leave the bar, so the two
    // calls together must bring the cursor back to 9.
    c.Pos = 9;
    c.Last = 8;
    GestioneContatore(c, true, 10, 3);
    VerificaContatore(c, 10);
    EXPECT_EQ(c.Pos, 9);
    // An empty bar keeps the cursor at 0.
    c = {};
    VerificaContatore(c, 0);
    // With no sensors there is no valid index, so the caller still has to check the size before
    // using position 0.
    EXPECT_EQ(c.Pos, 0);
}

TEST(YieldMap, TankFillAndCapacity)
{
    TDspMappeDiResaMietitrebbiaDev dev;
    // The areas grow evenly with the sensor index, from 500 to 10000, which makes the expected
    // fill easy to work out: sensor 9 stands for 5000, half of the top.
    dev.ListaSensori.assign(20, {});
    for (int i = 0; i < 20; ++i)
        dev.ListaSensori[static_cast<std::size_t>(i)].AreaTot[0] = 500.0 * (i + 1);
    dev.ListaSensori[3].AreaTot[2] = 4000.0; // the mean of 2000 and 4000
    dev.TotQuintals = 80;
    std::vector<RecordMapResaSensori> s(20);
    for (int i = 0; i <= 9; ++i)
        s[static_cast<std::size_t>(i)].Attivo = true;
    struct Caso {
        std::int32_t contenitori;
        double capacita, pieno;
    } casi[] = {{1, 80.0, 40.0}, {0, 80.0, 40.0}, {-3, 80.0, 40.0}, {4, 20.0, 10.0}};
    // The highest covered sensor gives 5000 of 10000, so half of the capacity: 40 of 80. With 4
    // containers the capacity is 80 / 4 = 20 and the fill 10. A container count of 0 or below is
    // treated as 1, which also avoids a division by zero.
    for (const Caso& c : casi) {
        dev.NumContainers = c.contenitori;
        EXPECT_DOUBLE_EQ(QuintaliScarico(dev), c.capacita) << c.contenitori;
        EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, dev), c.pieno) << c.contenitori;
    }
    // The mean takes in only the slots that hold a value: (2000 + 4000) / 2 = 3000. Sensor indexes
    // start at 0, and one outside the list gives 0.
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, 3), 3000.0);
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, -1), 0.0);
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, 20), 0.0);
    // Slots are numbered from 1 here, so slot 1 is AreaTot[0]. The value set for a single sensor
    // in slot 3 plays no part in these checks.
    EXPECT_EQ(AreaCalibrata(dev, 1), 1);
    EXPECT_EQ(AreaCalibrata(dev, 2), 0);
    EXPECT_EQ(AreaCalibrata(dev, 0), 0);
    EXPECT_EQ(AreaCalibrata(dev, 7), 0);
    // Emptied: 0; no calibration: 0; no reference quintals: 0.
    dev.NumContainers = 1;
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(std::vector<RecordMapResaSensori>(20), dev), 0.0);
    TDspMappeDiResaMietitrebbiaDev vuoto = dev;
    for (auto& x : vuoto.ListaSensori)
        x.AreaTot = {};
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, vuoto), 0.0);
    dev.TotQuintals = 0;
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, dev), 0.0);
    // More states than settings (or fewer): only the common sensors count.
    dev.TotQuintals = 80;
    // With ten states the top common sensor is number 9, which is covered: 5000 / 5000 of 80 is a
    // full tank.
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(std::span(s).first(10), dev), 80.0);
}

TEST(YieldMap, StretchYieldNoteAndColour)
{
    // Both totals are differences from the previous point: 2500 square metres are 0.25 ha and 15
    // quintals were added, so 15 / 0.25 = 60. The last argument is the size of the area unit in
    // square metres.
    EXPECT_DOUBLE_EQ(ResaTratto(22500.0, 40.0, 20000.0, 25.0, 10000.0).value(), 60.0);
    EXPECT_EQ(NotaMappeDiResa(22500.0, 40.0, 60.0), "MappeDiResa_22500.00_40.00_60");
    // Acres (0.4047 ha): the same stretch per acre.
    EXPECT_NEAR(ResaTratto(22500.0, 40.0, 20000.0, 25.0, 4047.0).value(), 15.0 / (2500.0 / 4047.0), 1e-9);
    // A stretch without area gives 0 instead of a division by zero. A fall in quintals gives no
    // value at all, so the caller can tell an unload from a zero yield.
    EXPECT_DOUBLE_EQ(ResaTratto(20000.0, 40.0, 20000.0, 25.0, 10000.0).value(), 0.0) << "no area";
    EXPECT_EQ(ResaTratto(22500.0, 3.0, 20000.0, 25.0, 10000.0), std::nullopt) << "an unload between";
    const auto n = LeggiNotaResa("MappeDiResa_12500.00_18.40_147");
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n->Area, 12500.0);
    EXPECT_DOUBLE_EQ(n->Quintali, 18.4);
    EXPECT_DOUBLE_EQ(n->Resa, 147.0);
    EXPECT_FALSE(LeggiNotaResa("PASS_START"));
    // The prefix must be followed directly by the separator, so a longer name that starts the same
    // way is not read as a yield note.
    EXPECT_FALSE(LeggiNotaResa("MappeDiResaX_1_2_3"));
    // The ramp: yellow, orange, red; clamped outside; equal limits halfway.
    EXPECT_EQ(ColoreResa(100.0, 100.0, 1000.0), 0x0000FFFFu);
    EXPECT_EQ(ColoreResa(550.0, 100.0, 1000.0), 0x0000A5FFu);
    EXPECT_EQ(ColoreResa(1000.0, 100.0, 1000.0), 0x000000FFu);
    EXPECT_EQ(ColoreResa(-5.0, 100.0, 1000.0), 0x0000FFFFu);
    EXPECT_EQ(ColoreResa(5000.0, 100.0, 1000.0), 0x000000FFu);
    // Equal limits leave no span to divide by, so the middle colour is used whatever the yield.
    EXPECT_EQ(ColoreResa(7.0, 100.0, 100.0), 0x0000A5FFu);
}

TEST(YieldMap, Calibration)
{
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(60, {});
    std::vector<RecordMapResaSensori> s(60);
    // OK with the highest stamped sensor at 43 or 45 of 60 (75 %: 45 needed).
    for (const auto& [alto, tenuta] : {std::pair{43, false}, std::pair{44, false}, std::pair{45, true}}) {
        RecordMapResaCalibrazione cal;
        cal.AreaSens.assign(60, 0.0);
        for (int i = 0; i <= alto; ++i)
            cal.AreaSens[static_cast<std::size_t>(i)] = 100.0 * (i + 1);
        // Each round works on its own copy, so a slot kept in one round cannot show up in another.
        TDspMappeDiResaMietitrebbiaDev d = dev;
        // The first argument is the command: 1 runs, 2 confirms, 3 cancels, 4 pauses and 5 resets.
        // The second is the calibration slot, numbered from 1.
        const EsitoCalibrazione e = CalibrazioneRiempimento(2, 2, cal, s, 0, 0.0, 0.0, 3.0, d);
        EXPECT_TRUE(e.Terminata) << alto;
        EXPECT_EQ(AreaCalibrata(d, 2), tenuta ? 1 : 0) << alto;
        // Ending the calibration empties the record whether or not the slot was kept, so the next
        // run starts fresh.
        EXPECT_TRUE(cal.AreaSens.empty());
    }
    // A run: the first round starts the record; then area from the moves
    // and each covered sensor stamped once; every sensor reached closes the
    // window and keeps the slot.
    std::vector<RecordMapResaSensori> tre(3);
    TDspMappeDiResaMietitrebbiaDev d;
    d.ListaSensori.assign(3, {});
    RecordMapResaCalibrazione cal;
    // This first position, 10, only sets the starting point; no area is counted until there is a
    // move from it.
    EsitoCalibrazione e = CalibrazioneRiempimento(1, 4, cal, tre, 0, 10.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Percentuale, "0%");
    EXPECT_FALSE(e.Terminata);
    tre[0].Attivo = true;
    // The move from 10 to 110 is 100 m, times the width of 3 m gives 300 square metres. One of
    // three sensors is covered, hence 33%.
    e = CalibrazioneRiempimento(1, 4, cal, tre, 0, 110.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Percentuale, "33%");
    EXPECT_EQ(e.Area, "300 mq.");
    // The position must still be followed while paused. Otherwise the next round would count the
    // move from 110 to 600 instead of the 100 m from 500.
    e = CalibrazioneRiempimento(4, 4, cal, tre, 1, 500.0, 0.0, 3.0, d); // paused: follows, no area
    EXPECT_FALSE(e.Terminata);
    tre[1].Attivo = true;
    e = CalibrazioneRiempimento(1, 4, cal, tre, 1, 600.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Area, "600 mq.");
    EXPECT_FALSE(e.ChiudiCalibrazione);
    tre[2].Attivo = true;
    // The last move adds 50 * 3 = 150, for a total of 750. With the last sensor covered the
    // calibration ends by itself, without a confirmation.
    e = CalibrazioneRiempimento(1, 4, cal, tre, 2, 650.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.ChiudiCalibrazione);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(e.Percentuale, "100%");
    // Slot 4 is AreaTot[3]. The first sensor keeps 300, the area at the time it was first covered,
    // although it stayed covered while the area grew to 750.
    EXPECT_DOUBLE_EQ(d.ListaSensori[0].AreaTot[3], 300.0);
    EXPECT_DOUBLE_EQ(d.ListaSensori[1].AreaTot[3], 600.0);
    EXPECT_DOUBLE_EQ(d.ListaSensori[2].AreaTot[3], 750.0);
    // Reset clears the slot of every sensor; cancel keeps nothing.
    e = CalibrazioneRiempimento(5, 4, cal, tre, 0, 0.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(AreaCalibrata(d, 4), 0);
    // The record is filled by hand as if a run were in progress with all three sensors stamped, so
    // the cancel has something to discard.
    cal.AreaSens = {5.0, 5.0, 5.0};
    e = CalibrazioneRiempimento(3, 4, cal, tre, 0, 0.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(AreaCalibrata(d, 4), 0);
}

} // namespace
} // namespace velkor
