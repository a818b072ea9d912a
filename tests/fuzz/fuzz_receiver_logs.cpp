// Any text as a receiver's logs and replies: the CRC check agrees with a
// plain bit-by-bit CRC, the handlers never crash, a base they set is a
// finite position, and the parser's reply handling holds up with logs whose
// CRC is right.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/gnss_state.h"
#include "positioning/datum.h"
#include "positioning/log_ricevitore.h"
#include "positioning/nmea_parser.h"

namespace {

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

void controllaBase(const velkor::TBaseInfo& b)
{
    for (const double v : {b.X, b.Y, b.Z, b.Est, b.Nord, b.Quota})
        if (!std::isfinite(v))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const velkor::TClassDatum datum;
    const std::string_view testo(reinterpret_cast<const char*>(data), size);

    velkor::GnssState stato;
    stato.Scrivi([](velkor::GnssRecords& r) {
        r.Strumento.Base.Prevista = true;
        r.Strumento.Precisione.IsFixed = true;
        r.Strumento.Precisione.RMSNav = 0.01;
        r.Strumento.StatoGPS.Fuso = 32;
        r.Strumento.StatoGPS.LatitSesDec = 45.0;
        r.Strumento.StatoGPS.EstGPSOrig = 500000.0;
        r.Strumento.StatoGPS.NordGPSOrig = 4980000.0;
        r.AlignNov.Attivo = true;
        r.HeadingU.Attivo = true;
    });
    velkor::NmeaParser parser(stato, datum);
    velkor::TZRCanalCom canale;
    canale.Canale = 1;

    velkor::FixPerBase fix;
    fix.EstGPSOrig = 500000.0;
    fix.NordGPSOrig = 4980000.0;
    fix.Latitudine = 45.0;
    fix.Fuso = 32;
    fix.IsFixed = true;
    fix.RMSNav = 0.01;

    std::size_t inizio = 0;
    while (inizio <= testo.size()) {
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos)
            fine = testo.size();
        const std::string_view riga = testo.substr(inizio, fine - inizio);
        inizio = fine + 1;
        if (riga.size() > 301)
            continue;

        // The CRC check against the plain one.
        if (!riga.empty() && riga.front() == '#') {
            const std::size_t star = riga.find('*');
            if (velkor::Crc32LogValido(riga)) {
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08x", crcLento(riga.substr(1, star - 1)));
                for (int i = 0; i < 8; ++i)
                    if ((riga[star + 1 + static_cast<std::size_t>(i)] | 0x20) != hex[i])
                        std::abort();
            }
        }

        // Every handler on its own.
        for (auto* gestore : {&velkor::BaseLinePrecision, &velkor::BaseLineUnicore, &velkor::BaseLineComNav}) {
            velkor::TBaseInfo b;
            b.Prevista = true;
            if (gestore(b, fix, datum, riga))
                controllaBase(b);
        }
        if (const auto h = velkor::LeggiHeading(riga)) {
            velkor::THeadingRicevitore rec;
            velkor::ScriviHeading(rec, *h, 0.0, 0.0);
            if (!(rec.In_Direz >= 0.0 && rec.In_Direz < 400.0))
                std::abort();
        }
        velkor::TTipo_HwSw hw;
        velkor::TNovatelAlign align;
        align.Attivo = true;
        velkor::TUnicoreHeading hu;
        (void)velkor::ElaboraVersione(velkor::CorpoRisposta(riga), {"UB", true, 10}, hw, align, hu);
        velkor::TStrumento s;
        for (int r = 1; r <= 7; ++r)
            velkor::ElaboraCorpo(static_cast<velkor::RispostaAttesa>(r), riga, s);
        (void)velkor::IntestazioneRisposta(riga);

        // Through the parser, as received and, for a log, with a right CRC.
        if (riga.size() >= 10)
            (void)parser.ElaboraRiga(canale, riga);
        if (!riga.empty() && riga.front() == '#') {
            std::string giusta(riga.substr(0, riga.find('*')));
            char hex[10];
            std::snprintf(hex, sizeof hex, "*%08x", crcLento(std::string_view(giusta).substr(1)));
            giusta += hex;
            if (giusta.size() >= 10 && giusta.size() <= 301)
                (void)parser.ElaboraRiga(canale, giusta);
        }
        if (fine == testo.size())
            break;
    }
    controllaBase(stato.Copia().Strumento.Base);
    return 0;
}
