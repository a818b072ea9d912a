/*
 * Turns a file's bytes into UTF-8 lines: readTextList fetches the bytes, decodeTextList settles
 * the encoding and converts, and splitTextLines cuts the result. A failed read ends the chain with
 * nullopt.
 */
#include "core/text_list.h"

#include "core/utf8_chars.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {

std::string decodeTextList(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        // Big endian: swap each pair and let the little-endian decoder do the
        // rest, bad surrogates and an odd last byte included.
        std::string le("\xFF\xFE", 2);
        le.reserve(bytes.size());
        std::size_t i = 2;
        // Starts behind the two mark bytes, already written in swapped form: FE FF 00 41 becomes
        // FF FE 41 00.
        for (; i + 1 < bytes.size(); i += 2) {
            le += bytes[i + 1];
            le += bytes[i];
        }
        if (i < bytes.size())
            le += bytes[i];
        return platform::decodeText(le).utf8;
    }
    const platform::DecodedText decoded = platform::decodeText(bytes);
    if (decoded.encoding != platform::TextEncoding::Ansi)
        return decoded.utf8;
    // An Ansi answer gets a second look, since bytes without a mark may still be UTF-8: C3 A8 is
    // kept as one accented letter instead of becoming two Windows-1252 characters.
    if (utf8::decode(bytes))
        return std::string(bytes);
    return decoded.utf8;
}

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
        // CR LF is one break, so "a\r\nb" gives two lines, while "a\n\nb" gives "a", an empty line
        // and "b".
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

std::optional<std::vector<std::string>> readTextList(const std::filesystem::path& path)
{
    const auto bytes = platform::readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitTextLines(decodeTextList(*bytes));
}

} // namespace velkor
