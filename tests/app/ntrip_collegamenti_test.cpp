// labels: ntrip links
//
// Faults of the corrections link on the program's real start-up (in this
// process, with the program's own times): a base writes RTCM 3 frames into
// RTKLIB's str2str, the NTRIP client reaches it through a recording proxy,
// and the main receiver is a pseudo-terminal. Each case checks what reaches
// the receiver's serial line (whole frames of the base with a good CRC, in
// order, nothing else), what the client tells the operator (one flash per
// new kind of failure, lines that fit the box) and the error log (one line
// per new kind, never the password):
//  - the proxy stalls, trickles zero bytes, corrupts the stream, refuses
//    the login;
//  - the caster is killed and started again in the middle of the stream.
// The times only bound the waits; nothing asserts on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/support/servizi_in_prova.h"
#include "core/log_errori.h"
#include "peers/ntrip_proxy.h"
#include "peers/pty_peer.h"
#include "peers/rtcm3.h"
#include "peers/str2str_caster.h"
#include "positioning/ntrip_client.h"
#include "positioning/ntrip_protocollo.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::ProxyNtrip;
using testpeers::Str2StrCaster;
using Modo = ProxyNtrip::Modo;

std::string frameBase(int n)
{
    char corpo[32];
    std::snprintf(corpo, sizeof corpo, "link frame %06d\n", n);
    return testpeers::frameRtcm3(1077, std::string(corpo) + std::string(static_cast<std::size_t>(n % 7), '\xd3'));
}

// The base's number of a frame, or -1.
int numeroFrame(const std::string& f)
{
    int n = -1;
    if (f.size() > 17 && std::sscanf(f.c_str() + 5, "link frame %d", &n) == 1 && frameBase(n) == f)
        return n;
    return -1;
}

bool finche(const std::function<bool()>& pred, std::chrono::milliseconds limite,
            std::chrono::milliseconds passo = 10ms)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        std::this_thread::sleep_for(passo);
    }
    return true;
}

class CollegamentiNtrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Str2StrCaster::disponibile())
            GTEST_SKIP() << "RTKLIB's str2str is not installed (scripts/packages.txt: rtklib)";
        caster = std::make_unique<Str2StrCaster>("usr", "s3cret-pwd", "MNT1");
        proxy = std::make_unique<ProxyNtrip>(caster->portaNtrip());
        ricevitore = std::make_unique<testpeers::ReceiverPeer>(pty);
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Tractor";
        t->Attrezzatura = "Sprayer 6 m";
        t->LargMax = 6.0;
        t->GPSPort_1 = "COM1";
        t->GPSBaudRate_1 = 115200;
        t->GPSFrequency = 10;
        std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
        attrezzi.push_back(std::move(t));
        prova = std::make_unique<test::ServiziInProva>(
            "ntrip_link", 1,
            "[SerialPorts]\r\nCOM1=" + pty.slavePath() +
                "\r\n[MountPoint]\r\nAbilitato=1\r\nName=Prova\r\nMountPoint=MNT1\r\nServer=127.0.0.1\r\nPort=" +
                std::to_string(proxy->porta()) + "\r\nUserName=usr\r\nPassword=s3cret-pwd\r\n",
            std::move(attrezzi));
        ErrorLog::Options o;
        o.Directory = prova->Cartella();
        o.DebugMode = true;
        o.NoDebugLogSaveDirect = true; // the lines stay in memory
        log = std::make_shared<ErrorLog>(o);
        installaLogErrori(log);
        ASSERT_TRUE(prova->S.ClientNtrip.MountPoint) << "the start-up made no NTRIP client";
        prova->Hooks.VKApriComunicazione(1);
        lettoreFlash = std::jthread([this](std::stop_token st) {
            while (!st.stop_requested()) {
                if (auto f = prova->App->ViewPorta->PrendiFlash()) {
                    std::lock_guard lock(m);
                    flashVisti.push_back(f->Testo);
                }
                std::this_thread::sleep_for(2ms);
            }
        });
        base = std::jthread([this](std::stop_token st) {
            while (!st.stop_requested()) {
                const auto ora = std::chrono::steady_clock::now();
                if (caster->scrivi(frameBase(inviati.load()))) {
                    {
                        std::lock_guard lock(m);
                        scritti.push_back(ora);
                    }
                    ++inviati;
                }
                std::this_thread::sleep_for(50ms);
            }
        });
    }

    void TearDown() override
    {
        base.request_stop();
        if (base.joinable())
            base.join();
        lettoreFlash.request_stop();
        if (lettoreFlash.joinable())
            lettoreFlash.join();
        prova.reset();
        installaLogErrori(nullptr);
        ricevitore.reset();
        proxy.reset();
        caster.reset();
    }

    TMountPoint& client() { return *prova->S.ClientNtrip.MountPoint; }

    // The frames the receiver got, in order. Between them its line carries
    // only the program's own command lines (printable text, CR, LF): no
    // byte of noise, of a bad frame or of a trickle.
    std::vector<std::string> frameRicevuti()
    {
        const std::string tutto = ricevitore->bytes();
        const auto frame = testpeers::frameValidi(tutto);
        std::size_t pos = 0;
        for (const auto& f : frame) {
            const std::size_t k = tutto.find(f, pos);
            for (; pos < k; ++pos) {
                const auto c = static_cast<unsigned char>(tutto[pos]);
                EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n')
                    << "a byte that is no whole frame reached the receiver: " << static_cast<int>(c);
            }
            pos = k + f.size();
        }
        return frame;
    }

    // Frames of the base, each once, in the order sent.
    void controllaOrdine(const std::vector<std::string>& frame)
    {
        int prima = -1;
        for (const std::string& f : frame) {
            const int n = numeroFrame(f);
            ASSERT_GE(n, 0) << "not a frame of the base";
            ASSERT_GT(n, prima) << "a frame came twice or out of order";
            prima = n;
        }
    }

    bool frameArrivano(std::size_t quanti, std::chrono::milliseconds limite = 20s)
    {
        const std::size_t da = frameRicevuti().size();
        return finche([&] { return frameRicevuti().size() >= da + quanti; }, limite);
    }

    // The flash messages posted since the last call (the view port keeps
    // only the latest request: a thread takes each one over, as the
    // drawing thread does).
    std::vector<std::string> flash()
    {
        std::lock_guard lock(m);
        return std::exchange(flashVisti, {});
    }

    std::vector<std::string> righeLog(std::string_view con)
    {
        std::vector<std::string> out;
        for (const std::string& r : log->DebugSL())
            if (r.find(con) != std::string::npos)
                out.push_back(r);
        return out;
    }

    testpeers::PtyPair pty;
    std::unique_ptr<Str2StrCaster> caster;
    std::unique_ptr<ProxyNtrip> proxy;
    std::unique_ptr<testpeers::ReceiverPeer> ricevitore;
    std::unique_ptr<test::ServiziInProva> prova;
    std::shared_ptr<ErrorLog> log;
    std::atomic<int> inviati{0};
    std::mutex m;
    std::vector<std::chrono::steady_clock::time_point> scritti; // when each frame went into the caster
    std::vector<std::string> flashVisti;
    std::jthread base;
    std::jthread lettoreFlash;
};

TEST_F(CollegamentiNtrip, StallTrickleAndNoiseAreCaughtAndOnlyGoodFramesReachTheReceiver)
{
    struct Caso {
        const char* nome;
        Modo modo;
        bool stallo; // seen as no corrections: the client reconnects
    };
    const Caso casi[] = {
        {"stall", Modo::Stallo, true},
        {"trickle", Modo::Goccia, true},
        {"corrupt", Modo::Corrompi, false},
    };
    ASSERT_TRUE(frameArrivano(10)) << "the corrections do not flow to begin with";
    (void)flash();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        proxy->imposta(c.modo);
        proxy->chiudiTutte(); // the client reconnects into the fault
        const std::size_t connessioni = proxy->connessioni().size();
        if (c.stallo) {
            // No good frame for five seconds: a stall, whatever bytes come.
            ASSERT_TRUE(finche([&] { return client().Stato().Errore == ErroreNtrip::NessunDato; }, 20s));
            ASSERT_TRUE(finche([&] { return proxy->connessioni().size() >= connessioni + 2; }, 20s))
                << "the stalled stream was not dropped and asked again";
        } else {
            // Noise and bad frames go; the good frames still come through.
            ASSERT_TRUE(finche([&] { return proxy->connessioni().size() > connessioni; }, 20s));
            ASSERT_TRUE(frameArrivano(20));
            EXPECT_GT(client().Stato().ByteScartati, 0u);
            EXPECT_EQ(client().Stato().Errore, ErroreNtrip::Nessuno);
        }
        controllaOrdine(frameRicevuti());
        // Back to a sound link: the corrections resume.
        proxy->imposta(Modo::Passa);
        proxy->chiudiTutte();
        ASSERT_TRUE(frameArrivano(5));
    }
    // The operator saw each new kind once: a closed connection (the proxy
    // ends it to begin each case) and "no corrections" for each stall.
    const auto visti = flash();
    const auto nessunDato = std::count_if(visti.begin(), visti.end(), [](const std::string& f) {
        return f.starts_with("NTRIP: no corrections arrive");
    });
    EXPECT_EQ(nessunDato, 2) << "one for each stall (corrections flowed between them)";
    for (const std::string& f : visti) {
        std::size_t riga = 0;
        for (std::size_t i = 0; i <= f.size(); ++riga) {
            const std::size_t lf = std::min(f.find('\n', i), f.size());
            EXPECT_LE(lf - i, riga == 0 ? kNtripMaxTitoloMessaggio : kNtripMaxRigaMessaggio) << f;
            i = lf + 1;
        }
    }
    const auto righe = righeLog("NTRIP: no corrections arrive");
    EXPECT_EQ(righe.size(), 2u) << "one line for each stall (corrections flowed between them)";
    for (const std::string& r : log->DebugSL())
        EXPECT_EQ(r.find("s3cret-pwd"), std::string::npos) << r;
}

TEST_F(CollegamentiNtrip, ThreeEqualRefusalsWaitUntilTheProfileChanges)
{
    ASSERT_TRUE(frameArrivano(5));
    (void)flash();
    proxy->imposta(Modo::Rifiuta);
    proxy->chiudiTutte();
    const std::size_t prima = proxy->connessioni().size();
    // Refused three times (after the back-off of 1 and 2 s), then the long
    // wait instead of the next try.
    ASSERT_TRUE(finche([&] { return client().Stato().ProssimoTentativo == TempiNtrip{}.AttesaRifiuti; }, 30s));
    EXPECT_EQ(proxy->connessioni().size(), prima + 3);
    EXPECT_EQ(client().Stato().Errore, ErroreNtrip::NonAutorizzato);
    EXPECT_EQ(client().Stato().Dettaglio, "HTTP/1.0 401 Unauthorized");
    const auto visti = flash();
    ASSERT_FALSE(visti.empty());
    EXPECT_EQ(visti.back(), MessaggioErroreNtrip(ErroreNtrip::NonAutorizzato, "HTTP/1.0 401 Unauthorized"));
    EXPECT_EQ(std::count(visti.begin(), visti.end(), visti.back()), 1);
    const auto righe = righeLog("NTRIP: login refused by caster (HTTP/1.0 401 Unauthorized)");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_NE(righe[0].find("MNT1"), std::string::npos) << righe[0];
    EXPECT_EQ(righe[0].find("s3cret-pwd"), std::string::npos);
    EXPECT_EQ(righe[0].find(Base64("usr:s3cret-pwd")), std::string::npos);

    // The operator mends the profile: tried at once, and corrections flow.
    proxy->imposta(Modo::Passa);
    ParametriMountPoint p = client().Parametri();
    p.Name = "Mended";
    client().Salvataggio(p);
    ASSERT_TRUE(frameArrivano(5, 10s)) << "the new profile was not tried";
    EXPECT_EQ(proxy->connessioni().size(), prima + 4);
    controllaOrdine(frameRicevuti());
}

TEST_F(CollegamentiNtrip, ACasterKilledAndStartedAgainResumesWithTheBackOffAndNothingStale)
{
    ASSERT_TRUE(frameArrivano(5));
    // A figure, not a check: from the base's write into the caster to the
    // frame on the receiver's line (caster, proxy, client, serial line).
    std::vector<double> ritardi;
    std::size_t visti = frameRicevuti().size();
    finche([&] {
        const std::string tutto = ricevitore->bytes();
        const auto ora = std::chrono::steady_clock::now();
        const auto frame = testpeers::frameValidi(tutto);
        for (; visti < frame.size(); ++visti) {
            const int n = numeroFrame(frame[visti]);
            std::lock_guard lock(m);
            if (n >= 0 && static_cast<std::size_t>(n) < scritti.size())
                ritardi.push_back(std::chrono::duration<double, std::milli>(ora - scritti[static_cast<std::size_t>(n)]).count());
        }
        return ritardi.size() >= 40;
    }, 20s, 1ms);
    if (!ritardi.empty()) {
        std::sort(ritardi.begin(), ritardi.end());
        std::printf("correction delay over %zu frames: median %.1f ms, p95 %.1f ms, max %.1f ms\n", ritardi.size(),
                    ritardi[ritardi.size() / 2], ritardi[ritardi.size() * 95 / 100], ritardi.back());
    }
    caster->ferma();
    // The frames of before the gap: what had come when the client saw the
    // connection end (and the receiver's line had been read).
    ASSERT_TRUE(finche([&] { return client().Stato().Fase == FaseNtrip::Attesa; }, 10s));
    std::this_thread::sleep_for(300ms);
    const std::size_t primaDelGuasto = frameRicevuti().size();
    // The base's frames fail while the caster is down: the next one it
    // writes is the first of after the gap.
    const int primoDopo = inviati.load();
    // Tries at growing intervals while the caster is down.
    std::vector<std::chrono::milliseconds> attese;
    finche([&] {
        const auto s = client().Stato();
        if (s.Fase == FaseNtrip::Attesa && (attese.empty() || attese.back() != s.ProssimoTentativo))
            attese.push_back(s.ProssimoTentativo);
        return attese.size() >= 3;
    }, 30s);
    ASSERT_GE(attese.size(), 3u);
    EXPECT_EQ(attese[0], 1s);
    EXPECT_EQ(attese[1], 2s);
    EXPECT_EQ(attese[2], 4s);
    EXPECT_EQ(frameRicevuti().size(), primaDelGuasto) << "frames during the gap";
    ASSERT_TRUE(caster->avvia()) << "str2str did not start again";
    ASSERT_TRUE(frameArrivano(10, 30s)) << "the corrections did not resume";
    const auto frame = frameRicevuti();
    controllaOrdine(frame);
    // After the gap only frames the base sent after the restart.
    for (std::size_t i = primaDelGuasto; i < frame.size(); ++i)
        EXPECT_GE(numeroFrame(frame[i]), primoDopo) << "a stale frame after the gap";
    EXPECT_EQ(client().Stato().Errore, ErroreNtrip::Nessuno);
    EXPECT_EQ(client().Stato().Fallimenti, 0u);
}

} // namespace
} // namespace velkor
