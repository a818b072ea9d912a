// Characters of UTF-8 text: where one ends, how many there are, and the
// conversion to and from code points. The text helpers count positions in
// characters with these, so that they never cut a character in two.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::utf8 {

// Bytes of the character that starts at byte `at`: 1 to 4 for a well-formed
// UTF-8 sequence, 1 for a byte that does not start one (so a stray byte counts
// as one character of its own). 0 when `at` is at or past the end.
std::size_t charSize(std::string_view text, std::size_t at);

// Number of characters, counted as charSize does.
std::size_t charCount(std::string_view text);

// Byte offset of the character with the given 0-based index; text.size() when
// the text has fewer characters.
std::size_t byteOffset(std::string_view text, std::size_t charIndex);

// The code points of well-formed UTF-8; nullopt for anything else (overlong
// forms, surrogates, values beyond U+10FFFF, cut sequences, stray bytes).
std::optional<std::u32string> decode(std::string_view text);

// Appends the UTF-8 form of a code point; a value that is no Unicode scalar
// value (a surrogate, beyond U+10FFFF) is appended as U+FFFD.
void append(std::string& out, char32_t codePoint);

// Unicode scalar values are the code points other than the surrogates.
constexpr bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace velkor::utf8
