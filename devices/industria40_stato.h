// What an Industry 4.0 board says, taken apart: the value of one field of a
// status text (a serial board's "Field=value" lines, an Ethernet board's
// XML page), the numbers in those values, and the bytes a serial board
// answers, gathered over several reads.
//
// Status texts are outside input: they are only ever looked into here, their
// size is capped, and a number is taken only from digits, a sign and a
// decimal point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velkor {

// The most a status text may hold; bytes beyond it are dropped.
inline constexpr std::size_t kMaxTestoStato = 64 * 1024;

// The value of field `campo` in status text `scheda`; empty for an empty
// text.
// - Ethernet board: the text between the first "<campo>" and the first
//   "</campo>" after it; empty when the element is missing.
// - Serial board: the rest of the first line that starts with "campo="
//   (the name matches whole: "In1" never reads the line "In10=" nor
//   "XIn1="), up to CR or LF; the previous value when the line is missing
//   or its value empty.
// When `misura` is not empty and the value ends with it, the suffix is
// removed (a temperature "23.5C" read with "C" gives "23.5"), on both kinds
// of board.
std::string ValoreDaScheda(std::string_view scheda, bool ethernet, std::string_view campo,
                           std::string_view precedente, std::string_view misura);

// An integer value: an optional sign and decimal digits, blanks around it
// allowed; nullopt for anything else or a value beyond 32 bits.
std::optional<std::int32_t> InteroStato(std::string_view valore);
// A decimal value: an optional sign, digits and at most one "." (no
// exponent, no other letters), blanks around it allowed.
std::optional<double> RealeStato(std::string_view valore);

// The bytes of a serial board's answer, read after read. Bytes beyond
// kMaxTestoStato are dropped; NUL bytes are left out (a line is text).
class RispostaSeriale {
public:
    void Aggiungi(std::span<const std::uint8_t> letti);
    void Aggiungi(std::string_view letti);
    const std::string& Testo() const { return testo_; }
    bool Vuota() const { return testo_.empty(); }
    bool Piena() const { return testo_.size() >= kMaxTestoStato; }

private:
    std::string testo_;
};

} // namespace velkor
