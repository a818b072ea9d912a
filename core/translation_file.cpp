/*
 * Splits the file's bytes into lines, finds the line of each code and reads a language's text from
 * the lines that follow, up to the record's end; the writer puts records out in the same layout.
 * findCodeLines comes first, because the line numbers it returns are what translationAt and
 * languageTextAt take. Record ends are worked out once, in the constructor, so a lookup does not
 * have to search for them again. Escaping on writing and unescaping on reading share one table,
 * which keeps the two directions in step.
 */
#include "core/translation_file.h"

#include <unordered_set>

#include "core/text_list.h"

namespace velkor {
namespace {

constexpr std::string_view kCodeOpen = "<code>";
constexpr std::string_view kCodeClose = "</code>";
constexpr std::string_view kRecordEnd = "</record>";
constexpr std::string_view kTranslate = "<translate>";
constexpr std::string_view kCrLf = "\r\n";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::vector<std::size_t> positionsOf(std::string_view text, std::string_view part)
{
    std::vector<std::size_t> at;
    for (std::size_t p = text.find(part); p != std::string_view::npos; p = text.find(part, p + 1))
        at.push_back(p);
    return at;
}

// Unit names and codes are written as they are, but never with a line break:
// that would cut the record in two.
std::string oneLine(std::string_view text)
{
    // Each break byte becomes one space, so a CR LF turns into two and the length stays the same.
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

struct Escape {
    char ch;
    std::string_view form;
};
// The order of the entries does not matter: each character has one form, and no form is the start
// of another.
constexpr Escape kEscapes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'_', "&#95;"}, {'\r', "&#13;"}, {'\n', "&#10;"},
};

// Above this many "<code>"/"</code>" pairs on one line, a line is searched
// code by code instead of pair by pair; only a damaged file gets there.
constexpr std::size_t kMaxPairsPerLine = 64;

} // namespace

std::string escapeTranslationText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        bool escaped = false;
        for (const Escape& e : kEscapes)
            if (c == e.ch) {
                out.append(e.form);
                escaped = true;
                break;
            }
        if (!escaped)
            out += c;
    }
    return out;
}

// Works in a single pass and never looks at its own output again, so "&amp;lt;" gives the text
// "&lt;" and not "<". An "&" that starts none of the known forms is copied as it is.
std::string unescapeTranslationText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool matched = false;
        if (text[i] == '&')
            for (const Escape& e : kEscapes)
                if (text.substr(i, e.form.size()) == e.form) {
                    out += e.ch;
                    // The loop's own ++i makes the last step: for "&lt;" at 10, i becomes 13 here
                    // and 14 on the next round.
                    i += e.form.size() - 1;
                    matched = true;
                    break;
                }
        if (!matched)
            out += text[i];
    }
    return out;
}

TranslationFile::TranslationFile(std::vector<std::string> lines) : lines_(std::move(lines))
{
    recordEnd_.assign(lines_.size(), kNone);
    for (std::size_t i = lines_.size(); i-- > 1;)
        recordEnd_[i - 1] = contains(lines_[i], kRecordEnd) ? i : recordEnd_[i];
}

TranslationFile TranslationFile::fromBytes(std::string_view bytes)
{
    return TranslationFile(splitTextLines(decodeTextList(bytes)));
}

std::unordered_map<std::string, std::size_t> TranslationFile::findCodeLines(const std::vector<std::string>& codes) const
{
    std::unordered_map<std::string, std::size_t> found;
    // The views point into `codes`, which must outlive them. Repeated codes collapse here, so
    // `remaining` counts distinct codes and the scan can stop as soon as the last one is found.
    const std::unordered_set<std::string_view> wanted(codes.begin(), codes.end());
    std::size_t remaining = wanted.size();
    for (std::size_t i = 0; i < lines_.size() && remaining > 0; ++i) {
        const std::string_view line = lines_[i];
        const std::vector<std::size_t> opens = positionsOf(line, kCodeOpen);
        if (opens.empty())
            continue;
        const std::vector<std::size_t> closes = positionsOf(line, kCodeClose);
        if (closes.empty())
            continue;
        // emplace refuses a code that already has a line, so the first line wins and `remaining`
        // drops once per code.
        auto take = [&](std::string_view code) {
            if (wanted.count(code) && found.emplace(std::string(code), i).second)
                --remaining;
        };
        // The product bounds the work: 8 opening and 8 closing tags make 64 pairs and are still
        // tried pair by pair, 9 and 8 make 72 and are not. For "<code>A<code>B</code>" the pairs
        // yield both "A<code>B" and "B".
        if (opens.size() * closes.size() <= kMaxPairsPerLine) {
            // Every "<code>" ... "</code>" pair on the line, nested or not, is
            // a code the substring test would find here.
            for (std::size_t open : opens)
                for (std::size_t close : closes)
                    if (close >= open + kCodeOpen.size())
                        take(line.substr(open + kCodeOpen.size(), close - open - kCodeOpen.size()));
        } else {
            // Costs one search of the line per code still missing, whatever the number of tags.
            // `take` changes only `found`, so the loop over `wanted` stays valid.
            for (std::string_view code : wanted)
                if (!found.count(std::string(code)) &&
                    contains(line, std::string(kCodeOpen).append(code).append(kCodeClose)))
                    take(code);
        }
    }
    return found;
}

// For "<translate_ITA>Ciao</translate_ITA>", ">" is at 14 and the next "<" at 19, so 4 characters
// from 15 on are taken. Without a later "<" the rest of the line counts; without a ">" the result
// is empty.
std::string TranslationFile::textOfLine(std::size_t line) const
{
    const std::string_view text = lines_[line];
    const std::size_t gt = text.find('>');
    if (gt == std::string_view::npos)
        return {};
    const std::size_t lt = text.find('<', gt + 1);
    const std::size_t len = lt == std::string_view::npos ? std::string_view::npos : lt - gt - 1;
    return unescapeTranslationText(text.substr(gt + 1, len));
}

std::string TranslationFile::translationAt(std::size_t codeLine, std::string_view languageCode) const
{
    if (languageCode.empty() || codeLine >= lines_.size())
        return {};
    const std::size_t end = recordEnd_[codeLine];
    if (end == kNone)
        return {};
    const std::string needle = std::string("translate_").append(languageCode);
    // The first line that matches either form decides, even when its text is empty. A line that
    // holds both forms is read as the language line, since that test comes first.
    for (std::size_t j = codeLine + 1; j < end; ++j) {
        const std::string_view line = lines_[j];
        if (contains(line, needle))
            return textOfLine(j);
        if (contains(line, kTranslate)) {
            // The text may go on over the following lines (past the end of
            // the record too) until a "<" closes it.
            std::string collected(line.substr(line.find('>') + 1));
            std::size_t k = j;
            // The bound on k ends the loop at the last line when no "<" follows. "<translate>Uno"
            // with "due</translate>" below it gives "Uno", CR LF, "due".
            while (collected.find('<') == std::string::npos && k + 1 < lines_.size()) {
                collected.append(kCrLf);
                collected.append(lines_[++k]);
            }
            const std::size_t lt = collected.find('<');
            if (lt != std::string::npos)
                collected.resize(lt);
            // Unescaping has to follow the cut: done earlier, an "&lt;" inside the text would
            // become a "<" and end it there.
            return unescapeTranslationText(collected);
        }
    }
    return {};
}

std::string TranslationFile::languageTextAt(std::size_t codeLine, std::string_view languageCode) const
{
    if (languageCode.empty() || codeLine >= lines_.size())
        return {};
    const std::size_t end = recordEnd_[codeLine];
    if (end == kNone)
        return {};
    const std::string needle = std::string("translate_").append(languageCode);
    // "<translate>" lines are passed over, so a record that has nothing else gives an empty text
    // here while translationAt still finds one.
    for (std::size_t j = codeLine + 1; j < end; ++j)
        if (contains(lines_[j], needle))
            return textOfLine(j);
    return {};
}

std::string writeTranslationFile(const std::vector<TranslationFileRecord>& records)
{
    std::string out = "<table>\r\n";
    for (const TranslationFileRecord& r : records) {
        out += "  <record>\r\n";
        // Unit and code are flattened but not escaped, because findCodeLines compares the raw
        // characters between the tags and would miss an escaped code.
        out += "    <source file>" + oneLine(r.unit) + "</source file>\r\n";
        out += "    <code>" + oneLine(r.code) + "</code>\r\n";
        out += "    <origin>" + escapeTranslationText(r.english) + "</origin>\r\n";
        // The index l picks both the language code and its text, so texts[l] must follow the order
        // of ListaLingue(). A missing text still gets its line, with nothing between the tags.
        for (std::size_t l = 0; l < kNumeroLingue; ++l) {
            const std::string_view code = ListaLingue()[l].Codice;
            out += "    <translate_";
            out.append(code);
            out += '>';
            out += escapeTranslationText(r.texts[l]);
            out += "</translate_";
            out.append(code);
            out += ">\r\n";
        }
        out += "  </record>\r\n";
    }
    out += "</table>\r\n";
    return out;
}

} // namespace velkor
