// labels: ntrip threads
// The NTRIP client against a real caster: RTKLIB's str2str on free ports of
// this machine. RTCM 3 frames written into the caster reach the channel
// queues unchanged (every CRC-24Q holds), the client's GGA comes back on
// the caster's source side, a wrong password is shown and retried, and a
// caster that goes away and comes back is found again without a restart.
#include "positioning/ntrip_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/credenziali.h"
#include "peers/rtcm3.h"
#include "peers/str2str_caster.h"
#include "positioning/correzioni_ntrip.h"
#include "support/grid_files.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using testpeers::Str2StrCaster;
using Lista = std::vector<std::string>;

bool finche(const std::function<bool()>& pred, std::chrono::milliseconds limite = 15s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A base station: one RTCM 3 frame (type 1005 or 1077, numbered) every
// 50 ms into the caster.
class Base {
public:
    explicit Base(Str2StrCaster& c) : c_(c), t_([this](std::stop_token st) { run(st); }) {}
    ~Base()
    {
        t_.request_stop();
        t_.join();
    }
    static std::string frame(int n)
    {
        char corpo[64];
        std::snprintf(corpo, sizeof corpo, "frame %06d \r\n\x01", n);
        return testpeers::frameRtcm3(n % 2 == 0 ? 1005 : 1077, std::string(corpo, 16) + std::string(n % 7, '\0'));
    }
    void pausa(bool p) { pausa_.store(p); }

private:
    void run(std::stop_token st)
    {
        int n = 0;
        while (!st.stop_requested()) {
            if (!pausa_.load()) {
                std::lock_guard lock(m_);
                if (c_.scrivi(frame(n)))
                    ++n;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    Str2StrCaster& c_;
    std::mutex m_;
    std::atomic<bool> pausa_{false};
    std::jthread t_;
};

std::string preleva(CodaCorrezioni& q)
{
    std::string out;
    std::uint8_t buf[4096];
    while (std::size_t n = q.Preleva(buf))
        out.append(reinterpret_cast<const char*>(buf), n);
    return out;
}

class CasterReale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Str2StrCaster::disponibile())
            GTEST_SKIP() << "RTKLIB's str2str is not installed (scripts/packages.txt: rtklib)";
    }
    void crea(int porta, const std::string& password, TempiNtrip tempi)
    {
        std::ofstream(dir.path() / "VELKOR.INI")
            << "[MountPoint]\r\nAbilitato=1\r\nMountPoint=MNT1\r\nServer=127.0.0.1\r\nPort=" << porta
            << "\r\nUserName=usr\r\nPassword=" << password << "\r\n";
        MountPointHooks h;
        h.Messaggio = [this](std::string_view t) {
            std::lock_guard lock(m);
            messaggi.emplace_back(t);
        };
        mp = std::make_unique<TMountPoint>(code, dir.path() / "VELKOR.INI", cred, std::move(h), std::move(tempi));
    }
    void TearDown() override
    {
        if (mp) {
            mp->SegnalaArresto();
            EXPECT_TRUE(mp->AttendiArresto(std::chrono::steady_clock::now() + 5s));
        }
    }
    Lista Messaggi()
    {
        std::lock_guard lock(m);
        return messaggi;
    }

    testing::TempDir dir;
    ArchivioCredenziali cred{dir.path() / "VELKOR.CRED"};
    CorrezioniNtrip code;
    std::unique_ptr<TMountPoint> mp;
    std::mutex m;
    Lista messaggi;
};

TempiNtrip brevi()
{
    TempiNtrip t;
    t.Passo = 100ms;
    t.Ritardi = {100ms, 200ms, 400ms};
    return t;
}

TEST_F(CasterReale, TableFramesUnchangedAndTheGgaReachesTheCaster)
{
    Str2StrCaster caster("usr", "pwd", "MNT1");
    crea(caster.portaNtrip(), "pwd", brevi());
    mp->RichiediTabella();
    mp->Avvia();
    Base base(caster);
    // Frames arrive whole and in order, whatever the read boundaries.
    std::string ricevuto;
    ASSERT_TRUE(finche([&] {
        ricevuto += preleva(*code.Coda(1));
        return testpeers::frameValidi(ricevuto).size() >= 12;
    }));
    EXPECT_EQ(mp->ListaBasi(), Lista{"MNT1"});
    const auto frame = testpeers::frameValidi(ricevuto);
    int primo = -1;
    for (int n = 0; n < 400 && primo < 0; ++n)
        if (frame[0] == Base::frame(n))
            primo = n;
    ASSERT_GE(primo, 0) << "the first frame is not one the base sent";
    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], Base::frame(primo + static_cast<int>(i))) << i;
    // Nothing but whole frames went to the receiver.
    std::size_t lunghezza = 0;
    for (const auto& f : frame)
        lunghezza += f.size();
    EXPECT_LE(ricevuto.size() - lunghezza, 300u) << "only the last frame may be still incomplete";

    // The GGA goes up and comes back on the caster's source side.
    const std::string gga = "$GPGGA,101500.00,4511.0000000,N,00909.0000000,E,4,14,0.7,100.0,M,45.0,M,1.0,0001*5C";
    ASSERT_TRUE(finche([&] {
        mp->ImpostaStringaDaInviare(gga);
        return caster.ritorno().find(gga + "\r\n") != std::string::npos;
    }));
    EXPECT_TRUE(Messaggi().empty());
}

TEST_F(CasterReale, AWrongPasswordIsShownAndRetriedUntilItIsMended)
{
    Str2StrCaster caster("usr", "pwd", "MNT1");
    crea(caster.portaNtrip(), "sbagliata", brevi());
    mp->Avvia();
    Base base(caster);
    ASSERT_TRUE(finche([&] { return mp->Stato().Fallimenti >= 3; }));
    EXPECT_EQ(mp->Stato().Errore, ErroreNtrip::NonAutorizzato);
    EXPECT_EQ(Messaggi(), Lista{MessaggioErroreNtrip(ErroreNtrip::NonAutorizzato, "HTTP/1.0 401 Unauthorized")});
    EXPECT_EQ(code.Coda(1)->Conta(), 0u);

    ParametriMountPoint p = mp->Parametri();
    p.Password = "pwd";
    mp->Salvataggio(p);
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() > 0; }));
    EXPECT_EQ(mp->Stato().Errore, ErroreNtrip::Nessuno);
}

// With the real back-off (1, 2, 4, 8, 15 s) and the one-second step: the
// caster is stopped for about two seconds and started again; corrections
// come back without anything done to the client, and the client did not
// spin while the caster was away. The seconds without corrections are
// printed for the record.
TEST_F(CasterReale, ACasterRestartIsFoundAgainWithoutARestartOfTheClient)
{
    Str2StrCaster caster("usr", "pwd", "MNT1");
    crea(caster.portaNtrip(), "pwd", TempiNtrip{});
    mp->Avvia();
    auto base = std::make_unique<Base>(caster);
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() > 0; }));
    preleva(*code.Coda(1));

    base->pausa(true);
    caster.ferma();
    const auto fermato = std::chrono::steady_clock::now();
    ASSERT_TRUE(finche([&] { return mp->Stato().Errore != ErroreNtrip::Nessuno; }));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(caster.avvia());
    const auto ripartito = std::chrono::steady_clock::now();
    preleva(*code.Coda(1));
    base->pausa(false);
    std::uint32_t tentativi = 0;
    ASSERT_TRUE(finche([&] {
        tentativi = std::max(tentativi, mp->Stato().Fallimenti);
        return code.Coda(1)->Conta() > 0;
    }, 40s));
    const auto ripreso = std::chrono::steady_clock::now();
    const StatoNtrip s = mp->Stato();
    EXPECT_EQ(s.Errore, ErroreNtrip::Nessuno);
    EXPECT_GE(s.Connessioni, 2u);
    auto secondi = [](auto d) { return std::chrono::duration<double>(d).count(); };
    std::printf("caster away %.1f s; corrections back %.1f s after its restart (%.1f s without corrections)\n",
                secondi(ripartito - fermato), secondi(ripreso - ripartito), secondi(ripreso - fermato));
    // A client that spun would have tried thousands of times.
    EXPECT_LE(s.Connessioni, 10u);
    EXPECT_GE(tentativi, 1u);
    EXPECT_LE(tentativi, 10u);
    EXPECT_FALSE(Messaggi().empty());
}

} // namespace
} // namespace velkor
