// labels: planterwindows
//
// The planter's settings windows without their widgets, over a recording
// controller and a fixture port list:
//  - the settings window: pages shown by the machine's flags, ports and
//    commands that cannot stand replaced with one restart (not for a LAN
//    machine), typing never restarts while a page turn or OK does once, a
//    cancelled speed chooser restarts, the switch couplings, the force
//    bounds of the board type in use, and a calibration page's change
//    surviving the window's own later changes;
//  - the function window: clamping, the test names chosen by the edited
//    inversion, held/released outputs, the automatics put back;
//  - the force limits, the machine-inclination speed and the indicator
//    boards' window.
#include "piledriver/finestre_pianta_pali.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/ini_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// Stands in for the machine controller: it counts stops and starts, logs output tests in order and
// holds the automatics in memory. Tests set St directly, even while a window is open, because
// Stato() hands out its present content on each call.
struct ControlloreFinto final : ControlloreFinestrePali {
    StatoControllorePali St;
    // Stops and starts are counted apart, so a test can check that a restart is a matched pair:
    // one DisattThread and one AttivaThread.
    int Fermi = 0, Avvii = 0;
    std::array<bool, 4> Aut{};
    bool Fase = false;
    // One list for both kinds of entry keeps their order, which lets a test tell a release before
    // a new output from one after it.
    std::vector<std::string> Diario; // "test X", "rilascia"
    LettureAssi Letture;

    StatoControllorePali Stato() const override { return St; }
    void DisattThread() override { ++Fermi; }
    void AttivaThread() override { ++Avvii; }
    // The enum value is the index into Aut, so GruppoAuto must stay within 0..3; a further group
    // would need a larger array here and in the tests that compare it whole.
    bool Automatico(GruppoAuto g) const override { return Aut[static_cast<std::size_t>(g)]; }
    void ImpostaAutomatico(GruppoAuto g, bool on) override { Aut[static_cast<std::size_t>(g)] = on; }
    void ImpostaFaseTest(bool on) override { Fase = on; }
    void AssegnaTest(const std::string& u) override { Diario.push_back("test " + u); }
    void RilasciaTest() override { Diario.push_back("rilascia"); }
    // Both arguments are ignored: whatever board or view is asked for gets the same readings.
    LettureAssi LettureBolla(bool, bool) const override { return Letture; }
};

// Builds a fake sysfs and /dev tree with two serial ports and one tool in memory. GoogleTest makes
// a new fixture for each test, so edits do not leak between tests, and the members outlive the
// windows, which are locals of the test bodies.
class FinestrePali : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random number together with the process id keeps test processes running at the same
        // time out of each other's tree.
        root_ = fs::temp_directory_path() / ("velkor_fin_pali_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(root_ / "sys" / "class" / "tty");
        fs::create_directories(root_ / "dev");
        src_.sysRoot = root_ / "sys";
        src_.devRoot = root_ / "dev";
        tty("ttyS0", "serial8250");
        tty("ttyUSB0", "ftdi_sio");
        // The port list therefore reads COM1, COM4, and the tests rely on those positions: index 0
        // is COM1 and index 1 is COM4.
        nomi("COM1", "COM4");
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Attrezzatura = "Zantrel Pali";
        // COM4 is the second port on purpose: a window that simply fell back to the first entry
        // would show COM1 and be caught.
        t->PiantaPaliDev.Porta1 = "COM4";
        t->GPSPort_1 = "COM9"; // the receivers' ports are not offered
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports a failed removal in ec instead of throwing, so a
        // leftover directory cannot fail a test that has passed.
        fs::remove_all(root_, ec);
    }
    // Makes one port as Linux presents it: a directory under class/tty whose device/driver link
    // leads to the driver, plus an entry of the same name in dev.
    void tty(const std::string& name, const std::string& driver)
    {
        const fs::path t = root_ / "sys" / "class" / "tty" / name;
        // The device directory has to exist before the link is created inside it; create_symlink
        // makes no parent directories.
        fs::create_directories(t / "device");
        fs::create_directories(root_ / "sys" / "drivers" / driver);
        fs::create_symlink(root_ / "sys" / "drivers" / driver, t / "device" / "driver");
        // An ordinary one-byte file takes the place of the device node, so no real hardware or
        // special rights are needed.
        std::ofstream(root_ / "dev" / name).put('x');
    }
    void nomi(const std::string& primo, const std::string& secondo)
    {
        // The whole alias list is replaced, not extended. The paths go through root_, so they name
        // the same files that devRoot leads to.
        src_.config.aliases = {{primo, (root_ / "dev" / "ttyS0").string()},
                               {secondo, (root_ / "dev" / "ttyUSB0").string()}};
    }
    // Edits the current tool's planter record behind the windows' backs, both to prepare a test
    // and to act as another window that commits while one is open.
    void dev(const std::function<void(TPiantaPaliDev&)>& f)
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.PiantaPaliDev); });
    }
    // Returns a copy, so the result is a snapshot: call it again after each change instead of
    // keeping an earlier one.
    TPiantaPaliDev letto() const { return attrezzo_.Corrente()->PiantaPaliDev; }
    // A serial Zantrel with the proportional choice, on one board.
    void seriale()
    {
        // Writes through a reference into the fake's state, so a later ctl_ = {} wipes it.
        // ModBolla and ModMartello are not touched here, which leaves the settings window with its
        // base page alone.
        ConfigurazionePali& c = ctl_.St.Cfg;
        c.Mod[static_cast<std::size_t>(ConfigPali::Zantrel)] = true;
        c.ModSerial = true;
        c.ModSceltaProp = true;
        c.ModSetScheda = true;
        c.ModCentra = true;
    }

    fs::path root_;
    SorgentePorte src_;
    TAttrezzo attrezzo_;
    ControlloreFinto ctl_;
};

// ---- the planter settings window

TEST_F(FinestrePali, PagesFollowTheFlagsAndTheArrowsGoRound)
{
    {
        // With no page flags set, an arrow in either direction comes back to the same page. The
        // inner block ends this window before the flags change, so the next one starts with them.
        TFinPiantaPali w(attrezzo_, ctl_, src_);
        w.Mostra();
        EXPECT_EQ(w.ContatorePagine(), "1 / 1");
        w.GiraPagina(true);
        EXPECT_EQ(w.PaginaAttiva(), TFinPiantaPali::Pagina::Base);
        w.GiraPagina(false);
        EXPECT_EQ(w.ContatorePagine(), "1 / 1");
    }
    ctl_.St.Cfg.ModBolla = true;
    ctl_.St.Cfg.ModMartello = true;
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    using P = TFinPiantaPali::Pagina;
    struct Passo {
        bool avanti;
        P pagina;
        const char* contatore;
    };
    // One window takes all five steps, each from where the last ended: forward through pages 2 and
    // 3 and round to 1, then back round to 3 and down to 2.
    for (const Passo p : {Passo{true, P::Bolla, "2 / 3"}, Passo{true, P::Martello, "3 / 3"},
                          Passo{true, P::Base, "1 / 3"}, Passo{false, P::Martello, "3 / 3"},
                          Passo{false, P::Bolla, "2 / 3"}}) {
        w.GiraPagina(p.avanti);
        EXPECT_EQ(w.PaginaAttiva(), p.pagina);
        EXPECT_EQ(w.ContatorePagine(), p.contatore);
    }
}

TEST_F(FinestrePali, PortsThatCannotStandAreReplacedAtShowOnlyOnASerialMachine)
{
    // The ports before the window is shown, the ports expected after it, and the number of
    // restarts, which is 1 at most even when a port was replaced.
    struct Caso {
        bool seriale;
        const char* porta1;
        const char* porta2;
        const char* dopo1;
        const char* dopo2;
        int riavvii;
    };
    for (const Caso c : {
             Caso{true, "COM7", "", "COM4", "", 1},       // gone: not the first entry COM1
             Caso{true, "COM4", "COM9", "COM4", "", 1},   // board 2's port gone: the empty entry
             Caso{true, "COM4", "com4", "COM4", "", 1},   // the same port twice
             Caso{true, "COM4", "COM1", "COM4", "COM1", 0}, // both fine
             Caso{false, "COM7", "COM7", "COM7", "COM7", 0}, // a LAN machine's ports are left alone
         }) {
        // Clears the counters and flags of the previous row, and must come before seriale(), which
        // sets the flags again.
        ctl_ = {};
        if (c.seriale)
            seriale();
        // The tool is not reset between rows, so both ports are written each time; otherwise a
        // replacement made in one row would be the next row's start.
        dev([&](TPiantaPaliDev& d) {
            d.Porta1 = c.porta1;
            d.Porta2 = c.porta2;
        });
        TFinPiantaPali w(attrezzo_, ctl_, src_);
        w.Mostra();
        EXPECT_EQ(letto().Porta1, c.dopo1) << c.porta1 << "/" << c.porta2;
        EXPECT_EQ(letto().Porta2, c.dopo2) << c.porta1 << "/" << c.porta2;
        EXPECT_EQ(ctl_.Avvii, c.riavvii) << c.porta1 << "/" << c.porta2;
        EXPECT_EQ(ctl_.Fermi, c.riavvii);
        // Board 1 can pick COM1 or COM4; board 2 has the empty entry as well, since it may have no
        // port of its own. The sizes hold for the LAN row too.
        EXPECT_EQ(w.Porte1().size(), 2U);
        EXPECT_EQ(w.Porte2().size(), 3U) << "board 2's list starts with the empty entry";
    }
}

TEST_F(FinestrePali, ChoosingBoard1sPortForBoard2EmptiesIt)
{
    seriale();
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    ASSERT_EQ(w.IndicePorta1(), 1); // COM4
    // The two indexes count in different lists. Board 2's list is empty, COM1, COM4, so its 2 is
    // the same COM4 that is 1 for board 1.
    w.ScegliPorte(1, 2);            // board 2 on COM4 too
    EXPECT_EQ(letto().Porta1, "COM4");
    EXPECT_EQ(letto().Porta2, "");
    EXPECT_EQ(w.IndicePorta2(), 0);
    // Only a lower bound: the test asks that the change restarts the controller, not how many
    // times.
    EXPECT_GE(ctl_.Avvii, 1);
    w.ScegliPorte(1, 1); // COM1 for board 2
    EXPECT_EQ(letto().Porta2, "COM1");
}

TEST_F(FinestrePali, TypingCommandsDoesNotRestartAPageTurnOrOKDoesOnce)
{
    seriale();
    dev([](TPiantaPaliDev& d) {
        // Both commands are equal and board 2 has no port, so the two boards would answer to the
        // same address on the same line. Showing the window empties Cmd2, at the cost of the first
        // restart.
        d.Cmd1 = "01";
        d.Cmd2 = "01"; // a second board on port 1 with board 1's command
    });
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    EXPECT_EQ(letto().Cmd2, "") << "a board without a port of its own needs its own command";
    EXPECT_EQ(ctl_.Avvii, 1);

    // Each call passes the text of both fields as it stands after a keystroke, so half-typed
    // values such as "0" arrive too and must not restart anything.
    w.CambiaCmd("0", "");
    w.CambiaCmd("02", "");
    w.CambiaCmd("02", "0");
    w.CambiaCmd("02", "02"); // the same as board 1 without a port 2: emptied
    EXPECT_EQ(letto().Cmd1, "02");
    EXPECT_EQ(letto().Cmd2, "");
    // A command that differs from board 1's is kept although board 2 has no port, since the
    // command alone now tells the boards apart.
    w.CambiaCmd("02", "03");
    EXPECT_EQ(letto().Cmd2, "03");
    EXPECT_EQ(ctl_.Avvii, 1) << "no restart while typing";
    // This machine has a single page, so the turn leads back to it, yet it still puts the typed
    // commands into effect: count 1 becomes 2.
    w.GiraPagina(true);
    EXPECT_EQ(ctl_.Avvii, 2);
    w.OK();
    EXPECT_EQ(ctl_.Avvii, 2) << "nothing typed since the page turn";
    // Typing again makes a restart due, which OK then carries out. The total of 3 is one at show,
    // one at the page turn and one here, each with its own stop.
    w.CambiaCmd("04", "03");
    w.OK();
    EXPECT_EQ(ctl_.Avvii, 3);
    EXPECT_EQ(ctl_.Fermi, 3);
}

TEST_F(FinestrePali, TheSpeedChooserRestartsEvenWhenCancelled)
{
    seriale();
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    // An empty optional is the cancelled chooser: the speed stays at 115200, but the restart still
    // takes place.
    w.ImpostaBaud(1, std::nullopt);
    EXPECT_EQ(ctl_.Avvii, 1);
    EXPECT_EQ(letto().BaudRate1, 115200);
    // The speed comes in as the list's text and is stored as a number; Baud() turns it back into
    // text.
    w.ImpostaBaud(2, "9600");
    EXPECT_EQ(ctl_.Avvii, 2);
    EXPECT_EQ(letto().BaudRate2, 9600);
    EXPECT_EQ(w.Baud(2), "9600");
}

TEST_F(FinestrePali, SwitchCouplings)
{
    using I = TFinPiantaPali::Interruttore;
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    // One press and the state of all four switches after it. Two rules hold in every row: bolla is
    // never on without palo, and risalita is never on without discesa.
    struct Caso {
        I premuto;
        bool bolla, palo, discesa, risalita;
    };
    // From all off, in this order.
    for (const Caso c : {Caso{I::SpegniPiomboBollaMrtl, true, true, false, false},
                         Caso{I::SpegniPiomboPaloMrtl, false, false, false, false},
                         Caso{I::SpegniPiomboPaloMrtl, false, true, false, false},
                         Caso{I::AbilitaRisalitaMrtl, false, true, true, true},
                         Caso{I::AbilitaRisalitaMrtl, false, true, true, false},
                         Caso{I::AbilitaRisalitaMrtl, false, true, true, true},
                         Caso{I::BloccaDiscesaMrtl, false, true, false, false}}) {
        // The rows build on one another. Pressing bolla brings palo on, and palo going off takes
        // bolla with it. Risalita brings discesa on but leaves it on when switched off, while
        // discesa going off also drops risalita.
        w.Commuta(c.premuto);
        const TPiantaPaliDev d = letto();
        EXPECT_EQ(d.SpegniPiomboBollaMrtl, c.bolla);
        EXPECT_EQ(d.SpegniPiomboPaloMrtl, c.palo);
        EXPECT_EQ(d.BloccaDiscesaMrtl, c.discesa);
        EXPECT_EQ(d.AbilitaRisalitaMrtl, c.risalita);
    }
    EXPECT_EQ(ctl_.Avvii, 0) << "switches take effect in the next cycle";
}

TEST_F(FinestrePali, ForceBoundsFollowTheBoardTypeInUseAndTheProportionalSwitch)
{
    using V = TFinPiantaPali::Valore;
    seriale();
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    ASSERT_EQ(w.TipoScheda(), 2); // on/off boards
    EXPECT_TRUE(w.Visibile().Proporzionale);
    EXPECT_TRUE(w.Visibile().MinMaxPos);
    EXPECT_FALSE(w.Visibile().MinMax2Pos) << "no shared flow channel assigned";
    struct Caso {
        V valore;
        double dato;
        std::int32_t min, max; // type 2: 0..30, limit 999
    };
    // These rows build on one another as well: 5000 is cut to 999, then -4 stops at the minimum 0,
    // so in the last row a minimum of 50 finds a maximum of 0 and stays at 0.
    for (const Caso c : {Caso{V::MaxPos, 5000, 0, 999}, Caso{V::MaxPos, -4, 0, 0}, Caso{V::MinPos, 50, 0, 0}}) {
        w.ImpostaValore(c.valore, c.dato);
        // The first index is the board type, the second the function's row less one, so this is
        // row 1 of type 2.
        EXPECT_EQ(letto().LimitePropMinPos[2][0], c.min);
        EXPECT_EQ(letto().LimitePropMaxPos[2][0], c.max);
    }
    // With the maximum at 40, a minimum of 50 is stored as 40. The editor's lower bound for the
    // maximum is that same stored minimum, not the type's own 0.
    w.ImpostaValore(V::MaxPos, 40);
    w.ImpostaValore(V::MinPos, 50);
    EXPECT_EQ(letto().LimitePropMinPos[2][0], 40) << "the minimum stops at the maximum";
    const EditorPali e = w.Editor(V::MaxPos);
    EXPECT_EQ(e.Min, 40);
    EXPECT_EQ(e.Max, 999);

    // Proportional boards: type 3, whose own table shows at once.
    w.Commuta(TFinPiantaPali::Interruttore::SchedaProporzionale);
    // No refresh is called after the switch: the type, the value and the upper bound must all move
    // to type 3 at once. The 40 stored for type 2 stays in its own table and does not show.
    EXPECT_EQ(w.TipoScheda(), 3);
    EXPECT_EQ(w.TestoValore(V::MaxPos), "600");
    EXPECT_EQ(w.Editor(V::MaxPos).Max, 600);

    // The piston and height values allow -1 and show "0" as a button.
    const EditorPali pis = w.Editor(V::PisGo);
    EXPECT_EQ(pis.Min, -1);
    EXPECT_EQ(pis.Max, 10000);
    EXPECT_TRUE(pis.Zero);
    EXPECT_EQ(w.VociPrecisione()[1], "Elevate (300 ms)");
    w.ImpostaValore(V::VelocitaMrtl, 2.5);
    EXPECT_DOUBLE_EQ(letto().LimitePiomboVelocitaMrtl, 2.5);
    // The label is built from the stored value, so it has to follow the change to 2.5 made just
    // above.
    EXPECT_EQ(w.Testo("LbPiantaPaliSpegniPiomboVelocitaMrtl"),
              "Shut off the auto lead when the speed over 2.5 km/h");
}

TEST_F(FinestrePali, TheBubbleListNamesTheBoardsAndAStaleAddressIsCleared)
{
    seriale();
    ctl_.St.Cfg.ModBolla = true;
    dev([](TPiantaPaliDev& d) { d.IndirBolla = "COM9 - 01"; });
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    // An entry is a board's port and command joined by " - ". Board 2 has neither here, so the
    // list holds the empty choice and board 1.
    EXPECT_EQ(w.ListaBolla(), (std::vector<std::string>{"", "COM4 - 01"}));
    // The stored "COM9 - 01" matches no entry, so showing the window clears it instead of keeping
    // an address that cannot be chosen.
    EXPECT_EQ(letto().IndirBolla, "");
    w.ScegliBolla(1);
    EXPECT_EQ(letto().IndirBolla, "COM4 - 01");
    EXPECT_EQ(ctl_.Avvii, 0);
    const PaginaLivello p = w.PaginaBolla(true);
    EXPECT_EQ(p.Pagina, PaginaLivello::Tipo::Gradi);
    EXPECT_EQ(p.TipoPagina, 32);
    // The machine's flag changes while the window is open, so Aggiorna() comes before the page is
    // asked for again; the page then goes from degrees (32) to raw values (31).
    ctl_.St.Cfg.ModSerial = false;
    w.Aggiorna();
    EXPECT_EQ(w.PaginaBolla(false).Pagina, PaginaLivello::Tipo::Grezzi);
    EXPECT_EQ(w.PaginaBolla(false).TipoPagina, 31);
}

TEST_F(FinestrePali, ACalibrationPagesChangeSurvivesTheWindowsLaterChanges)
{
    seriale();
    TFinPiantaPali w(attrezzo_, ctl_, src_);
    w.Mostra();
    // The page commits on its own while the window is open.
    dev([](TPiantaPaliDev& d) { d.BollaDblDX = 1.25; });
    // The window loaded its record in Mostra(), before the 1.25 was written. The switch, the typed
    // command and OK that follow each save, and a stale copy written back whole by one of them
    // would undo the page's value.
    w.Aggiorna();
    w.Commuta(TFinPiantaPali::Interruttore::SpegniPiomboVelocitaMrtl);
    w.CambiaCmd("05", "");
    w.OK();
    EXPECT_DOUBLE_EQ(letto().BollaDblDX, 1.25);
    EXPECT_TRUE(letto().SpegniPiomboVelocitaMrtl);
    EXPECT_EQ(letto().Cmd1, "05");
}

// ---- one function's limits and the output test

MappaCanali mappaDueSchede()
{
    // Two boards and four channels, each channel a number and the address of the board that
    // carries it. Returned by value, so a test can alter its own map.
    MappaCanali m;
    AssegnaScheda(m.Box1, 4, 0, 0, "192.168.1.201");
    AssegnaScheda(m.Box2, 3, 0, 0, "192.168.1.202");
    m[AzCnl::CnlPosSxDx] = {1, "192.168.1.201"};
    m[AzCnl::CnlPosUp] = {2, "192.168.1.205"}; // on no board of this machine
    m[AzCnl::CnlMrtlGo] = {1, "192.168.1.202"};
    m[AzCnl::CnlPisGo] = {2, "192.168.1.202"};
    return m;
}

TEST_F(FinestrePali, FunctionLimitsClampInTheirRows)
{
    // Start values, one step and the expected limit. The row's tipo and limite decide which of the
    // record's fields are put to the test.
    struct Caso {
        int tipo, limite;
        double partenza1, partenza2, passo, atteso;
    };
    for (const Caso c : {
             Caso{1, 1, 0.5, 5.0, 10, 4.9},   // Min stops 0.1 under Max
             Caso{1, 1, 0.5, 5.0, -10, 0.0},  // and at 0
             Caso{1, 2, 0.5, 5.0, 100, 30.0}, // Max stops at 30
             Caso{1, 2, 4.0, 5.0, -10, 4.1},  // and 0.1 over Min
             Caso{2, 2, 0.1, 5.0, 0.1, 5.1},
             Caso{3, 1, 30, 30, 10, 30.0},
             Caso{3, 2, 30, 0, -1, 0.0},
             Caso{5, 1, 0, 0, 1000, 1000.0}, // height: no upper bound
             Caso{5, 1, 0, 0, -1, 0.0},
         }) {
        // Writes the start values into the fields of several functions at once, so one setup
        // serves every row. Height has a single limit, hence no maximum for it here.
        dev([&](TPiantaPaliDev& d) {
            d.LimiteMinPos = d.LimiteMinIncl = d.LimiteMaxPisDx = d.LimiteMinAlt = c.partenza1;
            d.LimiteMaxPos = d.LimiteMaxIncl = d.LimiteMaxPisDy = c.partenza2;
        });
        // Built after the record is written, so it starts from this row's values.
        TFinPiantaPaliFinestra f(attrezzo_, ctl_, c.tipo);
        f.PassoLimite(c.limite, c.passo);
        // Steps of 0.1 have no exact binary form, so a result such as 5.0 - 0.1 is compared with a
        // tolerance.
        EXPECT_NEAR(f.Limite(c.limite), c.atteso, 1e-9) << c.tipo << "/" << c.limite << " " << c.passo;
    }
}

TEST_F(FinestrePali, FunctionFramesAndTestButtonsFollowTheChannels)
{
    ctl_.St.Mappa = mappaDueSchede();
    // A channel gives a test button only if its address is that of one of these two boards; the
    // one at .205 matches neither and its buttons stay hidden.
    dev([](TPiantaPaliDev& d) {
        d.Indirizzo1 = "192.168.1.201";
        d.Indirizzo2 = "192.168.1.202";
    });
    struct Caso {
        int tipo;
        std::array<bool, 4> frame;
        std::array<bool, 4> bottoni;
    };
    // For type 1 the single channel CnlPosSxDx gives both buttons 1 and 2, one for each direction.
    // Types 3 and 4 have just their "go" channel on a board, so one button; type 5 has no output
    // to test.
    for (const Caso c : {Caso{1, {true, true, true, true}, {true, true, false, false}},
                         Caso{3, {true, true, false, false}, {true, false, false, false}}, // go only
                         Caso{4, {false, false, true, false}, {true, false, false, false}},
                         Caso{5, {true, false, false, false}, {false, false, false, false}}}) {
        TFinPiantaPaliFinestra f(attrezzo_, ctl_, c.tipo);
        for (int n = 1; n <= 4; ++n) {
            // Frames and buttons are numbered from 1, the expected arrays from 0.
            EXPECT_EQ(f.FrameVisibile(n), c.frame[static_cast<std::size_t>(n - 1)]) << c.tipo << " frame " << n;
            EXPECT_EQ(f.BottoneVisibile(n), c.bottoni[static_cast<std::size_t>(n - 1)]) << c.tipo << " img " << n;
        }
    }
    TFinPiantaPaliFinestra h(attrezzo_, ctl_, 5);
    EXPECT_EQ(h.Caption(1), "Min (°)");
    EXPECT_EQ(h.TestoLimite(1), "0.0°");
}

TEST_F(FinestrePali, TheOutputTestDrivesWhileHeldWithTheEditedInversionAndPutsEverythingBack)
{
    ctl_.St.Mappa = mappaDueSchede();
    dev([](TPiantaPaliDev& d) { d.Indirizzo1 = "192.168.1.201"; });
    // A mix of on and off, so that putting back all on or all off instead of the remembered state
    // would fail.
    ctl_.Aut = {true, false, true, false};
    {
        // The block ends the window without Salva(), which is how Cancel is played: the checks
        // after it see what the destructor did.
        TFinPiantaPaliFinestra f(attrezzo_, ctl_, 1);
        f.Premi(1);
        EXPECT_TRUE(ctl_.Diario.empty()) << "no test before the window is in test mode";
        f.Entra();
        EXPECT_TRUE(ctl_.Fase);
        // Entering test mode switches off all four automatics, so they cannot drive an output
        // while it is tested by hand.
        EXPECT_EQ(ctl_.Aut, (std::array<bool, 4>{}));
        f.Premi(1);
        // While the button is held, a repeat sends the output again, giving the second "test
        // PosSx". After the release the next Ripeti() adds nothing.
        f.Ripeti();
        f.Rilascia();
        f.Ripeti();
        // Swaps the direction in the window alone: the same button 1 now drives PosDx, while the
        // stored InvertiPosDX stays false.
        f.CommutaInverti(1); // not saved: the test follows the edit
        f.Premi(1);
        f.Premi(3); // hidden: nothing
        EXPECT_EQ(ctl_.Diario,
                  (std::vector<std::string>{"test PosSx", "test PosSx", "rilascia", "test PosDx"}));
        // Output 1 is still held at this point. Emptying the log leaves just what closing the
        // window writes.
        ctl_.Diario.clear();
        // Cancel: the window goes without saving.
    }
    EXPECT_EQ(ctl_.Diario, (std::vector<std::string>{"rilascia"})) << "a held output is let go on close";
    EXPECT_FALSE(ctl_.Fase);
    EXPECT_EQ(ctl_.Aut, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_FALSE(letto().InvertiPosDX) << "cancel writes nothing";

    TFinPiantaPaliFinestra nulla(attrezzo_, ctl_, 6);
    EXPECT_FALSE(nulla.Valido());
    nulla.Entra();
    EXPECT_FALSE(ctl_.Fase) << "a code outside 1..5 leaves the controller alone";
}

TEST_F(FinestrePali, SaveWritesOnlyTheWindowsFunction)
{
    ctl_.St.Mappa = mappaDueSchede();
    TFinPiantaPaliFinestra f(attrezzo_, ctl_, 1);
    // The step takes the minimum from its 0.5 to the 1.5 checked below; the inversion numbered 2
    // is the one stored as InvertiPosDY.
    f.PassoLimite(1, 1);
    f.CommutaInverti(2);
    // Meanwhile another window changes the plumb.
    dev([](TPiantaPaliDev& d) { d.LimiteMinIncl = 2.0; });
    // Saving must put this function's fields into the record as it is now. Writing back the record
    // loaded at opening would lose the 2.0 set in between.
    f.Salva();
    EXPECT_NEAR(letto().LimiteMinPos, 1.5, 1e-9);
    EXPECT_TRUE(letto().InvertiPosDY);
    EXPECT_DOUBLE_EQ(letto().LimiteMinIncl, 2.0);
}

TEST_F(FinestrePali, TheLiveOutputsShowOneOrTwoBoards)
{
    ctl_.St.Mappa = mappaDueSchede();
    // The channels of a board count from 1: entries 1 and 2 become the first and second numbers of
    // the text.
    ctl_.St.Mappa.Box1.CnlScheda[1].Canale = 600;
    ctl_.St.Mappa.Box1.CnlScheda[2].Canale = 1;
    TFinPiantaPaliFinestra f(attrezzo_, ctl_, 1);
    TFinPiantaPaliFinestra::Uscite u = f.TestoUscite();
    EXPECT_EQ(u.Testo, "Output1:600,1,0,0\r\nOutput2:0,0,0");
    EXPECT_TRUE(u.DueSchede);
    // Type 0 with an empty address takes board 2 out of the map. The open window sees it at the
    // next TestoUscite(), and the remaining line loses its board number.
    AssegnaScheda(ctl_.St.Mappa.Box2, 0, 0, 0, "");
    u = f.TestoUscite();
    EXPECT_EQ(u.Testo, "Output:600,1,0,0");
    EXPECT_FALSE(u.DueSchede);
}

// ---- force limits

TEST_F(FinestrePali, ForceLimitChainOfOneRow)
{
    // The column that is stepped, the step, and all four values afterwards, so that a step that
    // also moved a neighbour would be noticed.
    struct Caso {
        bool dueColonne;
        int colonna;
        std::int32_t passo;
        std::array<std::int32_t, 4> dopo;
    };
    // Board type 6: 0..1023, split 0..511 / 512..1023.
    for (const Caso c : {Caso{true, 4, 100, {0, 511, 512, 1023}},     // stops at the type's limit
                         Caso{true, 1, -100, {0, 511, 512, 1023}},    // and at 0
                         Caso{true, 2, 100, {0, 512, 512, 1023}},     // Max1 stops at Min2
                         Caso{true, 3, -100, {0, 511, 511, 1023}},    // Min2 stops at Max1
                         Caso{true, 1, 1000, {511, 511, 512, 1023}},  // Min1 stops at Max1
                         Caso{false, 1, 10000, {1023, 300, 300, 1023}}, // one band: Min stops at Max
                         Caso{false, 4, -10000, {0, 300, 300, 0}}}) {
        // Each row opens a new window and none is saved, so all start from the stored default
        // table.
        TFinPiantaPaliFinLimiti f(attrezzo_, 6, 1, false, c.dueColonne);
        // Twenty steps run well past any bound, so the value must also stay there. A step too
        // large lands on the bound instead of being refused: Max1 at 511 plus 100 becomes 512, not
        // 611.
        for (int i = 0; i < 20; ++i)
            f.Passo(1, c.colonna, c.passo);
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(f.Valore(1, col), c.dopo[static_cast<std::size_t>(col - 1)])
                << c.dueColonne << " col " << c.colonna << " -> " << col;
    }
}

TEST_F(FinestrePali, ForceLimitsWindowSizeCaptionsAndSave)
{
    TFinPiantaPaliFinLimiti uno(attrezzo_, 2, 1, false, false);
    EXPECT_EQ(uno.Dimensione(), (std::pair<int, int>{312, 296}));
    EXPECT_EQ(uno.Etichetta(1, 1), "Min ");
    EXPECT_EQ(uno.Etichetta(1, 4), "Max ");
    // With one band only columns 1 and 4 are shown, as plain Min and Max; 2 and 3 belong to the
    // split into two bands.
    EXPECT_FALSE(uno.Visibile(1, 2));
    EXPECT_FALSE(uno.Visibile(2, 1));
    EXPECT_EQ(uno.Caption(SchedaTimer(2)), "Pulses x Secondo");

    TFinPiantaPaliFinLimiti due(attrezzo_, 6, 2, true, true);
    EXPECT_EQ(due.Dimensione(), (std::pair<int, int>{600, 480}));
    EXPECT_EQ(due.Etichetta(1, 1), "Min 1");
    EXPECT_EQ(due.Etichetta(2, 4), "Max 2");
    EXPECT_EQ(due.Caption(SchedaTimer(6)), "Pulses - Multiple channels");
    // Row 2, column 2 is the first band's maximum: 511 - 11 = 500. It lands at index 1 of the type
    // 6 table, and row 1 at index 0 must keep its 511.
    due.Passo(2, 2, -11);
    // Cancel: a window that never saves leaves the tables alone.
    EXPECT_EQ(letto().LimiteProp1MaxIncl[6][1], 511);
    due.Salva();
    EXPECT_EQ(letto().LimiteProp1MaxIncl[6][1], 500);
    EXPECT_EQ(letto().LimiteProp1MaxIncl[6][0], 511);
    EXPECT_EQ(letto().LimiteProp1MaxPos[6][1], 511) << "the centring tables are not the plumb's";

    // A board type whose tables are not kept in the tool file: saved into
    // the record, back to the defaults once read again.
    TFinPiantaPaliFinLimiti otto(attrezzo_, 8, 1, false, false);
    // The default here is 4, so a step of -100 stops at 0, a value that can be told from the
    // default when the record is read back.
    otto.Passo(1, 1, -100);
    otto.Salva();
    EXPECT_EQ(letto().LimitePropMinPos[8][0], 0);
    IniFile ini;
    // The round trip stays in memory: export to a section, then import into a fresh record that
    // still has its defaults.
    letto().Esporta(ini, "T");
    TPiantaPaliDev riletto;
    riletto.Importa(ini, "T");
    EXPECT_EQ(riletto.LimitePropMinPos[8][0], 4);
}

// ---- the machine-inclination speed

TEST_F(FinestrePali, InclinationSpeedIsNeverNegativeAndSavedEvenWhenSwitchedOff)
{
    TFinPiantaPaliFinInclTrac f(attrezzo_);
    EXPECT_EQ(f.TestoSpeed(), "5.0 Km/h");
    f.Passo(-10);
    EXPECT_DOUBLE_EQ(f.SpeedVal(), 0.0);
    // Up and down by the same step from 0 must come back to exactly 0, with no small negative
    // remainder.
    f.Passo(0.1);
    f.Passo(-0.1);
    EXPECT_DOUBLE_EQ(f.SpeedVal(), 0.0);
    f.Passo(1);
    // The switch was not touched, so the speed is stored as 1.0 while InclTracSpeedOK stays false:
    // the two are saved independently.
    f.Salva();
    EXPECT_DOUBLE_EQ(letto().InclTracSpeedVal, 1.0);
    EXPECT_FALSE(letto().InclTracSpeedOK);
    // A second window starts from the saved 1.0, and this time the switch is turned on; the value
    // still stops at 0.
    TFinPiantaPaliFinInclTrac g(attrezzo_);
    g.Commuta();
    g.Passo(-10);
    g.Salva();
    EXPECT_TRUE(letto().InclTracSpeedOK);
    EXPECT_DOUBLE_EQ(letto().InclTracSpeedVal, 0.0);
}

// ---- the indicator boards

TEST_F(FinestrePali, IndicatorBoardsPortSpeedAndAngles)
{
    // This window takes callbacks instead of a controller. They capture these locals by reference,
    // so the locals are declared before the window and outlive it.
    int fermi = 0, avvii = 0;
    bool bolla = false, barra = false;
    DipendenzeFinPiantaPaliDevice d;
    d.Attrezzo = &attrezzo_;
    d.Porte = src_;
    d.Ferma = [&] { ++fermi; };
    d.Avvia = [&] { ++avvii; };
    d.ModBolla = [&] { return bolla; };
    d.ModScheda050237 = [&] { return barra; };
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.PiantaPaliDeviceDev.Porta = "COM7"; });
    TFinPiantaPaliDevice w(d);
    w.Mostra();
    EXPECT_EQ(attrezzo_.Corrente()->PiantaPaliDeviceDev.Porta, "COM4") << "COM1 avoided when there is another";
    EXPECT_EQ(avvii, 1);
    EXPECT_EQ(fermi, 1);
    // Showing it again finds COM4 in the list, so nothing is replaced and the count stays at 1.
    w.Mostra();
    EXPECT_EQ(avvii, 1) << "a port that is there restarts nothing";
    w.ImpostaBaud(std::nullopt);
    EXPECT_EQ(avvii, 2);
    // COM1 is avoided only as an automatic replacement; chosen by hand it is accepted, and it
    // restarts the boards.
    w.ScegliPorta(0);
    EXPECT_EQ(attrezzo_.Corrente()->PiantaPaliDeviceDev.Porta, "COM1");
    EXPECT_EQ(avvii, 3);
    w.CommutaBolla();
    EXPECT_TRUE(attrezzo_.Corrente()->PiantaPaliDeviceDev.BollaAttiva);
    EXPECT_EQ(avvii, 3);
    // The bubble is switched on in the record but stays hidden, because visibility comes from the
    // machine's flags and not from the stored switch.
    EXPECT_FALSE(w.BollaVisibile());
    EXPECT_FALSE(w.AngoliVisibili());
    // The callbacks are asked on each call, so the new flags show without a refresh.
    bolla = barra = true;
    EXPECT_TRUE(w.BollaVisibile());
    EXPECT_TRUE(w.AngoliVisibili());

    struct Caso {
        std::int32_t min, max;
        bool massimo;
        std::int32_t dato, atteso;
    };
    // The angles stay at least 1 apart and within 0..90: with a maximum of 20, a minimum of 25
    // becomes 19; with a minimum of 19, a maximum of 3 becomes 20; 200 becomes 90 and -5 becomes
    // 0.
    for (const Caso c : {Caso{19, 20, false, 25, 19}, Caso{19, 20, true, 3, 20}, Caso{1, 20, true, 200, 90},
                         Caso{1, 20, false, -5, 0}, Caso{1, 20, false, 12, 12}}) {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            t.PiantaPaliDeviceDev.AngoloMin = c.min;
            t.PiantaPaliDeviceDev.AngoloMax = c.max;
        });
        // The row's angles were written past the open window, so it must reload them before the
        // new value is held against the other angle.
        w.Aggiorna();
        w.ImpostaAngolo(c.massimo, c.dato);
        const TPiantaPaliDeviceDev& r = w.Record();
        EXPECT_EQ(c.massimo ? r.AngoloMax : r.AngoloMin, c.atteso) << c.min << "/" << c.max << " " << c.dato;
    }
    EXPECT_EQ(w.PaginaBolla().TipoPagina, 41);
}

} // namespace
} // namespace velkor
