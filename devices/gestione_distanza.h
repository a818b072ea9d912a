// The laser distance meters' binary protocol (GestDist): a one-byte wake-up
// ("X"), a 9-byte measurement request carrying the meter's address and a
// 13-byte reply carrying the distance in millimetres. Used by the distance
// meter and by the grape harvester's two bin lasers, always inside the
// caller's port turn; it keeps no state.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace velkor {

class TPorteUsate;

inline constexpr std::uint8_t kRisveglioDistanza = 0x58;
inline constexpr std::size_t kLunghezzaRichiestaDistanza = 9;
inline constexpr std::size_t kLunghezzaRispostaDistanza = 13;
// The pause after every transfer with a meter.
inline constexpr int kPausaDistanzaMs = 500;

// The address byte of an address text ("00", "01"): its decimal value, 0
// for text that is not a number.
std::uint8_t IndirizzoDistanza(std::string_view indirizzo);

// The bytes with their checksum appended: the sum of every byte but the
// first, modulo 256 (fewer than two bytes come back unchanged).
std::vector<std::uint8_t> CheckSumDistanza(std::vector<std::uint8_t> bytes);

// The measurement request for the address text; empty for an empty text
// (no meter: nothing is sent).
std::vector<std::uint8_t> RichiestaDistanza(std::string_view indirizzo);

struct MisuraDistanza {
    bool OK = false;
    double Dist = 0.0; // metres
};

// A reply read for the address text: accepted only with exactly 13 bytes
// whose first six are AA, the address, 00 22 00 03; the distance is bytes
// 6..9 (most significant first) in mm. The last three bytes are not looked
// at. Rejected: OK false, distance 0.
MisuraDistanza DecodificaDistanza(std::span<const std::uint8_t> risposta, std::string_view indirizzo);

// How the reply is read: it may take this long to start, and it is whole
// after this much silence (a 14-byte reply is read whole and refused, never
// cut to 13).
inline constexpr int kAttesaRispostaDistanzaMs = 500;
inline constexpr int kSilenzioRispostaDistanzaMs = 50;

// One global instance is shared by the device workers: every call carries
// its own stop token, which ends the pause after the transfer early (a
// device being stopped leaves at once).
class TGestioneDistanza {
public:
    // `pausaMs`: the pause after each transfer (tests shorten it).
    explicit TGestioneDistanza(TPorteUsate& porte, int pausaMs = kPausaDistanzaMs) : porte_(porte), pausaMs_(pausaMs)
    {
    }

    // The wake-up byte, then the pause.
    void IniziaDistanza(std::string_view porta, std::stop_token stop = {}) const;
    // The request for the address (nothing for an empty address), then the
    // pause. What waited on the line before it is thrown away first, so the
    // reply read next is this meter's answer.
    void InviaDistanza(std::string_view porta, std::string_view indirizzo, std::stop_token stop = {}) const;
    // The meter's reply, then the pause, decoded for the address.
    MisuraDistanza RiceviDistanza(std::string_view porta, std::string_view indirizzo,
                                  std::stop_token stop = {}) const;

private:
    void pausa(const std::stop_token& stop) const;

    TPorteUsate& porte_;
    int pausaMs_;
};

} // namespace velkor
