// labels: industry40
// The Industry 4.0 board layer against its peers: serial boards on a
// pseudo-terminal (several on one line, VG50 inclinometers beside them) and
// LAN boards on an HTTP peer on 127.0.0.1 behind [LanBoards] redirects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "devices/industria40.h"
#include "devices/industria40_stato.h"
#include "peers/http_peer.h"
#include "peers/scheda_industria40_peer.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "positioning/simulazione_scheda.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using namespace testpeers;

// One table covers both text formats because they differ when a field is missing: a serial lookup
// returns the previous value passed in, an XML lookup returns an empty string. Wholly empty text
// gives an empty string even for a serial board, so a lost reading does not look like an unchanged
// one.
TEST(ValoreDaScheda, FieldsOfBothKindsOfBoard)
{
    struct Caso {
        const char* nome;
        std::string scheda;
        bool ethernet;
        const char* campo;
        const char* misura;
        const char* atteso;
    };
    // Lines end here in a bare CR as well as in CR LF, and both must split fields. In10 and XIn1
    // are near misses for the key In1: one continues after it, the other has a letter before it,
    // so a plain substring search would wrongly find 5 or 3.
    const std::string seriale = "A=1\rB=22C\rIn10=5\r\nXIn1=3\r\nVuoto=\r\n";
    const std::string xml = "<?xml version=\"1.0\"?><response><pot1>512</pot1><tem1>23.5C</tem1></response>";
    const Caso casi[] = {
        {"serial field with its unit", seriale, false, "B", "C", "22"},
        {"serial field without unit asked", seriale, false, "B", "", "22C"},
        {"first serial field", seriale, false, "A", "", "1"},
        {"missing serial field keeps its value", seriale, false, "X", "", "prev"},
        {"a key matches whole, at a line's start", seriale, false, "In1", "", "prev"},
        {"an empty serial value keeps the last", seriale, false, "Vuoto", "", "prev"},
        {"empty text", "", false, "A", "", ""},
        {"xml element", xml, true, "pot1", "", "512"},
        {"missing xml element is empty", xml, true, "pot2", "", ""},
        {"xml unit suffix removed too", xml, true, "tem1", "C", "23.5"},
        {"unclosed xml element is empty", "<pot1>7", true, "pot1", "", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // "prev" stands for the value held from the last reading, and misura is the unit to strip
        // from the end. With "C" the text 22C becomes 22; with an empty unit it stays 22C.
        EXPECT_EQ(ValoreDaScheda(c.scheda, c.ethernet, c.campo, "prev", c.misura), c.atteso);
    }
}

TEST(ValoreDaScheda, NumbersOnlyFromDigitsSignAndPoint)
{
    struct Caso {
        const char* testo;
        std::optional<std::int32_t> intero;
        std::optional<double> reale;
    };
    // Exponents, hexadecimal and "inf" are refused although the standard C conversion functions
    // accept them. Blanks around the number and a leading plus are allowed, as in " +4 ". A
    // refused text gives nullopt, which keeps it distinct from a real zero.
    const Caso casi[] = {
        {"512", 512, 512.0},      {"-3", -3, -3.0},          {" +4 ", 4, 4.0},
        {"2.5", std::nullopt, 2.5}, {"-.5", std::nullopt, -0.5}, {"1e3", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt}, {"12a", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt}, {"inf", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},     {"99999999999", std::nullopt, 99999999999.0},
        {"ON", std::nullopt, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(InteroStato(c.testo), c.intero);
        EXPECT_EQ(RealeStato(c.testo), c.reale);
    }
}

// The fixture joins one TIndustria40 to a pseudo-terminal and an HTTP peer. Record 0 feeds slots 1
// and 2, record 1 feeds slot 3. Tests change a record through scheda(), call OttieniPorte1 or
// OttieniPorte2 to obtain the identities, and then use those strings to name the boards.
class SchedeIndustria40 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment comes first because the port pool and the LAN layer are both built on
        // it; the inclination manager in turn is built on the pool.
        env_ = std::make_unique<DeviceIoEnv>(imp_, std::filesystem::temp_directory_path());
        // COM4 resolves to the slave end of the pseudo-terminal, so whatever the code writes to
        // that port reaches linea_ on the other end.
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM4", pty_.slavePath()}}, {}}));
        OpzioniLan o;
        // Short limits keep a failing LAN exchange from stalling the suite.
        o.connectTimeout = 300ms;
        o.totalTimeout = 600ms;
        o.indirizzi["192.168.1.201"] = http_.address();
        lan_ = std::make_unique<TSchedeLan>(*env_, o);
        gest_ = std::make_unique<TGestioneInclinazione>(*pool_);
        auto t = std::make_unique<TDatiAttrezzo>();
        // Both records start in serial mode on the same port, so only the command tells their
        // boards apart. The Attesa1 value of 200 is the interval in milliseconds that the read
        // gate test relies on.
        for (TIndustria40Dev& d : t->Industria40Dev) {
            d.Porta1 = "COM4";
            d.BaudRate1 = 19200;
            d.Attesa1 = 200;
            d.ModComunicaz = 0;
        }
        t->Industria40Dev[0].Cmd1 = "01";
        t->Industria40Dev[1].Cmd1 = "02";
        t->Industria40Dev[1].Indirizzo1 = "192.168.1.201";
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);

        // The dependencies are plain pointers and lambdas that capture the fixture, so everything
        // they refer to must outlive ind_.
        TIndustria40::Dipendenze d;
        d.Porte = pool_.get();
        d.Lan = lan_.get();
        d.GestIncl = gest_.get();
        d.Attrezzo = &attrezzo_;
        // Time of day is read from ora_, so a test moves the clock by assigning to it instead of
        // sleeping.
        d.OraDelGiorno = [this] { return ora_.load(); };
        d.Annota = [this](const std::string& t) {
            std::lock_guard lock(m_);
            note_.push_back(t);
        };
        d.AttesaSeriale = 400ms;
        d.PausaTentativo = 50ms;
        d.PausaAzzeramento = 5ms;
        ind_ = std::make_unique<TIndustria40>(std::move(d));
    }

    // Edits the current tool's record in place; e is the zero-based record index, so 0 is side 1.
    // A changed port, command or address shows in Porta() only after the matching OttieniPorte
    // call.
    void scheda(int e, const std::function<void(TIndustria40Dev&)>& f)
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.Industria40Dev[static_cast<std::size_t>(e)]); });
    }
    // Returns a copy taken under the lock, so the caller can index it while further notes arrive.
    std::vector<std::string> note()
    {
        std::lock_guard lock(m_);
        return note_;
    }

    // Declaration order matters, since members are destroyed in reverse. linea_ needs pty_ to
    // exist already, and ind_ stands last so that it goes first, while the pool, the LAN layer,
    // the tool data, the clock and the note list it uses are still alive.
    PtyPair pty_;
    LineaSchedeIndustria40 linea_{pty_};
    HttpPeer http_;
    Impostazioni imp_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TSchedeLan> lan_;
    std::unique_ptr<TGestioneInclinazione> gest_;
    TAttrezzo attrezzo_;
    // Milliseconds since midnight, so valid values stay below 86'400'000.
    std::atomic<std::uint32_t> ora_{1000};
    std::mutex m_;
    std::vector<std::string> note_;
    std::unique_ptr<TIndustria40> ind_;
};

TEST_F(SchedeIndustria40, IdentitiesOfBothSides)
{
    ind_->OttieniPorte1();
    ind_->OttieniPorte2();
    // A serial identity is the port name and the command joined by " - ", which keeps two boards
    // on one line distinct.
    EXPECT_EQ(ind_->Porta(1), "COM4 - 01");
    EXPECT_EQ(ind_->Porta(3), "COM4 - 02");
    EXPECT_EQ(ind_->DoppiaPorta1(), 1);
    EXPECT_EQ(ind_->OttieniPorta("COM4 - 02"), "COM4");
    EXPECT_EQ(ind_->OttieniComando("COM4 - 02"), "02");
    EXPECT_EQ(ind_->NumeroPorta("COM4 - 02"), 3);
    // Slots count from 1, which leaves 0 free to mean that no slot holds the identity.
    EXPECT_EQ(ind_->NumeroPorta("COM4 - 03"), 0);
    EXPECT_EQ(ind_->NumeroPorta(""), 0);
    EXPECT_EQ(ind_->PosizionePorta("COM4 - 02"), 2);

    // The same board named by both sides is the implement's: read once.
    scheda(1, [](TIndustria40Dev& d) { d.Cmd1 = "01"; });
    ind_->Inizializza();
    // Side 1 is resolved before side 2 so that slot 3 can be compared with the boards already
    // taken; here both give "COM4 - 01" and slot 3 stays empty.
    ind_->OttieniPorte1();
    ind_->OttieniPorte2();
    EXPECT_EQ(ind_->Porta(1), "COM4 - 01");
    EXPECT_EQ(ind_->Porta(3), "");
    EXPECT_EQ(ind_->DoppiaPorta2(), 0);

    // A side without a command has no board; a second board only when the
    // model uses it, and never the first one again.
    scheda(0, [](TIndustria40Dev& d) {
        d.Cmd1.clear();
        d.Porta2 = "COM4";
        d.Cmd2 = "05";
    });
    ind_->Inizializza();
    ind_->OttieniPorte1();
    EXPECT_EQ(ind_->Porta(1), "");
    EXPECT_EQ(ind_->Porta(2), "");
    // The second board was already in the record, but it appears only after this switch and
    // another OttieniPorte1.
    ind_->ImpostaDoppiaScheda(1, true);
    ind_->OttieniPorte1();
    EXPECT_EQ(ind_->Porta(2), "COM4 - 05");
    // Only slot 2 is filled here and the result is still 2, so this value is not a count of the
    // boards present.
    EXPECT_EQ(ind_->DoppiaPorta1(), 2);
}

TEST_F(SchedeIndustria40, AllowedModesAndLanAddresses)
{
    // A LAN-only model puts the mode into the tool record; an address is
    // taken only when it is one, never a device path.
    ind_->ImpostaModi(2, false, true);
    ind_->OttieniPorte2();
    // The record was set up with mode 0. The change is written back to the shared tool data, not
    // just kept inside ind_.
    EXPECT_EQ(attrezzo_.Corrente()->Industria40Dev[1].ModComunicaz, 1);
    EXPECT_EQ(ind_->Porta(3), "192.168.1.201");
    EXPECT_TRUE(TIndustria40::PortaEthernet("192.168.1.201"));
    // A LAN identity is the bare address, so there is no serial port or baud rate to extract: the
    // answers are an empty string and 0.
    EXPECT_EQ(ind_->OttieniPorta("192.168.1.201"), "");
    EXPECT_EQ(ind_->OttieniBaudRate("192.168.1.201"), 0);

    // A device path, a host name, an address with a path behind it and a port name: only a
    // complete numeric address passes.
    for (const char* indirizzo : {"/dev/ttyUSB0", "board.local", "192.168.1.201/x", "COM3"}) {
        SCOPED_TRACE(indirizzo);
        scheda(1, [&](TIndustria40Dev& d) { d.Indirizzo1 = indirizzo; });
        ind_->OttieniPorte2();
        EXPECT_EQ(ind_->Porta(3), "");
        EXPECT_FALSE(TIndustria40::PortaEthernet(indirizzo));
    }
    // Both modes allowed: the operator's choice stays.
    scheda(0, [](TIndustria40Dev& d) { d.ModComunicaz = 0; });
    ind_->ImpostaModi(1, true, true);
    ind_->OttieniPorte1();
    EXPECT_EQ(attrezzo_.Corrente()->Industria40Dev[0].ModComunicaz, 0);
    EXPECT_EQ(ind_->Porta(1), "COM4 - 01");
}

TEST_F(SchedeIndustria40, ReadGateAcrossMidnight)
{
    ind_->OttieniPorte1();
    const std::string p = ind_->Porta(1);
    struct Passo {
        std::uint32_t ora;
        bool atteso;
    };
    // A granted read restarts the 200 ms interval, a refused one does not: 1201 passes though 1150
    // was refused just before, and 1300 fails because only 99 ms have gone since 1201. At 50 the
    // clock has wrapped; just 150 ms have passed since 86'399'900, yet the gate opens. From there
    // 100 is 50 ms later and refused.
    const Passo passi[] = {{1000, true},     {1150, false},   {1201, true}, {1300, false},
                           {86'399'900, true}, {50, true},    {100, false}};
    for (const Passo& s : passi) {
        SCOPED_TRACE(s.ora);
        ora_ = s.ora;
        EXPECT_EQ(ind_->ValoreAttesa(p), s.atteso);
    }
    // An identity held by no slot never gets a turn to read.
    EXPECT_FALSE(ind_->ValoreAttesa("COM4 - 09"));
}

TEST_F(SchedeIndustria40, SerialStatusThenTheBoardsOwnCounterResets)
{
    linea_.Stato("01", {"cnt1=30", "cnt2=4", "vol1=512"});
    linea_.Stato("02", {"cnt9=7"});
    ind_->OttieniPorte1();
    ind_->OttieniPorte2();
    const std::string p1 = ind_->Porta(1), p3 = ind_->Porta(3);
    ind_->NewSensore(TipoSensore::Contatore, p1, "cnt1", 0, "");
    ind_->NewSensore(TipoSensore::Contatore, p1, "cnt2", 0, "");
    // The reset number is the counter's place among its own board's counters, not taken from its
    // name or from the overall order. cnt9 is declared third but is the first on board 02, so it
    // is reset with AZZERA1.
    ind_->NewSensore(TipoSensore::Contatore, p3, "cnt9", 1, "");
    // Serial ports have to be opened before a status is requested; the LAN tests below read
    // without this step.
    ind_->ApriPorte({p1, p3});

    // The raw status text is returned whole, so vol1 can be looked up although no sensor was
    // declared for it.
    const std::string t1 = ind_->RicezioneStatus(p1);
    EXPECT_EQ(ValoreDaScheda(t1, false, "vol1", "", ""), "512");
    const std::string t3 = ind_->RicezioneStatus(p3);
    EXPECT_EQ(ValoreDaScheda(t3, false, "cnt9", "", ""), "7");
    ind_->ChiudiPorte({p1, p3});
    // Each board's own counters, right after its read, each reset twice.
    EXPECT_EQ(linea_.Comandi(), (std::vector<std::string>{"01", "01AZZERA1", "01AZZERA1", "01AZZERA2", "01AZZERA2",
                                                          "02", "02AZZERA1", "02AZZERA1"}));
    const auto n = note();
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[0], "Send: 01");
    EXPECT_EQ(n[1], "Receive: OK");

    // A board that resets by itself is only read.
    ind_->SetAzzeraContAutomatico(p1, true);
    ind_->ApriPorte({p1});
    ind_->RicezioneStatus(p1);
    ind_->ChiudiPorte({p1});
    // With resets still active the last command would be 01AZZERA2, since both counters remain
    // declared on this board.
    EXPECT_EQ(linea_.Comandi().back(), "01");
}

TEST_F(SchedeIndustria40, NothingSentWithoutCommandOrPort)
{
    scheda(0, [](TIndustria40Dev& d) { d.Cmd1.clear(); });
    ind_->OttieniPorte1();
    EXPECT_EQ(ind_->RicezioneStatus(ind_->Porta(1)), "");
    // An identity no slot holds reaches no board either.
    EXPECT_EQ(ind_->RicezioneStatus("COM4 - 01"), "");
    // Gives the peer time to record a command that was sent by mistake; checking at once could
    // pass before the bytes arrive.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(linea_.Comandi().empty());
}

TEST_F(SchedeIndustria40, SilentBoardGivesNullAndLetsOthersUseTheLine)
{
    // No status is set for board 01, so the peer receives the command and stays quiet.
    ind_->OttieniPorte1();
    const std::string p = ind_->Porta(1);
    ind_->NewSensore(TipoSensore::Contatore, p, "cnt1", 0, "");
    ind_->ApriPorte({p});
    // Another device of the line asks for its turn while the board is
    // waited for: it gets it before the wait is over.
    std::atomic<bool> altroServito{false};
    std::atomic<bool> letturaFinita{false};
    std::jthread altro([&] {
        std::this_thread::sleep_for(20ms);
        TurnGuard g(*pool_, "COM4", 1);
        // A turn obtained after the reading has returned proves nothing, so it counts only while
        // letturaFinita is still false. The 20 ms delay places the request well inside the 400 ms
        // wait.
        if (g && !letturaFinita.load())
            altroServito = true;
    });
    EXPECT_EQ(ind_->RicezioneStatus(p), "");
    letturaFinita = true;
    altro.join();
    EXPECT_TRUE(altroServito.load());
    EXPECT_EQ(note().back(), "Receive: Null");
    // No reset without a read.
    EXPECT_EQ(linea_.Comandi(), (std::vector<std::string>{"01"}));
    ind_->ChiudiPorte({p});
}

TEST_F(SchedeIndustria40, StopEndsTheWaitForASilentBoard)
{
    // A wait far beyond the test's time-out: only the stop can end it.
    TIndustria40::Dipendenze d;
    d.Porte = pool_.get();
    d.Attrezzo = &attrezzo_;
    d.AttesaSeriale = std::chrono::minutes(30);
    d.PausaTentativo = 20ms;
    // A separate object is needed for the long wait. It has no LAN layer, inclination manager,
    // clock or log, so a serial reading must work without them.
    TIndustria40 lento(std::move(d));
    lento.OttieniPorte1();
    const std::string p = lento.Porta(1);
    lento.ApriPorte({p});
    std::stop_source stop;
    // Declared after the stop source, so the thread is joined before the source it uses is
    // destroyed.
    std::jthread ferma([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    // A stopped reading returns the same empty text as a silent board; the caller can tell them
    // apart only by its own token.
    EXPECT_EQ(lento.RicezioneStatus(p, stop.get_token()), "");
    lento.ChiudiPorte({p});
}

TEST_F(SchedeIndustria40, TwoBoardsOnOneLineEachGetTheirOwnAnswer)
{
    scheda(0, [](TIndustria40Dev& d) {
        d.Porta2 = "COM4";
        d.Cmd2 = "03";
    });
    linea_.Stato("01", {"v=1"});
    linea_.Stato("03", {"v=3"});
    ind_->ImpostaDoppiaScheda(1, true);
    ind_->OttieniPorte1();
    const std::string p1 = ind_->Porta(1), p2 = ind_->Porta(2);
    ind_->ApriPorte({p1, p2});
    ind_->SetAzzeraContAutomatico(p1, true);
    ind_->SetAzzeraContAutomatico(p2, true);
    // A late answer already on the line is not taken for board 03's.
    linea_.Invia("v=1\r\n");
    // Lets the stray bytes reach the receiving side before the reading begins. Board 03 is read
    // first, so an input buffer that was not emptied would hand it v=1 instead of v=3.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ValoreDaScheda(ind_->RicezioneStatus(p2), false, "v", "", ""), "3");
    EXPECT_EQ(ValoreDaScheda(ind_->RicezioneStatus(p1), false, "v", "", ""), "1");
    ind_->ChiudiPorte({p1, p2});
}

TEST_F(SchedeIndustria40, InclinometerGroupsOfTheCommand)
{
    linea_.Stato("01", {"cnt=1"});
    linea_.Inclinometro(0, 1.25, -2.5);
    ind_->OttieniPorte1();
    const std::string p = ind_->Porta(1);
    // The names given here become the field names under which the inclinometer angles appear in
    // the status text.
    ind_->NewSensore(TipoSensore::InclinazioneDX, p, "ix", 0, "");
    ind_->NewSensore(TipoSensore::InclinazioneDY, p, "iy", 0, "");
    ind_->ApriPorte({p});

    // The inclinometer command is read from the record at each status request, so this edit works
    // with the port already open. Each group is two digits and an axis letter: 00X then 00Y. The
    // angles come back with two decimals, -2.5 as -2.50.
    scheda(0, [](TIndustria40Dev& d) { d.CmdIncl1 = "00X00Y"; });
    std::string t = ind_->RicezioneStatus(p);
    EXPECT_EQ(ValoreDaScheda(t, false, "ix", "", ""), "1.25");
    EXPECT_EQ(ValoreDaScheda(t, false, "iy", "", ""), "-2.50");

    // "00X" with the X axis not declared on this board: group 1 does not
    // end in Y, so Y is not asked.
    ind_->Inizializza();
    // Inizializza dropped the earlier sensor declarations, so only the Y axis is declared again
    // below.
    ind_->OttieniPorte1();
    ind_->NewSensore(TipoSensore::InclinazioneDY, p, "iy", 0, "");
    scheda(0, [](TIndustria40Dev& d) { d.CmdIncl1 = "00X"; });
    // The first reading already queried the inclinometer, so the test compares against this count
    // rather than zero.
    const int prima = linea_.RichiesteVG50();
    t = ind_->RicezioneStatus(p);
    // A missing serial field returns the fallback, so "none" proves that iy was never added to the
    // text.
    EXPECT_EQ(ValoreDaScheda(t, false, "iy", "none", ""), "none");
    EXPECT_EQ(linea_.RichiesteVG50(), prima);

    // Inclinations the board gives itself: no VG50 exchange at all.
    ind_->SetInclinazioniDaScheda(p, true);
    // This group does end in Y and the Y axis is declared, so the flag alone is what prevents the
    // exchange.
    scheda(0, [](TIndustria40Dev& d) { d.CmdIncl1 = "00Y"; });
    ind_->RicezioneStatus(p);
    EXPECT_EQ(linea_.RichiesteVG50(), prima);
    ind_->ChiudiPorte({p});
}

TEST_F(SchedeIndustria40, LanBoardStatusPagesAndResets)
{
    http_.setPage("/status.xml", "<r><cnt1>30</cnt1><cnt2>4</cnt2></r>");
    http_.setPage("/stato2.xml", "<r><cnt1>9</cnt1></r>");
    // No page is set for the reset address, so the peer is told to answer unknown requests as
    // well.
    http_.answerUnknown(true);
    ind_->ImpostaModi(2, false, true);
    ind_->OttieniPorte2();
    const std::string p = ind_->Porta(3);
    ASSERT_EQ(p, "192.168.1.201");
    ind_->NewSensore(TipoSensore::Contatore, p, "cnt1", 1, "");
    ind_->NewSensore(TipoSensore::Contatore, p, "cnt2", 1, "");

    EXPECT_EQ(ValoreDaScheda(ind_->RicezioneStatus(p), true, "cnt1", "", ""), "30");
    // A LAN board gets one reset request per counter, where a serial board gets two. The numbers
    // again follow the order of declaration.
    EXPECT_EQ(http_.requests(),
              (std::vector<std::string>{"/status.xml", "/index.htm?rst=1", "/index.htm?rst=2"}));
    // The page name is given without slash or extension; the request becomes /stato2.xml.
    ind_->SetStatusLettura(p, "stato2");
    EXPECT_EQ(ValoreDaScheda(ind_->RicezioneStatus(p), true, "cnt1", "", ""), "9");
    // Index 3 is the fourth request, after the first status page and its two resets.
    EXPECT_EQ(http_.requests().at(3), "/stato2.xml");
}

TEST_F(SchedeIndustria40, PulsesBetweenReadAndResetCountWithTheNextRead)
{
    // The board reports its counter at the reset: three pulses came after
    // the read.
    http_.setPage("/status.xml", "<r><cnt1>30</cnt1></r>");
    http_.setPage("/index.htm", "<r><cnt1>33</cnt1></r>");
    scheda(1, [](TIndustria40Dev& d) {
        d.SecondiContatore = 60;
        d.ContatoreGiri = true;
    });
    ind_->ImpostaModi(2, false, true);
    ind_->OttieniPorte2();
    const std::string p = ind_->Porta(3);
    ind_->NewSensore(TipoSensore::Contatore, p, "cnt1", 1, "");
    struct Lettura {
        std::uint32_t ora;
        const char* stato;
        const char* reset;
        const char* giri;
    };
    // The first reading has no earlier time to measure from, so it gives 0. The reset then reports
    // 33 against 30 read, which carries 3 pulses over. One second later 5 + 3 = 8 pulses scaled to
    // 60 seconds give 480. That reset reports nothing, so the third reading has only its own 5
    // pulses: 300.
    const Lettura letture[] = {{1000, "30", "33", "0"}, {2000, "5", "", "480"}, {3000, "5", "", "300"}};
    for (const Lettura& r : letture) {
        SCOPED_TRACE(r.ora);
        http_.setPage("/status.xml", std::string("<r><cnt1>") + r.stato + "</cnt1></r>");
        http_.setPage("/index.htm", *r.reset ? std::string("<r><cnt1>") + r.reset + "</cnt1></r>" : std::string());
        ora_ = r.ora;
        // The argument is evaluated first, so the read and its reset are both finished before the
        // speed is worked out.
        ind_->SetParametri(ind_->RicezioneStatus(p), p);
        // Sensor entries count from 1; this index is the counter's position, not the side passed
        // to NewSensore.
        EXPECT_EQ(ind_->Sensori()->Contatore[1].ValCont, r.giri);
    }
}

TEST(SchedeIndustria40Lan, HungBoardIsLinkLossNotABlockedThread)
{
    // This peer takes the connection but gives no answer, so the total time-out has to end the
    // request.
    HttpPeer muto({}, true);
    Impostazioni imp;
    DeviceIoEnv env(imp, std::filesystem::temp_directory_path());
    OpzioniLan o;
    o.connectTimeout = 200ms;
    o.totalTimeout = 300ms;
    o.indirizzi["192.168.1.201"] = muto.address();
    TSchedeLan lan(env, o);
    TAttrezzo attrezzo;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Industria40Dev[0].ModComunicaz = 1;
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    tutti.push_back(std::move(t));
    attrezzo.Sostituisci(std::move(tutti), 0);
    TIndustria40::Dipendenze d;
    d.Lan = &lan;
    d.Attrezzo = &attrezzo;
    TIndustria40 ind(std::move(d));
    // Both modes are allowed, so the LAN mode already in the record stays in force.
    ind.ImpostaModi(1, true, true);
    ind.OttieniPorte1();
    const std::string p = ind.Porta(1);
    ind.NewSensore(TipoSensore::Prossimetro, p, "pr1", 0, "");
    // Feeds a status by hand so that the sensor holds a valid ON; without it the emptiness checked
    // at the end would prove nothing.
    ind.SetParametri("<pr1>ON</pr1>", p);
    ASSERT_TRUE(ind.Sensori()->Prossimetro[1].OK);
    const std::string testo = ind.RicezioneStatus(p);
    EXPECT_EQ(testo, "");
    // The empty status empties the board's fields: no stale "ON".
    ind.SetParametri(testo, p);
    EXPECT_EQ(ind.Sensori()->Prossimetro[1].Valore, "");
    EXPECT_EQ(ind.Sensori()->Prossimetro[1].OnOff, 0);
}

} // namespace
} // namespace velkor
