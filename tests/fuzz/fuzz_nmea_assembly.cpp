// Any bytes as a receiver's output, on any channel: assembling and parsing
// must never crash, no sentence whose checksum is wrong may be taken, and the
// GNSS state holds no value that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/gnss_state.h"
#include "positioning/datum.h"
#include "positioning/gnss_line_assembler.h"
#include "positioning/nmea_parser.h"

namespace {

// The checksum reckoned here, apart from the code under test.
bool checksumGiusto(std::string_view l)
{
    const std::size_t star = l.find('*');
    if (l.empty() || l.front() != '$' || star == std::string_view::npos || star + 3 > l.size())
        return false;
    unsigned x = 0;
    for (std::size_t i = 0; i < star; ++i)
        if (l[i] != '$')
            x ^= static_cast<unsigned char>(l[i]);
    static constexpr char kHex[] = "0123456789ABCDEF";
    return l[star + 1] == kHex[x >> 4] && l[star + 2] == kHex[x & 15];
}

struct Controllo final : velkor::GnssLineSink {
    velkor::NmeaParser* parser = nullptr;
    velkor::GnssLineOutcome OnLine(velkor::TZRCanalCom& c, std::string_view l) override
    {
        if (l.size() < 10 || l.size() > 301)
            std::abort(); // the assembler's promise
        const velkor::RisultatoRiga r = parser->ElaboraRiga(c, l);
        const bool presa = r.Esito != velkor::EsitoRiga::ChecksumErrato && r.Esito != velkor::EsitoRiga::Ignorata;
        if (presa && l.front() == '$' && l.substr(0, 5) != "$&IMU" && !checksumGiusto(l))
            std::abort();
        // The same sentence with its checksum put right, so the decoding
        // behind the check is reached too.
        if (l.front() == '$' && !checksumGiusto(l)) {
            std::string giusta(l.substr(0, l.find('*')));
            unsigned x = 0;
            for (const char ch : giusta)
                if (ch != '$')
                    x ^= static_cast<unsigned char>(ch);
            static constexpr char kHex[] = "0123456789ABCDEF";
            giusta += '*';
            giusta += kHex[x >> 4];
            giusta += kHex[x & 15];
            if (giusta.size() <= 301)
                (void)parser->ElaboraRiga(c, giusta);
        }
        return velkor::GnssLineOutcome::Done;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const velkor::TClassDatum datum;
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    velkor::GnssState stato;
    stato.Scrivi([&](velkor::GnssRecords& r) {
        r.Strumento.Base.Prevista = (scelta & 0x10) != 0;
        r.Strumento.Opzioni.NMEAinGSA = (scelta & 0x20) != 0;
        r.AlignNov.Attivo = r.HeadingU.Attivo = r.DoppioGPS.Attivo = r.TriploGPS.Attivo = (scelta & 0x40) != 0;
    });
    velkor::platform::FakeClock orologio(1);
    velkor::NmeaParserOpzioni op;
    op.Orologio = &orologio;
    op.Oggi = [] { return velkor::CivilDate{2026, 3, 5}; };
    op.Casuale = [](int m) { return m / 3; };
    const bool sim = (scelta & 0x80) != 0;
    op.Simulazioni = {sim, sim, sim, sim};
    velkor::NmeaParser parser(stato, datum, op);
    velkor::TZRCanalCom canale;
    canale.Canale = 1 + scelta % 3;
    Controllo sink;
    sink.parser = &parser;

    // Chunks of varying size, as the reader thread receives them.
    std::size_t i = 1;
    std::size_t passo = 1 + (scelta >> 2) % 13;
    while (i < size) {
        const std::size_t n = std::min(passo, size - i);
        velkor::AssemblaBlocco(canale, std::span(data + i, n), sink);
        i += n;
        passo = passo % 29 + 3;
        orologio.advance(7);
    }

    const velkor::GnssRecords r = stato.Copia();
    const velkor::TStatoGPS& s = r.Strumento.StatoGPS;
    for (const double v : {s.EstGPSLat, s.NordGPSLat, s.Quota, s.Speed, s.DirDaGPS, s.LatitSesDec, r.DoppioGPS.Est,
                           r.TriploGPS.Nord, r.AlignNov.In_Direz, r.Strumento.Base.Est, r.Strumento.Precisione.RMSNav})
        if (!std::isfinite(v))
            std::abort();
    if (std::fabs(s.EstGPSLat) > 10000000.0 || std::fabs(s.NordGPSLat) > 10000000.0)
        std::abort();
    return 0;
}
