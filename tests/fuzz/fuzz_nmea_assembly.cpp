// Any bytes as a receiver's output, on any channel: assembling and parsing
// must never crash, no sentence whose checksum is wrong may be taken, a GGA
// taken as a position has coordinates and a time in their form (reckoned
// here apart from the code under test), and the GNSS state holds no value
// that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Word n (1-based) of a sentence, without the checksum.
std::string_view parola(std::string_view l, int n)
{
    l = l.substr(0, l.find('*'));
    for (int i = 1; i < n; ++i) {
        const std::size_t c = l.find(',');
        if (c == std::string_view::npos)
            return {};
        l.remove_prefix(c + 1);
    }
    return l.substr(0, l.find(','));
}

// Digits with at most one ".", and at least one digit.
bool soloCifre(std::string_view w)
{
    int punti = 0, cifre = 0;
    for (const char c : w) {
        if (c == '.')
            ++punti;
        else if (c >= '0' && c <= '9')
            ++cifre;
        else
            return false;
    }
    return punti <= 1 && cifre > 0;
}

// A position taken from a GGA: both coordinates in degrees-minutes within
// range, and the time empty or hhmmss[.s].
bool posizioneNellaForma(std::string_view l)
{
    const std::string_view lat = parola(l, 3), lon = parola(l, 5), ora = parola(l, 2);
    if (!soloCifre(lat) || !soloCifre(lon) || std::strtod(std::string(lat).c_str(), nullptr) > 9000.0 ||
        std::strtod(std::string(lon).c_str(), nullptr) > 18000.0)
        return false;
    if (ora.empty())
        return true;
    if (ora.size() < 6 || !soloCifre(ora) || ora.find('.') < 6 || (ora.size() > 6 && ora[6] != '.'))
        return false;
    return (ora[0] - '0') * 10 + (ora[1] - '0') < 24 && (ora[2] - '0') < 6 && (ora[4] - '0') <= 6;
}

struct Controllo final : velkor::GnssLineSink {
    velkor::NmeaParser* parser = nullptr;
    velkor::GnssLineOutcome OnLine(velkor::TZRCanalCom& c, std::string_view l) override
    {
        if (l.size() < 10 || l.size() > 301)
            std::abort(); // the assembler's promise
        const velkor::RisultatoRiga r = parser->ElaboraRiga(c, l);
        const bool presa = !r.Scartata() && r.Esito != velkor::EsitoRiga::Ignorata;
        if (presa && l.front() == '$' && l.substr(0, 5) != "$&IMU" && !checksumGiusto(l))
            std::abort();
        if (r.Esito == velkor::EsitoRiga::Posizione && !posizioneNellaForma(l))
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
            if (giusta.size() <= 301 && parser->ElaboraRiga(c, giusta).Esito == velkor::EsitoRiga::Posizione &&
                !posizioneNellaForma(giusta))
                std::abort();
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
