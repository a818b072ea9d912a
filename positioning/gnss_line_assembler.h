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

} // namespace velkor
