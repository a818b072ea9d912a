#include "positioning/gnss_line_assembler.h"

#include <string_view>

#include "core/canali.h"

namespace velkor {

namespace {
constexpr int kUltimaPosizione = 300; // a line holds at most 301 characters
constexpr int kRigaMinima = 10;
} // namespace

GnssLineOutcome AssemblaByte(TZRCanalCom& canal, std::uint8_t car, GnssLineSink& sink)
{
    int idx = canal.IndexDatRic.load(std::memory_order_relaxed);
    if (idx < 0 || idx > kUltimaPosizione + 1)
        idx = 0;
    canal.BufferRicevuti[static_cast<std::size_t>(idx)] = car;

    if (car != '\n' && car != '\r') {
        int next;
        if (idx > kUltimaPosizione)
            next = 0;
        else if (car == '$') {
            canal.BufferRicevuti[0] = car;
            next = 1;
        } else
            next = idx + 1;
        canal.IndexDatRic.store(next, std::memory_order_relaxed);
        return GnssLineOutcome::Done;
    }

    canal.IndexDatRic.store(0, std::memory_order_relaxed);
    if (idx < kRigaMinima)
        return GnssLineOutcome::Done;
    const std::string_view riga(reinterpret_cast<const char*>(canal.BufferRicevuti.data()),
                                static_cast<std::size_t>(idx));
    return sink.OnLine(canal, riga);
}

GnssLineOutcome AssemblaBlocco(TZRCanalCom& canal, std::span<const std::uint8_t> dati, GnssLineSink& sink)
{
    GnssLineOutcome esito = GnssLineOutcome::Done;
    for (std::uint8_t b : dati)
        if (AssemblaByte(canal, b, sink) == GnssLineOutcome::PurgeReceive)
            esito = GnssLineOutcome::PurgeReceive;
    return esito;
}

} // namespace velkor
