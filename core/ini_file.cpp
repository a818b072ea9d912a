/*
 * Keeps an INI document as its own text lines, grouped by section, so an edit rewrites the lines
 * it touches and leaves comments, blanks and order as they stood. Loading splits the decoded text
 * at its line ends and at its section headers, then builds two indexes of folded names, one from
 * section to position and one per section from key to line. Reads and writes go through these
 * indexes, so a change that moves sections or lines has to rebuild them. Saving joins the lines
 * again and encodes them. Writers of one path take turns on a shared lock, while the document
 * object itself has no lock.
 */
#include "core/ini_file.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// Blanks and control characters, as the old profile reader trimmed them.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result is a view into the argument, not a copy: indexSection subtracts the two data pointers
// to find where a value starts, and the text must outlive the view.
std::string_view trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Both sides of a name comparison pass through here, so " LastTool " and "LASTTOOL" meet. Letters
// outside a to z keep their bytes, so accented names match only when written in the same case.
std::string fold(std::string_view s)
{
    std::string out(trim(s));
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// "[name]" with optional blanks around; returns the trimmed name.
bool parseHeader(std::string_view raw, std::string& name)
{
    const std::string_view t = trim(raw);
    if (t.size() < 2 || t.front() != '[')
        return false;
    // Text after the first "]" does not count: "[ VIEW ] x" is the section VIEW, and the whole
    // line stays in raw. Without a "]" the line is no header and is indexed like an ordinary one.
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = std::string(trim(t.substr(1, close - 1)));
    return true;
}

// One mutex per file, for the whole process: saves and updates of one file
// never interleave.
std::mutex& fileLock(const std::filesystem::path& path)
{
    static std::mutex registryMutex;
    // Each mutex sits behind a pointer and no entry is ever removed, so the returned reference
    // stays valid after registryMutex is released, even when the map grows.
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::error_code ec;
    // Different spellings of one path, relative or with "..", should end at the same mutex, hence
    // the canonical form as key. It also works for a file that does not exist yet.
    std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        key = path;
    std::lock_guard guard(registryMutex);
    auto& slot = locks[key.string()];
    if (!slot)
        slot = std::make_unique<std::mutex>();
    return *slot;
}

} // namespace

// Replaces the whole document. Lines before the first header go to a preamble section at position
// 0, which is there even for empty input. Keys in it are written back but not found by name, since
// the section index leaves the preamble out.
void IniFile::loadBytes(std::string_view bytes)
{
    platform::DecodedText text = platform::decodeText(bytes, codePage_);
    encoding_ = text.encoding;
    sections_.clear();
    eolStyle_.clear();

    Section preamble;
    preamble.preamble = true;
    sections_.push_back(std::move(preamble));

    const std::string& s = text.utf8;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = s.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string::npos) {
            line.raw = s.substr(pos);
            pos = s.size();
        } else {
            line.raw = s.substr(pos, end - pos);
            // A CR LF pair is one line end, a lone CR or LF is one too. In "a\r\nb" the break is
            // at 1 and the next line starts at 3; taking the CR alone would add an empty line.
            if (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n')
                line.eol = "\r\n";
            else
                line.eol = std::string(1, s[end]);
            pos = end + line.eol.size();
            // The first line end found becomes the style for lines added later. Existing lines
            // each keep their own, so a file with mixed ends is not evened out.
            if (eolStyle_.empty())
                eolStyle_ = line.eol;
        }
        std::string name;
        if (parseHeader(line.raw, name)) {
            Section sec;
            sec.name = std::move(name);
            sec.lines.push_back(std::move(line));
            sections_.push_back(std::move(sec));
        } else {
            sections_.back().lines.push_back(std::move(line));
        }
    }
    for (Section& sec : sections_)
        indexSection(sec);
    rebuildSectionIndex();
}

// Finds the key lines of one section and where their values lie. It must run again whenever lines
// are removed, because the index holds line positions.
void IniFile::indexSection(Section& sec)
{
    sec.index.clear();
    for (std::size_t i = sec.preamble ? 0 : 1; i < sec.lines.size(); ++i) {
        Line& line = sec.lines[i];
        // An empty key marks a header, comment, blank or other line without a usable key; keys()
        // relies on that to skip it.
        line.key.clear();
        const std::string_view raw = line.raw;
        const std::string_view t = trim(raw);
        if (t.empty() || t.front() == ';' || t.front() == '#')
            continue;
        const std::size_t eq = raw.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string folded = fold(raw.substr(0, eq));
        if (folded.empty())
            continue;
        const std::string_view value = trim(raw.substr(eq + 1));
        // Offsets refer to the untrimmed line: in "MaxSpeed = 20" the value starts at 11 with
        // length 2. An empty value points at the end of the line with length 0, which substr still
        // accepts.
        line.valueStart = value.empty() ? raw.size() : static_cast<std::size_t>(value.data() - raw.data());
        line.valueLength = value.size();
        line.key = folded;
        // A repeated key still has line.key set although it is not indexed, which is how deleteKey
        // finds the repeats.
        sec.index.emplace(std::move(folded), i);  // emplace keeps the first
    }
}

void IniFile::rebuildSectionIndex()
{
    sectionIndex_.clear();
    // When a section name occurs twice, emplace keeps the first. The later one stays in the file,
    // but its keys are not read.
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (!sections_[i].preamble)
            sectionIndex_.emplace(fold(sections_[i].name), i);
}

// A missing file is a success with an empty document, so reads give their defaults and update can
// create the file. A failed read returns false before loadBytes and leaves the present content
// untouched.
bool IniFile::load(const std::filesystem::path& path, std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        loadBytes({});
        return true;
    }
    auto bytes = platform::readFileBytes(path);
    if (!bytes) {
        if (error)
            *error = "cannot read " + path.string();
        return false;
    }
    loadBytes(*bytes);
    return true;
}

std::string IniFile::toBytes() const
{
    std::string text;
    for (const Section& sec : sections_)
        for (const Line& line : sec.lines) {
            // Headers come out through their raw line as well, so changing Section::name alone
            // would not change the file.
            text += line.raw;
            text += line.eol;
        }
    return platform::encodeText(text, encoding_, codePage_);
}

// Writes this document as it stands, without looking at what the file holds now. Keys that others
// wrote since the load are replaced; update is the way to keep them.
bool IniFile::save(const std::filesystem::path& path, std::string* error) const
{
    const std::string bytes = toBytes();
    std::lock_guard guard(fileLock(path));
    return platform::writeFileAtomic(path, bytes, error);
}

bool IniFile::update(const std::filesystem::path& path, const std::function<void(IniFile&)>& change,
                     std::string* error, platform::TextEncoding newFileEncoding)
{
    // The lock covers reading, changing and writing, otherwise two writers could start from the
    // same old text and the second would drop the first one's key. It is not recursive, so change
    // must not call save or update for the same path.
    std::lock_guard guard(fileLock(path));
    IniFile doc;
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    if (!doc.load(path, error))
        return false;
    if (!existed)
        doc.setEncoding(newFileEncoding);
    // The comparison uses the document written out before the change, not the bytes on disk, so
    // only what change did counts as a difference.
    const std::string before = existed ? doc.toBytes() : std::string();
    // The callback returns nothing, so a write refused inside it does not make update fail; a
    // caller who needs to know must record it there.
    change(doc);
    const std::string after = doc.toBytes();
    // Equal text means no disk write. A file that did not exist is written even when change added
    // nothing.
    if (existed && after == before)
        return true;
    return platform::writeFileAtomic(path, after, error);
}

const IniFile::Section* IniFile::findSection(std::string_view section) const
{
    const auto it = sectionIndex_.find(fold(section));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// The pointer goes into sections_ and is good only until a section is added or erased.
IniFile::Section* IniFile::findSection(std::string_view section)
{
    const auto it = sectionIndex_.find(fold(section));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Line* IniFile::find(std::string_view section, std::string_view key) const
{
    const Section* sec = findSection(section);
    if (!sec)
        return nullptr;
    const auto it = sec->index.find(fold(key));
    return it == sec->index.end() ? nullptr : &sec->lines[it->second];
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return find(section, key) != nullptr;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& sec = sections_[i];
        if (sec.preamble)
            continue;
        const auto it = sectionIndex_.find(fold(sec.name));
        // Only the indexed occurrence of a repeated name is listed, so each listed name is one
        // that lookups reach.
        if (it != sectionIndex_.end() && it->second == i)
            names.push_back(sec.name);
    }
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> names;
    const Section* sec = findSection(section);
    if (!sec)
        return names;
    for (std::size_t i = 0; i < sec->lines.size(); ++i) {
        const Line& line = sec->lines[i];
        if (line.key.empty())
            continue;
        const auto it = sec->index.find(line.key);
        if (it != sec->index.end() && it->second == i)
            names.emplace_back(trim(std::string_view(line.raw).substr(0, line.raw.find('='))));
    }
    return names;
}

// The default stands in for a missing key only: "KeyBoard=" gives an empty string. Quotes and a
// ";" after the value are returned as part of it.
std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Line* line = find(section, key);
    if (!line)
        return std::string(def);
    return line->raw.substr(line->valueStart, line->valueLength);
}

std::int32_t IniFile::readInt(std::string_view section, std::string_view key, std::int32_t def) const
{
    const Line* line = find(section, key);
    if (!line)
        return def;
    return platform::parseInt32(std::string_view(line->raw).substr(line->valueStart, line->valueLength))
        .value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    const Line* line = find(section, key);
    if (!line)
        return def;
    const auto v = platform::parseInt32(std::string_view(line->raw).substr(line->valueStart, line->valueLength));
    // A number decides by being non-zero, so "2" is true and "0" false; text that is no integer,
    // or an empty value, gives the default.
    return v ? *v != 0 : def;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const
{
    const Line* line = find(section, key);
    if (!line)
        return def;
    return platform::parseReal(std::string_view(line->raw).substr(line->valueStart, line->valueLength))
        .value_or(def);
}

std::string IniFile::newLineEnd() const { return eolStyle_.empty() ? std::string("\r\n") : eolStyle_; }

// Key and value must come in already trimmed, because the offsets are computed and not searched
// for: "MaxSpeed=20" has its value at 9, length 2, just as indexSection would find it.
IniFile::Line IniFile::makeKeyLine(std::string_view key, std::string_view value, std::string_view eol)
{
    Line line;
    line.raw.reserve(key.size() + 1 + value.size());
    line.raw.append(key);
    line.raw += '=';
    line.raw.append(value);
    line.eol = std::string(eol);
    line.key = fold(key);
    line.valueStart = key.size() + 1;
    line.valueLength = value.size();
    return line;
}

// Sets a key, adding it and its section when absent. False means a name was refused, and the
// document is then unchanged.
bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = trim(section);
    const std::string_view keyName = trim(key);
    // These names would read back as something else: a key with "=" would be cut at the sign, one
    // starting with ";" or "#" would become a comment, and a "]" would end the section name early.
    if (sectionName.empty() || keyName.empty() || hasLineBreak(sectionName) || hasLineBreak(keyName) ||
        sectionName.find(']') != std::string_view::npos || keyName.find('=') != std::string_view::npos ||
        keyName.front() == '[' || keyName.front() == ';' || keyName.front() == '#')
        return false;

    // Line breaks inside the value become blanks, one for each character, so the rest of the value
    // cannot turn into a key or header line of its own.
    std::string clean(trim(value));
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';

    // A document that was never loaded has no sections yet; this gives it the same leading
    // preamble as loadBytes does.
    if (sections_.empty()) {
        Section preamble;
        preamble.preamble = true;
        sections_.push_back(std::move(preamble));
    }

    Section* sec = findSection(sectionName);
    if (!sec) {
        // A new section goes at the end of the file; the last line gets its
        // line end first.
        for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
            if (!it->lines.empty()) {
                // Without it a last line "A=1" and the new header would run together as
                // "A=1[VIEW]", and the section would be lost on the next load.
                if (it->lines.back().eol.empty())
                    it->lines.back().eol = newLineEnd();
                break;
            }
        Section added;
        added.name = std::string(sectionName);
        Line header;
        header.raw = "[" + added.name + "]";
        header.eol = newLineEnd();
        added.lines.push_back(std::move(header));
        sections_.push_back(std::move(added));
        rebuildSectionIndex();
        // Taken after push_back, which may move the sections and leave older pointers dangling.
        sec = &sections_.back();
    }

    const auto it = sec->index.find(fold(keyName));
    if (it != sec->index.end()) {
        Line& line = sec->lines[it->second];
        // Keep the key as it was written: some readers list names exactly.
        const std::string written(trim(std::string_view(line.raw).substr(0, line.raw.find('='))));
        // An equal value leaves the line alone, blanks around "=" included, so update sees no
        // difference. A new value normalises it: "MaxSpeed = 20" set to 25 becomes "MaxSpeed=25".
        if (std::string_view(line.raw).substr(line.valueStart, line.valueLength) == clean)
            return true;
        line = makeKeyLine(written, clean, line.eol);
        return true;
    }

    // A new key goes after the last non-blank line of its section, so the
    // blank lines that separate sections stay where they are.
    std::size_t insertAt = sec->lines.size();
    // With a header, "A=1" and two blank lines, insertAt goes from 4 to 2, right after "A=1". It
    // stops at 1 in an empty section, so the header stays first.
    while (insertAt > (sec->preamble ? 0u : 1u) && trim(sec->lines[insertAt - 1].raw).empty())
        --insertAt;
    if (insertAt > 0 && sec->lines[insertAt - 1].eol.empty())
        sec->lines[insertAt - 1].eol = newLineEnd();
    sec->lines.insert(sec->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      makeKeyLine(keyName, clean, newLineEnd()));
    // Only blank lines follow the new one, so no indexed line moved.
    sec->index.emplace(fold(keyName), insertAt);
    return true;
}

bool IniFile::writeInt(std::string_view section, std::string_view key, std::int64_t value)
{
    return writeString(section, key, platform::formatInt(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::writeFloat(std::string_view section, std::string_view key, double value)
{
    return writeString(section, key, platform::formatShortest(value));
}

void IniFile::eraseSection(std::string_view section)
{
    const std::string folded = fold(section);
    bool erased = false;
    // Every section of that name goes, not only the first.
    for (std::size_t i = sections_.size(); i-- > 0;)
        if (!sections_[i].preamble && fold(sections_[i].name) == folded) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    // Sections behind an erased one have moved down, so the stored positions no longer fit.
    if (erased)
        rebuildSectionIndex();
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    Section* sec = findSection(section);
    if (!sec)
        return;
    const std::string folded = fold(key);
    const auto before = sec->lines.size();
    // Repeats go together with the indexed line; otherwise the next one would become the value
    // once the section is indexed again.
    std::erase_if(sec->lines, [&](const Line& l) { return l.key == folded; });
    if (sec->lines.size() != before)
        indexSection(*sec);
}

} // namespace velkor
