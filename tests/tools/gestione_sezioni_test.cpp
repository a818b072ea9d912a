// labels: sections threads serial network
// The section and rate controller link: the section state operations with
// and without the link and the Industry 4.0 boards, the kind found on the
// implement, and the link against box peers: a GeoSystem 260 on a
// pseudo-terminal (sections, speed, the box's switches, a reply with a wrong
// checksum, the last all-closed message, a restart), LAN boxes on 127.0.0.1 through the [LanBoards]
// redirect (Sprayer 1 motor groups, Sprayer 2 relays read back and the
// general valve, a sections box that fails and comes back, a hung box).
#include "tools/gestione_sezioni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/lavoro_corrente.h"
#include "peers/http_peer.h"
#include "peers/pty_peer.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "support/temp_dir.h"
#include "tools/device_names.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::HttpPeer;
using testpeers::PtyPair;
using testpeers::ReceivedLine;
using testpeers::ReceiverPeer;

constexpr std::string_view kIndirizzo = "192.168.1.201";

// The checksum the boards expect, worked out here on its own: "*" and the
// XOR of every character but "$", upper-case hex without a leading zero.
std::string conChecksum(std::string_view s)
{
    unsigned x = 0;
    for (char c : s)
        if (c != '$')
            x ^= static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", x);
    return std::string(s) + "*" + hex;
}

std::string nome(TipoSezioni t) { return NomiControlloriSezioni()[static_cast<std::size_t>(t)]; }

// Waits for a condition with a generous bound (never a wall-clock assertion).
template <class F>
bool attendi(F f, std::chrono::milliseconds limite = 10s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return f();
}

struct Banco {
    explicit Banco(OpzioniLan lanOpz = {})
    {
        DeviceIoHooks hooks;
        hooks.traccia = [](std::string_view) {};
        hooks.flashIcon = [this](int t, int s, int) {
            std::lock_guard lock(m);
            icone.push_back({t, s});
        };
        env = std::make_unique<DeviceIoEnv>(imp, dir.path(), hooks);
        porte = std::make_unique<TPorteUsate>(
            *env, platform::PortResolver(platform::PortResolverConfig{{{"COM7", pty.slavePath()}}, {}}));
        if (lanOpz.indirizzi.empty())
            lanOpz.indirizzi[std::string(kIndirizzo)] = http.address();
        lan = std::make_unique<TSchedeLan>(*env, lanOpz);
    }
    ~Banco()
    {
        if (link)
            link->DisattThread();
    }

    void strumento(std::string dispositivo, int sezioni, const std::function<void(TDatiAttrezzo&)>& extra = {})
    {
        auto t = std::make_unique<TDatiAttrezzo>();
        t->DevAttrezzatura[1] = std::move(dispositivo);
        t->Sections = sezioni;
        auto& g = t->GestioneSezioniDev;
        g.Porta = "COM7";
        g.BaudRate = 9600;
        g.Indir = std::string(kIndirizzo);
        g.MillisecGenAttesa = 40;
        g.MillisecSezAttesa = 80;
        if (extra)
            extra(*t);
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutte;
        tutte.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutte), 0);
    }

    DipendenzeGestioneSezioni dipendenze()
    {
        DipendenzeGestioneSezioni d;
        d.Attrezzo = &attrezzo;
        d.Porte = porte.get();
        d.Lan = lan.get();
        d.Lavoro = &lavoro;
        d.Gnss = &gnss;
        d.TastoGenerale = &tasto;
        return d;
    }

    void avvia(DipendenzeGestioneSezioni d)
    {
        link = std::make_unique<TGestioneSezioniGen>(std::move(d));
        link->AttivaThread();
    }
    void avvia() { avvia(dipendenze()); }

    void velocita(double kmh)
    {
        gnss.Scrivi([kmh](GnssRecords& r) { r.Strumento.StatoGPS.Speed = kmh; });
    }
    void apriLavoro(std::int32_t agganciato)
    {
        auto w = std::make_shared<TWork>();
        w->Agganciato = agganciato;
        lavoro.Sostituisci(w);
    }

    Impostazioni imp;
    testing::TempDir dir;
    PtyPair pty;
    HttpPeer http;
    std::mutex m;
    std::vector<std::pair<int, int>> icone;
    std::unique_ptr<DeviceIoEnv> env;
    std::unique_ptr<TPorteUsate> porte;
    std::unique_ptr<TSchedeLan> lan;
    TAttrezzo attrezzo;
    LavoroCorrente lavoro;
    GnssState gnss;
    std::atomic<std::int32_t> tasto{0};
    std::unique_ptr<TGestioneSezioniGen> link;
};

// ---- section state operations

TEST(GestioneSezioni, StateOperationsByLinkBoardsNumberAndForcing)
{
    // Boards with three sections: 1 and 3 open, 2 closed (element 0 is not
    // a section).
    const std::vector<bool> schede = {false, true, false, true};
    struct Caso {
        bool link, schede;
        int n;
        bool forzata;
        bool aperta, chiusaForzata;
    };
    const std::vector<Caso> casi = {
        // Neither: everything closed, nothing forced.
        {false, false, 1, false, false, false},
        {false, false, 1, true, false, false},
        {false, false, 4, false, false, false},
        {false, false, 101, true, false, false},
        // Boards only: their state; beyond their list closed.
        {false, true, 1, false, true, false},
        {false, true, 1, true, true, false},
        {false, true, 4, false, false, false},
        {false, true, 101, false, false, false},
        // The link: wanted open and not forced; 101 never.
        {true, false, 1, false, true, false},
        {true, false, 1, true, false, true},
        {true, false, 4, false, true, false},
        {true, false, 4, true, false, true},
        {true, false, 101, false, false, false},
        {true, false, 101, true, false, false},
        // Both: the link wins within the boards' list; beyond it closed.
        {true, true, 1, false, true, false},
        {true, true, 1, true, false, true},
        {true, true, 4, false, false, false},
        {true, true, 4, true, false, true},
        {true, true, 101, false, false, false},
    };
    for (const Caso& c : casi) {
        Banco b; // its status page is missing: the box reports nothing
        // A points marker: a LAN input box that is sent nothing.
        b.strumento(c.link ? nome(TipoSezioni::PointsMarker) : std::string("Nothing"), 6);
        auto d = b.dipendenze();
        if (c.schede) {
            d.SchedeLunghezza = [&] { return static_cast<int>(schede.size()); };
            d.SchedeSezioneOK = [&](int n) { return schede.at(static_cast<std::size_t>(n)); };
        }
        b.avvia(std::move(d));
        TGestioneSezioniGen& l = *b.link;
        ASSERT_EQ(l.ThreadAttivo(), c.link);
        l.ApriChiudiSezione(c.n, 1);
        l.ForzaChiusuraSezione(c.n, c.forzata);
        const std::string caso = std::to_string(c.link) + std::to_string(c.schede) + " n=" + std::to_string(c.n) +
                                 " forced=" + std::to_string(c.forzata);
        EXPECT_EQ(l.SezioneAperta(c.n), c.aperta) << caso;
        EXPECT_EQ(l.SezioneChiusaForzata(c.n), c.chiusaForzata) << caso;
        EXPECT_EQ(l.SezioniDaScheda(), c.link || c.schede) << caso;
    }
}

TEST(GestioneSezioni, ForcedSectionsKeepTheOperatorsChoiceAndBadNumbersAreRefused)
{
    Banco b;
    b.strumento(nome(TipoSezioni::PointsMarker), 3, [](TDatiAttrezzo& t) {
        t.GestioneSezioniDev.Malattie[2].Colore = 255;
    });
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());

    // Job start: everything opened, then forced closed until guidance
    // releases it.
    l.ApriChiudiSezioni(true);
    l.ForzaChiusuraSezioni(true);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(l.SezioneAperta(i)) << i;
    l.ForzaChiusuraSezione(2, false);
    EXPECT_TRUE(l.SezioneAperta(2));
    // A forced section keeps the operator's choice for when it is released.
    l.ApriChiudiSezione(1, -1); // toggled while forced: wanted closed now
    l.ForzaChiusuraSezione(1, false);
    EXPECT_FALSE(l.SezioneAperta(1));
    l.ApriChiudiSezione(1, -1);
    EXPECT_TRUE(l.SezioneAperta(1));
    // Any value but 1 and -1 closes.
    l.ApriChiudiSezione(2, 7);
    EXPECT_FALSE(l.SezioneAperta(2));

    // Numbers outside 1..100 change and read nothing.
    for (int n : {0, -1, 101, 1000}) {
        l.ApriChiudiSezione(n, 1);
        l.ForzaChiusuraSezione(n, true);
        EXPECT_FALSE(l.SezioneAperta(n)) << n;
        EXPECT_FALSE(l.SezioneChiusaForzata(n)) << n;
        EXPECT_EQ(l.Sezione(n), nullptr) << n;
        EXPECT_EQ(l.SezioneColore(n), kColoreSezioneVerde) << n;
    }
    EXPECT_EQ(l.SezioneColore(3), 255);
    EXPECT_EQ(l.SezioneColore(1), kColoreSezioneVerde);

    ASSERT_TRUE(l.DisattThread());
    // Without the link: closed, keys change nothing, green.
    l.ApriChiudiSezione(2, 1);
    EXPECT_FALSE(l.SezioneAperta(2));
    EXPECT_EQ(l.SezioneColore(3), kColoreSezioneVerde);
}

TEST(GestioneSezioni, NoKindOnTheImplementStartsNothing)
{
    Banco b;
    b.strumento("Rotopressa - Krone", 4);
    b.avvia();
    EXPECT_FALSE(b.link->ThreadAttivo());
    EXPECT_FALSE(b.link->Tipi().Attivo());
    EXPECT_FALSE(b.porte->Slot("COM7").has_value());
    EXPECT_TRUE(b.link->DisattThread());

    // A LAN kind opens no port either; a slot written in another case with
    // a trailing "1" is the same device.
    Banco c;
    c.strumento("  sections box ethernet 1 ", 4);
    c.avvia();
    EXPECT_TRUE(c.link->ThreadAttivo());
    EXPECT_TRUE(c.link->Tipi().Ha(TipoSezioni::SectionEth));
    EXPECT_FALSE(c.porte->Slot("COM7").has_value());
}

// ---- serial: GeoSystem 260

TEST(GestioneSezioni, GeoSystemSectionsSpeedSwitchesAndTheLastMessage)
{
    Banco b;
    std::atomic<int> interruttori{0b1111}; // the box's switches, bit 0 = section 1
    std::atomic<bool> disturbata{false};   // the reply's checksum is spoilt
    ReceiverPeer peer(b.pty, [&](const ReceivedLine& l) {
        if (l.text != conChecksum("$PAVPBMT,V"))
            return;
        std::string r = "$PAVPBMT,V,0,0";
        for (int i = 0; i < 4; ++i)
            r += (interruttori.load() >> i) & 1 ? ",1" : ",0";
        b.pty.send((disturbata.load() ? r + "*0" : conChecksum(r)) + "\r\n");
    });
    b.strumento(nome(TipoSezioni::GeoSystem), 4, [](TDatiAttrezzo& t) { t.SectSpeedSetting = 5; });
    b.velocita(8.7);
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());
    ASSERT_TRUE(b.porte->Slot("COM7").has_value());

    auto ricevuta = [&](const std::string& riga) {
        return peer.waitFor(
            [&](const std::vector<ReceivedLine>& ls) {
                return std::any_of(ls.begin(), ls.end(), [&](const ReceivedLine& x) { return x.text == riga; });
            },
            10s);
    };
    l.ApriChiudiSezione(1, 1);
    l.ApriChiudiSezione(2, 1);
    l.ApriChiudiSezione(4, 1);
    // Byte for byte, with the checksum and CR LF.
    EXPECT_TRUE(ricevuta(conChecksum("$PAVPBMT,V,1,1,0,1")));
    EXPECT_NE(peer.bytes().find(conChecksum("$PAVPBMT,V,1,1,0,1") + "\r\n"), std::string::npos);
    // 8.7 km/h rising with a correction of 5.
    EXPECT_TRUE(ricevuta(conChecksum("$PAVPBMT,S,092")));

    // A reply whose checksum is wrong is no answer: nothing is forced.
    auto richiesteStato = [&] {
        const auto ls = peer.lines();
        return std::count_if(ls.begin(), ls.end(),
                             [](const ReceivedLine& x) { return x.text == conChecksum("$PAVPBMT,V"); });
    };
    disturbata.store(true);
    interruttori.store(0);
    const auto prima = richiesteStato();
    EXPECT_TRUE(attendi([&] { return richiesteStato() >= prima + 3; }));
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(l.SezioneChiusaForzata(i)) << i;
    EXPECT_TRUE(l.SezioneAperta(1));
    disturbata.store(false);

    // The box's switch of section 2 goes off: forced closed in the program.
    interruttori.store(0b1101);
    EXPECT_TRUE(attendi([&] { return l.SezioneChiusaForzata(2); }));
    EXPECT_FALSE(l.SezioneAperta(2));
    EXPECT_TRUE(ricevuta(conChecksum("$PAVPBMT,V,1,0,0,1")));

    // Stop: one last message with everything closed, the port released.
    ASSERT_TRUE(l.DisattThread());
    EXPECT_FALSE(l.ThreadAttivo());
    std::this_thread::sleep_for(50ms);
    auto righe = peer.lines();
    std::vector<std::string> stati;
    for (const auto& r : righe)
        if (r.text.rfind("$PAVPBMT,V,", 0) == 0)
            stati.push_back(r.text);
    ASSERT_FALSE(stati.empty());
    EXPECT_EQ(stati.back(), conChecksum("$PAVPBMT,V,0,0,0,0"));
    EXPECT_EQ(std::count(stati.begin(), stati.end(), conChecksum("$PAVPBMT,V,0,0,0,0")), 1);
    EXPECT_FALSE(b.porte->Slot("COM7").has_value());

    // A restart sends the wanted states again after the closed ones.
    interruttori.store(0b1111);
    l.AttivaThread();
    ASSERT_TRUE(l.ThreadAttivo());
    l.ApriChiudiSezione(2, 1);
    EXPECT_TRUE(peer.waitFor(
        [&](const std::vector<ReceivedLine>& ls) {
            return !ls.empty() && std::count_if(ls.begin(), ls.end(), [](const ReceivedLine& x) {
                                      return x.text == conChecksum("$PAVPBMT,V,1,1,0,1");
                                  }) >= 2;
        },
        10s));
    ASSERT_TRUE(l.DisattThread());
}

TEST(GestioneSezioni, Sprayer3DosingAndAFlowMeterCalibrationStoredInTheTool)
{
    Banco b;
    ReceiverPeer peer(b.pty, [&](const ReceivedLine& l) {
        if (l.text == "01AZZERAFLUX")
            b.pty.send("Flux=650\r\nPress=2.5\r\nLitri=300\r\n");
        else if (l.text == "01")
            b.pty.send("OutGen=AntiOrario\r\nOut1=Orario\r\n");
    });
    b.strumento(nome(TipoSezioni::Sprayer3), 2, [](TDatiAttrezzo& t) { t.GestioneSezioniDev.ImpCalLitri = 2; });
    std::mutex m;
    std::vector<std::string> testi;
    std::atomic<int> terminate{0};
    auto d = b.dipendenze();
    d.TestoTaratura = [&](const std::string& t) {
        std::lock_guard lock(m);
        testi.push_back(t);
    };
    d.TerminaTaratura = [&] { terminate.fetch_add(1); };
    b.avvia(std::move(d));
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());

    // The pressure and tank content the box reports; the box's key of
    // section 1 opens it in the program.
    EXPECT_TRUE(attendi([&] { return l.Dosaggio().PressioneReale.load() == 2.5; }));
    EXPECT_TRUE(attendi([&] { return l.Dosaggio().LivelloReale.load() == 300.0; }));
    EXPECT_TRUE(attendi([&] { return l.SezioneAperta(1); }));
    EXPECT_TRUE(peer.waitFor(
        [](const std::vector<ReceivedLine>& ls) {
            return std::any_of(ls.begin(), ls.end(), [](const ReceivedLine& x) { return x.text == "AutoGenONAutoSezONAutoPropON"; });
        },
        10s));

    // Counting: 650 pulses a step, two litres poured.
    l.ImpostaTaratura(1);
    EXPECT_TRUE(attendi([&] { return l.Calibrazione().Somma >= 1300; }));
    l.ImpostaTaratura(2);
    EXPECT_TRUE(attendi([&] { return terminate.load() == 1; }));
    EXPECT_EQ(l.ForzTaratura(), 0);
    const std::int32_t impLitro = b.attrezzo.Corrente()->GestioneSezioniDev.ImpLitro;
    EXPECT_GE(impLitro, 650);
    EXPECT_EQ(impLitro % 325, 0);
    {
        std::lock_guard lock(m);
        ASSERT_FALSE(testi.empty());
        EXPECT_EQ(testi.front(), "650-650-325");
    }
    ASSERT_TRUE(l.DisattThread());
}

TEST(GestioneSezioni, Sprayer4NozzleTestOpensTheChosenTipsOfOneBody)
{
    Banco b;
    ReceiverPeer peer(b.pty);
    b.strumento(nome(TipoSezioni::Sprayer4), 1, [](TDatiAttrezzo& t) {
        auto& g = t.GestioneSezioniDev;
        g.NumeroUgelli = 2;
        g.TipoNodo = 1; // twin bodies: four nozzles
        g.TestUgello = 2;
        g.TestStato = {false, true, false, false};
    });
    std::atomic<bool> paginaTest{false};
    auto d = b.dipendenze();
    d.PaginaTestUgelli = [&] { return paginaTest.load(); };
    b.avvia(std::move(d));
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());
    EXPECT_TRUE(l.ModUgelli());
    EXPECT_EQ(l.DosTipoNodo(), 2);
    EXPECT_EQ(l.SezioniTotali(), 4);

    paginaTest.store(true);
    EXPECT_TRUE(l.DosTestUgelli());
    // Body 02, tip b, sent twice; nothing else opens.
    EXPECT_TRUE(peer.waitFor(
        [](const std::vector<ReceivedLine>& ls) {
            return std::count_if(ls.begin(), ls.end(), [](const ReceivedLine& x) { return x.text == "02b1023"; }) == 2;
        },
        10s));
    paginaTest.store(false);
    EXPECT_TRUE(peer.waitFor(
        [](const std::vector<ReceivedLine>& ls) {
            return std::count_if(ls.begin(), ls.end(), [](const ReceivedLine& x) { return x.text == "02b0"; }) == 2;
        },
        10s));
    ASSERT_TRUE(l.DisattThread());
    for (const auto& x : peer.lines())
        EXPECT_TRUE(x.text == "02b1023" || x.text == "02b0" || x.text == "00AZZERAFLUX") << x.text;
}

// ---- LAN boxes

TEST(GestioneSezioni, Sprayer1SendsMotorGroupsOfFiveAndReadsTheCounter)
{
    Banco b;
    b.http.answerUnknown(true);
    b.http.setPage("/status.xml", "<s></s>");
    b.http.setPage("/cnt.xml", "<r><cntLt>650</cntLt></r>");
    b.strumento(nome(TipoSezioni::Sprayer1), 6);
    b.velocita(5.0);
    b.apriLavoro(100); // hooked, above 0.25 km/h: the general valve opens
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());
    l.ApriChiudiSezioni(true);

    const std::string primo = "//leds.cgi?mot1Orario=1&mot3Orario=1&mot4Orario=1&mot5Orario=1&mot6Orario=1";
    const std::string secondo = "//leds.cgi?mot7Orario=1&mot8Orario=1";
    auto richiesta = [&](const std::string& r) {
        return attendi([&] {
            const auto v = b.http.requests();
            return std::find(v.begin(), v.end(), r) != v.end();
        });
    };
    EXPECT_TRUE(richiesta(primo));
    EXPECT_TRUE(richiesta(secondo));
    EXPECT_TRUE(richiesta("/cnt.xml"));
    EXPECT_TRUE(attendi([&] { return l.Dosaggio().CntImp.load() == 650; }));
    // 10 nozzles x 0.5 m x 100 l/ha x 5 km/h / 600, all sections open.
    EXPECT_TRUE(attendi([&] { return std::abs(l.Dosaggio().PortataIdeale.load() - 10 * 0.5 * 100 * 5 / 600.0) < 1e-9; }));

    ASSERT_TRUE(l.DisattThread());
    const auto v = b.http.requests();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[v.size() - 2],
              "//leds.cgi?mot1AntiOrario=1&mot3AntiOrario=1&mot4AntiOrario=1&mot5AntiOrario=1&mot6AntiOrario=1");
    // A proportional pulse running at the stop is stopped in the same list:
    // motor 2 anticlockwise, for the increase and for the decrease.
    const std::string sezioni = "//leds.cgi?mot7AntiOrario=1&mot8AntiOrario=1";
    EXPECT_TRUE(v.back() == sezioni || v.back() == sezioni + "&mot2AntiOrario=1" ||
                v.back() == sezioni + "&mot2AntiOrario=1&mot2AntiOrario=1")
        << v.back();
}

TEST(GestioneSezioni, Sprayer2RelaysAreReadBackAndTheGeneralValveFollowsTheSpeed)
{
    Banco b;
    b.http.answerUnknown(true);
    b.http.setPage("/status.xml", "<s><relay_5>true</relay_5></s>");
    b.http.setPage("/a.xml", "<r></r>");
    b.strumento(nome(TipoSezioni::Sprayer2), 2, [](TDatiAttrezzo& t) { t.GestioneSezioniDev.SezSprayerN[0] = 5; });
    b.velocita(0.25);
    b.apriLavoro(100);
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    ASSERT_TRUE(l.ThreadAttivo());

    // The box's key of section 1 (relay 5) opens it in the program.
    EXPECT_TRUE(attendi([&] { return l.SezioneAperta(1); }));
    EXPECT_FALSE(l.SezioneAperta(2));
    // What the box reports is not sent back to it; a program change is.
    l.ApriChiudiSezione(2, 1);
    EXPECT_TRUE(attendi([&] {
        const auto v = b.http.requests();
        return std::find(v.begin(), v.end(), "/set-relay?id=002&value=001") != v.end();
    }));
    const auto finora = b.http.requests();
    EXPECT_EQ(std::count(finora.begin(), finora.end(), "/set-relay?id=005&value=001"), 0);
    // At 0.25 km/h the general valve stays closed; above it opens.
    auto conteggio = [&](const std::string& r) {
        const auto v = b.http.requests();
        return std::count(v.begin(), v.end(), r);
    };
    EXPECT_EQ(conteggio("/set-relay?id=000&value=001"), 0);
    b.velocita(0.3);
    EXPECT_TRUE(attendi([&] { return conteggio("/set-relay?id=000&value=001") >= 1; }));
    // The box reports its general valve closed while the program wants it
    // open: the general-valve key is pressed.
    EXPECT_TRUE(attendi([&] { return b.tasto.load() == 2601; }));
    b.tasto.store(0);
    b.http.setPage("/status.xml", "<s><relay_5>true</relay_5><relay_0>true</relay_0></s>");
    EXPECT_TRUE(attendi([&] { return l.Dosaggio().SezioneGen.BoxAperta.load(); }));
    b.velocita(0.25);
    EXPECT_TRUE(attendi([&] { return conteggio("/set-relay?id=000&value=000") >= 1; }));

    // The key released on the box closes section 1 again.
    b.http.setPage("/status.xml", "<s></s>");
    EXPECT_TRUE(attendi([&] { return !l.SezioneAperta(1); }));
    ASSERT_TRUE(l.DisattThread());
}

TEST(GestioneSezioni, ABoxThatFailsGetsTheClosedStateOnceAndTheWantedStateWhenBack)
{
    Banco b;
    // Every request answers 404: the commands fail, the status tells nothing.
    b.strumento(nome(TipoSezioni::SectionEth), 4);
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    l.ApriChiudiSezione(1, 1);
    l.ApriChiudiSezione(2, 1);
    auto conteggio = [&](const std::string& r) {
        const auto v = b.http.requests();
        return std::count(v.begin(), v.end(), r);
    };
    // The wanted state is tried at every step; the closed one went out once.
    EXPECT_TRUE(attendi([&] { return conteggio("//leds.cgi?mot=1100") >= 3; }));
    EXPECT_EQ(conteggio("//leds.cgi?mot=0000"), 1);
    // The program's wish is untouched by the failures.
    EXPECT_TRUE(l.SezioneAperta(1));
    EXPECT_TRUE(l.SezioneAperta(2));

    // The box comes back: it gets the wanted state, then nothing more until
    // something changes.
    b.http.answerUnknown(true);
    EXPECT_TRUE(attendi([&] {
        const auto v = b.http.requests();
        return v.size() >= 3 && v.back() == "/status.xml" && v[v.size() - 2] == "/status.xml" &&
               v[v.size() - 3] == "/status.xml";
    }));
    const auto v = b.http.requests();
    const auto ultimo = std::find_if(v.rbegin(), v.rend(), [](const std::string& r) { return r != "/status.xml"; });
    ASSERT_NE(ultimo, v.rend());
    EXPECT_EQ(*ultimo, "//leds.cgi?mot=1100");
    EXPECT_EQ(conteggio("//leds.cgi?mot=0000"), 1);
    ASSERT_TRUE(l.DisattThread());
    EXPECT_EQ(b.http.requests().back(), "//leds.cgi?mot=0000"); // the stop's own
}

TEST(GestioneSezioni, AHungBoxLeavesTheProgramStateAndStopsWithinTheBound)
{
    HttpPeer muto({}, true);
    OpzioniLan o;
    o.connectTimeout = 200ms;
    o.totalTimeout = 300ms;
    o.indirizzi[std::string(kIndirizzo)] = muto.address();
    Banco b(o);
    b.strumento(nome(TipoSezioni::SectionEth), 3);
    b.avvia();
    TGestioneSezioniGen& l = *b.link;
    l.ApriChiudiSezione(3, 1);
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(l.SezioneAperta(3));
    EXPECT_TRUE(l.Sezione(3)->PrgAperta.load());
    EXPECT_TRUE(l.DisattThread());
    EXPECT_FALSE(l.ThreadAttivo());
}

} // namespace
} // namespace velkor
