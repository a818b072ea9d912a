// labels: planter
// The planter's machine model, its board messages and its timed automatics,
// without threads: the configurations and the channel map of PIANTAPALI.INF,
// the replies and commands of every board kind against a recording link,
// and the piston, hammer and levelling state machines on a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ini_file.h"
#include "piledriver/automatismi_pianta_pali.h"
#include "piledriver/configurazione_pianta_pali.h"
#include "piledriver/schede_pianta_pali.h"

namespace velkor {
namespace {

std::array<bool, kConfigPali> flags(std::initializer_list<ConfigPali> cs)
{
    std::array<bool, kConfigPali> f{};
    for (ConfigPali c : cs)
        f[static_cast<std::size_t>(c)] = true;
    return f;
}

std::array<std::string, 4> slots(std::initializer_list<ConfigPali> cs)
{
    std::array<std::string, 4> s;
    std::size_t i = 0;
    for (ConfigPali c : cs)
        s[i++] = std::string(NomeConfigPali(c));
    return s;
}

class PiantaPaliFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_piantapali_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const { return dir_ / "PIANTAPALI.INF"; }
    void scrivi(const std::string& testo) const { std::ofstream(file(), std::ios::binary) << testo; }
    std::string leggi() const
    {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The section as "key=value" lines, in file order.
    std::vector<std::string> sezione(const std::string& nome) const
    {
        IniFile ini;
        EXPECT_TRUE(ini.load(file()));
        std::vector<std::string> out;
        for (const std::string& k : ini.keys(nome))
            out.push_back(k + "=" + ini.readString(nome, k, "?"));
        return out;
    }
    MappaCanali carica(std::initializer_list<ConfigPali> cs, const TPiantaPaliDev& d = {})
    {
        const ConfigurazionePali c = ConfigurazioneDa(flags(cs));
        return SettaggiScheda(c, d, slots(cs), file());
    }
    std::filesystem::path dir_;
};

// ---------------------------------------------------------------- 7.101

TEST_F(PiantaPaliFile, MissingFileGetsTheCanonicalSectionOfEveryConfiguration)
{
    // Each configuration on its own, into one file: the sections must read
    // exactly as the reference text (keys, defaults and their order).
    for (int i = 0; i < kConfigPali; ++i)
        carica({static_cast<ConfigPali>(i)});
    IniFile atteso;
    ASSERT_TRUE(atteso.load(std::filesystem::path(VELKOR_TESTDATA_DIR) / "piledriver/piantapali_predefinito.inf"));
    for (std::string_view nome : NomiConfigPali()) {
        SCOPED_TRACE(std::string(nome));
        std::vector<std::string> righe;
        for (const std::string& k : atteso.keys(nome))
            righe.push_back(k + "=" + atteso.readString(nome, k, "?"));
        ASSERT_FALSE(righe.empty());
        EXPECT_EQ(sezione(std::string(nome)), righe);
    }
}

TEST(PiantaPaliMappa, EntriesNameTheirBoard)
{
    struct Caso {
        const char* valore;
        int n, scheda;
    };
    for (const Caso& c : {Caso{"3", 3, 1}, Caso{"3;1", 3, 1}, Caso{"3;7", 3, 1}, Caso{"0;2", 0, 2},
                          Caso{"", 0, 1}, Caso{"x;2", 0, 2}, Caso{" 4 ; 2 ", 4, 2}}) {
        SCOPED_TRACE(c.valore);
        const VoceMappa v = LeggiVoceMappa(c.valore);
        EXPECT_EQ(v.N, c.n);
        EXPECT_EQ(v.Scheda, c.scheda);
    }
}

TEST_F(PiantaPaliFile, SectionIsRebuiltKeepingTheOperatorsValues)
{
    scrivi("[OTHER]\r\nA=1\r\n[ZANTREL PALI]\r\nCnlMrtlGo=3\r\nBtnPosAuto=\r\ncnlposdx=3\r\nCnlPosUp=2;1\r\n"
           "CnlPosDn=0;2\r\nBtnPosSx=9\r\n");
    TPiantaPaliDev d;
    d.Indirizzo1 = "192.168.1.201";
    const MappaCanali m = carica({ConfigPali::Zantrel}, d);
    EXPECT_EQ(sezione("ZANTREL PALI"),
              (std::vector<std::string>{"Box1Canali=4", "Box1Pulsanti=8", "CnlPosSx=1", "CnlPosDx=2", "CnlPosUp=2;1",
                                        "CnlPosDn=0;2", "BtnPosSx=9", "BtnPosDx=2", "BtnPosUp=3", "BtnPosDn=4",
                                        "BtnPosAuto="}));
    EXPECT_EQ(sezione("OTHER"), std::vector<std::string>{"A=1"});
    // The key in another letter case gave way to the default.
    EXPECT_EQ(m[AzCnl::CnlPosDx].N, 2);
    EXPECT_EQ(m[AzCnl::CnlPosUp].N, 2);
    EXPECT_FALSE(m[AzCnl::CnlPosDn].Assegnata());
    // Empty value: kept, and the action stays unassigned.
    EXPECT_FALSE(m[AzBtn::BtnPosAuto].Assegnata());
    // Past the board's 8 buttons: kept in the file, never indexed.
    EXPECT_FALSE(m[AzBtn::BtnPosSx].Assegnata());
    EXPECT_EQ(m.StatoPulsante(AzBtn::BtnPosSx), 0);
    EXPECT_FALSE(m[AzCnl::CnlMrtlGo].Assegnata());
    EXPECT_EQ(m.Box1.Indirizzo, "192.168.1.201");
    EXPECT_EQ(m.Box1.Canali(), 4);
    EXPECT_EQ(m.Box1.Pulsanti(), 8);
    EXPECT_TRUE(m.Box2.Indirizzo.empty());

    // Counts past any board are cut; a negative or unreadable one is none.
    scrivi("[ZANTREL PALI]\r\nBox1Canali=2000000000\r\nBox1Pulsanti=-4\r\nCnlPosSx=64\r\n");
    const MappaCanali grande = carica({ConfigPali::Zantrel}, d);
    EXPECT_EQ(grande.Box1.Canali(), kMaxIngressiScheda);
    EXPECT_EQ(grande.Box1.Pulsanti(), 0);
    EXPECT_EQ(grande[AzCnl::CnlPosSx].N, 64);
    EXPECT_FALSE(grande[AzBtn::BtnPosSx].Assegnata());

    // A user value within range is used.
    scrivi("[ZANTREL PALI]\r\nCnlPosSx=4;1\r\n");
    EXPECT_EQ(carica({ConfigPali::Zantrel}, d)[AzCnl::CnlPosSx].N, 4);
    EXPECT_EQ(sezione("ZANTREL PALI")[2], "CnlPosSx=4;1");
}

TEST_F(PiantaPaliFile, TwoConfigurationsRunBothBlocksOnTheFirstDevicesSection)
{
    TPiantaPaliDev d;
    d.Indirizzo1 = "192.168.1.201";
    d.Indirizzo2 = "192.168.1.202";
    const ConfigurazionePali c = ConfigurazioneDa(flags({ConfigPali::Zantrel, ConfigPali::Kolmira3}));
    std::array<std::string, 4> s{"", "Kolmira Viti 3", "Zantrel Pali", ""};
    const MappaCanali m = SettaggiScheda(c, d, s, file());
    IniFile ini;
    ASSERT_TRUE(ini.load(file()));
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"KOLMIRA VITI 3"});
    // ZANTREL's block, then KOLMIRA 3's replacing what both name.
    EXPECT_EQ(m[AzCnl::CnlPosUp].N, 3);      // ZANTREL only
    EXPECT_EQ(m[AzCnl::CnlPisGo].N, 3);      // KOLMIRA 3 only
    EXPECT_EQ(m[AzBtn::BtnPosAuto].N, 5);
    EXPECT_TRUE(c.ModPiantaPali && c.ModPiantaViti);
}

TEST_F(PiantaPaliFile, DoubleBoardOnlyWhereTheMachineHasOne)
{
    TPiantaPaliDev d;
    d.Porta2 = "COM5";
    d.Cmd2 = "02";
    d.Indirizzo2 = "192.168.1.202";
    for (int i = 0; i < kConfigPali; ++i) {
        const ConfigPali c = static_cast<ConfigPali>(i);
        SCOPED_TRACE(std::string(NomeConfigPali(c)));
        bool due = false;
        for (const auto& [k, v] : ChiaviPredefinite(c))
            due = due || k == "Box2Canali";
        EXPECT_EQ(carica({c}, d).DoppiaScheda(), due);
    }
}

TEST(PiantaPaliMappa, FlagsAndBoardTypes)
{
    TPiantaPaliDev on, off;
    on.SchedaProporzionale = true;
    struct Caso {
        ConfigPali c;
        int tipoOn, tipoOff, altOff;
    };
    for (const Caso& k : {Caso{ConfigPali::Zantrel, 3, 2, 2}, Caso{ConfigPali::Kolmira1, 2, 2, 3},
                          Caso{ConfigPali::Drevanto1, 4, 4, 4}, Caso{ConfigPali::Drevanto2, 6, 6, 6},
                          Caso{ConfigPali::Albrusk, 5, 5, 5}, Caso{ConfigPali::Wendamo560336, 8, 8, 8},
                          Caso{ConfigPali::Wendamo544336, 7, 7, 7}, Caso{ConfigPali::Kolmira2, 3, 3, 3},
                          Caso{ConfigPali::Vestrun1, 2, 2, 2}}) {
        SCOPED_TRACE(std::string(NomeConfigPali(k.c)));
        const ConfigurazionePali c = ConfigurazioneDa(flags({k.c}));
        EXPECT_EQ(SchedaUtilizzata(c, on), k.tipoOn);
        EXPECT_EQ(SchedaUtilizzata(c, off), k.tipoOff);
        EXPECT_EQ(SchedaAlternativa(c, off), k.altOff);
    }
    const ConfigurazionePali nessuna = ConfigurazioneDa({});
    EXPECT_FALSE(nessuna.ThreadAttivo || nessuna.ModCentra || nessuna.ModSetScheda);
    const ConfigurazionePali k2 = ConfigurazioneDa(flags({ConfigPali::Kolmira2}));
    EXPECT_TRUE(k2.ModAltezza && k2.ModBolla && k2.ModCentraDisatt && k2.ModDueAntenne && k2.ModDueInclin &&
                k2.ModPistone && k2.ModCentraSempre && !k2.ModSerial);
    const ConfigurazionePali orp = ConfigurazioneDa(flags({ConfigPali::Orpelt}));
    EXPECT_TRUE(orp.ModSerial && orp.ModInclin && !orp.ModCentra && orp.ModPiantaPali);
    EXPECT_FALSE(ConfigurazioneDa(flags({ConfigPali::Wendamo560336})).ModSetScheda);
    EXPECT_TRUE(ConfigurazioneDa(flags({ConfigPali::Wendamo560336})).ModImpAttesa);

    TPiantaPaliDev d;
    EXPECT_EQ(OttieniIndirizzo1(orp, d), "COM2 - 01");
    EXPECT_EQ(OttieniIndirizzo2(orp, d), "");
    d.Cmd2 = "02";
    EXPECT_EQ(OttieniIndirizzo2(orp, d), "COM2 - 02"); // two boards on one line
    EXPECT_EQ(OttieniPorta("COM2 - 02"), "COM2");
    EXPECT_EQ(OttieniComando("COM2 - 02"), "02");
    EXPECT_EQ(OttieniIndirizzo1(k2, d), "192.168.1.201");
}

// ---------------------------------------------------------------- 7.102

// A link that plays the boards' replies and records the commands.
class LinkProva final : public TrasportoSchede {
public:
    std::deque<std::string> Risposte1, Risposte2;
    std::vector<std::pair<int, std::string>> Comandi;
    bool Consegna = true;
    std::string Bolla;
    const BoxScheda* b1 = nullptr;

    std::string Ricevi(const BoxScheda& b, bool) override
    {
        auto& coda = (&b == b1) ? Risposte1 : Risposte2;
        if (coda.empty())
            return {};
        std::string r = coda.front();
        coda.pop_front();
        return r;
    }
    bool Invia(const BoxScheda& b, bool, std::string_view c) override
    {
        Comandi.emplace_back(&b == b1 ? 1 : 2, std::string(c));
        return Consegna;
    }
    std::string RiceviInclinazioni(std::string_view, std::string_view, std::string_view, std::string_view,
                                   std::string_view) override
    {
        return Bolla;
    }
};

StatoSchede macchina(ConfigPali c, const TPiantaPaliDev& d, const std::filesystem::path& file)
{
    StatoSchede s;
    s.Cfg = ConfigurazioneDa(flags({c}));
    s.Dev = d;
    s.Tipo = SchedaUtilizzata(s.Cfg, d);
    s.TipoAlt = SchedaAlternativa(s.Cfg, d);
    s.Mappa = SettaggiScheda(s.Cfg, d, slots({c}), file);
    return s;
}

TEST_F(PiantaPaliFile, SerialButtonsKeyedByWholeNumberAndHeldThroughGaps)
{
    TPiantaPaliDev d;
    StatoSchede s = macchina(ConfigPali::Wendamo556344, d, file()); // 12 buttons, serial
    LinkProva l;
    l.b1 = &s.Mappa.Box1;
    l.Risposte1 = {"In1=ON\r\nIn10=OFF\r\n", "In1=ON\r\n", "In10=ON\r\nIn2=OFF\r\n", "In10=OPEN\r\n"};
    std::vector<int> b1, b10;
    for (int i = 0; i < 4; ++i) {
        ElaboraRicezione(s, 1, l);
        b1.push_back(s.Mappa.Box1.Pulsante[1]);
        b10.push_back(s.Mappa.Box1.Pulsante[10]);
    }
    // 1 new, -1 held, -1 held while its line is missing (serial), then
    // gone from the reply still held; In10 never counted as In1.
    EXPECT_EQ(b1, (std::vector<int>{1, -1, -1, -1}));
    EXPECT_EQ(b10, (std::vector<int>{0, 0, 1, -1}));

    // Silent past the tolerance (3 empty replies kept, the 4th resets):
    // every button released, the link reported lost.
    for (int i = 0; i < 3; ++i) {
        ElaboraRicezione(s, 1, l);
        EXPECT_EQ(s.Mappa.Box1.Pulsante[1], -1);
        EXPECT_FALSE(s.CollegamentoPerso);
    }
    ElaboraRicezione(s, 1, l);
    EXPECT_TRUE(s.CollegamentoPerso);
    EXPECT_EQ(s.Mappa.Box1.Pulsante[1], 0);
    EXPECT_EQ(s.Mappa.Box1.Pulsante[10], 0);
    EXPECT_EQ(s.Mappa.Box1.Tentativi, 0);
}

TEST_F(PiantaPaliFile, LanSwitchesButtonsAndBubble)
{
    TPiantaPaliDev d;
    d.IndirBolla = d.Indirizzo1;
    StatoSchede s = macchina(ConfigPali::Zantrel, d, file()); // BtnPosAuto = 5, board 1
    s.Cfg.ModBolla = true; // read the pots as a bubble machine would
    LinkProva l;
    l.b1 = &s.Mappa.Box1;
    const std::string conBtn5 = "<btn5>up</btn5><automan12>AUTO</automan12>";
    const std::string senza = "<btn1>dn</btn1><automan12>AUTO</automan12><pot1>26000</pot1><pot2>x</pot2>";
    l.Risposte1 = {conBtn5, senza, senza, "<btn1>up</btn1><automan12>MAN</automan12>",
                   "<automan12>AUTOMAN</automan12>", "<automan>AUTO</automan>", ""};
    std::vector<int> stati, btn1;
    for (int i = 0; i < 7; ++i) {
        ElaboraRicezione(s, 1, l);
        stati.push_back(s.Interruttore[0]);
        btn1.push_back(s.Mappa.Box1.Pulsante[1]);
        if (i == 1) {
            EXPECT_EQ(s.InclinazioneToolDX, "26000");
            EXPECT_EQ(s.InclinazioneToolDY, "x");
        }
    }
    // The btn5 element wins over the switch; then AUTO 1, 2; MAN -1; a
    // value with both reads MAN; "automan" stands in for "automan12"; a
    // silent LAN board drops the switch to 0 and its buttons at once.
    EXPECT_EQ(stati, (std::vector<int>{0, 1, 2, -1, -2, 1, 0}));
    EXPECT_EQ(btn1, (std::vector<int>{0, 1, -1, 0, 0, 0, 0}));
    EXPECT_TRUE(s.InclinazioneToolDX.empty());
    EXPECT_TRUE(s.CollegamentoPerso);
}

TEST_F(PiantaPaliFile, SerialBubbleLinesJoinTheBoardsReply)
{
    TPiantaPaliDev d;
    d.IndirBolla = "COM2 - 01";
    StatoSchede s = macchina(ConfigPali::Drevanto2, d, file()); // serial, with a bubble
    ASSERT_EQ(s.Mappa.Box1.Indirizzo, "COM2 - 01");
    LinkProva l;
    l.b1 = &s.Mappa.Box1;
    l.Risposte1 = {"01\r\nIn1=ON\r\n", ""};
    l.Bolla = "VG50X0=1.25\r\nVG50Y0=-0.50";
    ElaboraRicezione(s, 1, l);
    EXPECT_EQ(s.InclinazioneToolDX, "1.25");
    EXPECT_EQ(s.InclinazioneToolDY, "-0.50");
    EXPECT_EQ(s.Mappa.Box1.Pulsante[1], 1);
    // The board is silent but the bubble answers: the board's tolerance
    // runs all the same (the press is kept, as held, not as a new press).
    ElaboraRicezione(s, 1, l);
    EXPECT_FALSE(s.CollegamentoPerso);
    EXPECT_EQ(s.Mappa.Box1.Pulsante[1], -1);
    EXPECT_EQ(s.Mappa.Box1.Tentativi, 1);
    EXPECT_EQ(s.InclinazioneToolDX, "1.25");
    // Past the tolerance the board is lost though the bubble still answers:
    // its buttons release and the bubble strings go empty.
    ElaboraRicezione(s, 1, l);
    ElaboraRicezione(s, 1, l);
    EXPECT_FALSE(s.CollegamentoPerso);
    ElaboraRicezione(s, 1, l);
    EXPECT_TRUE(s.CollegamentoPerso);
    EXPECT_EQ(s.Mappa.Box1.Pulsante[1], 0);
    EXPECT_TRUE(s.InclinazioneToolDX.empty());
}

TEST(PiantaPaliSchede, RepliesReadWhole)
{
    const RispostaSchedaPali r =
        LeggiRispostaSeriale("  In12=ON\rIn1 OFF\nSens2: OPEN\nSens2=OFF\nVG50X0=1.25\r\nIn3x=ON\nIn1234567=ON\n");
    EXPECT_EQ(r.In, (std::map<int, bool>{{12, true}, {1, false}, {3, true}}));
    EXPECT_EQ(r.Sens, (std::map<int, bool>{{2, true}}));
    EXPECT_EQ(r.Valori.at("VG50X0"), "1.25");
    EXPECT_EQ(ElementoScheda("<a>1</a><a>2</a>", "a"), "1");
    EXPECT_FALSE(ElementoScheda("<a>1", "a"));
    EXPECT_TRUE(RispostaDelPrefisso("junk\r\n02 In1=ON\r\n", "02"));
    EXPECT_FALSE(RispostaDelPrefisso("01 In1=ON\r\n", "02"));
    EXPECT_TRUE(RispostaDelPrefisso("In1=ON\r\n", ""));
}

// The command text of each board kind from given channel values.
struct CasoComando {
    const char* nome;
    ConfigPali c;
    bool proporzionale;
    std::vector<std::string> comandi; // per channel 1..n, "" = 0
    bool automatico;
    std::vector<std::string> atteso;
};

TEST_F(PiantaPaliFile, CommandTextOfEveryBoardKind)
{
    const std::vector<CasoComando> casi = {
        {"type 6 serial", ConfigPali::Drevanto2, false, {"700", "", "", ""}, false,
         {"all=700A1000B0C0D0E0F0G0H"}},
        {"type 5 serial", ConfigPali::Albrusk, false, {"700", "", "", "", "", "", "", ""}, false,
         {"all=1023A700B0C0D0E0F0G0H0I0L0M0N0O0P0Q0R"}},
        {"per channel", ConfigPali::Wendamo544336, false, {"12", "", "3", ""}, false,
         {"out1=12", "out2=", "out3=3", "out4="}},
        {"LAN proportional", ConfigPali::Zantrel, true, {"250", "", "", ""}, false,
         {"leds.cgi?all=250A100B000C000D000E000F000G000H&99"}},
        {"LAN automatic on", ConfigPali::Zantrel, true, {"", "", "", ""}, true,
         {"leds.cgi?all=001A001B001C001D001E001F001G001H&99"}},
        {"LAN on-off", ConfigPali::Zantrel, false, {"", "77", "", ""}, false,
         {"leds.cgi?all=000A000B600C077D000E000F000G000H&99"}},
        {"LAN width cut", ConfigPali::Zantrel, true, {"12345", "", "", ""}, false,
         {"leds.cgi?all=123A100B000C000D000E000F000G000H&99"}},
        {"VESTRUN leds", ConfigPali::Vestrun1, false, {"5", "", "", "", "", "1", "", "9"}, false,
         {"leds.cgi?all=1023A005B0000C000D0000E000F0000G000H&led=6&led=8&99"}},
        {"DREVANTO 1", ConfigPali::Drevanto1, false, {"0", "3"}, false,
         {"leds.cgi?led=0&99", "leds.cgi?led=B&99", "index.htm?automan=1&99"}},
        {"TRUNMEL", ConfigPali::Trunmel, false, {"", "", "", "", "", "85", "", ""}, false,
         {"leds.cgi?PWM1=000&led=121&99", "leds.cgi?PWM1=085&led=22&99", "leds.cgi?PWM1=000&led=123&99",
          "leds.cgi?PWM1=000&led=124&99"}},
    };
    for (const CasoComando& k : casi) {
        SCOPED_TRACE(k.nome);
        TPiantaPaliDev d;
        d.SchedaProporzionale = k.proporzionale;
        StatoSchede s = macchina(k.c, d, file());
        ASSERT_EQ(static_cast<std::size_t>(s.Mappa.Box1.Canali()), k.comandi.size());
        for (std::size_t i = 0; i < k.comandi.size(); ++i)
            s.Mappa.Box1.CnlScheda[i + 1].Comando = k.comandi[i];
        LinkProva l;
        l.b1 = &s.Mappa.Box1;
        ContestoComando cc;
        cc.AutomaticoAcceso = k.automatico;
        cc.Ms = 99;
        ElaboraComando(s, 1, l, cc);
        ElaboraComando(s, 2, l, cc);
        std::vector<std::string> inviati;
        for (const auto& [b, c] : l.Comandi)
            inviati.push_back(c);
        EXPECT_EQ(inviati, k.atteso);
    }
    EXPECT_EQ(PosizioneToLettere(5), "IL");
    EXPECT_EQ(PosizioneToLettere(9), "??");
}

TEST_F(PiantaPaliFile, UndeliveredCommandLeavesTheNeutralValue)
{
    TPiantaPaliDev d;
    StatoSchede s = macchina(ConfigPali::Zantrel, d, file());
    s.Mappa.Box1.CnlScheda[1].Comando = "250";
    s.Mappa.Box1.CnlScheda[1].CnlNullo = 7;
    LinkProva l;
    l.b1 = &s.Mappa.Box1;
    ElaboraComando(s, 1, l, {});
    EXPECT_EQ(s.Mappa.StatoCanale(AzCnl::CnlPosSx), 250);
    l.Consegna = false;
    ElaboraComando(s, 1, l, {});
    EXPECT_EQ(s.Mappa.StatoCanale(AzCnl::CnlPosSx), 7);
}

TEST_F(PiantaPaliFile, DemandsBecomeBoardValues)
{
    TPiantaPaliDev d;
    // Board type 6 (DREVANTO 2): signed shift channels with half-ranges
    // 0..511 and 512..1023, and a dead band (Max1 < Min2) on the Y axis.
    for (std::size_t sub = 0; sub < 2; ++sub) {
        d.LimiteProp1MinPos[6][sub] = 0;
        d.LimiteProp1MaxPos[6][sub] = 511;
        d.LimiteProp2MinPos[6][sub] = 512;
        d.LimiteProp2MaxPos[6][sub] = 1023;
    }
    d.LimiteProp1MaxPos[6][1] = 400;
    d.LimiteProp2MinPos[6][1] = 600;
    d.LimitePropScl[6] = 2;
    d.LimitePropLim[6] = 100;
    StatoSchede s = macchina(ConfigPali::Drevanto2, d, file());
    auto valore = [&](AzCnl a, double v) {
        CanaleScheda* c = s.Mappa.Canale(a);
        c->Valore = v;
        c->VlrMin = 0.005;
        c->VlrMax = 0.30;
        ValoreToComando(s, s.Mappa.NumeroScheda(s.Mappa[a]));
        return std::pair<std::string, int>(c->Comando, c->CnlNullo);
    };
    struct Caso {
        AzCnl a;
        double v;
        std::string comando;
        int nullo;
    };
    for (const Caso& k : {Caso{AzCnl::CnlPosSxDx, 0.0, "1024", 1024}, Caso{AzCnl::CnlPosSxDx, 0.30, "2046", 1024},
                          Caso{AzCnl::CnlPosSxDx, -0.30, "0", 1024}, Caso{AzCnl::CnlPosSxDx, -0.006, "1018", 1024},
                          Caso{AzCnl::CnlPosSxDx, 0.001, "1024", 1024},
                          // Dead band: no demand gives the rest (500), never 600.
                          Caso{AzCnl::CnlPosUpDn, 0.0, "1000", 1000}, Caso{AzCnl::CnlPosUpDn, 1e-9, "1000", 1000}}) {
        SCOPED_TRACE(k.v);
        EXPECT_EQ(valore(k.a, k.v), (std::pair<std::string, int>(k.comando, k.nullo)));
    }
    // A plain channel: nothing for no demand; the full range for the rest.
    s.Mappa.Box1.CnlScheda[3].Valore = 0.0;
    s.Mappa.Box1.CnlScheda[3].VlrMax = 1.0;
    ValoreToComando(s, 1);
    EXPECT_EQ(s.Mappa.Box1.CnlScheda[3].Comando, "");
    EXPECT_EQ(s.Mappa.Box1.CnlScheda[3].CnlNullo, 0);
    s.Mappa.Box1.CnlScheda[3].Valore = 1.0;
    ValoreToComando(s, 1);
    EXPECT_EQ(s.Mappa.Box1.CnlScheda[3].Comando, "200");
}

TEST_F(PiantaPaliFile, PulseModeDutyCycleFollowsTheDemand)
{
    TPiantaPaliDev d;
    d.Attesa = 500;
    d.LimitePropLim[8] = 10;
    d.LimitePropScl[8] = 1;
    StatoSchede s = macchina(ConfigPali::Wendamo560336, d, file());
    s.Mappa[AzCnl::CnlPosSxDx] = Azione{}; // channel 1 as a plain channel
    CanaleScheda& p = s.Mappa.Box1.CnlScheda[1];
    p.Valore = 0.5;
    p.VlrMin = 0.0;
    p.VlrMax = 1.0;
    std::vector<std::string> uscite;
    // The tick starts just below the wrap: the period runs across it.
    for (platform::Tick t : {0xFFFFFF00u, 0xFFFFFF00u + 200, 0xFFFFFF00u + 260, 0xFFFFFF00u + 499,
                             0xFFFFFF00u + 501, 0xFFFFFF00u + 600}) {
        s.Millisecondi = t;
        ValoreToComando(s, 1);
        uscite.push_back(p.Comando);
    }
    EXPECT_EQ(uscite, (std::vector<std::string>{"10", "10", "0", "0", "10", "10"}));
}

// ---------------------------------------------------------------- 7.105

struct Banco {
    StatoAutomatismi s;
    TPiantaPaliDev d;
    std::vector<int> suoni;
    SuonoFn suona = [this](int n) { suoni.push_back(n); };
};

TEST(PiantaPaliAutomatismi, PistonStrokesOncePerPile)
{
    Banco b;
    platform::FakeClock clock(0xFFFFFE00u); // crosses the tick wrap
    struct Passo {
        int dt;
        int N;
        double Y;
        bool sensore;
        int stato;
        double V;
    };
    // Pile 7: armed in the window, Y changes sign -> out until 300 ms,
    // back until 200 ms, done; staying at pile 7 gives no second stroke;
    // pile 8 without leaving the window strokes again, the sensor ending
    // the out phase early.
    const std::vector<Passo> passi = {
        {0, 7, 0.25, false, 1, 0},     {100, 7, -0.05, false, 2, 1},  {200, 7, -0.1, false, 2, 1},
        {101, 7, -0.1, false, 3, -1},  {150, 7, -0.1, false, 3, -1},  {51, 7, -0.1, false, -1, 0},
        {100, 7, 0.1, false, -1, 0},   {100, 7, -0.1, false, -1, 0},  {100, 8, -0.2, false, 1, 0},
        {100, 8, 0.1, false, 2, 1},    {50, 8, 0.1, true, 3, -1},
    };
    b.d.LimitePropPisGo = 300;
    b.d.LimitePropPisRt = 200;
    IngressiPistone in;
    in.Automatico = true;
    in.Bersaglio = true;
    in.SensoreAssegnato = false;
    int riga = 0;
    for (const Passo& p : passi) {
        SCOPED_TRACE(riga++);
        clock.advance(static_cast<std::uint32_t>(p.dt));
        in.Ora = clock.now();
        in.N = p.N;
        in.Y = p.Y;
        in.Scheda.reset();
        if (p.sensore)
            in.Scheda = FlagsPistone{true, false};
        const double V = GestionePistone(b.s, b.d, in, 0.0, 1.0, b.suona);
        EXPECT_EQ(b.s.ValPistone, p.stato);
        EXPECT_EQ(V, p.V);
    }
    EXPECT_EQ(b.suoni.size(), 4u);
}

TEST(PiantaPaliAutomatismi, PistonStartAndSensorSources)
{
    // Faster machine: armed stroke starts as soon as |Y| < 0.3 m at 3.6 km/h.
    Banco b;
    b.d.PrecisionePistoneElevata = true;
    b.d.LimitePropPisGo = 300;
    b.d.LimiteMaxPisDy = 100;
    IngressiPistone in;
    in.Automatico = in.Bersaglio = true;
    in.N = 1;
    in.Velocita = 3.6;
    in.Y = 0.35;
    GestionePistone(b.s, b.d, in, 0, 1, b.suona);
    EXPECT_EQ(b.s.ValPistone, 1);
    in.Y = 0.31;
    GestionePistone(b.s, b.d, in, 0, 1, b.suona);
    EXPECT_EQ(b.s.ValPistone, 1);
    in.Y = 0.29;
    GestionePistone(b.s, b.d, in, 0, 1, b.suona);
    EXPECT_EQ(b.s.ValPistone, 2);

    // Without a target the window never arms.
    Banco c;
    in.Bersaglio = false;
    GestionePistone(c.s, c.d, in, 0, 1, c.suona);
    EXPECT_EQ(c.s.ValPistone, 0);

    // The planter's own sensor is read unless a piston board gives flags.
    struct Caso {
        std::optional<FlagsPistone> scheda;
        bool assegnato, attivo, rientro, fine;
    };
    for (const Caso& k : {Caso{std::nullopt, true, true, true, false}, Caso{std::nullopt, true, false, false, true},
                          Caso{std::nullopt, false, true, false, false},
                          Caso{FlagsPistone{true, true}, true, true, false, true},
                          Caso{FlagsPistone{false, false}, true, true, false, false}}) {
        Banco x;
        IngressiPistone i;
        i.Scheda = k.scheda;
        i.SensoreAssegnato = k.assegnato;
        i.SensoreAttivo = k.attivo;
        GestionePistone(x.s, x.d, i, 0, 1, x.suona);
        EXPECT_EQ(x.s.PistoneRientro, k.rientro);
        EXPECT_EQ(x.s.PistoneFineCorsa, k.fine);
    }
}

TEST(PiantaPaliAutomatismi, HammerSequence)
{
    struct Passo {
        bool mov, fine;
        int stato;
        double V;
        bool automatico;
    };
    struct Caso {
        bool blocca, risali;
        std::vector<Passo> passi;
    };
    const std::vector<Caso> casi = {
        // Descent blocked at the end: outputs off and the sequence holds the
        // hammer until the end sensor drops.
        {true, false,
         {{true, false, 1, 0, false}, {true, true, 3, 0, true}, {true, true, 3, 0, true}, {true, false, 1, 0, false},
          {false, false, 0, 0, false}}},
        // Automatic return (wins over the block): up while it returns.
        {true, true,
         {{true, false, 1, 0, false}, {true, true, 4, -1, true}, {true, false, 5, -1, true}, {true, true, 5, -1, true},
          {false, true, 0, 0, false}}},
        {false, false, {{true, false, 1, 0, false}, {true, true, 2, 0, false}, {true, true, 2, 0, false}}},
    };
    for (const Caso& k : casi) {
        Banco b;
        b.d.BloccaDiscesaMrtl = k.blocca;
        b.d.AbilitaRisalitaMrtl = k.risali;
        int riga = 0;
        for (const Passo& p : k.passi) {
            SCOPED_TRACE(riga++);
            double V = 0;
            const bool a = GestioneMartello(b.s, b.d, p.mov, p.fine, V, 1.0, b.suona);
            EXPECT_EQ(b.s.ValMartello, p.stato);
            EXPECT_EQ(V, p.V);
            EXPECT_EQ(a, p.automatico);
        }
    }
}

TEST(PiantaPaliAutomatismi, LevellingPushPulsesAndLowering)
{
    Banco b;
    b.d.LimiteMinAlt = 0.0;
    b.d.LimitePropAltUp = 400;
    b.d.LimitePropAltDn = 300;
    b.d.LimitePropAltNo = 700;
    platform::FakeClock clock(0xFFFFFF00u); // the push runs across the wrap
    struct Passo {
        int dt;
        bool autom;
        double T;
        int stato;
        double L, R;
        int cont;
    };
    // +2 degrees: push down on the left for 400 ms, then pulses on the
    // right (300 ms) with pauses (700 ms); the tilt keeps changing so no
    // pulse counts as ineffective. Switched off after 3 pulses: 7
    // iterations lowering both sides, then idle.
    std::vector<Passo> passi = {
        {0, true, 2.0, 1, -1, 0, 0},    {401, true, 2.0, 2, 0, -1, 0},  {301, true, 0.5, 3, 0, 0, 1},
        {701, true, 1.6, 2, 0, -1, 1},  {301, true, 3.0, 3, 0, 0, 2},   {701, true, 1.0, 2, 0, -1, 2},
        {301, true, 2.5, 3, 0, 0, 3},
    };
    for (int i = 0; i < 7; ++i)
        passi.push_back({10, false, 2.5, 4, -1, -1, 4 + i});
    passi.push_back({10, false, 2.5, 0, 0, 0, 0});
    int riga = 0;
    for (const Passo& p : passi) {
        SCOPED_TRACE(riga++);
        clock.advance(static_cast<std::uint32_t>(p.dt));
        double L = 0, R = 0;
        GestioneAltezza(b.s, b.d, {clock.now(), p.autom, p.T}, L, R, 1.0);
        EXPECT_EQ(b.s.ValAltezza, p.stato);
        EXPECT_EQ(L, p.L);
        EXPECT_EQ(R, p.R);
        EXPECT_EQ(b.s.ContAlt, p.cont);
    }
}

TEST(PiantaPaliAutomatismi, LevellingRestartsAfterTheSecondFailure)
{
    Banco b;
    b.d.LimitePropAltUp = 10;
    b.d.LimitePropAltDn = 10;
    b.d.LimitePropAltNo = 10;
    platform::FakeClock clock(0);
    std::vector<int> stati;
    bool scambiato = false;
    // The tilt never moves: every pulse is ineffective.
    for (int i = 0; i < 40 && stati.size() < 40; ++i) {
        clock.advance(11);
        double L = 0, R = 0;
        GestioneAltezza(b.s, b.d, {clock.now(), true, 2.0}, L, R, 1.0);
        stati.push_back(b.s.ValAltezza);
        scambiato = scambiato || b.s.AltDislAlt;
        if (b.s.ValAltezza == 2 && b.s.AltDislAlt) {
            EXPECT_GT(L, 0.0) << "sides swapped: the left side pulses up";
        }
    }
    EXPECT_TRUE(scambiato);
    // The push, then pulse/pause pairs: the first pulse moved from 0, two
    // more without a change swap the sides; three more (the last two
    // without a change) -> state 0, which clears, then a fresh push.
    const std::vector<int> inizio(stati.begin(), stati.begin() + 15);
    EXPECT_EQ(inizio, (std::vector<int>{1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 0, 1}));
}

TEST(PiantaPaliAutomatismi, SpeedBlend)
{
    TPiantaPaliDev d;
    EXPECT_EQ(GestioneSpeedInclTrac(d, 2.0, 4.0, 10.0), 2.0);
    d.InclTracSpeedOK = true;
    d.InclTracSpeedVal = 10.0;
    EXPECT_DOUBLE_EQ(GestioneSpeedInclTrac(d, 2.0, 4.0, 5.0), 2.5);
    EXPECT_DOUBLE_EQ(GestioneSpeedInclTrac(d, 2.0, 4.0, 50.0), 3.0);
    d.InclTracSpeedVal = 0.0;
    EXPECT_DOUBLE_EQ(GestioneSpeedInclTrac(d, 2.0, 4.0, 0.0), 3.0);
}

} // namespace
} // namespace velkor
