// labels: i40windows
//
// The Industry 4.0 settings window's logic: which controls and pages show,
// the stored ports, addresses and commands checked at opening, the second
// board's conflicts cleared, the restarts a connection change causes (one
// per page turn or close after typing commands), the sensor page's entries
// and the live values of the profile pages.
#include "devices/fin_industria40.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "devices/industria40.h"

namespace velkor {
namespace {

// Bench shared by the tests: one implement record with counters for stops and starts. The
// callbacks that dip() hands out capture this object, so it must outlive the window built from
// them and must not be moved meanwhile.
struct Banco {
    TAttrezzo attrezzo;
    int fermate = 0, avvii = 0;
    // The name before the colon is what the record stores, so "COM4: USB serial" is matched by a
    // stored COM4.
    std::vector<std::string> porte{"COM1: Communications port", "COM4: USB serial"};

    Banco() { attrezzo.Aggiungi(std::make_unique<TDatiAttrezzo>()); }
    // Edits one of the record's devices in place: 0 is the implement box, 1 the tractor box. It
    // has to run before Apri() for the opening checks to see the values.
    void scheda(const std::function<void(TIndustria40Dev&)>& f, int numero = 0)
    {
        attrezzo.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.Industria40Dev[static_cast<std::size_t>(numero)]); });
    }
    DipendenzeFinIndustria40 dip()
    {
        DipendenzeFinIndustria40 d;
        d.Attrezzo = &attrezzo;
        // The list is read when the window asks, not when dip() runs, so a test can replace porte
        // on the bench.
        d.PorteSeriali = [this] { return porte; };
        d.Ferma = [this] { ++fermate; };
        d.Avvia = [this] { ++avvii; };
        return d;
    }
    TIndustria40Dev letta(int numero = 0) const { return attrezzo.Corrente()->Industria40Dev[static_cast<std::size_t>(numero)]; }
};

TEST(FinIndustria40, StoredPortsAndAddressesCheckedAtOpening)
{
    struct Caso {
        const char* nome;
        std::string porta1, porta2, cmd1, cmd2;
        std::string attesa1, attesa2;
        int riavvii;
    };
    // In the first row COM9 is not among COM1 and COM4, and COM4 is taken although COM1 comes
    // first in the list. In the third row com4 and COM4 count as the same line, so case is
    // ignored, yet the stored spelling stays as it was.
    const Caso casi[] = {
        {"missing port: COM4 rather than COM1", "COM9", "", "01", "", "COM4", "", 1},
        {"present ports stay", "COM4", "COM1", "01", "02", "COM4", "COM1", 0},
        {"same line and command: board 2 cleared", "com4", "COM4", "01", "01", "com4", "", 1},
        {"same line, other command: kept", "COM4", "COM4", "01", "02", "COM4", "COM4", 0},
        {"board 2 on a missing port: cleared", "COM4", "COM7", "01", "02", "COM4", "", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        b.scheda([&](TIndustria40Dev& r) {
            r.Porta1 = c.porta1;
            r.Porta2 = c.porta2;
            r.Cmd1 = c.cmd1;
            r.Cmd2 = c.cmd2;
        });
        TFinIndustria40 f(0, b.dip());
        f.Apri();
        EXPECT_EQ(b.letta().Porta1, c.attesa1);
        EXPECT_EQ(b.letta().Porta2, c.attesa2);
        // A restart is one stop followed by one start, so the window's own count and both bench
        // counters must agree. A row that corrects nothing must leave all three at zero.
        EXPECT_EQ(f.Riavvii(), c.riavvii);
        EXPECT_EQ(b.fermate, c.riavvii);
        EXPECT_EQ(b.avvii, c.riavvii);
    }
    // Only COM1: it is taken.
    Banco b;
    b.porte = {"COM1: Communications port"};
    b.scheda([](TIndustria40Dev& r) { r.Porta1 = "COM3"; });
    TFinIndustria40 f(0, b.dip());
    f.Apri();
    EXPECT_EQ(b.letta().Porta1, "COM1");
    // Board 1's list has no empty row, so COM1 is row 0. Board 2 may have no port, which adds a
    // row and gives 2 for a single port.
    EXPECT_EQ(f.RigaPorta(1), 0);
    EXPECT_EQ(f.RighePorte(2).size(), 2u) << "an empty first row for board 2";

    // Addresses: one outside the five becomes the first; board 2 on the
    // same address is cleared.
    Banco a;
    a.scheda([](TIndustria40Dev& r) {
        r.Indirizzo1 = "10.0.0.7";
        r.Indirizzo2 = "192.168.1.201";
        r.Porta1 = "COM4";
    });
    TFinIndustria40 g(0, a.dip());
    g.Apri();
    EXPECT_EQ(a.letta().Indirizzo1, "192.168.1.201");
    EXPECT_EQ(a.letta().Indirizzo2, "");
    EXPECT_EQ(g.RigheIndirizzi(1).size(), 5u);
    EXPECT_EQ(g.RigheIndirizzi(2).front(), "");
}

TEST(FinIndustria40, ConnectionChangesAndTypedCommands)
{
    Banco b;
    // Both boards carry command 01, but board 2 has no port yet, so opening finds no conflict and
    // restarts nothing.
    b.scheda([](TIndustria40Dev& r) {
        r.Porta1 = "COM4";
        r.Cmd1 = "01";
        r.Cmd2 = "01";
    });
    TFinIndustria40 f(0, b.dip());
    f.Apri();
    ASSERT_EQ(f.Riavvii(), 0);
    // Board 2 onto board 1's line with the same command: cleared.
    EXPECT_FALSE(f.PorteCambiate(1, 2));
    EXPECT_EQ(b.letta().Porta2, "");
    // The refused choice still costs a restart, because board 1's port is applied and board 2's is
    // cleared.
    EXPECT_EQ(f.Riavvii(), 1);
    // With a different command board 2 may share the line.
    EXPECT_TRUE(f.ComandiCambiati("01", "02", "00X", ""));
    // The arguments are list rows. Board 1's rows are COM1, COM4, so 1 is COM4; board 2's begin
    // with the empty row, so its COM4 is row 2.
    EXPECT_TRUE(f.PorteCambiate(1, 2));
    EXPECT_EQ(b.letta().Porta2, "COM4");
    // Baseline for the counts below: one restart for each of the two port changes and none for the
    // commands typed between them.
    const int dopoPorte = f.Riavvii();
    EXPECT_EQ(dopoPorte, 2);

    // Typing: stored at once, never a restart per key...
    EXPECT_FALSE(f.ComandiCambiati("03", "03", "00X", "")) << "same line, same command: board 2's cleared";
    EXPECT_EQ(b.letta().Cmd1, "03");
    EXPECT_EQ(b.letta().Cmd2, "");
    EXPECT_TRUE(f.ComandiCambiati("03", "04", "00X", "00Y"));
    EXPECT_EQ(f.Riavvii(), dopoPorte);
    // ...one restart when the page turns, none at the next turn or close.
    f.GiraPagina(true);
    // Two edits were typed since the last restart and they share this one. Turning the page must
    // also clear the pending mark, or the next turn would restart again.
    EXPECT_EQ(f.Riavvii(), dopoPorte + 1);
    f.GiraPagina(true);
    f.Chiudi();
    EXPECT_EQ(f.Riavvii(), dopoPorte + 1);
    // Typing and closing: one restart.
    f.ComandiCambiati("05", "04", "00X", "00Y");
    f.Chiudi();
    // Closing flushes the pending edit just as a page turn does. The window object stays usable
    // afterwards, which the next steps rely on.
    EXPECT_EQ(f.Riavvii(), dopoPorte + 2);
    EXPECT_EQ(b.letta().CmdIncl2, "00Y");

    // The mode: one for both boards, with a restart; speeds too; waits live.
    f.SceltaModo(true);
    EXPECT_EQ(b.letta().ModComunicaz, 1);
    f.BaudRateScelto(2, 9600);
    EXPECT_EQ(b.letta().BaudRate2, 9600);
    // The total rises from 2 to 4 over the baseline: one restart for the mode and one for the
    // speed.
    EXPECT_EQ(f.Riavvii(), dopoPorte + 4);
    f.AttesaScelta(1, 20000);
    // A wait of 20000 is held to the upper bound of 10000 before it is stored.
    EXPECT_EQ(b.letta().Attesa1, 10000);
    EXPECT_EQ(f.Riavvii(), dopoPorte + 4);
    EXPECT_EQ(b.fermate, f.Riavvii());
    EXPECT_EQ(b.avvii, f.Riavvii());
}

TEST(FinIndustria40, ControlsOfTheBoardPages)
{
    struct Caso {
        const char* nome;
        bool seriale, ethernet;
        int modo;
        bool inclDaScheda;
        TFinIndustria40::VistaScheda v;
    };
    using V = TFinIndustria40::VistaScheda;
    // The stored mode counts only when both modes are allowed. The first row stores 0, serial, but
    // the profile allows Ethernet alone, so the page shows Ethernet. Port and speed follow the
    // mode in use, while the two mode labels follow what is allowed.
    const Caso casi[] = {
        // Icone Eth Com Porta Baud EthLb Indirizzo Cmd CmdIncl
        {"Ethernet only: no COM, no commands", false, true, 0, false, V{false, true, false, false, false, true, true, false, false}},
        {"both, serial", true, true, 0, false, V{true, false, true, true, true, true, false, true, true}},
        {"both, Ethernet", true, true, 1, false, V{true, true, true, false, false, true, true, false, false}},
        {"serial, inclinations from the board", true, false, 0, true, V{false, false, true, true, true, false, false, true, false}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        // Device 1 is edited because the window below is opened for device 1.
        b.scheda([&](TIndustria40Dev& r) { r.ModComunicaz = c.modo; }, 1);
        DipendenzeFinIndustria40 d = b.dip();
        d.ModoSeriale = c.seriale;
        d.ModoEthernet = c.ethernet;
        // Zero is no valid slot here, so a callback that was not called shows up in the check.
        // Slots run two to a device: device 1, board 2 gives 1 * 2 + 2 = 4.
        int slotChiesto = 0;
        d.InclinazioniDaScheda = [&](int slot) {
            slotChiesto = slot;
            return c.inclDaScheda;
        };
        TFinIndustria40 f(1, d);
        const V v = f.Vista(2);
        EXPECT_EQ(v.Icone, c.v.Icone);
        EXPECT_EQ(v.Ethernet, c.v.Ethernet);
        EXPECT_EQ(v.Com, c.v.Com);
        EXPECT_EQ(v.Porta, c.v.Porta);
        EXPECT_EQ(v.BaudRate, c.v.BaudRate);
        EXPECT_EQ(v.Eth, c.v.Eth);
        EXPECT_EQ(v.Indirizzo, c.v.Indirizzo);
        EXPECT_EQ(v.Cmd, c.v.Cmd);
        EXPECT_EQ(v.CmdIncl, c.v.CmdIncl);
        if (v.Cmd)
            EXPECT_EQ(slotChiesto, 4) << "the tractor box's board 2 is slot 4";
    }
}

TEST(FinIndustria40, PagesSensorEntriesAndProfileValues)
{
    auto l = std::make_shared<ListeSensori>();
    const auto sensore = [](TipoSensore t, int tag, const char* porta) {
        SensoreIndustria40 s;
        s.Tipo = t;
        s.Tag = tag;
        s.Porta = porta;
        s.Attivo = true;
        return s;
    };
    // Element 0 of a sensor list is a placeholder and real sensors start at 1, hence the leading
    // {} in these lists.
    l->Pressostato = {{}, sensore(TipoSensore::Pressostato, 0, "A")};
    l->Pressostato[1].MisGrezza = true;
    // Port A is slot 1, whose angles come from the board, and port B is slot 2, whose angles do
    // not. One inclinometer on each therefore asks for both the raw and the degrees entry.
    l->Inclinometro = {{}, sensore(TipoSensore::Inclinometro, 0, "A"), sensore(TipoSensore::Inclinometro, 0, "B")};
    l->Prossimetro = {{}, sensore(TipoSensore::Prossimetro, 0, "A")};
    l->Prossimetro[1].OnOff = 1; // a switch: no limits to set
    // Tag 1 ties the counter to the tractor box, so window 0 must leave it out and window 1 must
    // offer it.
    l->Contatore = {{}, sensore(TipoSensore::Contatore, 1, "T")};
    l->InclinazioneDX = sensore(TipoSensore::InclinazioneDX, 0, "A");
    l->InclinazioneDY = sensore(TipoSensore::InclinazioneDY, 0, "B");

    Banco b;
    DipendenzeFinIndustria40 d = b.dip();
    d.Sensori = l;
    d.NumeroPorta = [](const std::string& p) { return p == "A" ? 1 : p == "B" ? 2 : 3; };
    d.InclinazioniDaScheda = [](int slot) { return slot == 1; };
    // The second board adds the Porta2 page, and each profile flag below adds its own page, giving
    // six in all.
    d.DoppiaScheda = true;
    d.AutomaticoAttivo = true;
    d.FresaAttiva = d.RaccogliFruttaAttiva = true;

    TFinIndustria40 f(0, d);
    const TFinIndustria40::BottoniSensori s = f.Sensori();
    EXPECT_TRUE(s.Bolla);
    EXPECT_EQ(s.BollaGrezza, (std::vector<bool>{true, false})) << "the two axes differ: both pages";
    EXPECT_TRUE(s.Pressostato);
    EXPECT_FALSE(s.PressostatoInBar);
    EXPECT_FALSE(s.Prossimetro);
    EXPECT_TRUE(s.InclinometroGrezzo && s.InclinometroGradi);
    EXPECT_FALSE(s.Contatore) << "the tractor box's counter";
    EXPECT_FALSE(s.Voltaggio);
    using P = PaginaIndustria40;
    EXPECT_EQ(f.PagineVisibili(),
              (std::vector<P>{P::Porta1, P::Porta2, P::Settaggi, P::Automatico, P::Fresa, P::RaccogliFrutta}));
    EXPECT_EQ(f.TestoPagina(), "1 / 6");
    // Turning back from the first page goes to the last one.
    f.GiraPagina(false);
    EXPECT_EQ(f.Pagina(), P::RaccogliFrutta) << "wraps";
    EXPECT_EQ(f.TestoPagina(), "6 / 6");

    // The tractor box: its counter; never a profile page.
    TFinIndustria40 t(1, d);
    EXPECT_TRUE(t.Sensori().Contatore);
    EXPECT_EQ(t.PagineVisibili(), (std::vector<P>{P::Porta1, P::Porta2, P::Settaggi, P::Automatico}));

    // Profile values: bounded, live, no restart.
    f.ImpostaValore(P::Fresa, 0, 1200);
    // The requested 1200 is held to the upper bound of 900.
    EXPECT_EQ(b.attrezzo.Corrente()->IndFresaDev.SecAttesa, 900);
    f.ImpostaValore(P::RaccogliFrutta, 2, 0.35);
    EXPECT_EQ(b.attrezzo.Corrente()->IndRaccogliFruttaDev.RapportoAree, 0.35);
    // Zero is raised to 0.001, so the stored wait stays above zero.
    f.ImpostaValore(P::Automatico, 0, 0.0);
    EXPECT_EQ(b.attrezzo.Corrente()->Industria40AutoDev.SecAttesa, 0.001);
    EXPECT_TRUE(f.RegistraPesata());
    f.ImpostaRegistraPesata(false);
    EXPECT_FALSE(b.attrezzo.Corrente()->IndRaccogliFruttaDev.RegistraPesata);
    // None of the writes above touches the connection, so the running link is left alone.
    EXPECT_EQ(f.Riavvii(), 0);
}

} // namespace
} // namespace velkor
