// The translation file VELKOR.LAN. It looks like XML but is not: "<source
// file>" is no valid tag, and readers have always gone by lines, so it is
// read by the line rule below and never by an XML parser.
//
//   <table>
//     <record>
//       <source file>unit</source file>
//       <code>text code</code>
//       <origin>English text</origin>
//       <translate_ITA>text</translate_ITA>      one line per language,
//       ...                                       in language-number order
//     </record>
//   </table>
//
// Line rule for one code and one language: the record starts after the first
// line holding "<code>" + code + "</code>" (case-sensitive) and runs up to
// the next line holding "</record>" (no such line: no record). In it, the
// first line that holds "translate_" + language gives the text between its
// first ">" and the next "<"; or the first line that holds "<translate>"
// gives a text that may span lines: from its first ">" on, lines joined with
// CR LF, up to the next "<" (to the end of the file when none follows).
//
// Texts are escaped when written so that they come back whole: "&" as
// "&amp;", "<" as "&lt;", "_" as "&#95;" (so a text never reads as a
// "translate_" line), CR and LF as "&#13;" and "&#10;". Reading undoes
// exactly these five and leaves any other "&" alone, so files written before
// escaping read as they always did.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lingue.h"

namespace velkor {

class TranslationFile {
public:
    TranslationFile() = default;
    explicit TranslationFile(std::vector<std::string> lines);
    // File bytes in any encoding the text-list reader knows.
    static TranslationFile fromBytes(std::string_view bytes);

    const std::vector<std::string>& lines() const { return lines_; }

    // The first line holding "<code>" + code + "</code>" for each of the
    // asked codes, found in one pass over the file; codes with no such line
    // are left out.
    std::unordered_map<std::string, std::size_t> findCodeLines(const std::vector<std::string>& codes) const;

    // The loader's text for the record whose code is on line codeLine: by
    // "translate_" + language or by "<translate>", unescaped. Empty when the
    // record has no end, no line matches or the language code is empty.
    std::string translationAt(std::size_t codeLine, std::string_view languageCode) const;

    // The writer's text: only a "translate_" + language line counts.
    std::string languageTextAt(std::size_t codeLine, std::string_view languageCode) const;

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::string textOfLine(std::size_t line) const;

    std::vector<std::string> lines_;
    std::vector<std::size_t> recordEnd_;  // per line: next line after it holding "</record>", or kNone
};

// One record as the writer puts it down.
struct TranslationFileRecord {
    std::string unit;
    std::string code;
    std::string english;
    std::array<std::string, kNumeroLingue> texts;  // by language number
};

// The whole file as UTF-8 text with CR LF line ends (callers store it as
// UTF-16LE with a BOM).
std::string writeTranslationFile(const std::vector<TranslationFileRecord>& records);

std::string escapeTranslationText(std::string_view text);
std::string unescapeTranslationText(std::string_view text);

} // namespace velkor
