// The bounded output of the job file and the KML companion: lines are
// formatted and encoded straight into one buffer, which is handed on (to the
// temporary file of an atomic save, or to a text) each time it fills at the
// end of a line. No file is ever held whole in memory, in either encoding.
//
// The encodings give the bytes a whole-text conversion would give: ASCII is
// the same in every form, "§" is one byte (A7) in the code pages that hold it
// there, and every other character goes through the general conversion, one
// run of non-ASCII bytes at a time (the conversions are character by
// character, so runs give what the whole text gives).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "jobs/formato_file.h"

namespace velkor::formato {

enum class FormaFile {
    Utf8,   // the text itself (what the readers and tests take)
    AnsiA7, // a code page that writes "§" as A7: encoded while formatting
    Ansi,   // any other code page: each full buffer converted
    Utf16,  // UTF-16LE with a BOM: each full buffer converted
};

// True when the code page writes "§" as the one byte A7 (and reads it back).
bool paragrafoInA7(std::string_view codePage);

// The form for a file: ANSI or UTF-16 by `ansi`, in `codePage`.
FormaFile formaPer(bool ansi, std::string_view codePage);

class UscitaFile {
public:
    // Takes each full buffer in the file's encoding; false when it could not.
    using Scarica = std::function<bool(std::string_view)>;

    static constexpr std::size_t kBlocco = std::size_t{1} << 20;
    // The buffer's first size (it doubles up to a block and a line).
    static constexpr std::size_t kInizio = std::size_t{64} << 10;

    UscitaFile(FormaFile forma, std::string codePage, Scarica scarica, std::size_t blocco = kBlocco);
    UscitaFile(const UscitaFile&) = delete;
    UscitaFile& operator=(const UscitaFile&) = delete;

    // ASCII known not to need cleaning (keys, tags, separators).
    void ascii(std::string_view s)
    {
        std::memcpy(spazio(s.size()), s.data(), s.size());
        n_ += s.size();
    }
    void car(char c)
    {
        *spazio(1) = c;
        ++n_;
    }
    // The section sign between the fields of a point text.
    void paragrafo()
    {
        if (forma_ == FormaFile::AnsiA7)
            car('\xA7');
        else
            ascii("\xC2\xA7");
    }
    // A free text, cleaned as TestoLibero does (and "," to ";" when asked).
    void testo(std::string_view utf8);
    void testoSenzaVirgole(std::string_view utf8);
    // Text already clean (UTF-8).
    void testoPulito(std::string_view utf8);

    void reale(double v, int decimali)
    {
        char* p = spazio(kSpazioReale);
        n_ = static_cast<std::size_t>(scriviReale(p, v, decimali) - buf_.get());
    }
    template <class I>
    void intero(I v)
    {
        char* p = spazio(24);
        n_ = static_cast<std::size_t>(std::to_chars(p, p + 24, static_cast<std::int64_t>(v)).ptr - buf_.get());
    }
    // CR LF; a full buffer is handed on here, at the end of a line.
    void fineRiga()
    {
        ascii("\r\n");
        if (n_ >= blocco_)
            svuota();
    }

    // Hands on what is left; true when every piece was taken.
    bool chiudi();
    bool ok() const { return ok_; }

private:
    char* spazio(std::size_t k)
    {
        if (n_ + k > cap_)
            cresci(n_ + k);
        return buf_.get() + n_;
    }
    void cresci(std::size_t minimo);
    void svuota();
    void nonAscii(std::string_view run);

    FormaFile forma_;
    std::string codePage_;
    Scarica scarica_;
    std::size_t blocco_;
    std::unique_ptr<char[]> buf_;
    std::size_t n_ = 0;
    std::size_t cap_ = 0;
    std::string convertito_; // Ansi, Utf16: the buffer in the file's encoding
    std::string ultimoRun_, ultimoCodificato_;
    bool bom_ = false;
    bool ok_ = true;
};

} // namespace velkor::formato
