/*
 * Converts between the modem's bytes, their hexadecimal text and the register struct, keeping no
 * state of its own. Commands are built as text with a blank after each byte, the form in which
 * HexToBytes accepts the last byte too. Answers go the other way: DecodificaBlocco checks the
 * frame and copies the registers by position, while HexPerLog turns the same bytes into log text.
 */
#include "radioutil/registri_radio.h"

#include <algorithm>

namespace velkor {

namespace {

constexpr char kCifre[] = "0123456789ABCDEF";

int valoreCifra(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string byteHex(std::uint8_t b)
{
    // High nibble first, so 0x0A keeps its leading zero as "0A".
    return {kCifre[b >> 4], kCifre[b & 0x0F]};
}

std::string comandoScrittura(std::uint8_t registro, std::uint8_t valore)
{
    // Channel 23 gives "C0 05 01 17 ".
    return "C0 " + byteHex(registro) + " 01 " + byteHex(valore) + " ";
}

} // namespace

std::optional<std::uint8_t> NuovoReg0(std::uint8_t vecchio, int indiceBaud, int indiceAir)
{
    if (indiceBaud < 0 || indiceBaud > 7 || indiceAir < 0 || indiceAir > 7)
        return std::nullopt;
    // With vecchio 0x7A, baud 7 and air 5 the parts are 0x18, 0xE0 and 0x05, giving 0xFD.
    return static_cast<std::uint8_t>((vecchio & 0x18) | (indiceBaud << 5) | indiceAir);
}

std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view testo)
{
    std::vector<std::uint8_t> out;
    std::size_t inizio = 0;
    // Only tokens closed by a blank count: the text after the last blank is
    // not a byte.
    for (std::size_t blank = testo.find(' '); blank != std::string_view::npos;
         inizio = blank + 1, blank = testo.find(' ', inizio)) {
        const std::string_view token = testo.substr(inizio, blank - inizio);
        // Two digits at most keep v within 255, so the cast below loses nothing.
        if (token.empty() || token.size() > 2)
            return std::nullopt;
        int v = 0;
        for (char c : token) {
            const int d = valoreCifra(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + d;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out.push_back(' ');
        out += byteHex(bytes[i]);
    }
    return out;
}

std::string HexPerLog(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out.push_back(' ');
        // Goes by position alone, so a block that DecodificaBlocco refuses is masked too.
        const bool chiave = std::find(kPosizioniChiave.begin(), kPosizioniChiave.end(), i) != kPosizioniChiave.end();
        out += chiave ? std::string("**") : byteHex(bytes[i]);
    }
    return out;
}

std::optional<RegistriRadio> DecodificaBlocco(std::span<const std::uint8_t> r)
{
    // The size is tested first: an empty answer has no r[0] to read.
    if (r.size() != kLunghezzaBlocco || r[0] != 0xC1 || r[1] != 0x00 || r[2] != 0x09)
        return std::nullopt;
    RegistriRadio g;
    g.ADDH = r[3];
    g.ADDL = r[4];
    g.NETID = r[5];
    g.Baud_Air_Rate = r[6];
    g.Pos5 = r[7];
    g.Channel = r[8];
    g.WORRole = r[9];
    g.KEY = r[10];
    g.KEY2 = r[11];
    return g;
}

// A register's number is its place in the answer less three: REG0 at r[6] is 0x03, the channel at
// r[8] is 0x05.
std::string ComandoLettura() { return "C1 00 09 "; }
std::string ComandoCanale(std::uint8_t canale) { return comandoScrittura(0x05, canale); }
std::string ComandoRuolo(std::uint8_t reg3) { return comandoScrittura(0x06, reg3); }
std::string ComandoBaudAir(std::uint8_t reg0) { return comandoScrittura(0x03, reg0); }

} // namespace velkor
