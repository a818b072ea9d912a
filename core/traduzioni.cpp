/*
 * Keeps the texts in registration order, with an index from upper-cased code to the first record,
 * both behind one shared mutex. Registration should come before loading, because a load fills only
 * the records it saw at its start. Loading and saving copy what they need under the lock and parse
 * the file without it, so lookups can go on meanwhile. A load hands its results back by position,
 * which works because records are only ever appended.
 */
#include "core/traduzioni.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/stringhe.h"
#include "core/text_format.h"
#include "core/translation_file.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {

void Traduzioni::setTradUnit(std::string_view unit)
{
    std::unique_lock lock(mutex_);
    unit_ = std::string(unit);
}

std::string Traduzioni::Trad_Unit() const
{
    std::shared_lock lock(mutex_);
    return unit_;
}

void Traduzioni::Trad_AddVoice(std::string_view code, std::string_view englishText)
{
    std::unique_lock lock(mutex_);
    list_.push_back(RTraduzioni{std::string(code), unit_, std::string(englishText), {}});
    // The index holds positions rather than pointers, since push_back may move the records. The
    // append has to come first: size() - 1 is then the new record's own position, 0 for the first
    // one.
    firstByCode_.emplace(Upper(code), list_.size() - 1);  // emplace keeps the first
}

// Returns a copy made while the lock is held, so a later load or registration cannot change or
// move the text under the caller.
std::string Traduzioni::Trad_Fai(std::string_view code) const
{
    std::shared_lock lock(mutex_);
    const auto it = firstByCode_.find(Upper(code));
    if (it == firstByCode_.end())
        return {};
    const RTraduzioni& r = list_[it->second];
    // TRIMALL serves only this test: a translation with spaces around it is returned with them,
    // and one made of blanks alone gives way to the English text.
    return TRIMALL(r.StrFinale).empty() ? r.StrPrim : r.StrFinale;
}

std::vector<std::string> Traduzioni::codes() const
{
    std::vector<std::string> out;
    std::shared_lock lock(mutex_);
    out.reserve(list_.size());
    for (const RTraduzioni& r : list_)
        out.push_back(r.Codice);
    return out;
}

void Traduzioni::applyTranslations(const std::vector<std::string>& texts)
{
    // One exclusive lock covers the whole replacement, so a lookup never meets a half-loaded
    // language.
    std::unique_lock lock(mutex_);
    // Records registered while the file was read keep no translation.
    for (std::size_t i = 0; i < list_.size(); ++i)
        list_[i].StrFinale = i < texts.size() ? texts[i] : std::string();
}

void Traduzioni::caricaDaBytes(std::string_view bytes, int lingua)
{
    std::vector<std::string> english;
    {
        // The inner scope ends this lock before codes() takes it again: one thread must not lock a
        // shared_mutex twice.
        std::shared_lock lock(mutex_);
        english.reserve(list_.size());
        for (const RTraduzioni& r : list_)
            english.push_back(r.StrPrim);
    }
    const std::vector<std::string> allCodes = codes();
    // The two lists are copied under separate locks, so a registration in between can make
    // allCodes the longer one. With 10 English texts and 11 codes, n is 10 and each index still
    // names the same record in both.
    const std::size_t n = std::min(english.size(), allCodes.size());

    // The file is indexed by code once, not searched once per record.
    const TranslationFile file = TranslationFile::fromBytes(bytes);
    const auto codeLines = file.findCodeLines(allCodes);
    const std::string_view language = codiceLingua(lingua);

    std::vector<std::string> texts(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The file is matched by the exact spelling of the code, although Trad_Fai ignores case.
        // Records that repeat a code share its line, but each is checked against its own English
        // text.
        const auto it = codeLines.find(allCodes[i]);
        if (it == codeLines.end())
            continue;
        std::string text = file.translationAt(it->second, language);
        if (placeholderSignature(text) != placeholderSignature(english[i]))
            text.clear();  // it would take other arguments than its callers give
        texts[i] = std::move(text);
    }
    applyTranslations(texts);
}

bool Traduzioni::CaricaFileTraduzioni(const std::filesystem::path& file, int lingua)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // The empty list clears what an earlier load left, so the former language does not stay on
        // screen.
        applyTranslations({});
        return true;
    }
    const auto bytes = platform::readFileBytes(file);
    if (!bytes)
        return false;
    caricaDaBytes(*bytes, lingua);
    return true;
}

std::string Traduzioni::testoFileTraduzioni(std::string_view oldFileBytes) const
{
    const TranslationFile old = TranslationFile::fromBytes(oldFileBytes);
    std::vector<TranslationFileRecord> out;
    {
        std::shared_lock lock(mutex_);
        out.reserve(list_.size());
        for (const RTraduzioni& r : list_)
            out.push_back(TranslationFileRecord{r.Sorgente, r.Codice, r.StrPrim, {}});
    }
    std::vector<std::string> allCodes;
    allCodes.reserve(out.size());
    for (const TranslationFileRecord& r : out)
        allCodes.push_back(r.code);
    const auto codeLines = old.findCodeLines(allCodes);
    for (TranslationFileRecord& r : out) {
        const auto it = codeLines.find(r.code);
        if (it == codeLines.end())
            continue;
        // The texts come from the old file and not from StrFinale, which holds one language only
        // and lacks the translations dropped for their placeholders. languageTextAt is used
        // because a "<translate>" line names no language and would be copied into each of them.
        for (std::size_t l = 0; l < kNumeroLingue; ++l)
            r.texts[l] = old.languageTextAt(it->second, ListaLingue()[l].Codice);
    }
    return writeTranslationFile(out);
}

bool Traduzioni::SalvaFileTraduzioni(const std::filesystem::path& file, std::string* error) const
{
    std::string old;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        // An existing file that cannot be read is not replaced: its
        // translations would be lost.
        auto bytes = platform::readFileBytes(file);
        if (!bytes) {
            if (error)
                *error = "cannot read " + file.string();
            return false;
        }
        old = std::move(*bytes);
    }
    // The old content has to be in memory before the write replaces the file. With no file, `old`
    // is empty and the records go out with empty translations.
    const std::string text = testoFileTraduzioni(old);
    return platform::writeFileAtomic(file, platform::encodeText(text, platform::TextEncoding::Utf16LE), error);
}

std::vector<RTraduzioni> Traduzioni::records() const
{
    std::shared_lock lock(mutex_);
    return list_;
}

std::size_t Traduzioni::size() const
{
    std::shared_lock lock(mutex_);
    return list_.size();
}

Traduzioni& ListaTraduzioni()
{
    // Built on the first call, so a unit may register texts at any point of start-up; the language
    // makes this initialization thread-safe.
    static Traduzioni table;
    return table;
}

std::string Trad_Fai(std::string_view code) { return ListaTraduzioni().Trad_Fai(code); }

void Trad_AddVoice(std::string_view code, std::string_view englishText)
{
    ListaTraduzioni().Trad_AddVoice(code, englishText);
}

void Trad_InizializzaVoci(Traduzioni& table, const RegistrazioniTesti& routines)
{
    // The order decides which text wins when units share a code: one registered by both CADMain
    // and VKFunzioni shows the CADMain text. The pointers refer to the caller's `routines`, so no
    // function object is copied.
    const std::pair<std::string_view, const std::function<void(Traduzioni&)>*> order[] = {
        {"CADMain", &routines.Trad_LoadCADMain},
        {"VKFunzioni", &routines.Trad_LoadVKFunzioni},
        {"VKLavNew", &routines.Trad_LoadVKLavNew},
        {"VKLavGest", &routines.Trad_LoadVKLavGest},
        {"VKCampitor", &routines.Trad_LoadVKCampitor},
        {"VKImpostazioni", &routines.Trad_LoadVKImpostazioni},
        {"VKMod_ABCont", &routines.Trad_LoadVKMod_ABCont},
        {"VKMod_CurvAB", &routines.Trad_LoadVKMod_CurvAB},
    };
    for (const auto& [unit, routine] : order) {
        if (!*routine)
            continue;
        // Trad_AddVoice stamps the current unit on each record, so the name must be set before the
        // routine runs. No lock is held here, which lets the routine call the table's own methods.
        table.setTradUnit(unit);
        (*routine)(table);
    }
}

} // namespace velkor
