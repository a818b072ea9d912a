// Where the GNSS reader threads deliver what the receivers send.
//
// A reader thread reads bytes from its receiver's port and assembles them
// into lines (positioning/gnss_line_assembler.h: a "$" restarts the line,
// CR or LF ends it, a line longer than 301 characters is thrown away, lines
// shorter than 10 characters are ignored). Every complete line goes to the sink: NMEA
// sentences ("$..."), receiver logs ("#...;...") and command replies
// ("<..."). The receivers we talk to send their logs as ASCII lines, so
// there are no binary frames to deliver.
//
// The sink is called on the reader thread of the channel that received the
// line, and on the demo-replay thread, which feeds recorded text as if it
// came from channel GPS1. Several channels call it at the same time, so an
// implementation guards what the channels share (the GNSS state) itself;
// what belongs to one channel (its last sentence type, its counters) lives
// in the channel record it is handed.
#pragma once

#include <string_view>

namespace velkor {

class TZRCanalCom;

// What the reader does after a line.
enum class GnssLineOutcome {
    Done,         // nothing more
    PurgeReceive, // the line was corrupt: throw away what the port still holds
};

class GnssLineSink {
public:
    virtual ~GnssLineSink() = default;

    // One complete line received on `canal` (channel 1, 2 or 3, see
    // canal.Canale), without its CR/LF, 10 to 301 characters long, one
    // character per received byte. The view is valid only during the call.
    virtual GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view line) = 0;
};

} // namespace velkor
