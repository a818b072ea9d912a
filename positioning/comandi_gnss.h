// Receiver command lines on their way out: the adaptation of periodic log
// commands to the configured output rate, the form a line takes on the wire,
// and the pacing of a channel's queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace velkor {

class TZRCanalCom;

// A four-word "LOG <GPxxx|HEADINGA> ONTIME <period>" line gets the period
// that gives one message per period at the configured rate `frequenza`
// (CurrentGPSFrequency, at least 1): period / f becomes 0.05, 0.1, 0.2, 0.5
// or a whole number of seconds (halves to even); a value exactly at a step
// (0.075, 0.15, 0.25, 0.75) keeps the period. Such a line is written back
// upper-cased with single blanks, also at 1 Hz. Every other line, and a
// period below 0.0000001, comes back as it was.
std::string GestioneMessaggiLogGPOntime(std::string_view Dati, int frequenza);

// The bytes one queued line puts on the wire: the adapted line, a "$"
// sentence with its NMEA checksum (two digits) when it has none, then CR LF.
// Empty for an empty line.
std::string RigaPerRicevitore(std::string_view Dati, int frequenza);

// "SLEEP_PORT#<ms>" lines set the wait before the next line instead of
// being sent.
inline constexpr std::string_view kSleepPort = "SLEEP_PORT#";

// The pacing of one channel's send queue (MsgToSend): one line when more
// than the wait has passed since the previous one (MsgToSend_Last, unsigned
// tick difference). The wait is `attesaNormale` (300 ms, 500 ms for
// receiver family 3), or the milliseconds of a "SLEEP_PORT#" line taken
// just before.
class CadenzaComandi {
public:
    // Takes the next line when one is due: the line to send, or nullopt
    // (nothing due, or the line taken was a SLEEP_PORT or blank line).
    // `prelevata` tells whether a line was taken from the queue.
    std::optional<std::string> Prossima(TZRCanalCom& canal, platform::Tick ora, std::uint32_t attesaNormale,
                                        bool* prelevata = nullptr);

private:
    bool attesaSpeciale_ = false;
};

} // namespace velkor
