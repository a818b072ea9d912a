// labels: tilt serial links
// The inclinometers' replies however the line cuts them: each transcript (a
// run of replies, one per reading) goes through the program's own reading
// of the port (TGestioneInclinazione on the device port pool, a
// pseudo-terminal behind it) whole, in 1-byte and 7-byte pieces written back
// to back, and in two halves with a pause longer than the port's 10 ms of
// line silence between them (a USB adapter's latency timer splits a reply
// so), and gives the same readings in the same order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/impostazioni.h"
#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace testpeers;

struct Taglio {
    const char* nome;
    int pezzo; // 0 whole, n > 0 pieces of n bytes back to back, -1 two halves with a pause
};
constexpr Taglio kTagli[] = {{"whole", 0}, {"1-byte pieces", 1}, {"7-byte pieces", 7}, {"two halves", -1}};

void manda(const PtyPair& pty, const std::string& s, int pezzo)
{
    if (pezzo == 0) {
        pty.send(s);
    } else if (pezzo > 0) {
        for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(pezzo))
            pty.send(s.substr(i, static_cast<std::size_t>(pezzo)));
    } else {
        pty.send(s.substr(0, s.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.send(s.substr(s.size() / 2));
    }
}

enum class Tipo { VG50, Binario, RS485, Analogico };

struct Trascrizione {
    const char* nome;
    Tipo tipo;
    std::vector<Bytes> risposte;
    std::vector<std::string> attese;
};

Bytes testo(std::string_view t) { return Bytes(t.begin(), t.end()); }

Bytes unisci(std::initializer_list<Bytes> parti)
{
    Bytes out;
    for (const Bytes& p : parti)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string scrivi(const AngoliInclinometro& a)
{
    char s[96];
    std::snprintf(s, sizeof s, "X %.2f %s, Y %.2f %s", a.X, a.OkX ? "ok" : "no", a.Y, a.OkY ? "ok" : "no");
    return s;
}

std::vector<Trascrizione> trascrizioni()
{
    Bytes sommaErrata = rispostaVG50(3, 1.0, 1.0);
    sommaErrata.back() ^= 0x01;
    Bytes binarioErrato = frameBinarioSomma(grezzoBinario(30.0), grezzoBinario(30.0));
    binarioErrato.back() ^= 0x01;
    return {
        // Addresses 2 (X) and 3 (Y), each asked for its angles.
        {"VG50, two addresses",
         Tipo::VG50,
         {unisci({rispostaVG50(2, -12.34, 5.0), rispostaVG50(3, 0.5, -8.25)}),
          unisci({Bytes{0x00, 0x77, 0x0D}, rispostaVG50(3, 1.5, 2.5), rispostaVG50(2, 7.75, 0.0)}),
          unisci({rispostaVG50(2, 95.0, 95.0), sommaErrata, rispostaVG50(3, 0.0, 45.0)}),
          unisci({rispostaVG50(2, 3.0, 4.0), sommaErrata})},
         {"X -12.34 ok, Y -8.25 ok", "X 7.75 ok, Y 2.50 ok", "X 85.00 ok, Y 45.00 ok", "X 3.00 ok, Y 0.00 no"}},
        {"binary stream, frames with their sum",
         Tipo::Binario,
         {frameBinarioSomma(grezzoBinario(12.0), grezzoBinario(-3.0)),
          unisci({Bytes{0x55, 0x00, 0x53, 0xFF}, binarioErrato, frameBinarioSomma(grezzoBinario(-45.0), 0)}),
          unisci({Bytes{0x55, 0x53, 0x01}, frameBinarioSomma(grezzoBinario(1.0), grezzoBinario(2.0))})},
         {"X 12.00 ok, Y -3.00 ok", "X -45.00 ok, Y 0.00 ok", "X 1.00 ok, Y 2.00 ok"}},
        {"RS485 text, letters A B and C D",
         Tipo::RS485,
         {testo("Z9A-1.75BC0.5D"), testo("A12.5BC-3D\r\n"), testo("C2DA1B"), testo("A7BCxD"), testo("A3.5B")},
         {"X -1.75 ok, Y 0.50 ok", "X 12.50 ok, Y -3.00 ok", "X 1.00 ok, Y 2.00 ok", "X 7.00 ok, Y 0.00 no",
          "X 3.50 ok, Y 0.00 no"}},
        {"integer text, letters e and f",
         Tipo::Analogico,
         {testo("e26000Ef24000F\r\n"), testo("f100Fe200E"), testo("e12x4Ef5F"), testo("e25000E")},
         {"X 26000.00 ok, Y 24000.00 ok", "X 200.00 ok, Y 100.00 ok", "X 0.00 ok, Y 5.00 ok",
          "X 25000.00 ok, Y 0.00 ok"}},
    };
}

std::string leggi(TGestioneInclinazione& g, Tipo tipo)
{
    switch (tipo) {
    case Tipo::VG50: return scrivi(g.RiceviInclinometroVG50("COM6", "2", "3", "X", "Y"));
    case Tipo::Binario: return scrivi(g.RiceviInclinometroBinario("COM6"));
    case Tipo::RS485: return scrivi(g.RiceviInclinometroRS485("COM6", "A", "B", "C", "D"));
    case Tipo::Analogico: {
        AngoliInclinometro a;
        std::int32_t x = 0, y = 0;
        g.RiceviInclinometroAnalogico("COM6", "e", "f", x, y);
        a.X = x;
        a.Y = y;
        a.OkX = a.OkY = true;
        return scrivi(a);
    }
    }
    return {};
}

constexpr int kProve = 3;

TEST(InclinometriAPezzi, EveryTranscriptGivesTheSameReadingsHoweverTheLineCutsIt)
{
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("velkor_inclinometri_pezzi_" + std::to_string(rd()));
    fs::create_directories(dir);
    Impostazioni imp;
    for (const Trascrizione& t : trascrizioni()) {
        for (const Taglio& taglio : kTagli) {
            SCOPED_TRACE(std::string(t.nome) + ", " + taglio.nome);
            // A writer started late on a loaded machine misses the first
            // read's window: such a run is tried again, up to three times.
            // A reader that cannot put the pieces together fails every time.
            std::vector<std::string> lette;
            for (int prova = 0; prova < kProve && lette != t.attese; ++prova) {
                PtyPair pty;
                DeviceIoEnv env(imp, dir, DeviceIoHooks{});
                TPorteUsate pool(env, platform::PortResolver({{{"COM6", pty.slavePath()}}, {}}));
                pool.ApriPorta("COM6", 115200);
                ASSERT_GE(pool.IndicePorta("COM6"), 0);
                TGestioneInclinazione g(pool);
                lette.clear();
                for (const Bytes& r : t.risposte) {
                    if (t.tipo == Tipo::VG50)
                        g.InviaInclinometroVG50("COM6", "2", "3");
                    std::jthread scrittore([&] { manda(pty, comeTesto(r), taglio.pezzo); });
                    lette.push_back(leggi(g, t.tipo));
                }
                pool.ChiudiPorta("COM6");
            }
            EXPECT_EQ(lette, t.attese);
        }
    }
    fs::remove_all(dir);
}

// The rules, as the bytes of a reply grow: whole only with the last byte
// that completes what is asked, and whole from then on.
TEST(InclinometriAPezzi, AReplyIsWholeOnlyOnceItHoldsWhatIsAsked)
{
    // VG50: an answer begun is awaited whole; after whole answers, one
    // still owed is awaited a little (a further line); noise alone awaits
    // nothing.
    using enum Completezza;
    const Bytes vg50 = unisci({rispostaVG50(2, 1.0, 2.0), rispostaVG50(3, 3.0, 4.0)});
    for (std::size_t n = 1; n <= vg50.size(); ++n) {
        const std::span<const std::uint8_t> b(vg50.data(), n);
        EXPECT_EQ(RispostaVG50Completa(b, "2", "3"), n == 28 ? Intera : n == 14 ? Righe : Incompleta) << n;
        EXPECT_EQ(RispostaVG50Completa(b, "2", ""), n >= 14 ? Intera : Incompleta) << n;
        EXPECT_EQ(RispostaVG50Completa(b, "3", "3"), n == 28 ? Intera : n == 14 ? Righe : Incompleta) << n;
    }
    EXPECT_EQ(RispostaVG50Completa(Bytes{0x01, 0x02, 0x03}, "2", "3"), Intera) << "noise: nothing is coming";
    EXPECT_EQ(RispostaVG50Completa(unisci({Bytes{0x77, 0x04}, rispostaVG50(2, 1.0, 2.0), Bytes{0x55, 0x77, 0x0D}}),
                                   "2", "3"),
              Incompleta)
        << "noise, an answer, and the start of the next";
    EXPECT_EQ(RispostaVG50Completa(unisci({rispostaVG50(2, 1.0, 2.0), Bytes{0x77, 0x04, 0x03, 0x04}}), "2", "3"),
              Righe)
        << "a request's echo is no answer begun";
    EXPECT_EQ(RispostaVG50Completa(Bytes{0x01}, "", ""), Intera) << "nothing asked, nothing awaited";

    const Bytes lungo = frameBinarioSomma(grezzoBinario(5.0), 0);
    for (std::size_t n = 0; n <= lungo.size(); ++n)
        EXPECT_EQ(RispostaBinarioCompleta(std::span(lungo.data(), n)), n == lungo.size()) << n;
    // A short frame is known whole when the next one starts.
    const Bytes corti = unisci({frameBinario(1, 2), Bytes{0x55, 0x53}});
    EXPECT_FALSE(RispostaBinarioCompleta(std::span(corti.data(), 8)));
    EXPECT_TRUE(RispostaBinarioCompleta(corti));

    struct Caso {
        const char* testo;
        bool intera;
    };
    for (const Caso c : {Caso{"", false}, Caso{"A1.5", false}, Caso{"A1.5B", false}, Caso{"A1.5BC2", false},
                         Caso{"A1.5BC2D", true}, Caso{"D9C2DA1B", true},
                         // X has come round again: Y is not coming.
                         Caso{"A1BA", false}, Caso{"A1BA2B", true}}) {
        EXPECT_EQ(RispostaRS485Completa(c.testo, "A", "B", "C", "D"), c.intera) << c.testo;
    }
    EXPECT_TRUE(RispostaRS485Completa("A1B", "A", "B", "", "")) << "an axis without letters is not awaited";
    for (const Caso c : {Caso{"e1", false}, Caso{"e1E", false}, Caso{"e1Ef2F", true}, Caso{"E1e", false},
                         Caso{"f2Fe1E", true}, Caso{"f2Ff3F", true}}) {
        EXPECT_EQ(RispostaAnalogicoCompleta(c.testo, "e", "f"), c.intera) << c.testo;
    }
}

} // namespace
} // namespace velkor
