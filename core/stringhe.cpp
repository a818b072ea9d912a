/*
 * Text helpers whose positions and lengths count characters from 1, while the text itself is UTF-8
 * bytes. The position-based functions turn character counts into byte offsets before cutting, so a
 * multi-byte character is never split. Searching, trimming and field splitting work directly on
 * bytes. The functions share no state, and failures come back as 0, false or an empty text rather
 * than as errors.
 */
#include "core/stringhe.h"

#include <algorithm>
#include <limits>

#include "core/utf8_chars.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

// Caps at the largest int, so a huge count cannot wrap to a negative position.
int toPosition(std::size_t characters) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::min(characters, kMax));
}

// Negative lengths count as 0; a plain cast would turn -1 into an enormous size.
std::size_t nonNegative(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// The first character of `sep`, "," when it is empty.
std::string_view separatorOf(std::string_view sep) {
    if (sep.empty()) {
        return ",";
    }
    // The whole first character is taken, even when it has several bytes, and the rest is ignored:
    // "; " splits on ";" alone. The result is never empty, which is what makes the splitting loops
    // advance.
    return sep.substr(0, utf8::charSize(sep, 0));
}

bool isBlankOrControl(char c) {
    // Without the unsigned cast, the bytes of accented letters could be negative, pass the <= 0x20
    // test and be trimmed away.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

// Returns a view into the caller's text, valid only as long as that text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string pad(std::string_view text, int len, char32_t ch, bool before) {
    const std::size_t wanted = nonNegative(len);
    const std::size_t have = utf8::charCount(text);
    // A text that is too long loses its end whichever side is padded: PadL of "12345" to 3 gives
    // "123".
    if (have >= wanted) {
        return std::string(text.substr(0, utf8::byteOffset(text, wanted)));
    }
    std::string padChar;
    utf8::append(padChar, ch);
    std::string padding;
    padding.reserve(padChar.size() * (wanted - have));
    for (std::size_t i = have; i < wanted; ++i) {
        padding += padChar;
    }
    return before ? padding + std::string(text) : std::string(text) + padding;
}

} // namespace

// Gives the 1-based character position of the first match, 0 when there is none or `search` is
// empty. In "però no", "no" starts at byte 6 but has 5 characters before it, so the result is 6.
int At(std::string_view text, std::string_view search) {
    if (search.empty()) {
        return 0;
    }
    const std::size_t found = text.find(search);
    if (found == std::string_view::npos) {
        return 0;
    }
    return toPosition(utf8::charCount(text.substr(0, found)) + 1);
}

std::string PadL(std::string_view text, int len, char32_t ch) { return pad(text, len, ch, true); }

std::string PadR(std::string_view text, int len, char32_t ch) { return pad(text, len, ch, false); }

std::string Replicate(std::string_view text, int n) {
    std::string out;
    const std::size_t times = nonNegative(n);
    // Dividing instead of multiplying keeps the size check itself from overflowing, and times > 0
    // guards the division.
    if (times > 0 && text.size() <= out.max_size() / times) {
        out.reserve(text.size() * times);
    }
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Replaces `len` characters from `pos` with `insert`: Stuff("ABCDE", 2, 3, "x") keeps "A", drops
// "BCD" and gives "AxE". A position below 1 counts as 1, and a length of 0 or less makes it a pure
// insertion.
std::string Stuff(std::string_view text, int pos, int len, std::string_view insert) {
    const std::size_t from = utf8::byteOffset(text, pos > 1 ? static_cast<std::size_t>(pos) - 1 : 0);
    const std::string_view rest = text.substr(from);
    const std::size_t removed = utf8::byteOffset(rest, nonNegative(len));
    std::string out(text.substr(0, from));
    out += insert;
    out += rest.substr(removed);
    return out;
}

std::string Copy(std::string_view text, int pos, int len) {
    if (len <= 0) {
        return {};
    }
    const std::size_t from = utf8::byteOffset(text, pos > 1 ? static_cast<std::size_t>(pos) - 1 : 0);
    // The length is measured from the cut, not from the start of the text: Copy("città", 5, 1)
    // skips 4 bytes, then takes the 2 bytes of "à".
    const std::string_view rest = text.substr(from);
    return std::string(rest.substr(0, utf8::byteOffset(rest, static_cast<std::size_t>(len))));
}

// Replaces up to `count` matches, beginning with match number `start`. Matches are looked up in
// `work` and written to `result`, so replaced text is not searched again as such.
std::string StrTran(std::string_view text, std::string_view search, std::string_view replace,
                    bool caseSensitive, int start, int count) {
    std::string result(text);
    if (search.empty()) {
        return result;
    }
    // The working copy and the result stay aligned byte for byte: Upper only
    // touches ASCII letters, and every stretch replaced in the result is
    // blanked in the copy with as many "_" as the replacement has bytes.
    std::string work = caseSensitive ? std::string(text) : Upper(text);
    const std::string needle = caseSensitive ? std::string(search) : Upper(search);
    // When case is ignored the replacement goes in as capitals too, while the untouched parts of
    // the text keep their case.
    const std::string replacement = caseSensitive ? std::string(replace) : Upper(replace);

    // Search resumes a little before the last stretch touched: everything
    // further left was already found not to match and has not changed.
    std::size_t from = 0;
    const auto resumeBefore = [&](std::size_t at) {
        // A match touching the changed stretch can begin at most needle.size() - 1 bytes before
        // it: with a 3-byte needle found at 10, the search resumes at 8. The test stops the
        // unsigned subtraction from wrapping near the start.
        return at >= needle.size() - 1 ? at - (needle.size() - 1) : 0;
    };
    // With start = 3, two matches are blanked in the copy only, at equal length, so offsets still
    // agree. Too few matches return the text unchanged.
    for (int skipped = 1; skipped < start; ++skipped) {
        const std::size_t at = work.find(needle, from);
        if (at == std::string::npos) {
            return result;
        }
        work.replace(at, needle.size(), needle.size(), '_');
        from = resumeBefore(at);
    }
    for (int done = 0; done < count; ++done) {
        const std::size_t at = work.find(needle, from);
        if (at == std::string::npos) {
            break;
        }
        result.replace(at, needle.size(), replacement);
        work.replace(at, needle.size(), replacement.size(), '_');
        from = resumeBefore(at);
    }
    return result;
}

std::string TRIMALL(std::string_view text) { return std::string(trimmed(text)); }

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperAscii);
    return out;
}

// Always returns at least one field, and keeps empty ones: "a,,b" gives "a", "" and "b". The
// fields are views into `text`, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, std::string_view sep) {
    const std::string_view separator = separatorOf(sep);
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            fields.push_back(text.substr(from));
            return fields;
        }
        fields.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

// Same splitting as SplitFields, stopping at field `n` (from 1) and returning a copy. An empty
// result can mean either an empty field or one that does not exist.
std::string Token(std::string_view text, int n, std::string_view sep) {
    if (n < 1) {
        return {};
    }
    const std::string_view separator = separatorOf(sep);
    std::size_t from = 0;
    for (int field = 1;; ++field) {
        const std::size_t at = text.find(separator, from);
        if (field == n) {
            return std::string(text.substr(from, at == std::string_view::npos ? std::string_view::npos
                                                                                : at - from));
        }
        if (at == std::string_view::npos) {
            return {}; // fewer fields than n
        }
        from = at + separator.size();
    }
}

// Counts separators, so it is one less than the number of fields: "a,b,c" gives 2, and the last
// Token is number 3.
int NumToken(std::string_view text, std::string_view sep) {
    const std::string_view separator = separatorOf(sep);
    std::size_t count = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size())) {
        ++count;
    }
    return toPosition(count);
}

std::string DirSlash(std::string_view folder) {
    std::string out(trimmed(folder));
    if (out.empty()) {
        return "\\";
    }
    if (out.back() == '\\' || out.back() == '/') {
        return out;
    }
    // Forward slashes are continued only if the path has no backslash: "a/b" becomes "a/b/", while
    // "a" and "a/b\c" get a backslash.
    const bool posixPath = out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
    out.push_back(posixPath ? '/' : '\\');
    return out;
}

// Looks at the first byte only, so "1abc" passes.
bool IsDigit(std::string_view text) { return !text.empty() && text.front() >= '0' && text.front() <= '9'; }

// Tests the 64-bit range, so a text accepted here may still be too large for LVal.
bool Isinteger(std::string_view text) { return platform::parseInt64(trimmed(text)).has_value(); }

bool IsFloat(std::string_view text) { return platform::parseReal(trimmed(text)).has_value(); }

// Unreadable text gives 0, the same as a real "0"; callers that must tell them apart need a
// separate test.
std::int32_t LVal(std::string_view text) { return platform::parseInt32(trimmed(text)).value_or(0); }

std::int64_t lval64(std::string_view text) { return platform::parseInt64(trimmed(text)).value_or(0); }

double FVal(std::string_view text) { return platform::parseReal(trimmed(text)).value_or(0.0); }

} // namespace velkor
