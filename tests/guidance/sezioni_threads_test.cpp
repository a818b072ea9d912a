// The job's section state is rebuilt aside and published whole: a reader
// (the drawing thread) never sees the strip text of one switching with the
// strips or the total of another.
// labels: geometry threads

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "guidance/crea_sezioni.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

std::string stripsText(const TSezioni& s)
{
    std::string out;
    for (const TDenti& d : s.LargLstDenti)
        out += (out.empty() ? "" : "#") + platform::formatFixed(d.PrgIniz, 3) + ";" +
               platform::formatFixed(d.PrgFine, 3);
    return out;
}

TEST(SezioniThreads, ReadersSeeWholeStates)
{
    SezioniPubblicate pub;
    TSezioni start;
    start.LargSezStr = "F0.5#1#1#1";
    start.SezAttiveStr = "<ALL>";
    ToolExtensionCalc(start);
    pub.Pubblica(start);

    std::atomic<bool> done{false};
    std::atomic<long> bad{0};
    std::atomic<long> reads{0};
    std::atomic<int> ready{0};
    auto reader = [&] {
        ++ready;
        // At least one read, even when this thread runs only after the writer ended.
        do {
            const auto s = pub.Leggi();
            double sum = 0;
            for (const TDenti& d : s->LargLstDenti)
                sum += d.Lung;
            if (stripsText(*s) != s->TrattStr || std::abs(sum - s->LargTotAttiva) > 1e-9)
                ++bad;
            ++reads;
        } while (!done.load());
    };
    std::thread r1(reader);
    std::thread r2(reader);
    const char* codes[] = {"L3", "L2", "L1", "L0", "R1", "R2", "R3"};
    while (ready.load() < 2)
        std::this_thread::yield();
    for (int i = 0; i < 3000; ++i) {
        const char* c = codes[i % 7];
        const bool on = (i / 7) % 2 == 1;
        pub.Modifica([&](TSezioni& s) {
            s.SezAttiveStr = on ? ToolLargAttivaSez(s.SezAttiveStr, c, true) : ToolLargDisattivaSez(s.SezAttiveStr, c, true);
            ToolExtensionCalc(s);
        });
    }
    done = true;
    r1.join();
    r2.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    // The last round switched everything on, the last four switchings took
    // the left side and the centre off: the right sections remain.
    EXPECT_EQ(pub.Leggi()->TrattStr, "0.500;3.500");
}

} // namespace
} // namespace velkor
