#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace velkor::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads one code point at text[pos]; advances pos. Malformed sequences
// (overlong, surrogates, beyond U+10FFFF, truncated) give U+FFFD and consume
// one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + len > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

class Iconv {
public:
    Iconv(std::string_view to, std::string_view from)
        : cd_(iconv_open(std::string(to).c_str(), std::string(from).c_str()))
    {
    }
    ~Iconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of in as possible, appending to out. Returns the
    // number of input bytes consumed; stops at the first byte sequence it
    // cannot convert (errno then says why).
    std::size_t convert(std::string_view in, std::string& out, int& err)
    {
        err = 0;
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                err = errno;
                break;
            }
        }
        // Flush any shift state; harmless for the stateless encodings we use.
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        return in.size() - inLeft;
    }

    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

std::string decodeUtf16LE(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            appendUtf8(out, kReplacement);
        else
            appendUtf8(out, u);
    }
    if (bytes.size() % 2 != 0)
        appendUtf8(out, kReplacement);
    return out;
}

std::string encodeUtf16LE(std::string_view utf8)
{
    std::string out;
    out.reserve(2 + utf8.size() * 2);
    out += '\xFF';
    out += '\xFE';
    auto put = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string decodeAnsi(std::string_view bytes, std::string_view codePage)
{
    Iconv cv("UTF-8", codePage);
    if (!cv.ok()) {
        // An unknown code page: read the bytes as Latin-1 rather than lose
        // the file.
        std::string out;
        for (unsigned char c : bytes)
            appendUtf8(out, c);
        return out;
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        int err = 0;
        pos += cv.convert(bytes.substr(pos), out, err);
        if (pos < bytes.size()) {
            // A byte without a character in this code page (0x81, 0x8D ... in
            // Windows-1252): keep it as the code point of the same value.
            appendUtf8(out, static_cast<unsigned char>(bytes[pos]));
            ++pos;
            cv.reset();
        }
    }
    return out;
}

std::string encodeAnsi(std::string_view utf8, std::string_view codePage)
{
    Iconv cv(codePage, "UTF-8");
    Iconv back("UTF-8", codePage);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        int err = 0;
        pos += cv.ok() ? cv.convert(utf8.substr(pos), out, err) : 0;
        if (pos >= utf8.size())
            break;
        std::size_t next = pos;
        const char32_t cp = nextCodePoint(utf8, next);
        // The reverse of decodeAnsi's fallback: U+0080..U+00FF whose byte has
        // no character in the code page goes back as that byte.
        bool kept = false;
        if (cp >= 0x80 && cp <= 0xFF && back.ok()) {
            std::string probe;
            int probeErr = 0;
            const char byte = static_cast<char>(cp);
            if (back.convert(std::string_view(&byte, 1), probe, probeErr) == 0) {
                out += byte;
                kept = true;
            }
            back.reset();
        }
        if (!kept)
            out += '?';
        pos = next;
        if (cv.ok())
            cv.reset();
    }
    return out;
}

} // namespace

DecodedText decodeText(std::string_view bytes, std::string_view ansiCodePage)
{
    DecodedText result;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        result.encoding = TextEncoding::Utf16LE;
        result.utf8 = decodeUtf16LE(bytes.substr(2));
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        result.encoding = TextEncoding::Utf8Bom;
        // Keep only valid UTF-8 in memory.
        const std::string_view body = bytes.substr(3);
        result.utf8.reserve(body.size());
        for (std::size_t pos = 0; pos < body.size();)
            appendUtf8(result.utf8, nextCodePoint(body, pos));
    } else {
        result.encoding = TextEncoding::Ansi;
        result.utf8 = decodeAnsi(bytes, ansiCodePage);
    }
    return result;
}

std::string encodeText(std::string_view utf8, TextEncoding encoding, std::string_view ansiCodePage)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return encodeUtf16LE(utf8);
    case TextEncoding::Utf8Bom: {
        std::string out = "\xEF\xBB\xBF";
        out.reserve(3 + utf8.size());
        for (std::size_t pos = 0; pos < utf8.size();)
            appendUtf8(out, nextCodePoint(utf8, pos));
        return out;
    }
    case TextEncoding::Ansi:
        break;
    }
    return encodeAnsi(utf8, ansiCodePage);
}

std::optional<std::string> convertEncoding(std::string_view bytes, std::string_view from,
                                           std::string_view to)
{
    Iconv cv(to, from);
    if (!cv.ok())
        return std::nullopt;
    std::string out;
    int err = 0;
    if (cv.convert(bytes, out, err) != bytes.size() || err != 0)
        return std::nullopt;
    return out;
}

} // namespace velkor::platform
