// Bytes from a receiver into lines, one byte at a time, in the channel's own
// line buffer (BufferRicevuti, next position IndexDatRic):
//   - a "$" restarts the line, so a sentence broken off by a new one is
//     thrown away;
//   - CR or LF ends the line; a line of 10 or more characters goes to the
//     sink, shorter ones (and the empty line between CR and LF) are ignored;
//   - a line growing beyond 301 characters is thrown away.
// The reader threads use it for what the receivers send, the demo replay for
// recorded text (as channel GPS1). Nothing is allocated per byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "positioning/gnss_line_sink.h"

namespace velkor {

class TZRCanalCom;

// One byte on `canal`; the outcome of the line it completed (Done when it
// completed none).
GnssLineOutcome AssemblaByte(TZRCanalCom& canal, std::uint8_t car, GnssLineSink& sink);

// A block of bytes; PurgeReceive when any line in it asked for it.
GnssLineOutcome AssemblaBlocco(TZRCanalCom& canal, std::span<const std::uint8_t> dati, GnssLineSink& sink);

// The same rules with a line buffer of its own, for a feeder that is not the
// channel's reader thread (the demo replay hands its lines to the sink as
// channel GPS1 without touching GPS1's buffer, which the reader owns).
class RigaInCostruzione {
public:
    GnssLineOutcome Byte(TZRCanalCom& canal, std::uint8_t car, GnssLineSink& sink);
    GnssLineOutcome Blocco(TZRCanalCom& canal, std::span<const std::uint8_t> dati, GnssLineSink& sink);

private:
    std::array<std::uint8_t, 302> buf_{};
    int idx_ = 0;
};

} // namespace velkor
