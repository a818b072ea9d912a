#include "jobs/righe_file.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/codec_punti.h"
#include "jobs/uscita_file.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

namespace velkor::formato {

namespace {

// Splits the lines of `testo`; with `fine` false a last line without its end
// (or ending in a CR whose LF may follow) is left over. Returns how much was
// used; `fermato` when riga asked to stop.
template <class F>
std::size_t spezza(std::string_view testo, bool fine, const F& riga, bool& fermato)
{
    std::size_t from = 0;
    while (from < testo.size()) {
        const char* inizio = testo.data() + from;
        const std::size_t resto = testo.size() - from;
        // The first CR or LF.
        const void* cr = std::memchr(inizio, '\r', resto);
        const void* lf = std::memchr(inizio, '\n', cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - inizio) : resto);
        std::size_t at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - testo.data())
                         : cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - testo.data())
                              : testo.size();
        if (at == testo.size() && !fine)
            return from;
        if (at + 1 == testo.size() && testo[at] == '\r' && !fine)
            return from; // its LF may be in the next block
        if (!riga(testo.substr(from, at - from))) {
            fermato = true;
            return testo.size();
        }
        if (at < testo.size() && testo[at] == '\r' && at + 1 < testo.size() && testo[at + 1] == '\n')
            ++at;
        from = at + 1;
    }
    return from;
}

// Reads up to `n` bytes; -1 on error.
long leggiBlocco(int fd, char* dove, std::size_t n)
{
    std::size_t letti = 0;
    while (letti < n) {
        const ssize_t r = ::read(fd, dove + letti, n - letti);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        letti += static_cast<std::size_t>(r);
    }
    return static_cast<long>(letti);
}

} // namespace

void RigheTesto(std::string_view testo, const std::function<bool(std::string_view)>& riga)
{
    bool fermato = false;
    spezza(testo, true, riga, fermato);
}

std::string_view DecodificaRigaAnsi(std::string_view riga, std::string_view codePage, std::string& out)
{
    out.clear();
    bool semplice = true;
    for (char c : riga) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else if (u == 0xA7) {
            out += kSepPunto;
        } else {
            semplice = false;
            break;
        }
    }
    if (semplice)
        return out;
    // A leading ASCII byte keeps a line that starts like a byte-order mark
    // from being taken for one; single-byte code pages convert byte by byte.
    std::string conA("A");
    conA += riga;
    out = platform::decodeText(conA, codePage).utf8.substr(1);
    return out;
}

EsitoRighe LeggiRigheFile(const std::filesystem::path& file, std::string_view codePage, const RigaFile& riga,
                          std::size_t kBlocco)
{
    // Whole UTF-16 code units, and room for a surrogate pair.
    kBlocco = std::max<std::size_t>(kBlocco, 8) & ~std::size_t{1};
    EsitoRighe esito;
    platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return esito;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return esito;

    // A short file never pays for a whole block: the block is cut to the
    // file's size and a little more (so its first read already sees the
    // end); a file that grows meanwhile is read on in such blocks.
    if (st.st_size >= 0 && static_cast<std::uintmax_t>(st.st_size) + 2 < kBlocco)
        kBlocco = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 2, 8) & ~std::size_t{1};
    // buf: two bytes of room (a UTF-16 block gets its BOM there), then `len`
    // bytes not yet used; only what a read wrote is ever looked at.
    std::size_t cap = 2 * kBlocco;
    auto buf = std::make_unique_for_overwrite<char[]>(2 + cap);
    char* dati = buf.get() + 2;
    long n = leggiBlocco(fd.get(), dati, kBlocco);
    if (n < 0)
        return esito;
    std::size_t len = static_cast<std::size_t>(n);
    bool fine = len < kBlocco;
    const std::string_view primo(dati, len);
    const bool utf16 = primo.size() >= 2 && primo.substr(0, 2) == "\xFF\xFE";
    const bool utf8Bom = primo.size() >= 3 && primo.substr(0, 3) == "\xEF\xBB\xBF";
    const bool ansiA7 = !utf16 && !utf8Bom && paragrafoInA7(codePage);
    esito.Codifica = utf16     ? platform::TextEncoding::Utf16LE
                     : utf8Bom ? platform::TextEncoding::Utf8Bom
                               : platform::TextEncoding::Ansi;
    bool fermato = false;
    const auto aRiga = [&riga, ansiA7](std::string_view r) { return riga(r, ansiA7); };

    if (!utf16 && !ansiA7) {
        // Rare forms: the whole file, decoded whole.
        std::string tutto(primo);
        while (n > 0) {
            n = leggiBlocco(fd.get(), dati, kBlocco);
            if (n < 0)
                return esito;
            tutto.append(dati, static_cast<std::size_t>(n));
        }
        const std::string testo = platform::decodeText(tutto, codePage).utf8;
        spezza(std::string_view(testo), true, aRiga, fermato);
        esito.Aperto = true;
        return esito;
    }

    if (utf16) {
        std::memmove(dati, dati + 2, len - 2); // the BOM is no text
        len -= 2;
    }
    std::string testo16; // UTF-16: the decoded text not yet used
    for (;;) {
        std::string_view testo;
        if (utf16) {
            // Whole code units, and a high surrogate waits for its pair.
            std::size_t usa = len;
            if (!fine) {
                usa &= ~std::size_t{1};
                if (usa >= 2 && (static_cast<unsigned char>(dati[usa - 1]) & 0xFC) == 0xD8)
                    usa -= 2;
            }
            dati[-2] = '\xFF';
            dati[-1] = '\xFE';
            testo16 += platform::decodeText(std::string_view(dati - 2, 2 + usa)).utf8;
            std::memmove(dati, dati + usa, len - usa);
            len -= usa;
            testo = testo16;
        } else {
            testo = std::string_view(dati, len);
        }
        const std::size_t usato = spezza(testo, fine, aRiga, fermato);
        if (fine || fermato)
            break;
        if (utf16) {
            testo16.erase(0, usato);
        } else {
            std::memmove(dati, dati + usato, len - usato);
            len -= usato;
        }
        if (cap - len < kBlocco) {
            // A line longer than a block: room for it and one more block.
            cap = 2 * (len + kBlocco);
            auto nuovo = std::make_unique_for_overwrite<char[]>(2 + cap);
            std::memcpy(nuovo.get() + 2, dati, len);
            buf = std::move(nuovo);
            dati = buf.get() + 2;
        }
        n = leggiBlocco(fd.get(), dati + len, kBlocco);
        if (n < 0)
            return esito;
        len += static_cast<std::size_t>(n);
        fine = static_cast<std::size_t>(n) < kBlocco;
    }
    esito.Aperto = true;
    return esito;
}

} // namespace velkor::formato
