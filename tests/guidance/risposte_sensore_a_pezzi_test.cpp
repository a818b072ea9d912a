// labels: autosteer serial links
// The angle sensors' replies however the line cuts them: each transcript
// (a run of replies, one per request) goes through the program's own
// exchange (LeggiSensoreAngolo on the device port pool, a pseudo-terminal
// behind it) whole, in 1-byte and 7-byte pieces written back to back, and
// in two halves with a pause longer than the port's 10 ms of line silence
// between them (a USB adapter's latency timer splits a reply so), and gives
// the same readings in the same order.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/dev_guida_automatica.h"
#include "core/impostazioni.h"
#include "guidance/guida_automatica_protocollo.h"
#include "peers/pty_peer.h"
#include "positioning/checksum_dispositivi.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::PtyPair;
using B = std::vector<std::uint8_t>;
using Letture = std::vector<std::optional<std::int32_t>>;

B conCrc(B b) { return GetCRC16(std::move(b)); }
B testo(std::string_view t) { return B(t.begin(), t.end()); }

// How a reply is cut on the line: 0 whole, n > 0 pieces of n bytes back to
// back, -1 two halves with a pause.
struct Taglio {
    const char* nome;
    int pezzo;
};
constexpr Taglio kTagli[] = {{"whole", 0}, {"1-byte pieces", 1}, {"7-byte pieces", 7}, {"two halves", -1}};

// Plays the sensor on the master side: for every request (a whole Modbus
// frame, or a line) the next reply of the transcript, cut as asked.
class Sensore {
public:
    Sensore(const PtyPair& pty, std::vector<B> risposte, bool registri, int pezzo)
        : pty_(pty), risposte_(std::move(risposte)), registri_(registri), pezzo_(pezzo),
          t_([this](std::stop_token st) { ciclo(st); })
    {
    }

private:
    void ciclo(std::stop_token st)
    {
        std::string ricevuti;
        std::size_t prossima = 0;
        while (!st.stop_requested() && prossima < risposte_.size()) {
            ricevuti += pty_.receive(5);
            const bool richiesta = registri_ ? ricevuti.size() >= 8 : ricevuti.find('\n') != std::string::npos;
            if (!richiesta)
                continue;
            ricevuti.clear();
            manda(risposte_[prossima++]);
        }
    }
    void manda(const B& r)
    {
        const std::string s(r.begin(), r.end());
        if (pezzo_ == 0) {
            pty_.send(s);
        } else if (pezzo_ > 0) {
            for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(pezzo_))
                pty_.send(s.substr(i, static_cast<std::size_t>(pezzo_)));
        } else {
            pty_.send(s.substr(0, s.size() / 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pty_.send(s.substr(s.size() / 2));
        }
    }

    const PtyPair& pty_;
    std::vector<B> risposte_;
    bool registri_;
    int pezzo_;
    std::jthread t_;
};

constexpr int kProve = 3;

struct Trascrizione {
    const char* nome;
    std::int32_t tipo; // 0 text sensor, 1 register sensor
    std::int32_t canale;
    std::vector<B> risposte;
    Letture attese;
};

std::vector<Trascrizione> trascrizioni()
{
    B crcErrato = conCrc({1, 3, 2, 0x02, 0x00});
    crcErrato.back() ^= 0x01;
    return {
        {"register sensor, 16-bit registers",
         1,
         0,
         {conCrc({1, 3, 2, 0x01, 0x12}), conCrc({1, 3, 2, 0x00, 0xF0}), conCrc({1, 3, 2, 0x7F, 0x01})},
         {0x011200, 0x00F000, 0x7F0100}},
        {"register sensor, 24-bit values",
         1,
         2,
         {conCrc({1, 3, 3, 0x01, 0x12, 0x34}), conCrc({1, 3, 3, 0x00, 0x00, 0x07})},
         {0x011234, 0x000007}},
        {"register sensor, an exception and a bad CRC between good replies",
         1,
         0,
         {conCrc({1, 3, 2, 0x01, 0x00}), conCrc({1, 0x83, 0x02}), crcErrato, conCrc({1, 3, 2, 0x03, 0x00})},
         {0x010000, std::nullopt, std::nullopt, 0x030000}},
        {"text sensor, several channels a reply",
         0,
         4,
         {testo("Analog3=11\r\nAnalog4=2222\r\n"), testo("Analog4=1234\r\nAnalog5=9\r\n"),
          testo("Analog4= 56 \r\n")},
         {2222, 1234, 56}},
        {"text sensor, a reply without the channel and a garbled value",
         0,
         1,
         {testo("Analog1=40000\r\n"), testo("Analog2=5\r\n"), testo("Analog1=12x4\r\n"), testo("Analog1=7\n")},
         {40000, std::nullopt, std::nullopt, 7}},
    };
}

TEST(RisposteSensoreAPezzi, EveryTranscriptGivesTheSameReadingsHoweverTheLineCutsIt)
{
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("velkor_sensore_pezzi_" + std::to_string(rd()));
    fs::create_directories(dir);
    Impostazioni imp;
    for (const Trascrizione& t : trascrizioni()) {
        for (const Taglio& taglio : kTagli) {
            SCOPED_TRACE(std::string(t.nome) + ", " + taglio.nome);
            // A peer starved past the program's reply window (a loaded
            // machine) shows as a missed reading: such a run is tried
            // again, up to three times. A reader that cannot put the pieces
            // together fails every time.
            Letture lette;
            for (int prova = 0; prova < kProve && lette != t.attese; ++prova) {
                PtyPair pty;
                DeviceIoEnv env(imp, dir, DeviceIoHooks{});
                TPorteUsate pool(env, platform::PortResolver({{{"COM3", pty.slavePath()}}, {}}));
                pool.ApriPorta("COM3", 115200);
                ASSERT_GE(pool.IndicePorta("COM3"), 0);
                TGuidaAutomaticaDev dev;
                dev.CmdUsbSensAng = "R";
                dev.VolUsbCanale[static_cast<std::size_t>(t.tipo)] = t.canale;
                Sensore sensore(pty, t.risposte, t.tipo == 1, taglio.pezzo);
                lette.clear();
                for (std::size_t i = 0; i < t.risposte.size(); ++i)
                    lette.push_back(LeggiSensoreAngolo(pool, "COM3", t.tipo, dev));
                pool.ChiudiPorta("COM3");
            }
            EXPECT_EQ(lette, t.attese);
        }
    }
    fs::remove_all(dir);
}

// The reading's own rule of a whole reply, as the pieces grow.
TEST(RisposteSensoreAPezzi, AReplyIsWholeOnlyWithItsLastByte)
{
    const B registri = conCrc({1, 3, 2, 0x01, 0x12});
    const B ventiquattro = conCrc({1, 3, 3, 0x01, 0x12, 0x34});
    const B eccezione = conCrc({1, 0x83, 0x02});
    const B eco = conCrc({1, 6, 0x60, 0x02, 0x00, 0x40});
    for (const B* r : {&registri, &ventiquattro, &eccezione, &eco}) {
        for (std::size_t n = 0; n < r->size(); ++n)
            EXPECT_FALSE(RispostaRtuCompleta(std::span(r->data(), n))) << n << " of " << r->size();
        EXPECT_TRUE(RispostaRtuCompleta(*r));
    }
    const std::string a = "Analog3=11\r\nAnalog4=2222\r\n";
    for (std::size_t n = 0; n < a.size(); ++n)
        EXPECT_EQ(RispostaSensoreACompleta(a.substr(0, n), 4), n >= a.size() - 1) << a.substr(0, n);
    EXPECT_FALSE(RispostaSensoreACompleta("Analog4", 4)) << "the key may go on (Analog41)";
    EXPECT_FALSE(RispostaSensoreACompleta("Analog41=5\r\n", 4));
}

} // namespace
} // namespace velkor
