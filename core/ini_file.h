// The INI store behind VELKOR.INI, DRAVINE.INF, the INF lists and the
// installer's files. One rule set for all of them:
//  - section and key names are compared without regard to ASCII case; with
//    duplicates the first occurrence wins (as the Windows profile reader that
//    wrote the old files did);
//  - the value is the text after the first "=", trimmed; lines that are not
//    a section header or "key=value" (blank lines, ";" or "#" comments) are
//    kept but ignored;
//  - every line nobody changes is written back byte for byte, with its own
//    line end; the file keeps the encoding it was read in (ANSI code page,
//    UTF-8 with BOM or UTF-16LE with BOM);
//  - integers are decimal with a sign or "0x" hex and must fit 32 bits,
//    booleans are integers (any non-zero is true) written "1"/"0", reals use
//    "." whatever the locale and are written in their shortest exact form; a
//    value that is not of the asked kind gives the caller's default;
//  - saves are atomic (temporary file, fsync, rename) and serialised per file,
//    so two threads writing the same file lose nothing and a power cut leaves
//    the old or the new file, never half of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text_encoding.h"

namespace velkor {

class IniFile {
public:
    IniFile() = default;

    // Reads the file. A missing file gives an empty document and true (the
    // program starts from its defaults); false only when the file exists but
    // cannot be read.
    bool load(const std::filesystem::path& path, std::string* error = nullptr);
    // Parses file bytes (BOM decides the encoding).
    void loadBytes(std::string_view bytes);

    // Writes the whole document atomically, in its encoding, under the
    // file's lock.
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;
    std::string toBytes() const;

    // The immediate "open, change, close" mode: under the file's lock the file
    // is read afresh, change() edits it, and it is written back atomically
    // when anything changed. newFileEncoding applies when the file does not
    // exist yet.
    static bool update(const std::filesystem::path& path, const std::function<void(IniFile&)>& change,
                       std::string* error = nullptr,
                       platform::TextEncoding newFileEncoding = platform::TextEncoding::Ansi);

    platform::TextEncoding encoding() const { return encoding_; }
    void setEncoding(platform::TextEncoding e) { encoding_ = e; }
    const std::string& ansiCodePage() const { return codePage_; }
    void setAnsiCodePage(std::string cp) { codePage_ = std::move(cp); }

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Section names as written, in file order (each name once).
    std::vector<std::string> sections() const;
    // Key names of a section as written, in file order (each name once).
    std::vector<std::string> keys(std::string_view section) const;

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    std::int32_t readInt(std::string_view section, std::string_view key, std::int32_t def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    double readFloat(std::string_view section, std::string_view key, double def) const;

    // Writers answer false (and change nothing) for a section or key name that
    // cannot be stored: empty, or holding a line break, "=" in a key, "]" in a
    // section. Line breaks in a value are turned into blanks so a value can
    // never make a line of its own.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, std::int64_t value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeFloat(std::string_view section, std::string_view key, double value);

    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);

private:
    struct Line {
        std::string raw;  // the text as in the file, without its line end
        std::string eol;  // "\r\n", "\n", "\r" or "" for a last line without one
        std::string key;  // folded key of a "key=value" line, else empty
        std::size_t valueStart = 0;  // where the trimmed value begins in raw
        std::size_t valueLength = 0;
    };
    struct Section {
        std::string name;                 // as written; empty for the lines before any header
        std::vector<Line> lines;          // lines[0] is the header, except in the preamble
        std::unordered_map<std::string, std::size_t> index;  // folded key -> first line
        bool preamble = false;
    };

    const Line* find(std::string_view section, std::string_view key) const;
    Section* findSection(std::string_view section);
    const Section* findSection(std::string_view section) const;
    void rebuildSectionIndex();
    static void indexSection(Section& s);
    static Line makeKeyLine(std::string_view key, std::string_view value, std::string_view eol);
    std::string newLineEnd() const;

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    platform::TextEncoding encoding_ = platform::TextEncoding::Ansi;
    std::string codePage_ = platform::kDefaultAnsiCodePage;
    std::string eolStyle_;  // line end of the first line of the file read
};

} // namespace velkor
