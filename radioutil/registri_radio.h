// The radio modem's configuration registers: the nine-byte block, its names
// and the commands that read and write it, in the hexadecimal text the
// utility logs.
//
// The modem answers the read command "C1 00 09" with the same three bytes
// followed by registers 0 to 8:
//   ADDH ADDL NETID REG0 REG1 REG2(channel) REG3(role) CRYPT_H CRYPT_L
// REG0 holds the UART baud (bits 7-5), two other settings (bits 4-3, kept by
// every write) and the air data rate (bits 2-0); bit 3 of REG3 is the role
// (1 base, transmitter; 0 box, receiver). A write "C0 <reg> 01 <value>" is
// echoed back by the modem with C1 in front.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Bytes of a whole register block answer: the three command bytes and the
// nine registers.
inline constexpr std::size_t kLunghezzaBlocco = 12;
inline constexpr int kCanaleMassimo = 83;
// The link-encryption key (CRYPT_H, CRYPT_L) sits at these places of a block
// answer: the log never shows them.
inline constexpr std::array<std::size_t, 2> kPosizioniChiave{10, 11};

// Names of the 3-bit fields of REG0, by index.
inline constexpr std::array<std::string_view, 8> kNomiBaud{"1200",  "2400",  "4800",  "9600",
                                                            "19200", "38400", "57600", "115200"};
inline constexpr std::array<std::string_view, 8> kNomiAir{"2.4k", "2.4k",  "2.4k",  "4.8k",
                                                           "9.6k", "19.2k", "38.4k", "62.5k"};

struct RegistriRadio {
    std::uint8_t ADDH = 0;
    std::uint8_t ADDL = 0;
    std::uint8_t NETID = 0;
    std::uint8_t Baud_Air_Rate = 0; // REG0
    std::uint8_t Pos5 = 0;          // REG1
    std::uint8_t Channel = 0;       // REG2
    std::uint8_t WORRole = 0;       // REG3
    std::uint8_t KEY = 0;
    std::uint8_t KEY2 = 0;

    bool operator==(const RegistriRadio&) const = default;
};

inline int IndiceBaud(std::uint8_t reg0) { return reg0 >> 5; }
inline int IndiceAir(std::uint8_t reg0) { return reg0 & 0x07; }
inline std::string_view NomeBaud(std::uint8_t reg0) { return kNomiBaud[static_cast<std::size_t>(IndiceBaud(reg0))]; }
inline std::string_view NomeAir(std::uint8_t reg0) { return kNomiAir[static_cast<std::size_t>(IndiceAir(reg0))]; }

inline bool RuoloBase(std::uint8_t reg3) { return (reg3 & 0x08) != 0; }
inline std::uint8_t ConRuolo(std::uint8_t reg3, bool base)
{
    return static_cast<std::uint8_t>(base ? (reg3 | 0x08) : (reg3 & ~0x08));
}

// 410.125 MHz + 1 MHz per channel.
inline double FrequenzaCanale(int canale) { return 410.125 + canale; }

// REG0 with a new baud and air rate index, the bits 4-3 of `vecchio` kept.
// nullopt for an index outside 0..7: a rate that is not in the lists is
// never written.
std::optional<std::uint8_t> NuovoReg0(std::uint8_t vecchio, int indiceBaud, int indiceAir);

// Hexadecimal text to bytes: one byte per blank in the text, byte i from the
// i-th blank-separated token ("C1 00 09 " gives three bytes, "C1 00 09" only
// two). nullopt when a token is not a hexadecimal number of one or two
// digits (an empty token included).
std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view testo);

// Each byte as two upper-case hexadecimal digits, single blanks between,
// none after; empty for no bytes.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

// The text the log shows of an answer: BytesToHex with the key bytes
// replaced by "**".
std::string HexPerLog(std::span<const std::uint8_t> bytes);

// The registers of a whole block answer: exactly kLunghezzaBlocco bytes
// beginning with C1 00 09. nullopt for anything else (no answer, a short or
// long one, another command's echo).
std::optional<RegistriRadio> DecodificaBlocco(std::span<const std::uint8_t> risposta);

// The command texts (each byte followed by a blank).
std::string ComandoLettura();
std::string ComandoCanale(std::uint8_t canale);
std::string ComandoRuolo(std::uint8_t reg3);
std::string ComandoBaudAir(std::uint8_t reg0);

} // namespace velkor
