/*
 * Formats text into one growing buffer and hands it on, in the file's encoding, at the end of a
 * line once the block size is reached. Only AnsiA7 encodes while text is appended; the other forms
 * hold UTF-8 in the buffer, and svuota converts it for Ansi and Utf16. As a flush comes only after
 * CR LF or from chiudi, a multi-byte character is not split between two pieces. chiudi must come
 * last, or the remaining bytes never leave the buffer.
 */
#include "jobs/uscita_file.h"

#include <algorithm>

#include "jobs/codec_punti.h"
#include "platform/text_encoding.h"

namespace velkor::formato {

// Both directions are tested, since a code page could read A7 as another character or write "§" as
// another byte; either would make the fixed byte in paragrafo wrong.
bool paragrafoInA7(std::string_view codePage)
{
    return platform::encodeText(kSepPunto, platform::TextEncoding::Ansi, codePage) == "\xA7" &&
           platform::decodeText("\xA7", codePage).utf8 == kSepPunto;
}

namespace {

std::size_t fineAscii(std::string_view s, std::size_t i)
{
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

std::size_t fineNonAscii(std::string_view s, std::size_t i)
{
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80)
        ++i;
    return i;
}

} // namespace

FormaFile formaPer(bool ansi, std::string_view codePage)
{
    if (!ansi)
        return FormaFile::Utf16;
    return paragrafoInA7(codePage) ? FormaFile::AnsiA7 : FormaFile::Ansi;
}

UscitaFile::UscitaFile(FormaFile forma, std::string codePage, Scarica scarica, std::size_t blocco)
    : forma_(forma), codePage_(std::move(codePage)), scarica_(std::move(scarica)), blocco_(std::max<std::size_t>(blocco, 1))
{
    // A small start, doubled as lines come, up to a block and a line: a
    // short text never pays for a whole block.
    cresci(std::min<std::size_t>(blocco_, kInizio) + 4096);
}

void UscitaFile::cresci(std::size_t minimo)
{
    // Doubling keeps the copies few: with the default block the sizes run 69632, 139264 and so on
    // to 1114112 bytes. A single longer piece gets exactly what it needs.
    const std::size_t nuova = std::max(minimo, cap_ * 2);
    // Only the first n_ bytes are ever read: nothing to clear.
    auto b = std::make_unique_for_overwrite<char[]>(nuova);
    if (n_ > 0)
        std::memcpy(b.get(), buf_.get(), n_);
    buf_ = std::move(b);
    cap_ = nuova;
}

void UscitaFile::testo(std::string_view utf8)
{
    if (TestoLiberoPulito(utf8))
        testoPulito(utf8);
    else
        testoPulito(TestoLibero(utf8));
}

void UscitaFile::testoSenzaVirgole(std::string_view utf8)
{
    if (utf8.find(',') == std::string_view::npos && TestoLiberoPulito(utf8))
        testoPulito(utf8);
    else
        testoPulito(TestoLiberoSenzaVirgole(utf8));
}

void UscitaFile::testoPulito(std::string_view utf8)
{
    if (forma_ != FormaFile::AnsiA7) {
        ascii(utf8);
        return;
    }
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t j = fineAscii(utf8, i);
        ascii(utf8.substr(i, j - i));
        if (j == utf8.size())
            break;
        const std::size_t k = fineNonAscii(utf8, j);
        nonAscii(utf8.substr(j, k - j));
        i = k;
    }
}

void UscitaFile::nonAscii(std::string_view run)
{
    // Notes and strip texts repeat from point to point.
    if (run != ultimoRun_) {
        ultimoRun_.assign(run);
        ultimoCodificato_ = platform::encodeText(run, platform::TextEncoding::Ansi, codePage_);
    }
    ascii(ultimoCodificato_);
}

void UscitaFile::svuota()
{
    // The view stays valid after n_ is reset, because nothing is appended until svuota returns.
    // Resetting before the ok_ test also drops the text after a failed hand-over, so memory stays
    // bounded and scarica_ is not called again.
    const std::string_view testo(buf_.get(), n_);
    n_ = 0;
    if (!ok_)
        return;
    switch (forma_) {
    case FormaFile::Utf8:
    case FormaFile::AnsiA7:
        if (!testo.empty())
            ok_ = scarica_(testo);
        break;
    case FormaFile::Ansi:
        convertito_ = platform::encodeText(testo, platform::TextEncoding::Ansi, codePage_);
        if (!convertito_.empty())
            ok_ = scarica_(convertito_);
        break;
    case FormaFile::Utf16: {
        // Never more than two bytes for each byte of UTF-8.
        convertito_.resize(2 + 2 * testo.size());
        char* o = convertito_.data();
        // The BOM goes out once, with the first piece, so even a file with no text gets these two
        // bytes from chiudi.
        if (!bom_) {
            *o++ = '\xFF';
            *o++ = '\xFE';
            bom_ = true;
        }
        std::size_t i = 0;
        while (i < testo.size()) {
            const std::size_t j = fineAscii(testo, i);
            for (; i < j; ++i) {
                *o++ = testo[i];
                *o++ = '\0';
            }
            if (j == testo.size())
                break;
            const std::size_t k = fineNonAscii(testo, j);
            const std::string_view run = testo.substr(j, k - j);
            // U+00A7 in little-endian order; the sign separates the fields of point texts, so this
            // shortcut spares a conversion and a temporary string.
            if (run == "\xC2\xA7") {
                *o++ = '\xA7';
                *o++ = '\0';
            } else {
                const std::string u = platform::encodeText(run, platform::TextEncoding::Utf16LE);
                std::memcpy(o, u.data() + 2, u.size() - 2); // without its BOM
                o += u.size() - 2;
            }
            i = k;
        }
        convertito_.resize(static_cast<std::size_t>(o - convertito_.data()));
        if (!convertito_.empty())
            ok_ = scarica_(convertito_);
        break;
    }
    }
}

bool UscitaFile::chiudi()
{
    svuota();
    return ok_;
}

} // namespace velkor::formato
