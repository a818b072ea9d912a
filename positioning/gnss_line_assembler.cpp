#include "positioning/gnss_line_assembler.h"

#include <string_view>

#include "core/canali.h"

namespace velkor {

namespace {
constexpr int kUltimaPosizione = 300; // a line holds at most 301 characters
constexpr int kRigaMinima = 10;

// One byte into `buf` at `idx` (the rules above); `idx` is updated.
template <std::size_t N>
GnssLineOutcome assembla(std::array<std::uint8_t, N>& buf, int& idx, TZRCanalCom& canal, std::uint8_t car,
                         GnssLineSink& sink)
{
    static_assert(N >= kUltimaPosizione + 2);
    if (idx < 0 || idx > kUltimaPosizione + 1)
        idx = 0;
    buf[static_cast<std::size_t>(idx)] = car;

    if (car != '\n' && car != '\r') {
        if (idx > kUltimaPosizione)
            idx = 0;
        else if (car == '$') {
            buf[0] = car;
            idx = 1;
        } else
            ++idx;
        return GnssLineOutcome::Done;
    }

    const int lunghezza = idx;
    idx = 0;
    if (lunghezza < kRigaMinima)
        return GnssLineOutcome::Done;
    const std::string_view riga(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(lunghezza));
    return sink.OnLine(canal, riga);
}

} // namespace

GnssLineOutcome AssemblaByte(TZRCanalCom& canal, std::uint8_t car, GnssLineSink& sink)
{
    int idx = canal.IndexDatRic.load(std::memory_order_relaxed);
    const auto esito = assembla(canal.BufferRicevuti, idx, canal, car, sink);
    canal.IndexDatRic.store(idx, std::memory_order_relaxed);
    return esito;
}

GnssLineOutcome RigaInCostruzione::Byte(TZRCanalCom& canal, std::uint8_t car, GnssLineSink& sink)
{
    return assembla(buf_, idx_, canal, car, sink);
}

GnssLineOutcome RigaInCostruzione::Blocco(TZRCanalCom& canal, std::span<const std::uint8_t> dati, GnssLineSink& sink)
{
    GnssLineOutcome esito = GnssLineOutcome::Done;
    for (std::uint8_t b : dati)
        if (Byte(canal, b, sink) == GnssLineOutcome::PurgeReceive)
            esito = GnssLineOutcome::PurgeReceive;
    return esito;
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
