// Any bytes as a translation file: loading every language must never crash,
// a shown text always takes the arguments of its English text, and what the
// writer keeps of the file reads back unchanged after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/lingue.h"
#include "core/text_format.h"
#include "core/translation_file.h"
#include "core/traduzioni.h"
#include "platform/text_encoding.h"

namespace {

struct Voice {
    const char* code;
    const char* english;
};
constexpr Voice kVoices[] = {
    {"StrOK", "OK"},
    {"StrFound%sJobs:DeleteOldJobs", "Found %s jobs: Delete old jobs"},
    {"StrPort", "No %s data detected on port %s"},
    {"", "empty code"},
    {"strok", "second OK"},
    {"x<y", "odd code"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velkor::Traduzioni table;
    std::vector<std::string> codes;
    for (const Voice& v : kVoices) {
        table.Trad_AddVoice(v.code, v.english);
        codes.emplace_back(v.code);
    }

    // Outside the table, index 12 and one picked by the input.
    const int picked = size > 0 ? data[0] % static_cast<int>(velkor::kNumeroLingue) : 1;
    for (int lingua : {-1, 12, picked}) {
        table.caricaDaBytes(bytes, lingua);
        for (const Voice& v : kVoices) {
            const std::string shown = table.Trad_Fai(v.code);
            // "strok" finds the first "StrOK", whose English text has no placeholder either.
            if (velkor::placeholderSignature(shown) != velkor::placeholderSignature(v.english))
                std::abort();
            (void)velkor::formatText(shown, {"1", "2"});
        }
    }

    // Save (every other input: it is the slow part): the texts the writer
    // takes from the old file come back from the new one by the loader's
    // rule, in every language, through UTF-16.
    if (size % 2 == 1)
        return 0;
    const velkor::TranslationFile old = velkor::TranslationFile::fromBytes(bytes);
    const std::string written = table.testoFileTraduzioni(bytes);
    const std::string stored = velkor::platform::encodeText(written, velkor::platform::TextEncoding::Utf16LE);
    const velkor::TranslationFile reread = velkor::TranslationFile::fromBytes(stored);
    const auto oldLines = old.findCodeLines(codes);
    const auto newLines = reread.findCodeLines(codes);
    for (const std::string& code : codes) {
        const auto n = newLines.find(code);
        if (n == newLines.end())
            std::abort();
        const auto o = oldLines.find(code);
        for (const velkor::RLingua& lingua : velkor::ListaLingue()) {
            const std::string before = o == oldLines.end() ? std::string() : old.languageTextAt(o->second, lingua.Codice);
            if (reread.translationAt(n->second, lingua.Codice) != before)
                std::abort();
        }
    }
    // A second save of the saved file changes nothing.
    if (size % 4 == 0 && table.testoFileTraduzioni(stored) != written)
        std::abort();
    return 0;
}
