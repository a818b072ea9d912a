// labels: nmea
//
// Damaged input: the malformed sentences of nmea-fuzzy-cases.log and every
// shared log with random bytes flipped, inserted and dropped. Nothing may
// crash, and no line that fails its checksum (by a reckoning of this test's
// own) may be taken; logs are taken only with their CRC. The random seed
// comes from VELKOR_NMEA_SEED (a fixed default, so CI runs the same
// corruption every time).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "positioning/log_ricevitore.h"
#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

std::uint32_t seme()
{
    const char* t = std::getenv("VELKOR_NMEA_SEED");
    return t != nullptr ? static_cast<std::uint32_t>(std::strtoul(t, nullptr, 10)) : 20260305U;
}

// CRC-32 of NovAtel logs, bit by bit, written apart from the code under test.
std::uint32_t crcLento(std::string_view s)
{
    std::uint32_t crc = 0;
    for (const char c : s) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
    }
    return crc;
}

bool crcGiusto(std::string_view riga)
{
    const std::size_t h = riga.find('#');
    const std::size_t star = riga.find('*', h);
    if (h == std::string_view::npos || star == std::string_view::npos || riga.size() < star + 9)
        return false;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", crcLento(riga.substr(h + 1, star - h - 1)));
    for (int i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(riga[star + 1 + i])) != buf[i])
            return false;
    return true;
}

struct Verifica final : GnssLineSink {
    NmeaParser* parser = nullptr;
    int righe = 0;
    int prese = 0;
    std::vector<std::string> errori;

    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view l) override
    {
        ++righe;
        const RisultatoRiga r = parser->ElaboraRiga(canal, l);
        const bool presa = r.Esito != EsitoRiga::ChecksumErrato && r.Esito != EsitoRiga::Ignorata;
        prese += presa ? 1 : 0;
        if (!presa)
            return GnssLineOutcome::Done;
        if (l.front() == '$' && l.substr(0, 5) != "$&IMU" && !testing::checksumGiusto(l))
            errori.emplace_back("taken with a bad checksum: " + std::string(l));
        if ((r.Tipo == TipoRiga::LogHeading || (r.Tipo == TipoRiga::LogBase)) && !crcGiusto(l))
            errori.emplace_back("log taken with a bad CRC: " + std::string(l));
        return GnssLineOutcome::Done;
    }
};

struct Banco {
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{100};
    std::unique_ptr<NmeaParser> parser;
    std::array<TZRCanalCom, 3> canali;
    Verifica verifica;

    Banco()
    {
        NmeaParserOpzioni op;
        op.Orologio = &orologio;
        op.Simulazioni = {true, true, true, true};
        op.Hooks.CalcolaMovimento = [](GnssRecords& r, platform::Tick) {
            r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti);
        };
        parser = std::make_unique<NmeaParser>(stato, datum, op);
        for (int i = 0; i < 3; ++i)
            canali[static_cast<std::size_t>(i)].Canale = i + 1;
        stato.Scrivi([](GnssRecords& r) {
            r.Strumento.Base.Prevista = true;
            r.AlignNov.Attivo = true;
            r.HeadingU.Attivo = true;
            r.DoppioGPS.Attivo = true;
            r.TriploGPS.Attivo = true;
        });
        verifica.parser = parser.get();
    }

    // The state stays sane: nothing that is not a number.
    void controllaStato() const
    {
        const GnssRecords r = stato.Copia();
        const TStatoGPS& s = r.Strumento.StatoGPS;
        for (const double v : {s.EstGPSLat, s.NordGPSLat, s.Quota, s.LatitSesDec, s.LongiSesDec, s.Speed, s.DirDaGPS,
                               r.DoppioGPS.Est, r.TriploGPS.Nord, r.AlignNov.In_Direz, r.Strumento.Base.Est})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(std::fabs(s.EstGPSLat), 10000000.0);
        EXPECT_LE(std::fabs(s.NordGPSLat), 10000000.0);
    }
};

std::string corrompi(const std::string& in, std::mt19937& rng)
{
    std::string out;
    out.reserve(in.size() + in.size() / 50);
    std::uniform_int_distribution<int> dado(0, 199);
    for (const char c : in) {
        const int d = dado(rng);
        if (d == 0)
            continue; // dropped
        if (d == 1) {
            out.push_back(static_cast<char>(rng() & 0xFF)); // inserted before
            out.push_back(c);
        } else if (d == 2) {
            out.push_back(static_cast<char>(c ^ (1 << (rng() % 8)))); // one bit flipped
        } else if (d == 3) {
            out.push_back(static_cast<char>("$*,\r\n#<;\"0123456789ABCDEF"[rng() % 26]));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TEST(NmeaCorruzione, FuzzyCasesLog)
{
    const std::string bytes = testing::leggiFile(testing::cartellaGnssLogs() / "nmea-fuzzy-cases.log");
    ASSERT_FALSE(bytes.empty());
    Banco b;
    std::mt19937 rng(seme());
    testing::alimenta(b.canali[0], b.verifica, bytes, rng);
    EXPECT_EQ(b.verifica.errori, std::vector<std::string>{});
    EXPECT_GT(b.verifica.prese, 0);
    b.controllaStato();
}

TEST(NmeaCorruzione, EveryLogWithRandomDamageOnEveryChannel)
{
    std::mt19937 rng(seme());
    int righe = 0;
    for (const auto& log : testing::fileGnssLogs()) {
        const std::string bytes = testing::leggiFile(log);
        for (int giro = 0; giro < 3; ++giro) {
            Banco b;
            const std::string rotto = corrompi(bytes, rng);
            testing::alimenta(b.canali[static_cast<std::size_t>(giro)], b.verifica, rotto, rng);
            EXPECT_EQ(b.verifica.errori, std::vector<std::string>{}) << log;
            b.controllaStato();
            righe += b.verifica.righe;
        }
    }
    EXPECT_GT(righe, 1000);
}

TEST(NmeaCorruzione, ReceiverLogsWithDamage)
{
    // Valid logs and replies, then the same with damage.
    const auto conCrc = [](std::string_view log) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", crcLento(log.substr(1)));
        return std::string(log) + "*" + hex;
    };
    const std::vector<std::string> righe = {
        conCrc("#BSLNXYZA,COM1,0,66.0,FINESTEERING,2211,232444.000,0,0,0;SOL_COMPUTED,NARROW_INT,2.9912,3.1779,"
               "3.3197,0.0070,0.0074,0.0105,\"K250\",35"),
        conCrc("#REFSTATIONA,COM1,0,68.0,FINE,2211,1.0,0,0,0;00000000,-1632851.222,-3662162.724,4944899.271,0,X,\"K\""),
        conCrc("#HEADINGA,COM1,0,1,FINE,1,2.0,0,0,0;SOL_COMPUTED,NARROW_INT,1.5,180.0,0.9,0,0.09,0.18"),
        "<VERSION COM1 0 72.5 FINESTEERING",
        "<     GPSCARD \"D2LR0RCCR\" \"BFN10260117\" \"OEMV3-3.00-2T\" \"3.700\" \"3.701\"",
        "<PSRDOP COM1 0 72.5 FINESTEERING",
        "<     1.7 1.3 0.7 1.1 0.8 10.0 12",
        testing::conChecksum("$GPGGA,100000,5109.0000,N,11401.8000,W,4,12,0.9,1000.0,M,-17.0,M,,"),
        testing::conChecksum("$GPGST,100000,1.0,2,3,4,0.01,0.01,0.02"),
        testing::conChecksum("$GPNTR,100000,4,12.5,3.0,4.0,-1.5,0004"),
    };
    std::string testo;
    for (const std::string& r : righe)
        testo += r + "\r\n";
    std::mt19937 rng(seme());
    for (int giro = 0; giro < 200; ++giro) {
        Banco b;
        testing::alimenta(b.canali[0], b.verifica, giro == 0 ? testo : corrompi(testo, rng), rng);
        EXPECT_EQ(b.verifica.errori, std::vector<std::string>{});
        b.controllaStato();
    }
}

} // namespace
} // namespace velkor
