// Text encodings at the edge of the program. In memory every text is UTF-8;
// files keep the encoding they were found in: "ANSI" (a Windows code page,
// Windows-1252 unless told otherwise), UTF-8 with a BOM, or UTF-16LE with a BOM.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkor::platform {

enum class TextEncoding {
    Ansi,     // single-byte Windows code page, no BOM
    Utf8Bom,  // EF BB BF
    Utf16LE,  // FF FE
};

inline constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1252";

struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Looks at the BOM to tell the encoding, then converts the bytes (BOM
// removed) to UTF-8. Bytes that have no character in the ANSI code page are
// kept as the code point of the same value, so they come back unchanged when
// written in the same code page. Invalid UTF-16 (an odd length, a lone
// surrogate) becomes U+FFFD rather than failing: a settings file with one bad
// character is still read.
DecodedText decodeText(std::string_view bytes,
                       std::string_view ansiCodePage = kDefaultAnsiCodePage);

// UTF-8 to the bytes of a file in the given encoding, BOM included for the
// Unicode forms. Characters the ANSI code page cannot hold become "?", as the
// Windows conversion does. Invalid UTF-8 input bytes become U+FFFD.
std::string encodeText(std::string_view utf8, TextEncoding encoding,
                       std::string_view ansiCodePage = kDefaultAnsiCodePage);

// Plain conversion between two iconv encodings; nullopt when iconv does not
// know one of them or the text cannot be converted exactly.
std::optional<std::string> convertEncoding(std::string_view bytes, std::string_view from,
                                           std::string_view to);

} // namespace velkor::platform
