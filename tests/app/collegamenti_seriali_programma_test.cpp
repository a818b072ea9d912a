// labels: links serial sections autosteer
//
// Serial links that fail and come back, on the program's start-up in
// process. The devices sit on pseudo-terminals behind links in a link
// folder of [SerialPorts], as a USB adapter sits behind /dev/serial/by-id:
// unplugging closes the pseudo-terminal and removes the link, plugging back
// in makes a new one behind the same link.
//  - A section box (GeoSystem 260) unplugged while two sections are open:
//    the operator is told once, the program's records of the box read
//    closed; what the operator wants meanwhile (everything closed) is what
//    the box gets when it is back, whole, and nothing from before the gap.
//  - A section box whose port stays while the box falls silent (a cable
//    pulled behind the adapter): never told while it has never answered
//    (some kinds never do); once it has, its silence is told once, its
//    records read closed, it gets its all-closed state and nothing else
//    until it answers again, and then the state wanted now.
//  - The autosteer's motor driver unplugged while steering: disengaged, the
//    operator told why, and the stop frame it could not get goes out as
//    soon as the driver is back, with no steering resumed; then the angle
//    sensor falls silent while steering: disengaged, told, stop frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/servizi_programma.h"
#include "app/testi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "guidance/guida_automatica.h"
#include "guidance/guida_automatica_protocollo.h"
#include "guidance/thread_calcoli.h"
#include "peers/modbus_peer.h"
#include "peers/pty_peer.h"
#include "tools/device_names.h"
#include "tools/gestione_sezioni.h"
#include "tools/protocollo_sezioni.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::ModbusPeer;
using testpeers::PtyPair;
using testpeers::ReceivedLine;
using testpeers::ReceiverPeer;

template <class F>
bool attendi(F f, std::chrono::milliseconds limite = 15s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

// Every flash message the program shows, as the map takes them.
class Flash {
public:
    explicit Flash(TViewPorta& vp)
        : t_([this, &vp](std::stop_token st) {
              while (!st.stop_requested()) {
                  if (auto f = vp.PrendiFlash()) {
                      std::lock_guard lock(m_);
                      visti_.push_back(f->Testo);
                  }
                  std::this_thread::sleep_for(2ms);
              }
          })
    {
    }
    int Volte(const std::string& testo) const
    {
        std::lock_guard lock(m_);
        return static_cast<int>(std::count(visti_.begin(), visti_.end(), testo));
    }

    std::string Tutti() const
    {
        std::lock_guard lock(m_);
        std::string out;
        for (const auto& v : visti_)
            out += "[" + v + "] ";
        return out;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> visti_;
    std::jthread t_;
};

std::string conChecksum(std::string_view s)
{
    unsigned x = 0;
    for (char c : s.substr(1))
        x ^= static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", x);
    return std::string(s) + "*" + hex;
}

// A folder of port links, as /dev/serial/by-id holds them.
struct CartellaLink {
    fs::path dir = fs::temp_directory_path() / ("velkor_link_" + std::to_string(::getpid()));
    CartellaLink()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~CartellaLink() { fs::remove_all(dir); }
    fs::path collega(const std::string& nome, const PtyPair& pty) const
    {
        fs::remove(dir / nome);
        fs::create_symlink(pty.slavePath(), dir / nome);
        return dir / nome;
    }
    void scollega(const std::string& nome) const { fs::remove(dir / nome); }
};

// The box's switches all on: it answers every status request so.
std::unique_ptr<ReceiverPeer> boxGeoSystem(const PtyPair& pty)
{
    return std::make_unique<ReceiverPeer>(pty, [&pty](const ReceivedLine& l) {
        if (l.text == conChecksum("$PAVPBMT,V"))
            pty.send(conChecksum("$PAVPBMT,V,0,0,1,1,1,1") + "\r\n");
    });
}

// The same box, silent while `muto` holds.
std::unique_ptr<ReceiverPeer> boxGeoSystemMuto(const PtyPair& pty, const std::atomic<bool>& muto)
{
    return std::make_unique<ReceiverPeer>(pty, [&pty, &muto](const ReceivedLine& l) {
        if (l.text == conChecksum("$PAVPBMT,V") && !muto.load())
            pty.send(conChecksum("$PAVPBMT,V,0,0,1,1,1,1") + "\r\n");
    });
}

int righeCon(const fs::path& cartella, const std::string& testo)
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(cartella, ec)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream f(e.path(), std::ios::binary);
        for (std::string r; std::getline(f, r);)
            n += r.find(testo) != std::string::npos;
    }
    return n;
}

std::vector<std::string> statiRicevuti(const ReceiverPeer& p)
{
    std::vector<std::string> out;
    for (const ReceivedLine& l : p.lines())
        if (l.text.starts_with("$PAVPBMT,V,"))
            out.push_back(l.text);
    return out;
}

TEST(CollegamentiSeriali, ASectionBoxUnpluggedAndBackGetsTheStateWantedNowAndNothingStale)
{
    RegistraTestiProgramma(ListaTraduzioni()); // the program's texts, as at start-up
    CartellaLink link;
    auto pty = std::make_unique<PtyPair>();
    const fs::path porta = link.collega("ttyBox", *pty);
    auto box = boxGeoSystem(*pty);
    const std::string nomeBox = NomiControlloriSezioni()[static_cast<std::size_t>(TipoSezioni::GeoSystem)];
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->DevAttrezzatura[0] = nomeBox;
    t->LargMax = 4.0;
    t->LargSezStr = "1.00#1.00#1.00#1.00";
    t->Sections = 4;
    t->GestioneSezioniDev.Porta = "COM5";
    t->GestioneSezioniDev.BaudRate = 115200;
    t->GestioneSezioniDev.MillisecSezAttesa = 50;
    t->GestioneSezioniDev.MillisecGenAttesa = 50;
    v.push_back(std::move(t));
    test::ServiziInProva prova("box_scollegato", 1,
                               "[SerialPorts]\r\nLinkFolders=" + link.dir.string() + "\r\nCOM5=" + porta.string() +
                                   "\r\n",
                               std::move(v));
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.GestioneSezioni && prova.S.GestioneSezioni->ThreadAttivo());
    TGestioneSezioniGen& l = *prova.S.GestioneSezioni;
    Flash flash(*app.ViewPorta);

    const std::string aperte = conChecksum("$PAVPBMT,V,1,1,0,0");
    l.ApriChiudiSezione(1, 1);
    l.ApriChiudiSezione(2, 1);
    ASSERT_TRUE(box->waitFor([&](const auto& ls) {
        return std::any_of(ls.begin(), ls.end(), [&](const ReceivedLine& r) { return r.text == aperte; });
    }, 15s));
    const std::string messaggio = "No " + nomeBox + " data detected on port COM5";
    EXPECT_EQ(flash.Volte(messaggio), 0);

    // Unplugged.
    box.reset();
    pty.reset();
    link.scollega("ttyBox");
    ASSERT_TRUE(attendi([&] { return flash.Volte(messaggio) >= 1; })) << flash.Tutti();
    // The program no longer takes the box's outputs as open.
    EXPECT_TRUE(attendi([&] { return !l.Sezione(1)->BoxAperta.load() && !l.Sezione(2)->BoxAperta.load(); }));
    // Meanwhile the operator closes everything.
    l.ApriChiudiSezioni(false);
    std::this_thread::sleep_for(200ms); // several of the link's steps in the gap

    // Back, behind the same link.
    pty = std::make_unique<PtyPair>();
    box = boxGeoSystem(*pty);
    link.collega("ttyBox", *pty);
    const std::string chiuse = conChecksum("$PAVPBMT,V,0,0,0,0");
    ASSERT_TRUE(box->waitFor([&](const auto& ls) {
        return std::any_of(ls.begin(), ls.end(), [&](const ReceivedLine& r) { return r.text == chiuse; });
    }, 15s)) << "the whole state wanted now, though it equals what the program took the box to hold";
    // The link goes on: a section opened now reaches the box.
    l.ApriChiudiSezione(4, 1);
    const std::string quarta = conChecksum("$PAVPBMT,V,0,0,0,1");
    ASSERT_TRUE(box->waitFor([&](const auto& ls) {
        return std::any_of(ls.begin(), ls.end(), [&](const ReceivedLine& r) { return r.text == quarta; });
    }, 15s));
    const auto stati = statiRicevuti(*box);
    EXPECT_EQ(std::count(stati.begin(), stati.end(), aperte), 0) << "nothing from before the gap";
    EXPECT_EQ(stati.front(), chiuse);
    EXPECT_EQ(flash.Volte(messaggio), 1) << "told once for the gap";
}

TEST(CollegamentiSeriali, ASectionBoxFallenSilentBehindItsPortIsToldOnceAndLeftClosedUntilItAnswers)
{
    RegistraTestiProgramma(ListaTraduzioni());
    // The program writes its error log in debug mode (/DEBUGMODE).
    struct ModoDebug {
        bool prima = statoShell().Switch.DebugMode;
        ModoDebug() { statoShell().Switch.DebugMode = true; }
        ~ModoDebug() { statoShell().Switch.DebugMode = prima; }
    } debug;
    PtyPair pty;
    std::atomic<bool> muto{true};
    auto box = boxGeoSystemMuto(pty, muto);
    const std::string nomeBox = NomiControlloriSezioni()[static_cast<std::size_t>(TipoSezioni::GeoSystem)];
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->DevAttrezzatura[0] = nomeBox;
    t->LargMax = 4.0;
    t->LargSezStr = "1.00#1.00#1.00#1.00";
    t->Sections = 4;
    t->GestioneSezioniDev.Porta = "COM5";
    t->GestioneSezioniDev.BaudRate = 115200;
    t->GestioneSezioniDev.MillisecSezAttesa = 50;
    t->GestioneSezioniDev.MillisecGenAttesa = 50;
    v.push_back(std::move(t));
    test::ServiziInProva prova("box_muto", 1, "[SerialPorts]\r\nCOM5=" + pty.slavePath() + "\r\n", std::move(v));
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.GestioneSezioni && prova.S.GestioneSezioni->ThreadAttivo());
    TGestioneSezioniGen& l = *prova.S.GestioneSezioni;
    Flash flash(*app.ViewPorta);
    const std::string messaggio = "No " + nomeBox + " data detected on port COM5";
    const std::string richiesta = conChecksum("$PAVPBMT,V");
    auto richieste = [&](const std::vector<ReceivedLine>& ls) {
        return std::count_if(ls.begin(), ls.end(), [&](const ReceivedLine& r) { return r.text == richiesta; });
    };
    auto riceve = [&](const std::string& testo) {
        return box->waitFor([&](const auto& ls) {
            return std::any_of(ls.begin(), ls.end(), [&](const ReceivedLine& r) { return r.text == testo; });
        }, 15s);
    };

    // Silent from the start: a box that never answers is no failure.
    l.ApriChiudiSezione(1, 1);
    l.ApriChiudiSezione(2, 1);
    const std::string aperte = conChecksum("$PAVPBMT,V,1,1,0,0");
    ASSERT_TRUE(riceve(aperte));
    const auto prima = richieste(box->lines());
    ASSERT_TRUE(box->waitFor([&](const auto& ls) {
        return richieste(ls) >= prima + TGestioneSezioniGen::kCicliMuti + 2;
    }, 15s));
    EXPECT_EQ(flash.Volte(messaggio), 0) << flash.Tutti();
    EXPECT_TRUE(l.Sezione(1)->BoxAperta.load() && l.Sezione(2)->BoxAperta.load());

    // It answers, then falls silent with its port still there.
    muto.store(false);
    const auto risposte = richieste(box->lines());
    ASSERT_TRUE(box->waitFor([&](const auto& ls) { return richieste(ls) >= risposte + 2; }, 15s));
    EXPECT_EQ(flash.Volte(messaggio), 0);
    const std::size_t inizioSilenzio = box->lines().size();
    muto.store(true);
    ASSERT_TRUE(attendi([&] { return flash.Volte(messaggio) >= 1; })) << flash.Tutti();
    EXPECT_TRUE(attendi([&] { return !l.Sezione(1)->BoxAperta.load() && !l.Sezione(2)->BoxAperta.load(); }));
    const std::string chiuse = conChecksum("$PAVPBMT,V,0,0,0,0");
    ASSERT_TRUE(riceve(chiuse)) << "the all-closed state, whatever reaches the box";
    // Meanwhile the operator closes the first section; the box is still
    // asked for its status, and told nothing else.
    l.ApriChiudiSezione(1, 0);
    const auto nelSilenzio = richieste(box->lines());
    ASSERT_TRUE(box->waitFor([&](const auto& ls) {
        return richieste(ls) >= nelSilenzio + 3;
    }, 15s));
    std::vector<std::string> stati;
    {
        const auto ls = box->lines();
        for (std::size_t i = inizioSilenzio; i < ls.size(); ++i)
            if (ls[i].text.starts_with("$PAVPBMT,V,"))
                stati.push_back(ls[i].text);
    }
    EXPECT_EQ(stati, std::vector<std::string>{chiuse}) << "nothing but the all-closed state in the silence";

    // It answers again: the state wanted now.
    muto.store(false);
    ASSERT_TRUE(riceve(conChecksum("$PAVPBMT,V,0,1,0,0")));
    EXPECT_TRUE(attendi([&] { return l.Sezione(2)->BoxAperta.load(); }));
    EXPECT_EQ(flash.Volte(messaggio), 1) << "told once for the silence";
    EXPECT_EQ(righeCon(prova.Cartella(), messaggio), 1);
}

// ---- the autosteer

std::unique_ptr<TDatiAttrezzo> conGuida()
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Seeder";
    t->GPSPort_1 = "COM1";
    t->GPSModelView = "RTK DOUBLE";
    t->DevMacchina[0] = "Automatic pilot";
    TGuidaAutomaticaDev& g = t->GuidaAutomaticaDev;
    g.Porta = "COM2";
    g.PortaSensAng = "COM3";
    g.TypeSensAng = 1;
    g.BaudRateSensAng = {115200, 115200};
    g.ComMinimo = 100;
    g.ComMassimo = 500;
    return t;
}

TEST(CollegamentiSeriali, TheAutosteerLetsGoWhenItsMotorOrSensorFallsSilentAndTheMotorGetsItsStopFrame)
{
    RegistraTestiProgramma(ListaTraduzioni()); // the program's texts, as at start-up
    CartellaLink link;
    auto motore = std::make_unique<PtyPair>();
    PtyPair sensore;
    const fs::path portaMotore = link.collega("ttyMotore", *motore);
    const fs::path portaSensore = link.collega("ttySensore", sensore);
    auto driver = std::make_unique<ModbusPeer>(*motore);
    auto angolo = std::make_unique<ModbusPeer>(sensore);
    angolo->ImpostaRegistro(0, 70000 / 256);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(conGuida());
    test::ServiziInProva prova("guida_scollegata", 1,
                               "[SerialPorts]\r\nLinkFolders=" + link.dir.string() + "\r\nCOM2=" +
                                   portaMotore.string() + "\r\nCOM3=" + portaSensore.string() + "\r\n",
                               std::move(attrezzi));
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    ASSERT_TRUE(s.GuidaAutomatica.Gen && s.GuidaAutomatica.Gen->ThreadAttivo());
    TGuidaAutomaticaGen& gen = *s.GuidaAutomatica.Gen;
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = FaseDiLavoro(1);
        TFile f;
        f.Num = 1;
        f.PT2.Est = 100.0;
        w->LFile.push_back(f);
        w->FilaCorr = 1;
        w->Agganciato = 100;
        app.Lavoro.Sostituisci(w);
    }
    // A fresh RTK fixed position 0.30 m right of the pass, moving.
    std::jthread ricevitore([&](std::stop_token st) {
        while (!st.stop_requested()) {
            app.Strumento->Scrivi([](GnssRecords& r) {
                r.Strumento.StatoGPS.EstGPSCentro = 50.0;
                r.Strumento.StatoGPS.NordGPSCentro = -0.30;
                r.Strumento.StatoGPS.Direz = 100.0 + 0.05 * 200.0 / std::numbers::pi;
                r.Strumento.StatoGPS.Speed = 2.0;
                r.Strumento.Precisione.NavValid = 4;
                r.Strumento.Precisione.IsFixed = true;
                r.Strumento.ChkCom1_LastValidMessage = platform::systemClock().now();
            });
            std::this_thread::sleep_for(20ms);
        }
    });
    auto inserisci = [&](ModbusPeer& d) {
        EXPECT_TRUE(attendi([&] { return gen.Automatico() == -1; }));
        s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6111, CicloCalcoli{});
        return attendi([&] { return gen.Automatico() == 1 && d.Scritture(kRegControllo, kAvvioPercorso0) >= 1; });
    };
    Flash flash(*app.ViewPorta);
    ASSERT_TRUE(inserisci(*driver));

    // The driver is unplugged while steering.
    driver.reset();
    motore.reset();
    link.scollega("ttyMotore");
    ASSERT_TRUE(attendi([&] { return gen.Automatico() == -1; })) << "disengaged";
    EXPECT_TRUE(attendi([&] { return flash.Volte("Autosteer off: motor command failed") >= 1; })) << flash.Tutti();
    std::this_thread::sleep_for(200ms); // cycles without the driver

    // Back: the stop frame it missed, and no steering by itself.
    motore = std::make_unique<PtyPair>();
    driver = std::make_unique<ModbusPeer>(*motore);
    link.collega("ttyMotore", *motore);
    ASSERT_TRUE(driver->Attendi([&] { return driver->Scritture(kRegControllo, kStop) >= 1; }, 15000));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(driver->Scritture(kRegControllo, kStop), 1) << "sent once, as soon as it could";
    EXPECT_EQ(driver->Scritture(kRegControllo, kAvvioPercorso0), 0);
    EXPECT_EQ(driver->Scritture(kRegControllo, kAvvioPercorso1), 0);
    EXPECT_EQ(driver->Rifiutate(), 0);
    EXPECT_EQ(gen.Automatico(), -1);

    // Engaged again; the angle sensor falls silent.
    ASSERT_TRUE(inserisci(*driver));
    const int stop = driver->Scritture(kRegControllo, kStop);
    angolo.reset();
    ASSERT_TRUE(attendi([&] { return gen.Automatico() == -1; }));
    EXPECT_TRUE(attendi([&] { return flash.Volte("Autosteer off: no reading of the angle sensor") == 1; }))
        << flash.Tutti();
    EXPECT_TRUE(driver->Attendi([&] { return driver->Scritture(kRegControllo, kStop) == stop + 1; }, 15000));
    ricevitore.request_stop();
}

} // namespace
} // namespace velkor
