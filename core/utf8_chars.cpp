/*
 * Walks UTF-8 text one character at a time. charSize alone decides where a character ends, and
 * counting, offsets and decoding step by its result, so they agree on the boundaries. Malformed
 * input is stepped over byte by byte when counting, but makes decode fail as a whole.
 */
#include "core/utf8_chars.h"

namespace velkor::utf8 {

namespace {

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

} // namespace

std::size_t charSize(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) -> unsigned char {
        // Reading past the end gives 0, which lies outside every range tested for a following
        // byte. A sequence cut off by the end of the text therefore fails without a separate
        // length check.
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // Well-formed sequences as the Unicode standard lists them: the second
    // byte's range depends on the lead byte, so that overlong forms,
    // surrogates and values beyond U+10FFFF are not characters.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    std::size_t size = 0;
    if (inRange(lead, 0xC2, 0xDF)) {
        size = 2;
    } else if (lead == 0xE0) {
        size = 3;
        secondLow = 0xA0;
    } else if (inRange(lead, 0xE1, 0xEC) || inRange(lead, 0xEE, 0xEF)) {
        size = 3;
    } else if (lead == 0xED) {
        size = 3;
        secondHigh = 0x9F;
    } else if (lead == 0xF0) {
        size = 4;
        secondLow = 0x90;
    } else if (inRange(lead, 0xF1, 0xF3)) {
        size = 4;
    } else if (lead == 0xF4) {
        size = 4;
        secondHigh = 0x8F;
    } else {
        // Reached by 0x80 to 0xC1 and 0xF5 to 0xFF, which start no well-formed sequence.
        return 1;
    }
    // E0 80 80 fails here because E0 needs at least A0 next, so each of its three bytes counts as
    // a character of its own.
    if (!inRange(byte(1), secondLow, secondHigh)) {
        return 1;
    }
    for (std::size_t i = 2; i < size; ++i) {
        if (!inRange(byte(i), 0x80, 0xBF)) {
            return 1;
        }
    }
    return size;
}

std::size_t charCount(std::string_view text) {
    std::size_t count = 0;
    // Inside the text charSize returns at least 1, so the loop moves on even over stray bytes.
    for (std::size_t at = 0; at < text.size(); at += charSize(text, at)) {
        ++count;
    }
    return count;
}

// In "a" followed by C3 A9, index 1 gives offset 1 and index 2 gives 3, the end of the text.
std::size_t byteOffset(std::string_view text, std::size_t charIndex) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < charIndex && at < text.size(); ++i) {
        at += charSize(text, at);
    }
    return at;
}

std::optional<std::u32string> decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t size = charSize(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // charSize returns 1 both for ASCII and for a byte it rejects; the value of the byte tells
        // them apart.
        if (size == 1 && lead >= 0x80) {
            return std::nullopt;
        }
        char32_t c = 0;
        switch (size) {
        case 1: c = lead; break;
        case 2: c = lead & 0x1Fu; break;
        case 3: c = lead & 0x0Fu; break;
        default: c = lead & 0x07u; break;
        }
        for (std::size_t i = 1; i < size; ++i) {
            // Each following byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as
            // 0x20AC.
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
        }
        out.push_back(c);
        at += size;
    }
    return out;
}

void append(std::string& out, char32_t c) {
    // Replacing such values first means that the three-byte branch never writes a surrogate and
    // the last branch never needs more than four bytes.
    if (!isScalarValue(c)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte carries the high bits and the next one the low six: U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace velkor::utf8
