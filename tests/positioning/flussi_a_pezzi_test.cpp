// labels: links serial
// The stream readers do not depend on how the bytes arrive: each recorded
// transcript is fed whole, in 1-byte and in 7-byte reads, and gives the same
// results in the same order. The receivers' NMEA sentences, logs and replies
// (every recorded log of tests/data/gnss-logs) through the line assembly;
// the VG50 and the binary inclinometers' frames through their decoders, which
// keep the bytes of a frame not yet whole between reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/canali.h"
#include "peers/inclinometri_peer.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/gnss_line_assembler.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

using testpeers::Bytes;

constexpr std::size_t kTutto = 0; // the whole transcript in one read

// `b` in reads of `passo` bytes (kTutto: one read).
std::vector<std::span<const std::uint8_t>> letture(std::span<const std::uint8_t> b, std::size_t passo)
{
    std::vector<std::span<const std::uint8_t>> out;
    const std::size_t n = passo == kTutto ? std::max<std::size_t>(b.size(), 1) : passo;
    for (std::size_t i = 0; i < b.size(); i += n)
        out.push_back(b.subspan(i, std::min(n, b.size() - i)));
    return out;
}

class Righe : public GnssLineSink {
public:
    GnssLineOutcome OnLine(TZRCanalCom&, std::string_view line) override
    {
        righe.emplace_back(line);
        return GnssLineOutcome::Done;
    }
    std::vector<std::string> righe;
};

std::vector<std::string> righeA(const std::string& testo, std::size_t passo)
{
    TZRCommConf conf;
    Righe r;
    const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(testo.data()), testo.size());
    for (const auto l : letture(b, passo))
        AssemblaBlocco(conf.GPS1, l, r);
    return r.righe;
}

TEST(FlussiAPezzi, ReceiverLogsGiveTheSameLinesInAnyReads)
{
    const auto logs = testing::fileGnssLogs();
    ASSERT_GE(logs.size(), 5u);
    for (const auto& f : logs) {
        SCOPED_TRACE(f.filename().string());
        const std::string testo = testing::leggiFile(f);
        const std::vector<std::string> intere = righeA(testo, kTutto);
        ASSERT_GT(intere.size(), 10u);
        EXPECT_EQ(righeA(testo, 1), intere);
        EXPECT_EQ(righeA(testo, 7), intere);
    }
}

struct Lettura {
    double X, Y;
    bool operator==(const Lettura&) const = default;
};

// The readings each read gives (a read completing several frames gives the
// last one, as the port's reader takes it).
template <class F>
std::vector<Lettura> lettureA(const Bytes& b, std::size_t passo, F&& decodifica)
{
    std::vector<std::uint8_t> resto;
    std::vector<Lettura> out;
    for (const auto l : letture(b, passo)) {
        const AngoliInclinometro a = decodifica(resto, l);
        if (a.OkX && a.OkY)
            out.push_back({a.X, a.Y});
    }
    EXPECT_TRUE(resto.empty()) << "a whole transcript leaves nothing behind";
    return out;
}

// `parte` holds `tutte`'s readings in their order.
bool inOrdine(const std::vector<Lettura>& parte, const std::vector<Lettura>& tutte)
{
    std::size_t j = 0;
    for (const Lettura& l : parte) {
        while (j < tutte.size() && !(tutte[j] == l))
            ++j;
        if (j++ == tutte.size())
            return false;
    }
    return true;
}

TEST(FlussiAPezzi, InclinometerFramesGiveTheSameReadingsInAnyReads)
{
    auto unisci = [](std::initializer_list<Bytes> parti) {
        Bytes out;
        for (const Bytes& p : parti)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    using testpeers::frameBinarioSomma;
    using testpeers::grezzoBinario;
    using testpeers::rispostaVG50;
    struct Caso {
        const char* nome;
        Bytes trascrizione;
        std::vector<Lettura> attese;
        bool vg50;
    };
    const std::vector<Caso> casi = {
        {"VG50 answers, noise between them",
         unisci({rispostaVG50(0, 1.5, -2.25), Bytes{0x00, 0x77, 0x0D}, rispostaVG50(0, 3.0, 4.0), rispostaVG50(0, -12.5, 7.75)}),
         {{1.5, -2.25}, {3.0, 4.0}, {-12.5, 7.75}},
         true},
        {"binary frames with their sums, a broken one between",
         unisci({frameBinarioSomma(grezzoBinario(12.0), grezzoBinario(-3.0)), Bytes{0x55, 0x53, 0x01},
                 frameBinarioSomma(grezzoBinario(1.0), grezzoBinario(2.0)),
                 frameBinarioSomma(grezzoBinario(-45.0), grezzoBinario(30.0))}),
         {{12.0, -3.0}, {1.0, 2.0}, {-45.0, 30.0}},
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto decodifica = [&c](std::vector<std::uint8_t>& r, std::span<const std::uint8_t> l) {
            return c.vg50 ? DecodificaVG50(r, l, "0", "0", "X", "Y") : DecodificaBinario(r, l);
        };
        // Byte by byte every frame is seen, as it completes.
        EXPECT_EQ(lettureA(c.trascrizione, 1, decodifica), c.attese);
        // In larger reads the last frame of each read: the same readings in
        // the same order, and the same last one.
        for (const std::size_t passo : {std::size_t{7}, kTutto}) {
            const std::vector<Lettura> l = lettureA(c.trascrizione, passo, decodifica);
            ASSERT_FALSE(l.empty()) << passo;
            EXPECT_TRUE(inOrdine(l, c.attese)) << passo;
            EXPECT_EQ(l.back(), c.attese.back()) << passo;
        }
    }
}

} // namespace
} // namespace velkor
