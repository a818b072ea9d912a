// labels: ntrip threads
// The NTRIP client against a small caster on 127.0.0.1 that plays what
// RTKLIB's caster cannot: tables with several mount points and split across
// segments, HTTP/1.1 streams, refusals, silence, slow headers. The client
// runs with short steps and back-offs so the cases stay cheap; the times
// only bound the waits, nothing asserts on them.
#include "positioning/ntrip_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "core/credenziali.h"
#include "peers/ntrip_peer.h"
#include "peers/rtcm3.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/ntrip_profili.h"
#include "positioning/ntrip_protocollo.h"
#include "support/grid_files.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::CopioneNtrip;
using testpeers::NtripPeer;
using testpeers::PezzoNtrip;
using Lista = std::vector<std::string>;

bool finche(const std::function<bool()>& pred, std::chrono::milliseconds limite = 10s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TempiNtrip tempiBrevi()
{
    TempiNtrip t;
    t.Passo = 30ms;
    t.Connessione = 2s;
    t.Risposta = 600ms;
    t.Dati = 400ms;
    t.Invio = 2s;
    t.Ritardi = {40ms, 80ms, 160ms};
    t.AttesaRifiuti = 1h;
    return t;
}

const std::string kTabella = "SOURCETABLE 200 OK\r\nServer: peer\r\nContent-Type: text/plain\r\n\r\n"
                             "STR;BASE1;A;RTCM 3.2;;2;GPS;N;ITA;45;9;1;0;x;none;B;N;9600;\r\n"
                             "NET;N;x;B;N;x;x;x;x\r\n"
                             "STR;BASE2;B;RTCM 3.2;;2;GPS;N;ITA;45;9;1;0;x;none;B;N;9600;\r\n"
                             "ENDSOURCETABLE\r\n";

// A whole RTCM 3 frame whose message holds CR, LF and zero bytes.
std::string flusso(char etichetta)
{
    return testpeers::frameRtcm3(1077, std::string("\r\n\0\x01\xff", 5) + etichetta);
}

std::string preleva(CodaCorrezioni& q)
{
    std::string out;
    std::uint8_t buf[512];
    while (std::size_t n = q.Preleva(buf))
        out.append(reinterpret_cast<const char*>(buf), n);
    return out;
}

class ClientNtrip : public ::testing::Test {
protected:
    // The client on the peer's port, enabled, with `base` as mount point.
    void crea(int porta, const std::string& base, MountPointHooks hooks = {})
    {
        std::ofstream(dir.path() / "VELKOR.INI")
            << "[MountPoint]\r\nAbilitato=1\r\nName=Prova\r\nMountPoint=" << base
            << "\r\nServer=127.0.0.1\r\nPort=" << porta << "\r\nUserName=usr\r\nPassword=pwd\r\n";
        if (!hooks.Messaggio)
            hooks.Messaggio = [this](std::string_view t) {
                std::lock_guard lock(m);
                messaggi.emplace_back(t);
            };
        mp = std::make_unique<TMountPoint>(code, dir.path() / "VELKOR.INI", cred, std::move(hooks), tempiBrevi());
    }
    Lista Messaggi()
    {
        std::lock_guard lock(m);
        return messaggi;
    }
    void TearDown() override
    {
        if (mp) {
            mp->SegnalaArresto();
            EXPECT_TRUE(mp->AttendiArresto(std::chrono::steady_clock::now() + 5s)) << "the worker did not end";
        }
    }

    testing::TempDir dir;
    ArchivioCredenziali cred{dir.path() / "VELKOR.CRED"};
    CorrezioniNtrip code;
    std::unique_ptr<TMountPoint> mp;
    std::mutex m;
    Lista messaggi;
};

TEST_F(ClientNtrip, TableSplitAcrossSegmentsThenTheStreamWithTheBytesOfTheHeader)
{
    NtripPeer peer([](const std::string& r) {
        CopioneNtrip c;
        if (r.starts_with("GET / ")) {
            // Cut inside a line and inside "ENDSOURCETABLE", then closed.
            c.pezzi = {{kTabella.substr(0, 70), 0ms}, {kTabella.substr(70, 60), 30ms}, {kTabella.substr(130), 30ms}};
            return c;
        }
        c.pezzi = {{"ICY 200 OK\r\n" + flusso('0'), 0ms}};
        c.chiudi = false;
        c.flusso = flusso('x');
        return c;
    });
    MountPointHooks h;
    h.AntenneAttive = [] { return std::pair{true, false}; };
    crea(peer.port(), "BASE2", h);
    mp->RichiediTabella();
    mp->Avvia();
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() >= 3 * flusso('x').size(); }));
    EXPECT_EQ(mp->ListaBasi(), (Lista{"BASE1", "BASE2"}));
    const auto r = peer.richieste();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], RichiestaTabella());
    EXPECT_EQ(r[1], RichiestaMountPoint("BASE2", "usr", "pwd"));

    // Every byte, in order, from the one that came with "ICY 200 OK"; the
    // second antenna gets the same, the third none.
    const std::string uno = preleva(*code.Coda(1));
    EXPECT_TRUE(uno.starts_with(flusso('0') + flusso('x'))) << uno.size();
    EXPECT_EQ(uno.size() % flusso('x').size(), 0u);
    const std::string due = preleva(*code.Coda(2));
    EXPECT_EQ(due.substr(0, uno.size()), uno.substr(0, due.size()));
    EXPECT_GE(due.size(), flusso('0').size());
    EXPECT_EQ(code.Coda(3)->Conta(), 0u);
    EXPECT_EQ(mp->Stato().Fase, FaseNtrip::Flusso);
    EXPECT_TRUE(code.ThreadEnabled.load());
    EXPECT_TRUE(Messaggi().empty());
}

TEST_F(ClientNtrip, ATableWithoutMountPointsDoesNotStopTheClientAndHttp11Streams)
{
    NtripPeer peer([](const std::string& r) {
        CopioneNtrip c;
        if (r.starts_with("GET / ")) {
            c.pezzi = {{"SOURCETABLE 200 OK\r\n\r\nENDSOURCETABLE\r\n", 0ms}};
            return c;
        }
        c.pezzi = {{"HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n", 0ms}};
        c.chiudi = false;
        c.flusso = flusso('h');
        return c;
    });
    crea(peer.port(), "HIDDEN");
    mp->RichiediTabella();
    mp->Avvia();
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() >= 2 * flusso('h').size(); }));
    EXPECT_TRUE(mp->ListaBasi().empty());
    EXPECT_EQ(preleva(*code.Coda(1)).substr(0, 2 * flusso('h').size()), flusso('h') + flusso('h'));
    EXPECT_EQ(peer.richieste().at(1), RichiestaMountPoint("HIDDEN", "usr", "pwd"));
}

TEST_F(ClientNtrip, AStreamInPlaceOfTheTableIsAnErrorAndTheMountPointComesNext)
{
    NtripPeer peer([](const std::string&) {
        CopioneNtrip c;
        c.pezzi = {{"ICY 200 OK\r\n", 0ms}};
        c.chiudi = false;
        c.flusso = flusso('t');
        return c;
    });
    crea(peer.port(), "MNT1");
    mp->RichiediTabella();
    mp->Avvia();
    ASSERT_TRUE(finche([&] { return peer.richieste().size() >= 2 && code.Coda(1)->Conta() > 0; }));
    EXPECT_EQ(peer.richieste()[0], RichiestaTabella());
    EXPECT_EQ(peer.richieste()[1], RichiestaMountPoint("MNT1", "usr", "pwd"));
    EXPECT_TRUE(mp->ListaBasi().empty());
    EXPECT_EQ(Messaggi(), (Lista{MessaggioErroreNtrip(ErroreNtrip::Risposta, "ICY 200 OK")}));
}

TEST_F(ClientNtrip, OnlyTheLatestGgaGoesUpAndASlowHeaderIsWaitedFor)
{
    NtripPeer peer([](const std::string&) {
        CopioneNtrip c;
        // The header arrives in three pieces over a good part of the limit.
        c.pezzi = {{"IC", 100ms}, {"Y 200 O", 100ms}, {"K\r\n", 100ms}};
        c.chiudi = false;
        c.flusso = flusso('g');
        return c;
    });
    crea(peer.port(), "MNT1");
    mp->ImpostaStringaDaInviare("$GPGGA,PRIMA*00"); // disabled until started: not kept
    EXPECT_EQ(mp->StringaDaInviare(), "");
    mp->Avvia();
    mp->ImpostaStringaDaInviare("$GPGGA,VECCHIA*00");
    mp->ImpostaStringaDaInviare("$GPGGA,NUOVA*00");
    mp->ImpostaStringaDaInviare("$GPGGA,X\r\nGET /Y*00"); // not fit to send: ignored
    ASSERT_TRUE(finche([&] { return peer.caricato().find("NUOVA") != std::string::npos; }));
    EXPECT_EQ(peer.caricato(), "$GPGGA,NUOVA*00\r\n\r\n");
    EXPECT_EQ(mp->StringaDaInviare(), "");
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() > 0; }));
    EXPECT_TRUE(Messaggi().empty());
}

TEST_F(ClientNtrip, RefusalsAndSilenceAreShownOnceAndRetriedWithABoundedBackOff)
{
    struct Caso {
        const char* nome;
        CopioneNtrip copione;
        ErroreNtrip errore;
        const char* testo;
        bool rifiuto; // three equal refusals: then the long wait
    };
    auto chiusa = [](std::string s) {
        CopioneNtrip c;
        c.pezzi = {{std::move(s), 0ms}};
        return c;
    };
    CopioneNtrip muto;
    muto.chiudi = false; // accepts, never answers
    CopioneNtrip silenzioso = chiusa("ICY 200 OK\r\n");
    silenzioso.chiudi = false; // answers, then sends nothing
    CopioneNtrip goccia = silenzioso; // one zero byte now and then: no frame
    goccia.flusso = std::string(1, '\0');
    goccia.intervallo = 40ms;
    CopioneNtrip rumore = silenzioso; // noise and frames with a byte changed
    std::string guasto = flusso('r');
    guasto[6] ^= 0x10;
    rumore.flusso = guasto + "\xd3\x00\x02zz\x01\x02\x03" + std::string(37, '\x5a');
    const Caso casi[] = {
        {"401", chiusa("HTTP/1.0 401 Unauthorized\r\n"), ErroreNtrip::NonAutorizzato, "refused", true},
        {"404", chiusa("HTTP/1.1 404 Not Found\r\n\r\n"), ErroreNtrip::MountPointIgnoto, "mount point", true},
        {"table for the stream", chiusa(kTabella), ErroreNtrip::MountPointIgnoto, "mount point", true},
        {"garbage", chiusa("ERROR - Bad Mountpoint\r\n"), ErroreNtrip::Risposta, "Bad Mountpoint", false},
        {"no header", muto, ErroreNtrip::Risposta, "unexpected", false},
        {"closed at once", chiusa(""), ErroreNtrip::Chiusa, "closed", false},
        {"silent stream", silenzioso, ErroreNtrip::NessunDato, "no corrections", false},
        {"trickle", goccia, ErroreNtrip::NessunDato, "no corrections", false},
        {"noise and bad frames", rumore, ErroreNtrip::NessunDato, "no corrections", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        NtripPeer peer([&](const std::string&) { return c.copione; });
        {
            std::lock_guard lock(m);
            messaggi.clear();
        }
        crea(peer.port(), "MNT1");
        mp->Avvia();
        if (c.rifiuto) {
            // Tried three times with the back-off, then the long wait.
            ASSERT_TRUE(finche([&] { return mp->Stato().ProssimoTentativo == tempiBrevi().AttesaRifiuti; }, 20s));
            EXPECT_EQ(mp->Stato().Fallimenti, 3u);
            EXPECT_EQ(peer.richieste().size(), 3u);
            std::this_thread::sleep_for(300ms); // more than the back-off's cap: no fourth try
            EXPECT_EQ(peer.richieste().size(), 3u);
            // A new profile is tried at once.
            ParametriMountPoint p = mp->Parametri();
            p.UserName = "altro";
            mp->Salvataggio(p);
            ASSERT_TRUE(finche([&] { return peer.richieste().size() >= 4; }));
            EXPECT_EQ(peer.richieste()[3], RichiestaMountPoint("MNT1", "altro", "pwd"));
        } else {
            // Retried, the back-off grown to its cap and not beyond.
            ASSERT_TRUE(finche([&] { return mp->Stato().Fallimenti >= 4; }, 20s));
            EXPECT_EQ(mp->Stato().ProssimoTentativo, 160ms);
            EXPECT_GE(peer.richieste().size(), 3u);
        }
        const StatoNtrip s = mp->Stato();
        EXPECT_EQ(s.Errore, c.errore);
        EXPECT_EQ(s.Frame, 0u);
        const Lista msg = Messaggi();
        ASSERT_EQ(msg.size(), 1u) << "one message per kind of failure, not one per retry";
        EXPECT_NE(msg[0].find(c.testo), std::string::npos) << msg[0];
        EXPECT_EQ(msg[0].find("pwd"), std::string::npos);
        EXPECT_EQ(msg[0].find(Base64("usr:pwd")), std::string::npos);
        mp->SegnalaArresto();
        ASSERT_TRUE(mp->AttendiArresto(std::chrono::steady_clock::now() + 5s));
        if (c.copione.flusso.size() > 1) {
            EXPECT_GT(mp->Stato().ByteScartati, 0u);
        }
        mp.reset();
        EXPECT_EQ(code.Coda(1)->Conta(), 0u) << "nothing but whole good frames reaches a receiver";
    }
}

TEST_F(ClientNtrip, FramesAreHandedOnAsTheyArriveNotOnceAStep)
{
    // A step of a minute: frames read once a step would not come through
    // within the wait below.
    NtripPeer peer([](const std::string&) {
        CopioneNtrip c;
        c.pezzi = {{"ICY 200 OK\r\n", 0ms}};
        for (char k = 'a'; k < 'k'; ++k)
            c.pezzi.push_back({flusso(k), 30ms});
        c.chiudi = false;
        return c;
    });
    std::ofstream(dir.path() / "VELKOR.INI") << "[MountPoint]\r\nAbilitato=1\r\nMountPoint=MNT1\r\nServer=127.0.0.1\r\nPort="
                                             << peer.port() << "\r\nUserName=usr\r\nPassword=pwd\r\n";
    TempiNtrip t = tempiBrevi();
    t.Passo = 60s;
    t.Dati = 120s;
    mp = std::make_unique<TMountPoint>(code, dir.path() / "VELKOR.INI", cred, MountPointHooks{}, t);
    mp->Avvia();
    std::string atteso;
    for (char k = 'a'; k < 'k'; ++k)
        atteso += flusso(k);
    std::string arrivato;
    ASSERT_TRUE(finche([&] {
        arrivato += preleva(*code.Coda(1));
        return arrivato.size() >= atteso.size();
    }));
    EXPECT_EQ(arrivato, atteso);
    EXPECT_EQ(mp->Stato().Frame, 10u);
    EXPECT_EQ(mp->Stato().Connessioni, 1u);
}

TEST_F(ClientNtrip, ACasterThatDropsTheStreamIsReconnectedAndCorrectionsResume)
{
    std::atomic<int> n{0};
    NtripPeer peer([&](const std::string&) {
        CopioneNtrip c;
        const int k = n.fetch_add(1);
        c.pezzi = {{"ICY 200 OK\r\n" + flusso(static_cast<char>('a' + k)), 0ms}};
        if (k > 0) {
            c.chiudi = false; // the second connection stays
            c.flusso = flusso('z');
        }
        return c;
    });
    crea(peer.port(), "MNT1");
    mp->Avvia();
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() >= flusso('a').size() + 2 * flusso('z').size(); }));
    const std::string tutto = preleva(*code.Coda(1));
    EXPECT_TRUE(tutto.starts_with(flusso('a') + flusso('b') + flusso('z')));
    EXPECT_EQ(mp->Stato().Errore, ErroreNtrip::Nessuno) << "cleared once corrections flow again";
    EXPECT_EQ(Messaggi(), (Lista{MessaggioErroreNtrip(ErroreNtrip::Chiusa, "")}));
}

TEST_F(ClientNtrip, DisableAndEnableKeepTheQueuesFlagsInStepAndEmptyThePendingGga)
{
    NtripPeer peer([](const std::string&) {
        CopioneNtrip c;
        c.pezzi = {{"ICY 200 OK\r\n", 200ms}};
        c.chiudi = false;
        c.flusso = flusso('d');
        return c;
    });
    crea(peer.port(), "MNT1");
    EXPECT_TRUE(code.Abilitato.load()) << "read from the settings";
    EXPECT_FALSE(code.ThreadEnabled.load()) << "nothing runs before the start";
    mp->Avvia();
    EXPECT_TRUE(code.ThreadEnabled.load());
    for (int giro = 0; giro < 4; ++giro) {
        mp->ImpostaStringaDaInviare("$GPGGA,ATTESA*00");
        EXPECT_EQ(mp->StringaDaInviare(), "$GPGGA,ATTESA*00");
        mp->Abilitazione(false);
        EXPECT_FALSE(mp->Abilitato());
        EXPECT_FALSE(code.Abilitato.load());
        EXPECT_FALSE(code.ThreadEnabled.load());
        EXPECT_EQ(mp->StringaDaInviare(), "");
        mp->ImpostaStringaDaInviare("$GPGGA,SPENTO*00");
        EXPECT_EQ(mp->StringaDaInviare(), "") << "not kept while disabled";
        if (giro % 2 == 0) {
            ASSERT_TRUE(mp->AttendiArresto(std::chrono::steady_clock::now() + 5s)) << "the worker ends when disabled";
        }
        // Enabling again joins a worker that is still finishing first.
        mp->Abilitazione(true);
        EXPECT_TRUE(code.Abilitato.load());
        EXPECT_TRUE(code.ThreadEnabled.load());
        EXPECT_EQ(mp->StringaDaInviare(), "");
        mp->Abilitazione(true); // no change: only the pending GGA goes
    }
    ASSERT_TRUE(finche([&] { return code.Coda(1)->Conta() > 0; }));
    EXPECT_EQ(peer.caricato().find("SPENTO"), std::string::npos);
}

TEST_F(ClientNtrip, TheProfilesWindowGetsTheCastersMountPoints)
{
    NtripPeer peer([](const std::string& r) {
        CopioneNtrip c;
        c.pezzi = {{r.starts_with("GET / ") ? kTabella : std::string("HTTP/1.0 401 Unauthorized\r\n"), 0ms}};
        return c;
    });
    crea(peer.port(), "MNT1");
    mp->Avvia();
    TFinMountPointFinestra fin(*mp, dir.path() / "MOUNTPOINT.INF", cred);
    fin.FormShow();
    fin.SbListBaseClick();
    EXPECT_TRUE(fin.ListaOliva());
    ASSERT_TRUE(finche([&] { return fin.TmrBaseTick(); }));
    EXPECT_FALSE(fin.ListaOliva());
    EXPECT_FALSE(fin.TimerAttivo());
    EXPECT_EQ(fin.campi().Basi, (Lista{"BASE1", "BASE2"}));
}

} // namespace
} // namespace velkor
