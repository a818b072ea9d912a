// The shared records under concurrent use: whole fixes of the GNSS state,
// copy-on-write tool configurations, the map object store, the command
// queue of a channel and the shared texts of the track points.
// labels: model threads

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/canali.h"
#include "core/elementi_mappa.h"
#include "core/gnss_state.h"
#include "core/interned_text.h"

namespace velkor {
namespace {

// A reader never sees the position of one fix with the heading of another.
TEST(ModelThreads, GnssFixesAreWholeForReaders)
{
    GnssState g;
    constexpr int kFixes = 20000;
    std::atomic<bool> done{false};
    std::atomic<long> bad{0};
    std::atomic<int> readersReady{0};

    std::thread parser([&] {
        while (readersReady.load() < 2) // both readers are reading
            std::this_thread::yield();
        for (int k = 1; k <= kFixes; ++k) {
            g.Scrivi([k](GnssRecords& r) {
                TStatoGPS& s = r.Strumento.StatoGPS;
                s.EstGPSLat = 600000.0 + k;
                s.NordGPSLat = 5000000.0 + k;
                s.Direz = k % 400;
                s.Ora = "10:00:" + std::to_string(k % 60);
                r.Strumento.Precisione.NavValid = static_cast<std::uint8_t>(k % 5);
                r.DoppioGPS.Est = 600000.0 + k;
                s.Moving.AddData(2, s.EstGPSLat, s.NordGPSLat, s.Direz, 1.0, 0, static_cast<platform::Tick>(k), 10);
            });
        }
        done = true;
    });
    auto reader = [&] {
        ++readersReady;
        while (!done) {
            const GnssSnapshot s = g.Snapshot();
            const double k = s.StatoGPS.EstGPSLat - 600000.0;
            if (k > 0 && (s.StatoGPS.NordGPSLat - 5000000.0 != k || s.DoppioGPS.Est - 600000.0 != k ||
                          s.StatoGPS.Direz != static_cast<int>(k) % 400 ||
                          s.StatoGPS.Ora != "10:00:" + std::to_string(static_cast<int>(k) % 60)))
                ++bad;
        }
    };
    std::thread r1(reader);
    std::thread r2([&] {
        ++readersReady;
        while (!done)
            g.Leggi([&](const GnssRecords& r) {
                if (r.Strumento.StatoGPS.Moving.NumCampioni() > 10)
                    ++bad;
            });
    });
    parser.join();
    r1.join();
    r2.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_DOUBLE_EQ(g.Snapshot().StatoGPS.EstGPSLat, 600000.0 + kFixes);
}

// Device threads take the current configuration once per cycle while the
// window edits copies and commits them.
TEST(ModelThreads, ToolConfigurationsAreCopiedOnWrite)
{
    TAttrezzo a;
    a.Aggiungi(std::make_unique<TDatiAttrezzo>());
    a.Aggiungi(std::make_unique<TDatiAttrezzo>());
    ASSERT_TRUE(a.ImpostaCorrente(0));
    std::atomic<bool> done{false};
    std::atomic<long> bad{0};

    // Every committed configuration keeps its width, its strip text and its
    // controller port consistent with one another.
    auto consistent = [](const TDatiAttrezzo& t) {
        const int w = static_cast<int>(t.LargMax);
        return t.TrattStr == std::to_string(w) && t.GestioneSezioniDev.Porta == "COM" + std::to_string(w) &&
               t.LargLstDenti.size() == static_cast<std::size_t>(w % 5);
    };
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(a.Modifica(i, [i](TDatiAttrezzo& t) {
            t.LargMax = 3 + i;
            t.TrattStr = std::to_string(3 + i);
            t.GestioneSezioniDev.Porta = "COM" + std::to_string(3 + i);
            t.LargLstDenti.assign(static_cast<std::size_t>(3 + i), TDenti{});
        }));

    std::vector<std::thread> devices;
    for (int d = 0; d < 3; ++d)
        devices.emplace_back([&] {
            while (!done) {
                const std::shared_ptr<const TDatiAttrezzo> cur = a.Corrente(); // once per cycle
                if (cur && !consistent(*cur))
                    ++bad;
            }
        });
    std::thread window([&] {
        for (int i = 1; i <= 2000; ++i) {
            a.Modifica(0, [i](TDatiAttrezzo& t) {
                t.LargMax = i;
                t.TrattStr = std::to_string(i);
                t.GestioneSezioniDev.Porta = "COM" + std::to_string(i);
                t.LargLstDenti.assign(static_cast<std::size_t>(i % 5), TDenti{});
            });
            if (i % 100 == 0)
                a.ImpostaCorrente(i % 200 == 0 ? 0 : 1);
        }
    });
    std::thread computation([&] { // rebuilds the strips of the current tool
        for (int i = 0; i < 500; ++i)
            a.ModificaCorrente([](TDatiAttrezzo& t) {
                t.LargLstDenti.assign(static_cast<std::size_t>(static_cast<int>(t.LargMax) % 5), TDenti{});
            });
    });
    window.join();
    computation.join();
    done = true;
    for (auto& t : devices)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_DOUBLE_EQ(a.Elemento(0)->LargMax, 2000.0); // no edit was lost
}

// Writers (computation thread, device threads) change the map objects while
// the drawing thread walks them.
TEST(ModelThreads, MapObjectStoreUnderWritersAndAReader)
{
    CElemVK store;
    std::atomic<bool> done{false};
    std::atomic<long> bad{0};
    std::thread reader([&] {
        while (!done)
            store.Leggi([&](const CElemVK::Liste& l) {
                for (const ROgg& o : l.LOgg)
                    if (o.Tipo.empty() || (o.Tipo == "OFFSET" && o.Testo != "off"))
                        ++bad;
                for (std::size_t i = 1; i < l.LAree.size(); ++i)
                    if (l.LAree[i].NArea != l.LAree[i - 1].NArea + 1)
                        ++bad;
            });
    });
    std::thread offsets([&] {
        for (int i = 0; i < 2000; ++i) {
            store.DelAllObjsByType("OFFSET");
            store.AddObj("OFFSET", i, i, 0, 0, 3, 0, 0, 0x00A5FF, 0x00A5FF, "off");
            // A compound change in one step: the reader sees before or after.
            store.Modifica([i](CElemVK::Liste& l) {
                std::erase_if(l.LOgg, [](const ROgg& o) { return o.Tipo == "OFFSET"; });
                ROgg o;
                o.Tipo = "OFFSET";
                o.Testo = "off";
                o.X1 = i;
                l.LOgg.push_back(o);
            });
        }
    });
    std::thread markers([&] {
        for (int i = 0; i < 2000; ++i) {
            store.AddObj("_PAUSE", i, i, 0, 0, 1, 1, 0, 1, 1, "P");
            if (i % 3 == 0)
                store.DelObjByCoord("_PAUSE", i, i);
        }
    });
    std::thread areas([&] {
        RArea a;
        a.IsActive = true;
        for (int i = 0; i < 2000; ++i) {
            store.AddArea(a);
            if (i % 500 == 0)
                store.Empty(true, false, false, false);
        }
    });
    offsets.join();
    markers.join();
    areas.join();
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    const CElemVK::Liste l = store.Copia();
    int pauses = 0;
    for (const ROgg& o : l.LOgg)
        pauses += o.Tipo == "_PAUSE";
    EXPECT_EQ(pauses, 2000 - 667);
}

// The window and computation threads queue receiver commands while the
// reader thread sends them: none is lost or sent twice.
TEST(ModelThreads, ChannelCommandQueue)
{
    TZRCanalCom gps1;
    constexpr int kPerWriter = 3000;
    std::atomic<int> writersLeft{2};
    std::vector<std::string> sent;
    std::thread readerThread([&] {
        while (writersLeft > 0 || !gps1.MsgToSend.Vuota()) {
            if (auto line = gps1.MsgToSend.Preleva())
                sent.push_back(*line);
            else
                std::this_thread::yield();
        }
    });
    auto writer = [&](const char* who) {
        for (int i = 0; i < kPerWriter; ++i)
            gps1.MsgToSend.Accoda(std::string(who) + std::to_string(i));
        --writersLeft;
    };
    std::thread w1(writer, "UNLOG GPGSV ");
    std::thread w2(writer, "$PMCAG ");
    w1.join();
    w2.join();
    readerThread.join();
    ASSERT_EQ(sent.size(), 2u * kPerWriter);
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size());
    // Each writer's lines leave in the order they were queued.
    int last1 = -1;
    for (const std::string& s : sent)
        if (s.rfind("UNLOG GPGSV ", 0) == 0) {
            const int n = std::stoi(s.substr(12));
            EXPECT_EQ(n, last1 + 1);
            last1 = n;
        }
}

TEST(ModelThreads, SharedTextsFromManyThreads)
{
    std::vector<std::thread> threads;
    std::vector<const std::string*> first(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &first] {
            for (int i = 0; i < 2000; ++i) {
                InternedText x = "MappeDiResa_" + std::to_string(i % 50);
                InternedText y = "PASS_START";
                if (i == 0)
                    first[static_cast<std::size_t>(t)] = &y.str();
                if (x.view().rfind("MappeDiResa_", 0) != 0)
                    ADD_FAILURE();
            }
        });
    for (auto& t : threads)
        t.join();
    for (const std::string* p : first)
        EXPECT_EQ(p, first[0]);
}

} // namespace
} // namespace velkor
